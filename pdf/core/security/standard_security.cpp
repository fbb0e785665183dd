/*
 * Computes the standard security handler's values. MakeEncryptionState runs the steps in a fixed
 * order: the owner entry first, then the file key from the user password, owner entry, P and file
 * identifier, then the user entry from that key. Each step needs the one before it.
 * EncryptObjectData then encrypts each object with a key derived from the file key and the
 * object's number and generation.
 */
#include "core/security/standard_security.h"

#include <algorithm>
#include <vector>

#include "core/security/md5_digest.h"
#include "core/security/rc4_cipher.h"

namespace docforge {

// These 32 bytes fill the rest of any password shorter than 32 bytes and form the plaintext of the
// user entry.
const PasswordEntry kPasswordPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

namespace {

// Revision 3 runs RC4 20 times, each pass with the key XORed with the pass number.
void Rc4TwentyPasses(const CipherKey& key, std::span<std::uint8_t> data) {
  // The caller has already run the first pass with the unchanged key, so passes 1 to 19 here bring
  // the total to 20.
  for (std::uint8_t pass = 1; pass <= 19; ++pass) {
    CipherKey passKey = key;
    for (std::size_t i = 0; i < passKey.length; ++i) passKey.bytes[i] ^= pass;
    Rc4Crypt(passKey.view(), data);
  }
}

// Revision 3 strengthens a key by hashing its first n bytes 50 times.
void Rehash50Times(std::array<std::uint8_t, 16>& digest, std::size_t n) {
  // Only the first n bytes are fed back each round; callers then use only those n bytes of the
  // result.
  for (int i = 0; i < 50; ++i) digest = Md5Digest({digest.data(), n});
}

// 40 bits gives 5 bytes and 128 bits gives 16, which keeps the copies from the 16-byte digest in
// range.
std::size_t ClampKeyBytes(std::size_t keyBytes) { return std::clamp<std::size_t>(keyBytes, 5, 16); }

}  // namespace

PasswordEntry PadPassword(std::string_view password) {
  PasswordEntry padded = kPasswordPadding;
  const std::size_t n = std::min(password.size(), padded.size());
  std::copy_n(password.begin(), n, padded.begin());
  // A password longer than 32 bytes is cut to 32. With "ab", the two characters are followed by
  // the first 30 padding bytes.
  std::copy_n(kPasswordPadding.begin(), padded.size() - n, padded.begin() + n);
  return padded;
}

PasswordEntry ComputeOwnerEntry(std::string_view ownerPassword, std::string_view userPassword,
                                int revision, std::size_t keyBytes) {
  keyBytes = ClampKeyBytes(keyBytes);
  // An empty owner password falls back to the user password.
  const PasswordEntry owner = PadPassword(ownerPassword.empty() ? userPassword : ownerPassword);
  Md5Hash digest = Md5Digest(owner);
  if (revision >= 3) Rehash50Times(digest, keyBytes);
  CipherKey key;
  std::copy_n(digest.begin(), keyBytes, key.bytes.begin());
  key.length = keyBytes;

  PasswordEntry entry = PadPassword(userPassword);
  Rc4Crypt(key.view(), entry);
  if (revision >= 3) Rc4TwentyPasses(key, entry);
  return entry;
}

CipherKey ComputeFileKey(std::string_view userPassword, const PasswordEntry& ownerEntry,
                         std::int32_t permissions, const FileIdentifier& fileId, int revision,
                         std::size_t keyBytes) {
  keyBytes = ClampKeyBytes(keyBytes);
  std::vector<std::uint8_t> input;
  // The input is the 32 padded user bytes, the 32 owner entry bytes, the 4 bytes of P and then the
  // identifier.
  input.reserve(84);
  const PasswordEntry user = PadPassword(userPassword);
  input.insert(input.end(), user.begin(), user.end());
  input.insert(input.end(), ownerEntry.begin(), ownerEntry.end());
  const auto p = static_cast<std::uint32_t>(permissions);
  // P goes in low byte first, so -4 becomes FC FF FF FF.
  for (int shift = 0; shift < 32; shift += 8) input.push_back(std::uint8_t(p >> shift));
  input.insert(input.end(), fileId.begin(), fileId.end());

  Md5Hash digest = Md5Digest(input);
  if (revision >= 3) Rehash50Times(digest, keyBytes);
  CipherKey key;
  std::copy_n(digest.begin(), keyBytes, key.bytes.begin());
  key.length = keyBytes;
  return key;
}

PasswordEntry ComputeUserEntry(const CipherKey& fileKey, const FileIdentifier& fileId,
                               int revision) {
  PasswordEntry entry = kPasswordPadding;
  // For revision 2, the entry is just the padding encrypted with the file key.
  if (revision < 3) {
    Rc4Crypt(fileKey.view(), entry);
    return entry;
  }
  std::array<std::uint8_t, 48> input{};
  std::copy(kPasswordPadding.begin(), kPasswordPadding.end(), input.begin());
  std::copy(fileId.begin(), fileId.end(), input.begin() + 32);
  Md5Hash digest = Md5Digest(input);
  Rc4Crypt(fileKey.view(), digest);
  Rc4TwentyPasses(fileKey, digest);
  std::copy(digest.begin(), digest.end(), entry.begin());
  // Revision 3 fills the last 16 bytes with padding bytes.
  std::copy_n(kPasswordPadding.begin(), 16, entry.begin() + 16);
  return entry;
}

CipherKey ObjectKey(const CipherKey& fileKey, std::uint32_t objectNumber,
                    std::uint32_t generation) {
  // 21 bytes hold at most 16 key bytes, 3 object-number bytes and 2 generation bytes.
  std::array<std::uint8_t, 21> input{};
  std::copy_n(fileKey.bytes.begin(), fileKey.length, input.begin());
  std::size_t n = fileKey.length;
  for (int shift = 0; shift < 24; shift += 8) input[n++] = std::uint8_t(objectNumber >> shift);
  for (int shift = 0; shift < 16; shift += 8) input[n++] = std::uint8_t(generation >> shift);
  CipherKey key;
  key.bytes = Md5Digest({input.data(), n});
  // A 5-byte file key gives a 10-byte object key; keys of 11 bytes or more give 16.
  key.length = std::min<std::size_t>(fileKey.length + 5, 16);
  return key;
}

EncryptionState MakeEncryptionState(const EncryptSettings& settings,
                                    const FileIdentifier& fileId) {
  EncryptionState state;
  state.fileId = fileId;
  // Without passwords or restrictions, the state stays off with only the identifier set, and
  // EncryptObjectData then changes nothing.
  if (!EncryptionRequested(settings)) return state;

  state.on = true;
  state.revision = settings.revision;
  // V 2 goes with revision 3, which makes EncryptDictionaryText write /Length.
  state.version = settings.revision == 3 ? 2 : 1;
  state.keyLengthBits = settings.keyLengthBits;
  state.permissions = settings.permissions;
  const std::size_t keyBytes = static_cast<std::size_t>(settings.keyLengthBits) / 8;
  state.ownerEntry = ComputeOwnerEntry(settings.ownerPassword, settings.userPassword,
                                       state.revision, keyBytes);
  state.fileKey = ComputeFileKey(settings.userPassword, state.ownerEntry, state.permissions,
                                 fileId, state.revision, keyBytes);
  state.userEntry = ComputeUserEntry(state.fileKey, fileId, state.revision);
  return state;
}

void EncryptObjectData(const EncryptionState& state, std::uint32_t objectNumber,
                       std::uint32_t generation, std::span<std::uint8_t> data) {
  if (!state.on) return;
  Rc4Crypt(ObjectKey(state.fileKey, objectNumber, generation).view(), data);
}

}  // namespace docforge
