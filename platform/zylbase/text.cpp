// The library's texts: the shared empty string, UTF-8 copies and the conversions.
#include <unicode/ustring.h>

#include "zylbase.h"

const ZLString ZLEmptyString::EMPTY_VALUE;

std::string ZLToUtf8(std::u16string_view text) {
  if (text.empty()) return {};
  // Three bytes per UTF-16 unit is enough: a unit alone needs at most 3, and a surrogate pair
  // needs 4 for two units.
  std::string out(text.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  // Unpaired surrogates become U+FFFD; any other failure returns an empty string.
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                     reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                     0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

ZLString ZLFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  // UTF-8 never gives more UTF-16 units than bytes: one to three bytes give one unit and four
  // bytes give two. Invalid sequences become U+FFFD.
  ZLString out(text.size(), u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length,
                       text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

const char* ZLCStr::c_str() const {
  // The conversion runs on the first call only and the result is kept in narrow_; the pointer
  // stays valid while this object lives.
  if (!haveNarrow_) {
    narrow_ = ZLToUtf8(text_);
    haveNarrow_ = true;
  }
  return narrow_.c_str();
}
