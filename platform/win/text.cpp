// UTF-8 and UTF-16 conversion over ICU, substituting U+FFFD for malformed input as the
// system's conversion substitutes its default character.
#include "win/text.h"

#include <unicode/ustring.h>

#include <climits>
#include <cstring>

#include "win/errors.h"

namespace win {
namespace {

constexpr UChar32 kReplacement = 0xFFFD;

// Clamps the capacity because ICU takes int32_t lengths. Clamping capacity only lets less output
// be written, never less input be read.
int32_t ClampLength(size_t length) {
  return length > size_t(INT32_MAX) ? INT32_MAX : int32_t(length);
}

// Runs one ICU conversion of `length` input units into out (null: measure only) and
// turns its outcome into the layer's result.
template <typename Convert>
size_t RunConversion(size_t length, bool measuring, Convert convert) {
  // Input too long for int32_t is refused, because clamping it would silently drop input.
  if (length > size_t(INT32_MAX)) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = 0;
  convert(int32_t(length), &needed, &status);
  // When measuring, ICU gets a null destination with capacity 0 and reports
  // U_BUFFER_OVERFLOW_ERROR along with the needed length. The status is ignored here and the
  // length is returned.
  if (measuring) return size_t(needed);
  // Any failure, including an output that did not fit, is reported as kErrorInsufficientBuffer
  // with a result of 0. Malformed input does not fail, since it becomes U+FFFD.
  if (U_FAILURE(status)) {
    SetLastError(kErrorInsufficientBuffer);
    return 0;
  }
  return size_t(needed);
}

}  // namespace

size_t Utf8ToUtf16(const char* text, size_t length, char16_t* out, size_t capacity) noexcept {
  if (!text) return 0;
  // A length of npos means the text is NUL-terminated.
  if (length == std::string_view::npos) length = std::strlen(text);
  return RunConversion(length, !out, [&](int32_t n, int32_t* needed, UErrorCode* status) {
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out), out ? ClampLength(capacity) : 0, needed,
                         text, n, kReplacement, nullptr, status);
  });
}

size_t Utf16ToUtf8(const char16_t* text, size_t length, char* out, size_t capacity) noexcept {
  if (!text) return 0;
  if (length == std::u16string_view::npos) length = WideLength(text);
  return RunConversion(length, !out, [&](int32_t n, int32_t* needed, UErrorCode* status) {
    u_strToUTF8WithSub(out, out ? ClampLength(capacity) : 0, needed,
                       reinterpret_cast<const UChar*>(text), n, kReplacement, nullptr, status);
  });
}

std::u16string ToUtf16(std::string_view text) {
  try {
    if (text.empty()) return {};
    size_t n = Utf8ToUtf16(text.data(), text.size(), nullptr, 0);
    std::u16string out(n, u'\0');
    // The capacity n + 1 lets ICU write its terminator into the string's own terminator slot. A
    // count that differs from the measured one gives an empty result.
    if (Utf8ToUtf16(text.data(), text.size(), out.data(), n + 1) != n) return {};
    return out;
  } catch (...) {
    return {};
  }
}

std::string ToUtf8(std::u16string_view text) {
  try {
    if (text.empty()) return {};
    size_t n = Utf16ToUtf8(text.data(), text.size(), nullptr, 0);
    std::string out(n, '\0');
    // This is the same measure-then-convert pair as ToUtf16. A mismatch or an exception gives an
    // empty string, never a partial one.
    if (Utf16ToUtf8(text.data(), text.size(), out.data(), n + 1) != n) return {};
    return out;
  } catch (...) {
    return {};
  }
}

}  // namespace win
