// The standard security handler on the writing side of a document the reader assembles:
// /O, /U and the file key from the passwords, and the encryption dictionary. The
// revision follows the output's version: RC4 with 40-bit keys (R 2) up to PDF 1.3,
// 40 to 128 bits (R 3) at 1.4, and 128-bit RC4 crypt filters (V 4, R 4) from 1.5 on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace FOLIANT {

struct OutputEncryptionOptions {
  std::string user_password;   // empty: the document opens without a password
  std::string owner_password;  // empty: the user password serves as owner password
  std::int32_t permissions = -4;
  int key_bits = 128;          // 40 to 128 in steps of 8; PDF 1.3 always uses 40, 1.5 128
};

using FileIdentifier = std::array<std::uint8_t, 16>;

class OutputEncryption {
 public:
  // Derives the entries and the key for an output of `version` ("%PDF-1.x") whose first
  // file identifier is `id`; 0, or 8003 for a key length outside 40..128 or off steps of 8.
  int Setup(const OutputEncryptionOptions& options, std::string_view version, const FileIdentifier& id);

  bool on() const { return on_; }
  // The file key; empty when the output is not encrypted.
  std::string_view key() const { return key_; }
  int revision() const { return revision_; }

  // Appends the encryption dictionary "<< ... >>"; its own strings are never encrypted.
  void WriteDictionary(std::string& out) const;

 private:
  bool on_ = false;
  bool crypt_filters_ = false;
  int revision_ = 0;
  int version_ = 0;
  int key_bits_ = 0;
  std::int32_t permissions_ = -4;
  std::string owner_entry_, user_entry_, key_;
};

}  // namespace FOLIANT
