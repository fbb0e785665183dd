// Keys and entries of the standard security handler, revisions 2 and 3 (RC4, 40 to
// 128-bit keys): /O, /U, the file key and the per-object keys.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/security/encrypt_options.h"

namespace docforge {

using PasswordEntry = std::array<std::uint8_t, 32>;
using FileIdentifier = std::array<std::uint8_t, 16>;

// A key of 5 to 16 bytes; only the first `length` bytes count.
struct CipherKey {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t length = 0;
  std::span<const std::uint8_t> view() const { return {bytes.data(), length}; }
};

// The encryption state of a document, fixed when its output file is opened.
struct EncryptionState {
  bool on = false;
  PasswordEntry ownerEntry{};  // /O
  PasswordEntry userEntry{};   // /U
  CipherKey fileKey;
  std::int32_t permissions = -4;  // /P
  FileIdentifier fileId{};
  std::int32_t revision = 0;  // /R
  std::int32_t version = 0;   // /V
  std::int32_t keyLengthBits = 0;
  std::uint32_t dictObjectNumber = 0;  // the /Encrypt object, set by the writer
};

// The 32-byte padding string of the standard security handler.
extern const PasswordEntry kPasswordPadding;

// The password's bytes followed by as much of the padding as makes 32 bytes; a password
// of 32 bytes or more is cut to 32 and takes no padding.
PasswordEntry PadPassword(std::string_view password);

// /O: from the owner password (the user password when the owner password is empty) and
// the padded user password, with a key of `keyBytes` bytes.
PasswordEntry ComputeOwnerEntry(std::string_view ownerPassword, std::string_view userPassword,
                                int revision, std::size_t keyBytes);

// The file key from the user password, /O, P and the first element of /ID.
CipherKey ComputeFileKey(std::string_view userPassword, const PasswordEntry& ownerEntry,
                         std::int32_t permissions, const FileIdentifier& fileId, int revision,
                         std::size_t keyBytes);

// /U from the file key: revision 2 encrypts the padding; revision 3 encrypts the digest
// of the padding and the file identifier and fills up with the padding.
PasswordEntry ComputeUserEntry(const CipherKey& fileKey, const FileIdentifier& fileId,
                               int revision);

// The key of one object: the digest of the file key, the object number (3 bytes) and
// the generation (2 bytes), least significant first, cut to min(n + 5, 16) bytes.
CipherKey ObjectKey(const CipherKey& fileKey, std::uint32_t objectNumber,
                    std::uint32_t generation);

// The state for a document from its kept options and its file identifier. The document
// is encrypted unless both passwords are empty and P is -4.
EncryptionState MakeEncryptionState(const EncryptSettings& settings, const FileIdentifier& fileId);

// Encrypts (or decrypts) the bytes of one string or stream of an object in place.
void EncryptObjectData(const EncryptionState& state, std::uint32_t objectNumber,
                       std::uint32_t generation, std::span<std::uint8_t> data);

}  // namespace docforge
