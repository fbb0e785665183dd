// Conversion between the 8-bit "system code page" (UTF-8 here) and UTF-16.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "win/api.h"

namespace win {

// Converts UTF-8 (length bytes, or up to its 0 when length is npos) into out, which
// receives a terminating 0 when there is room. Malformed input becomes U+FFFD. Returns
// the units written without the 0; with out null, the units needed. 0 with last error
// kErrorInsufficientBuffer when out is too small.
WINSVC_API size_t Utf8ToUtf16(const char* text, size_t length, char16_t* out,
                              size_t capacity) noexcept;
// The reverse; unpaired surrogates become U+FFFD.
WINSVC_API size_t Utf16ToUtf8(const char16_t* text, size_t length, char* out,
                              size_t capacity) noexcept;

// Owned forms; empty on failure.
WINSVC_API std::u16string ToUtf16(std::string_view text);
WINSVC_API std::string ToUtf8(std::u16string_view text);

// Length of a 0-terminated UTF-16 text.
inline size_t WideLength(const char16_t* text) {
  return text ? std::char_traits<char16_t>::length(text) : 0;
}

}  // namespace win
