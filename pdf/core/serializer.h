// Token writers for PDF syntax: numbers, names, strings, keywords. They share one rule
// for separating tokens (a space, or a line feed once a line reached 80 columns), one
// number format and the string escapes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

inline constexpr int32_t kLineBreakColumn = 80;

// Separator modes of PutKeyword.
enum class KeywordMode : char {
  kNoSeparator = 'c',
  kSeparated = 's',
  kSeparatedLine = 'r',  // separator, text, line feed
};

// Number text: fixed notation with `precision` decimals (six when 0), trailing zeros and
// a trailing point removed, never "-0". Independent of the C locale.
std::string FormatReal(double value, int precision);
// A scale factor (a to d of a matrix): six significant digits and never fewer than
// three decimals, so a small scale keeps its size instead of rounding to another one
// or to zero.
std::string FormatScale(double value);

inline constexpr int kLengthDecimals = 3;      // a length under the identity
inline constexpr int kMaxLengthDecimals = 12;  // beyond any float's digits
// The decimals a length of user space needs under the matrix `m` (row vectors, user
// space to the page), so that its rounding stays within a thousandth of a point on the
// page: three where a unit step stays a unit or shrinks (the identity writes as always),
// one more for each tenfold enlargement.
int LengthDecimals(const std::array<float, 6>& m);
// A length with `decimals` decimals as FormatReal writes it; with more than three, the
// float's own shortest text when that has no more decimals, so that no digits beyond
// what the caller's float holds are written.
std::string FormatLength(float value, int decimals);
// "a b c d e f" as PutMatrix writes a matrix: a to d as FormatScale, e and f as
// FormatLength with `decimals`.
std::string MatrixText(std::span<const float> m, int decimals = kLengthDecimals);
// "/name" with every byte outside 0x21-0x7E, the delimiters and '#' as #xx.
std::string EscapeName(std::string_view name);
// "(...)" with \n \r \\ \( \) and a line continuation after every 256 output bytes.
std::string EscapeLiteralString(std::string_view bytes);

ErrorCode PutNewline(DocumentContext& ctx);
ErrorCode PutBoolean(DocumentContext& ctx, bool flag);
ErrorCode PutInteger(DocumentContext& ctx, int64_t value);
// `precision` decimals, as FormatLength writes them.
ErrorCode PutReal(DocumentContext& ctx, float value, int precision);
// The six numbers of a matrix: a to d as FormatScale writes them, e and f, which are
// lengths of the space the matrix is given in, with `decimals` decimals.
ErrorCode PutMatrix(DocumentContext& ctx, const std::array<float, 6>& m, int decimals = kLengthDecimals);
ErrorCode PutName(DocumentContext& ctx, std::string_view name);
ErrorCode PutKeyword(DocumentContext& ctx, std::string_view text, KeywordMode mode);
ErrorCode PutLiteralString(DocumentContext& ctx, std::string_view bytes);
// A byte string: encrypted when encryption is on, else a literal string.
ErrorCode PutTextString(DocumentContext& ctx, std::string_view bytes);
// A text string given in its UTF-16 text-string form as bytes (FE FF first, big-endian):
// a hexadecimal string when the ASCII filter is on, else a literal string.
ErrorCode PutUnicodeTextString(DocumentContext& ctx, std::string_view utf16be);
// Each unit as "%04X", between "<" and ">" when `brackets`.
ErrorCode PutUnicodeHexString(DocumentContext& ctx, std::u16string_view units, bool brackets);
// "<" hex digits ">" (lower case), with a separator.
ErrorCode PutHexString(DocumentContext& ctx, const uint8_t* bytes, size_t count);
ErrorCode PutRawBytes(DocumentContext& ctx, const void* bytes, size_t count);
// A UTF-16 text in the text-string form that fits: PDFDocEncoding when every character
// has a byte, else UTF-16BE behind FE FF.
ErrorCode PutTextStringU16(DocumentContext& ctx, std::u16string_view text);

// Tokens laid out as the Put* writers above would write them one by one, with the same
// separators and line breaks, and written together by Flush: an operator of many
// operands (a TJ of one string and number per character) costs one write. `buffer` is
// the caller's, so that its room is kept from one operator to the next.
class TokenRun {
 public:
  TokenRun(DocumentContext& ctx, std::string& buffer);
  void Token(std::string_view token);                   // as PutToken: separator, token
  void Integer(int64_t value);                          // as PutInteger
  void HexString(const uint8_t* bytes, size_t count);   // as PutHexString
  // A TJ array's pieces, as Integer and HexString would write them one by one: piece i is
  // codes [ends[i - 1], ends[i]) of `codes` (from 0 for the first), with numbers[i] (negated
  // when `negate`) before it when that is not 0.
  void NumberedHexStrings(const uint8_t* codes, const size_t* ends, const int32_t* numbers, size_t count,
                          bool negate);
  void LiteralString(std::string_view bytes);           // as PutLiteralString
  void Keyword(std::string_view text, KeywordMode mode);  // as PutKeyword
  // The bytes laid out so far.
  size_t size() const { return used_; }
  // Writes what was laid out; the column stands where the last token left it.
  ErrorCode Flush();

 private:
  // Room for `count` more bytes at the end of what was laid out: tokens are written into
  // it in place, without an append (and its copy call) each.
  char* Room(size_t count) {
    if (used_ + count > text_.size()) Grow(count);
    return text_.data() + used_;
  }
  void Grow(size_t count);
  void Append(std::string_view bytes);
  size_t Separator(char* out);
  DocumentContext& ctx_;
  std::string& text_;  // laid out in its first used_ bytes; the rest is room
  size_t used_ = 0;
  int32_t column_;
};

}  // namespace docforge
