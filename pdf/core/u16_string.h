// Zero-terminated UTF-16 text held in arrays of 16-bit units, independent of the
// platform's wide-character size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace docforge {

// Units of a zero-terminated text (bytes when mode is 2); 0 for null.
size_t U16StrLen(const char16_t* text, int mode = 0);
// View of a zero-terminated text; empty for null. Inline: every shown text passes it.
inline std::u16string_view U16View(const char16_t* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

// Copies at most 501 units of `source` into `destination` (room for 502) and
// terminates it; the source is left as it is.
void U16StrCopyMax501(const char16_t* source, char16_t* destination);
inline constexpr size_t kInfoTextMaxUnits = 501;

// Values from 0x10000 become 0xFFFF.
char16_t ClampToU16(char32_t wide);

// 8-bit text in the system code page (UTF-8 here) to UTF-16 and back, at most 255
// characters or bytes; invalid sequences become U+FFFD or '?'.
std::u16string MbsToU16(std::string_view text);
std::string U16ToMbs(std::u16string_view text);

// Each unit as four upper-case hexadecimal digits.
std::string U16ToHex(std::u16string_view text);

// The character at `at` and the units it takes: a surrogate pair whole, a lone half for
// itself.
char32_t CodePointAt(std::u16string_view text, size_t at, size_t* units);
// U+FE00-U+FE0F and the supplement's U+E0100-U+E01EF.
inline bool IsVariationSelector(char32_t c) { return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF); }

// A character as Unicode names it: U+0041, U+1F600.
std::u16string CharacterName(char32_t c);
// A character in UTF-16: one unit, or a pair beyond the basic plane.
std::u16string U16Of(char32_t c);

}  // namespace docforge
