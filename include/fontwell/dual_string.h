// CFS_DualString: the font service's string, UTF-16 text with a narrow (UTF-8) copy
// made on first request. A string either has no text at all (null) or holds a text,
// possibly empty; most callers treat both as empty.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "fontwell/export.h"

namespace zuf {

class FONTWELL_API CFS_DualString {
 public:
  CFS_DualString();
  // From UTF-8 text; null gives a null string.
  explicit CFS_DualString(const char* narrow);
  // From NUL-terminated UTF-16 text; null gives a null string.
  explicit CFS_DualString(const char16_t* wide);
  CFS_DualString(const char16_t* chars, std::size_t count);
  explicit CFS_DualString(std::u16string_view text);
  explicit CFS_DualString(char16_t c);
  CFS_DualString(const CFS_DualString& other);
  CFS_DualString(CFS_DualString&& other) noexcept;
  CFS_DualString& operator=(const CFS_DualString& other);
  CFS_DualString& operator=(CFS_DualString&& other) noexcept;
  ~CFS_DualString();

  // NUL-terminated UTF-16 text; never null (a null string gives an empty text).
  const char16_t* c_str() const;
  // The characters, or null for a null string.
  const char16_t* data() const;
  std::u16string_view view() const { return text_; }
  int Length() const;
  // The UTF-8 copy, made on first use; null for a null string.
  const char* GetNarrow() const;

  bool IsNull() const { return null_; }
  bool IsEmpty() const { return text_.empty(); }

  bool operator==(const CFS_DualString& other) const;
  // An absent or empty text equals an empty string only.
  bool EqualsWide(const char16_t* text) const;
  bool EqualsNoCaseWide(const char16_t* text) const;
  bool EqualsNoCase(const CFS_DualString& other) const;
  // Three-way comparison: an empty string sorts first; against an absent or empty
  // text the result is 0 when this string is empty too, else 1.
  int Compare(const char16_t* text) const;
  bool EndsWith(const CFS_DualString& suffix) const;
  // Index of the last occurrence at or before `start` (clipped to the last index);
  // -1 when there is none or start is negative.
  int ReverseFind(char16_t c) const;
  int ReverseFind(char16_t c, int start) const;
  int ReverseFind(const CFS_DualString& sub) const;
  int ReverseFind(const CFS_DualString& sub, int start) const;
  // Characters [max(start, 0), min(end, length)); an empty (not null) string when
  // the range is empty.
  CFS_DualString Mid(int start, int end) const;
  CFS_DualString& operator+=(const CFS_DualString& other);
  CFS_DualString operator+(const CFS_DualString& other) const;
  // False for a null string, true for an empty one, else every character is 0..9.
  bool IsAllDigits() const;
  int ToInt() const;
  // A copy upper-cased by the Unicode default rules.
  CFS_DualString ToUpperCopy() const;

 private:
  void DropNarrow() const;

  std::u16string text_;
  bool null_ = true;
  mutable std::string narrow_;
  mutable bool narrow_made_ = false;
};

// UTF-8 to UTF-16 and back; malformed input is replaced by U+FFFD.
FONTWELL_API std::u16string NarrowToWide(std::string_view narrow);
FONTWELL_API std::string WideToNarrow(std::u16string_view wide);

}  // namespace zuf
