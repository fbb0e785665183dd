/*
 * Fills the writer-side standard security entries. Setup checks the key length, picks version,
 * revision and key size from the output's header text, then derives /O, the file key and /U in
 * that order, since the key depends on /O and /U on the key. WriteDictionary writes them in a
 * fixed key order.
 */
#include "output_encryption.h"

#include "core/security/standard_security.h"
#include "foliant_page.h"
#include "object_copier.h"

namespace FOLIANT {

namespace {

std::string Bytes(const docforge::PasswordEntry& entry) {
  return std::string(reinterpret_cast<const char*>(entry.data()), entry.size());
}

}  // namespace

int OutputEncryption::Setup(const OutputEncryptionOptions& options, std::string_view version,
                            const FileIdentifier& id) {
  if (options.key_bits < 40 || options.key_bits > 128 || options.key_bits % 8 != 0) return kReaderBadKeyLength;
  // Version texts "%PDF-1.0" to "%PDF-1.9" and "%PDF-2.0" compare as text.
  if (version >= std::string_view("%PDF-1.5")) {
    crypt_filters_ = true;
    version_ = 4;
    revision_ = 4;
    // From PDF 1.5 on the key is always 128 bits, whatever options.key_bits says, though that
    // option is still checked first.
    key_bits_ = 128;
  } else if (version >= std::string_view("%PDF-1.4")) {
    version_ = 2;
    revision_ = 3;
    key_bits_ = options.key_bits;
  } else {
    version_ = 1;
    revision_ = 2;
    key_bits_ = 40;
  }
  permissions_ = options.permissions;
  const std::size_t key_bytes = std::size_t(key_bits_ / 8);
  const docforge::PasswordEntry owner =
      docforge::ComputeOwnerEntry(options.owner_password, options.user_password, revision_, key_bytes);
  const docforge::CipherKey key =
      docforge::ComputeFileKey(options.user_password, owner, permissions_, id, revision_, key_bytes);
  owner_entry_ = Bytes(owner);
  user_entry_ = Bytes(docforge::ComputeUserEntry(key, id, revision_));
  key_.assign(reinterpret_cast<const char*>(key.bytes.data()), key.length);
  on_ = true;
  return kReaderOk;
}

void OutputEncryption::WriteDictionary(std::string& out) const {
  out += "<</R ";
  WriteInteger(revision_, out);
  out += "/Length ";
  WriteInteger(key_bits_, out);
  out += "/Filter/Standard/P ";
  WriteInteger(permissions_, out);
  out += "/V ";
  WriteInteger(version_, out);
  out += "/O";
  WriteString(owner_entry_, false, out);
  out += "/U";
  WriteString(user_entry_, false, out);
  // The crypt filter declares 16 bytes, matching the 128-bit key this branch always sets.
  if (crypt_filters_) out += "/CF<</StdCF<</Length 16/CFM/V2/AuthEvent/DocOpen>>>>/StmF/StdCF/StrF/StdCF";
  out += ">>";
}

}  // namespace FOLIANT
