// CFS_DualString over std::u16string; the narrow form is UTF-8, converted by ICU.
#include "fontwell/dual_string.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdlib>

namespace zuf {

namespace {

// Counts code units up to the terminating zero. Callers have already ruled out null.
std::size_t WideLength(const char16_t* text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

std::u16string NarrowToWide(std::string_view narrow) {
  if (narrow.empty()) return {};
  // UTF-8 never yields more UTF-16 units than it has bytes, so one unit per byte is enough.
  // Ill-formed input becomes U+FFFD; any other failure gives an empty string.
  std::u16string out(narrow.size(), u'\0');
  int32_t len = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                       &len, narrow.data(), static_cast<int32_t>(narrow.size()), 0xFFFD,
                       nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(len));
  return out;
}

std::string WideToNarrow(std::u16string_view wide) {
  if (wide.empty()) return {};
  // Three bytes per UTF-16 unit covers the worst case: a BMP character needs at most three bytes,
  // and a surrogate pair needs four for its two units.
  std::string out(wide.size() * 3, '\0');
  int32_t len = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len,
                     reinterpret_cast<const UChar*>(wide.data()),
                     static_cast<int32_t>(wide.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(len));
  return out;
}

CFS_DualString::CFS_DualString() = default;

CFS_DualString::CFS_DualString(const char* narrow) {
  if (!narrow) return;
  null_ = false;
  narrow_ = narrow;
  // The narrow form is cached at once, so GetNarrow returns the bytes as given rather than
  // re-encoding them.
  narrow_made_ = true;
  text_ = NarrowToWide(narrow_);
}

CFS_DualString::CFS_DualString(const char16_t* wide) {
  if (!wide) return;
  null_ = false;
  text_.assign(wide, WideLength(wide));
}

CFS_DualString::CFS_DualString(const char16_t* chars, std::size_t count)
    : text_(chars ? std::u16string(chars, count) : std::u16string()), null_(chars == nullptr) {}

// The result is never null, even for an empty view. Mid relies on this to return an empty,
// non-null string.
CFS_DualString::CFS_DualString(std::u16string_view text) : text_(text), null_(false) {}

CFS_DualString::CFS_DualString(char16_t c) : text_(1, c), null_(false) {}

CFS_DualString::CFS_DualString(const CFS_DualString& other)
    : text_(other.text_), null_(other.null_) {}

CFS_DualString::CFS_DualString(CFS_DualString&& other) noexcept
    : text_(std::move(other.text_)),
      null_(other.null_),
      narrow_(std::move(other.narrow_)),
      narrow_made_(other.narrow_made_) {
  other.null_ = true;
  other.narrow_made_ = false;
}

CFS_DualString& CFS_DualString::operator=(const CFS_DualString& other) {
  if (this == &other) return *this;
  text_ = other.text_;
  null_ = other.null_;
  // The cache is dropped because it described the old text.
  DropNarrow();
  return *this;
}

CFS_DualString& CFS_DualString::operator=(CFS_DualString&& other) noexcept {
  if (this == &other) return *this;
  text_ = std::move(other.text_);
  null_ = other.null_;
  narrow_ = std::move(other.narrow_);
  narrow_made_ = other.narrow_made_;
  other.text_.clear();
  other.null_ = true;
  other.narrow_made_ = false;
  return *this;
}

CFS_DualString::~CFS_DualString() = default;

// This is const so the cache can be reset from const members; the next GetNarrow rebuilds it.
void CFS_DualString::DropNarrow() const {
  narrow_.clear();
  narrow_made_ = false;
}

const char16_t* CFS_DualString::c_str() const { return text_.c_str(); }

// c_str always points at the text, but data returns null for a null string.
const char16_t* CFS_DualString::data() const { return null_ ? nullptr : text_.c_str(); }

int CFS_DualString::Length() const { return static_cast<int>(text_.size()); }

// The narrow form is converted lazily and cached. The pointer stays valid until the text changes
// or the cache is dropped.
const char* CFS_DualString::GetNarrow() const {
  if (null_) return nullptr;
  if (!narrow_made_) {
    narrow_ = WideToNarrow(text_);
    narrow_made_ = true;
  }
  return narrow_.c_str();
}

bool CFS_DualString::operator==(const CFS_DualString& other) const {
  // The null flag is ignored, so a null string equals an empty one.
  return text_ == other.text_;
}

bool CFS_DualString::EqualsWide(const char16_t* text) const {
  // A null or empty argument matches only when IsEmpty holds.
  if (!text || !*text) return IsEmpty();
  return text_ == std::u16string_view(text);
}

bool CFS_DualString::EqualsNoCaseWide(const char16_t* text) const {
  if (!text || !*text) return IsEmpty();
  if (IsEmpty()) return false;
  // ICU's default case folding decides the match, so strings that differ only in letter case are
  // equal.
  return u_strcasecmp(reinterpret_cast<const UChar*>(text_.c_str()),
                      reinterpret_cast<const UChar*>(text), U_FOLD_CASE_DEFAULT) == 0;
}

bool CFS_DualString::EqualsNoCase(const CFS_DualString& other) const {
  return EqualsNoCaseWide(other.c_str());
}

int CFS_DualString::Compare(const char16_t* text) const {
  // An empty argument sorts before any non-empty string. Otherwise code units are compared in
  // order, and the result is clamped to -1, 0 or 1.
  if (!text || !*text) return IsEmpty() ? 0 : 1;
  if (IsEmpty()) return -1;
  int c = text_.compare(std::u16string_view(text));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool CFS_DualString::EndsWith(const CFS_DualString& suffix) const {
  if (suffix.text_.size() > text_.size()) return false;
  return text_.compare(text_.size() - suffix.text_.size(), suffix.text_.size(), suffix.text_) == 0;
}

int CFS_DualString::ReverseFind(char16_t c) const { return ReverseFind(c, Length() - 1); }

int CFS_DualString::ReverseFind(char16_t c, int start) const {
  if (start < 0 || text_.empty()) return -1;
  // A start past the end is clamped to the last index. In "a.b.c", a search for '.' from 10 starts
  // at 4 and finds 3.
  if (start > Length() - 1) start = Length() - 1;
  for (int i = start; i >= 0; --i)
    if (text_[static_cast<std::size_t>(i)] == c) return i;
  return -1;
}

int CFS_DualString::ReverseFind(const CFS_DualString& sub) const {
  return ReverseFind(sub, Length() - 1);
}

int CFS_DualString::ReverseFind(const CFS_DualString& sub, int start) const {
  if (start < 0 || text_.empty()) return -1;
  if (start > Length() - 1) start = Length() - 1;
  // Only the units left from i are compared, so a match needs all of sub inside the text. In
  // "abcabc", "bc" fails at 5 and matches at 4. An empty sub matches at start.
  for (int i = start; i >= 0; --i)
    if (text_.compare(static_cast<std::size_t>(i),
                      std::min(sub.text_.size(), text_.size() - static_cast<std::size_t>(i)),
                      sub.text_) == 0)
      return i;
  return -1;
}

CFS_DualString CFS_DualString::Mid(int start, int end) const {
  // The end is exclusive and both bounds are clamped, so Mid(-2, 3) of "hello" is "hel".
  int from = std::max(start, 0), to = std::min(end, Length());
  if (from >= to) return CFS_DualString(std::u16string_view());
  return CFS_DualString(
      std::u16string_view(text_).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

CFS_DualString& CFS_DualString::operator+=(const CFS_DualString& other) {
  // When other.IsEmpty() holds, *this is left unchanged, so a null string stays null.
  if (other.IsEmpty()) return *this;
  text_ += other.text_;
  null_ = false;
  DropNarrow();
  return *this;
}

CFS_DualString CFS_DualString::operator+(const CFS_DualString& other) const {
  CFS_DualString sum(*this);
  sum += other;
  return sum;
}

bool CFS_DualString::IsAllDigits() const {
  // A non-null empty string counts as all digits.
  if (null_) return false;
  for (char16_t c : text_)
    if (c < u'0' || c > u'9') return false;
  return true;
}

int CFS_DualString::ToInt() const {
  const char* n = GetNarrow();
  // The value is parsed from the UTF-8 form by atoi, so a null string gives 0, and so does text
  // with no leading number.
  return n ? std::atoi(n) : 0;
}

CFS_DualString CFS_DualString::ToUpperCopy() const {
  if (null_) return CFS_DualString();
  if (text_.empty()) return *this;
  // Uppercasing can lengthen text (ß becomes SS), hence the room for twice the length plus four.
  // The locale "" selects the root locale. On failure the text comes back unchanged.
  std::u16string out(text_.size() * 2 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = u_strToUpper(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                             reinterpret_cast<const UChar*>(text_.data()),
                             static_cast<int32_t>(text_.size()), "", &status);
  if (U_FAILURE(status)) return *this;
  out.resize(static_cast<std::size_t>(len));
  return CFS_DualString(std::u16string_view(out));
}

}  // namespace zuf
