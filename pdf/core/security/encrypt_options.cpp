/*
 * Validates a caller's encryption record and turns it into the effective settings the document
 * keeps. CheckEncryptOptions must pass before ApplyEncryptOptions is called. ApplyEncryptOptions
 * folds the record into the requested fields and then calls DeriveEncryptSettings, which fills the
 * effective fields for the version level. Because the requested and effective values are kept
 * apart, RecheckEncryptOptions can repeat that derivation, or fall back to a reset, whenever the
 * level changes. EncryptionRequested reads only the effective values.
 */
#include "core/security/encrypt_options.h"

#include <cstring>

namespace docforge {
namespace {

// Permission bits the caller may clear: bits 3 to 6 for revision 2, bits 3 to 6 and
// 9 to 12 for revision 3. The others keep their fixed values.
constexpr std::int32_t kRevision2Mask = 63;
// 0xF3F covers bits 1 to 6 and 9 to 12; bits 1 and 2 also fall inside both masks, but the AND with
// kUnrestricted clears them afterwards.
constexpr std::int32_t kRevision3Mask = 0xF3F;
// P with every permission granted: all bits set except bits 1 and 2.
constexpr std::int32_t kUnrestricted = -4;

// Length of a zero-terminated password inside its 33-byte field; 33 when the field has
// no terminator.
std::size_t PasswordLength(const char (&field)[33]) { return strnlen(field, sizeof field); }

enum class PasswordFault { kNone, kUnterminated, kCharacter };

PasswordFault CheckPassword(const char (&field)[33]) {
  const std::size_t n = PasswordLength(field);
  // A 33-byte field with no zero byte gives n = 33 and is refused before any of its characters are
  // examined.
  if (n >= sizeof field) return PasswordFault::kUnterminated;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (c < 32 || c > 126) return PasswordFault::kCharacter;
  }
  return PasswordFault::kNone;
}

// Why a password is refused and what to do, for the user (0) or owner (1) password.
constexpr std::u16string_view kPasswordReasons[2][2] = {
    {u"EncryptOptions.userPassword has no terminator within its 33 bytes: a password has at most 32 characters",
     u"EncryptOptions.userPassword holds a character outside 32..126 (a control or non-ASCII character): "
     u"readers turn such characters into other bytes than the ones given, so the password would not open the "
     u"document; use printable ASCII characters only"},
    {u"EncryptOptions.ownerPassword has no terminator within its 33 bytes: a password has at most 32 characters",
     u"EncryptOptions.ownerPassword holds a character outside 32..126 (a control or non-ASCII character): "
     u"readers turn such characters into other bytes than the ones given, so the password would not open the "
     u"document; use printable ASCII characters only"},
};

}  // namespace

void ResetEncryptOptions(EncryptSettings& settings, int versionLevel) {
  settings = EncryptSettings{};
  settings.keyLengthBits = (versionLevel == 1 || versionLevel == 2) ? 128 : 40;
}

