/*
 * Turns raw bytes and names into short, readable text for messages. Escaped shows at most `limit`
 * bytes: printable ASCII as it is, quotes, backslashes and common controls as C escapes, and any
 * other byte as \xHH. PrintableBytes and QuotedBytes build on it, and ShownName formats PDF names
 * separately.
 */
#include "found_text.h"

namespace FOLIANT {

namespace {

std::string Escaped(std::string_view bytes, std::size_t limit) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  const std::size_t shown = bytes.size() < limit ? bytes.size() : limit;
  for (std::size_t i = 0; i < shown; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c >= 0x20 && c <= 0x7E) {
          out += char(c);
        } else {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        }
    }
  }
  return out;
}

}  // namespace

std::string PrintableBytes(std::string_view bytes, std::size_t limit) {
  return Escaped(bytes, limit) + (bytes.size() > limit ? "..." : "");
}

std::string QuotedBytes(std::string_view bytes, std::size_t limit) {
  // The ellipsis goes after the closing quote: "abcd" with limit 3 gives "abc"... rather than
  // "abc...".
  return '"' + Escaped(bytes, limit) + '"' + (bytes.size() > limit ? "..." : "");
}

std::string ShownName(std::string_view name) {
  constexpr std::size_t kLimit = 64;
  static const char kHex[] = "0123456789ABCDEF";
  static const std::string_view kDelimiters = "()<>[]{}/%#";
  std::string out = "/";
  for (std::size_t i = 0; i < name.size() && i < kLimit; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // Delimiters, '#' and bytes outside 0x21 to 0x7E become #HH, as in a PDF name; a space shows
    // as #20.
    if (c >= 0x21 && c <= 0x7E && kDelimiters.find(char(c)) == std::string_view::npos) {
      out += char(c);
    } else {
      out += '#';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  // Only the first 64 bytes are shown, with "..." marking a longer name.
  return out + (name.size() > kLimit ? "..." : "");
}

}  // namespace FOLIANT
