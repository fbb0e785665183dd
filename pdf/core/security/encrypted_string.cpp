/*
 * Produces the text forms of encrypted bytes as they appear in the file. EncryptedStringToken
 * encrypts a copy of an object's text with that object's key. It then wraps the result either as
 * an escaped literal string or, for ASCII output, as a hex string. EncryptDictionaryText writes
 * the handler's entries from an EncryptionState.
 */
#include "core/security/encrypted_string.h"

#include <vector>

namespace docforge {

std::string EscapeStringBytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Reserves one extra byte per eight as room for escapes.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (std::uint8_t b : bytes) {
    switch (b) {
      case '(':
      case ')':
      case '\\':
        out += '\\';
        out += char(b);
        break;
      // A raw CR or LF inside a literal string is read back as an end of line, so the escapes keep
      // the encrypted bytes exact.
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += char(b);
    }
  }
  return out;
}

std::string HexDigits(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * bytes.size());
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string HexStringToken(std::span<const std::uint8_t> bytes) { return "<" + HexDigits(bytes) + ">"; }

std::string EncryptedStringToken(const EncryptionState& state, std::uint32_t objectNumber,
                                 std::uint32_t generation, std::span<const std::uint8_t> text,
                                 bool ascii) {
  // The copy leaves the caller's text untouched. When encryption is off, EncryptObjectData leaves
  // the copy unchanged, so the plain text is written.
  std::vector<std::uint8_t> data(text.begin(), text.end());
  EncryptObjectData(state, objectNumber, generation, data);
  if (ascii) return HexStringToken(data);
  return "(" + EscapeStringBytes(data) + ")";
}

std::string EncryptDictionaryText(const EncryptionState& state) {
  std::string text = "<< /Filter /Standard\n";
  text += "/R " + std::to_string(state.revision) + "\n";
  // /O and /U hold raw binary bytes, so they go through the same escaping as any literal string.
  text += "/O (" + EscapeStringBytes(state.ownerEntry) + ")\n";
  text += "/U (" + EscapeStringBytes(state.userEntry) + ")\n";
  text += "/P " + std::to_string(state.permissions) + "\n";
  text += "/V " + std::to_string(state.version) + "\n";
  // Version 2 comes only with revision 3, so only that revision writes /Length.
  if (state.version > 1) text += "/Length " + std::to_string(state.keyLengthBits) + "\n";
  text += ">>";
  return text;
}

}  // namespace docforge