int CheckEncryptOptions(const EncryptOptions* options, EncryptOptionsFault* fault) {
  const auto refuse = [fault](int code, std::u16string_view field, std::int32_t value,
                              std::u16string_view rule) {
    if (fault) *fault = EncryptOptionsFault{field, value, rule, {}};
    return code;
  };
  const auto explain = [fault](int code, std::u16string_view reason) {
    if (fault) *fault = EncryptOptionsFault{{}, 0, {}, reason};
    return code;
  };
  if (options == nullptr) return kEmptyPointer;
  const std::size_t userLength = PasswordLength(options->userPassword);
  // Comparing userLength + 1 bytes includes the user password's terminator, so only an exact match
  // is refused: user "abc" with owner "abc" fails, with owner "abcd" it passes. An empty or
  // unterminated user password skips this test, and an unterminated one is reported by the next
  // check.
  if (userLength > 0 && userLength < sizeof options->userPassword &&
      std::memcmp(options->userPassword, options->ownerPassword, userLength + 1) == 0) {
    return explain(kSamePasswords,
                   u"whoever opens the document with the user password would have the owner's rights: give another "
                   u"owner password, or leave it empty");
  }
  const PasswordFault user = CheckPassword(options->userPassword);
  if (user != PasswordFault::kNone)
    return explain(kInvalidUserPassword, kPasswordReasons[0][user == PasswordFault::kCharacter]);
  const PasswordFault owner = CheckPassword(options->ownerPassword);
  if (owner != PasswordFault::kNone)
    return explain(kInvalidMasterPassword, kPasswordReasons[1][owner == PasswordFault::kCharacter]);
  if (options->revision != 0 && options->revision != 2 && options->revision != 3) {
    return refuse(kEncryptOptionsRefused, u"EncryptOptions.revision", options->revision,
                  u"0 (the version's own), 2 or 3");
  }
  // An RC4 key has 40 to 128 bits in steps of 8, and revision 2 only 40: any other length
  // would be written as another than the caller asked for.
  const std::int32_t bits = options->keyLength;
  // Revision 0 must meet this rule too, so a keyLength of 0 is refused rather than defaulted.
  if (bits < 40 || bits > 128 || bits % 8 != 0 || (options->revision == 2 && bits != 40)) {
    return refuse(kInvalidRange, u"EncryptOptions.keyLength", bits,
                  u"40 to 128 bits in steps of 8, and 40 with revision 2; there is no default");
  }
  return 0;
}

void ApplyEncryptOptions(EncryptSettings& settings, const EncryptOptions& options,
                         int versionLevel) {
  settings.userPassword.assign(options.userPassword, PasswordLength(options.userPassword));
  settings.ownerPassword.assign(options.ownerPassword, PasswordLength(options.ownerPassword));
  // The AND accumulates over calls: P = -5 followed by P = -9 leaves -13, with both bits cleared,
  // and no later call can set them again until a reset.
  settings.requestedPermissions &= options.permissions;
  settings.requestedKeyLength = options.keyLength;
  settings.requestedRevision = options.revision;
  settings.given = true;
  DeriveEncryptSettings(settings, versionLevel);
}

void RecheckEncryptOptions(EncryptSettings& settings, int versionLevel) {
  if (settings.given) {
    DeriveEncryptSettings(settings, versionLevel);
  } else {
    ResetEncryptOptions(settings, versionLevel);
  }
}

void DeriveEncryptSettings(EncryptSettings& settings, int versionLevel) {
  const bool modern = versionLevel == 1 || versionLevel == 2;
  // Levels outside 1..2 force revision 2 whatever was requested. For example, a request for
  // revision 3 with 56 bits gives R 2 and 40 bits at level 0, and R 3 with 56 bits at level 1.
  const std::int32_t revision =
      !modern ? 2 : (settings.requestedRevision == 0 ? 3 : settings.requestedRevision);
  const std::int32_t requested = settings.requestedPermissions;
  settings.revision = revision;
  if (revision == 2) {
    // Bits outside the mask are forced to 1 and bits 1 and 2 are cleared. With requested P = -5
    // (bit 3 cleared): -5 | ~63 is -5, and -5 & -4 is -8.
    settings.permissions = kUnrestricted & (requested | ~kRevision2Mask);
    settings.keyLengthBits = 40;
  } else {
    settings.permissions = kUnrestricted & (requested | ~kRevision3Mask);
    const std::int32_t length = settings.requestedKeyLength;
    // A length outside the checked range, such as the 0 left by a reset, falls back to 128.
    settings.keyLengthBits = (length >= 40 && length <= 128 && length % 8 == 0) ? length : 128;
  }
}

bool EncryptionRequested(const EncryptSettings& settings) {
  // This compares the effective P, so a permission that the revision's mask forces back to 1 does
  // not ask for encryption by itself. For example, a P that clears only bit 10 becomes -4 under
  // revision 2.
  return !settings.userPassword.empty() || !settings.ownerPassword.empty() ||
         settings.permissions != kUnrestricted;
}

}  // namespace docforge
