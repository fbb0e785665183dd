/*
 * Bounded copies of UTF-16 and UTF-8 text into caller buffers, NUL-terminated whenever the buffer
 * is non-null with a positive size, and lower-casing of ASCII letters only.
 */
#include "database/text_helpers.h"

#include <algorithm>
#include <cstring>

namespace zuf {

void CopyBounded(char16_t* out, int size, std::u16string_view text) {
  if (!out || size <= 0) return;
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy_n(text.data(), n, out);
  out[n] = 0;
}

void CopyNarrowBounded(char* out, int size, std::string_view text) {
  if (!out || size <= 0) return;
  // One unit is kept for the terminator; when the cut lands on a 10xxxxxx continuation byte, n
  // steps back to the lead byte: "aé" (61 C3 A9) into 3 bytes cuts at 2, steps back to 1 and gives
  // "a".
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

std::u16string LowerAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

}  // namespace zuf
