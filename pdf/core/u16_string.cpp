/*
 * Converts text between UTF-16, UTF-8, hexadecimal and U+ notation, with helpers for
 * zero-terminated unit arrays. The UTF-8 conversions stop at 255 output units or bytes and replace
 * malformed input instead of failing. CodePointAt and U16Of read and write one character,
 * pair-aware. The functions share no state.
 */
#include "core/u16_string.h"

#include <algorithm>

namespace docforge {

size_t U16StrLen(const char16_t* text, int mode) {
  if (!text) return 0;
  size_t n = std::char_traits<char16_t>::length(text);
  return mode == 2 ? n * 2 : n;
}

void U16StrCopyMax501(const char16_t* source, char16_t* destination) {
  // With a null source the length is 0, so only the terminator is written.
  size_t n = std::min(U16StrLen(source), kInfoTextMaxUnits);
  std::copy_n(source, n, destination);
  destination[n] = 0;
}

char16_t ClampToU16(char32_t wide) { return wide >= 0x10000 ? char16_t{0xFFFF} : char16_t(wide); }

namespace {
constexpr size_t kMbsLimit = 255;
}

std::u16string MbsToU16(std::string_view text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size() && out.size() < kMbsLimit) {
    auto b = static_cast<unsigned char>(text[i]);
    char32_t cp = 0xFFFD;
    // Sequence length from the lead byte's high bits (0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx
    // 4); a stray continuation or any other lead gives 0 and one U+FFFD.
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > text.size()) {
      ++i;
    } else {
      // Payload mask of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for four.
      cp = len == 1 ? b : b & (0x7F >> len);
      bool ok = true;
      for (size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) ok = false;
        cp = (cp << 6) | (c & 0x3F);
      }
      if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
      // After a bad continuation only the lead byte is consumed, so C3 41 gives U+FFFD then 'A'.
      i += ok ? len : 1;
    }
    if (cp >= 0x10000) {
      // A pair is never split: with one unit of room left, conversion stops.
      if (out.size() + 2 > kMbsLimit) break;
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

std::string U16ToMbs(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = '?';
    }
    char buf[4];
    size_t n;
    if (cp < 0x80) {
      buf[0] = char(cp);
      n = 1;
    } else if (cp < 0x800) {
      buf[0] = char(0xC0 | (cp >> 6));
      buf[1] = char(0x80 | (cp & 0x3F));
      n = 2;
    } else if (cp < 0x10000) {
      buf[0] = char(0xE0 | (cp >> 12));
      buf[1] = char(0x80 | ((cp >> 6) & 0x3F));
      buf[2] = char(0x80 | (cp & 0x3F));
      n = 3;
    } else {
      buf[0] = char(0xF0 | (cp >> 18));
      buf[1] = char(0x80 | ((cp >> 12) & 0x3F));
      buf[2] = char(0x80 | ((cp >> 6) & 0x3F));
      buf[3] = char(0x80 | (cp & 0x3F));
      n = 4;
    }
    // Stops before a character that would pass 255 bytes, so no partial sequence is written.
    if (out.size() + n > kMbsLimit) break;
    out.append(buf, n);
  }
  return out;
}

std::string U16ToHex(std::u16string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 4);
  for (char16_t u : text) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(u >> shift) & 0xF];
  }
  return out;
}

char32_t CodePointAt(std::u16string_view text, size_t at, size_t* units) {
  const char16_t c = text[at];
  if (c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
    *units = 2;
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[at + 1]) - 0xDC00);
  }
  *units = 1;
  return c;
}

std::u16string CharacterName(char32_t c) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string out = u"U+";
  // At least four digits.
  int shift = 12;
  while (shift < 28 && (c >> (shift + 4)) != 0) shift += 4;
  for (; shift >= 0; shift -= 4) out += kDigits[(c >> shift) & 0xF];
  return out;
}

std::u16string U16Of(char32_t c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  // 0x1F600 leaves 0xF600: high unit 0xD800 + 0x3D = 0xD83D, low unit 0xDC00 + 0x200 = 0xDE00.
  c -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

}  // namespace docforge
