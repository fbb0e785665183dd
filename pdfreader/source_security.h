// The standard security handler on the reading side (RC4 with MD5, revisions 2 to 4):
// the empty password is tried as the user password and then through the owner entry,
// and every string and stream of the source is decrypted with its object's key. The
// same per-object key encrypts what the copy writes for the output file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foliant_page.h"
#include "pdf_object.h"

namespace FOLIANT {

// RC4 over `data` in place with the key of (file key, object number, generation).
void CryptWithObjectKey(std::string_view file_key, ObjectId id, char* data, std::size_t size);

class SourceSecurity {
 public:
  // Reads the resolved /Encrypt dictionary and the first file identifier and tries the
  // empty password. 0 when a key was found or neither password path gave one; 1001 for a
  // handler or cipher this reader does not decrypt (AES above all), or entries out of
  // range, refusal() then saying which.
  int Open(const PdfObject& encrypt, std::string_view first_id);
  // After a refusal: whether the dictionary is sound but names what this reader does not
  // decrypt, and what that is ("AES-128 (crypt filter /AESV2)") or what is wrong with it.
  bool unsupported() const { return unsupported_; }
  const std::string& refusal() const { return refusal_; }

  bool encrypted() const { return mode_ != NO_PASSWORD; }
  // False when neither password path gave the key: the data cannot be decrypted.
  bool key_valid() const { return key_valid_; }
  PASSWORD_TYPE mode() const { return mode_; }
  std::int32_t permissions() const { return p_; }
  bool encrypt_metadata() const { return encrypt_metadata_; }
  const std::string& file_key() const { return key_; }

  void Decrypt(ObjectId id, std::string& bytes) const {
    if (mode_ != NO_PASSWORD && !key_.empty() && !bytes.empty())
      CryptWithObjectKey(key_, id, bytes.data(), bytes.size());
  }

 private:
  std::string ComputeFileKey(std::string_view padded) const;
  bool CheckUserPassword(std::string_view padded, std::string& key) const;
  // The user path, then the owner path, with the current key length; true with the key.
  bool TryEmptyPasswords();
  int Refuse(bool unsupported, std::string what);

  PASSWORD_TYPE mode_ = NO_PASSWORD;
  bool key_valid_ = false;
  int revision_ = 0;
  int key_bytes_ = 0;
  std::int32_t p_ = -4;
  bool encrypt_metadata_ = true;
  std::string o_, u_, id_, key_;
  bool unsupported_ = false;
  std::string refusal_;
};

}  // namespace FOLIANT
