// Small text helpers of the font database: bounded copies into caller buffers and the
// ASCII lower-casing of configuration values and file names.
#pragma once
#include <string>
#include <string_view>

namespace zuf {

// Copies UTF-16 text into a buffer of `size` units, cut to fit, NUL-terminated.
void CopyBounded(char16_t* out, int size, std::u16string_view text);
// Copies UTF-8 text into a buffer of `size` bytes, cut to fit without splitting a
// character, NUL-terminated.
void CopyNarrowBounded(char* out, int size, std::string_view text);
// A copy with the letters A..Z lower-cased.
std::u16string LowerAscii(std::u16string_view text);

}  // namespace zuf
