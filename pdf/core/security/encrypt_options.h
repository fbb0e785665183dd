// The caller's encryption options and the settings a document keeps from them until the
// output file is opened.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error_codes.h"
#include "docforge.h"

namespace docforge {

// The refusal of a revision the handler does not write, and of options given once the
// file is open: the options error of the version family.
inline constexpr ErrorCode kEncryptOptionsRefused = kInvalidPdfVersion;

// What the document keeps of the options. The requested values stay as the caller gave
// them so that a later change of the version level can derive the effective ones anew.
struct EncryptSettings {
  // Set by the first accepted record since the last reset.
  bool given = false;
  std::string userPassword;
  std::string ownerPassword;
  // AND of every P given since the last reset (-1 when none was given).
  std::int32_t requestedPermissions = -1;
  std::int32_t requestedKeyLength = 0;
  std::int32_t requestedRevision = 0;

  // Effective values for the current version level.
  std::int32_t permissions = -4;
  std::int32_t keyLengthBits = 128;
  std::int32_t revision = 0;
};

// Empty passwords, revision 0, P = -4; key length 128 bits at levels 1 and 2 (PDF 1.4,
// 1.5), 40 bits at level 0 (PDF 1.3).
void ResetEncryptOptions(EncryptSettings& settings, int versionLevel);

// Checks a record without changing anything; 0 when it may be applied, else the code to
// report: 3027 null record, 3021 equal non-empty passwords, 3022 / 3023 a password
// with a character outside 32..126 or without its terminator, 3029 a revision other
// than 0, 2 or 3, 3046 a key length outside 40..128 in steps of 8 or other than 40 with
// revision 2. `fault` (when given) says what was wrong: for the last two the field, its
// value and its rule; for the passwords a line that says why and what to do.
struct EncryptOptionsFault {
  std::u16string_view field;  // empty when `reason` says it all
  std::int32_t value = 0;
  std::u16string_view rule;
  std::u16string_view reason;
};
int CheckEncryptOptions(const EncryptOptions* options, EncryptOptionsFault* fault = nullptr);

// Takes a checked record into the settings: copies the passwords, combines P with the
// permissions already requested (a later call can only take permissions away) and
// derives the effective values for the version level.
void ApplyEncryptOptions(EncryptSettings& settings, const EncryptOptions& options,
                         int versionLevel);

// After a change of the version level: derives the kept options anew for the level, or
// resets them when none were given.
void RecheckEncryptOptions(EncryptSettings& settings, int versionLevel);

// Derives revision, P and key length from the requested values for a version level:
// level 0 (and any level outside 1..2) gives R 2 and 40 bits; otherwise R is the
// requested one (3 when 0), R 2 takes 40 bits, R 3 the requested length when it lies in
// 40..128 and is a multiple of 8, else 128.
void DeriveEncryptSettings(EncryptSettings& settings, int versionLevel);

// True when the settings ask for an encrypted document: a password is set or P
// restricts something.
bool EncryptionRequested(const EncryptSettings& settings);

}  // namespace docforge
