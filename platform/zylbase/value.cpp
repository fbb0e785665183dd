// Typed values parsed from text.
#include <charconv>
#include <string>

#include "zylbase.h"

namespace {

// Only these four ASCII blanks are trimmed.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

ZLValue ZLValue::parse(std::u16string_view text) {
  ZLValue value;
  // text_ keeps the text untrimmed; blank text returns with the type the value was built with.
  value.text_ = ZLString(text);
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  std::u16string_view core = text.substr(first, last - first);
  if (core.empty()) return value;
  value.type_ = TYPE_STRING;
  // Numbers are ASCII only; anything else stays a string.
  std::string ascii;
  for (char16_t c : core) {
    if (c > 0x7F) return value;
    ascii.push_back(static_cast<char>(c));
  }
  const char* begin = ascii.data();
  const char* end = begin + ascii.size();
  // from_chars accepts no '+', so one leading '+' is skipped; "+-5" is refused because from_chars
  // would then read "-5".
  const char* digits = begin + ((ascii[0] == '+') ? 1 : 0);
  if (digits != begin && digits != end && *digits == '-') return value;  // "+-5"
  int64_t integer = 0;
  // "+42" gives integer 42. "1e3" stops at 'e', so p != end and it falls through to a real 1000. A
  // number too large for int64_t fails with out of range and becomes a real.
  auto [p, ec] = std::from_chars(digits, end, integer);
  if (ec == std::errc() && p == end && digits != end) {
    value.type_ = TYPE_INTEGER;
    value.integer_ = integer;
    value.real_ = static_cast<double>(integer);
    return value;
  }
  double real = 0;
  // general format also accepts "inf" and "nan"; "12abc" fails both parses and stays a string.
  auto [q, ecr] = std::from_chars(digits, end, real, std::chars_format::general);
  if (ecr == std::errc() && q == end && digits != end) {
    value.type_ = TYPE_REAL;
    value.real_ = real;
  }
  return value;
}
