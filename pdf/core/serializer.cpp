#include "core/serializer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/number_range.h"
#include "core/output_sink.h"
#include "core/security_hooks.h"
#include "core/text_encoding.h"

namespace docforge {
namespace {

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

// The two lower-case digits of every byte, so that a code string is written a byte at a
// time.
struct HexPairs {
  char digits[512];
};
constexpr HexPairs MakeHexPairs() {
  HexPairs pairs{};
  for (int b = 0; b < 256; ++b) {
    pairs.digits[2 * b] = kLowerHex[b >> 4];
    pairs.digits[2 * b + 1] = kLowerHex[b & 0xF];
  }
  return pairs;
}
constexpr HexPairs kHexPairs = MakeHexPairs();
constexpr size_t kStringLineLimit = 255;

bool IsDelimiter(unsigned char c) {
  switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}':
    case '/': case '%':
      return true;
    default:
      return false;
  }
}

ErrorCode Separator(DocumentContext& ctx) {
  if (ctx.column >= kLineBreakColumn) {
    ctx.column = 0;
    return OutWrite(ctx, "\n", 1);
  }
  if (ctx.column != 0) {
    ctx.column += 1;
    return OutWrite(ctx, " ", 1);
  }
  return kOk;
}

ErrorCode PutToken(DocumentContext& ctx, std::string_view token) {
  if (ErrorCode rc = Separator(ctx)) return rc;
  ErrorCode rc = OutWrite(ctx, token.data(), token.size());
  ctx.column += static_cast<int32_t>(token.size());
  return rc;
}

ErrorCode PutWithoutSeparator(DocumentContext& ctx, std::string_view text) {
  ErrorCode rc = OutWrite(ctx, text.data(), text.size());
  ctx.column += static_cast<int32_t>(text.size());
  return rc;
}

// The encrypted form of a string: the opening delimiter, the bytes collected and
// encrypted under the enclosing object's key, the closing delimiter.
ErrorCode PutEncryptedString(DocumentContext& ctx, std::string_view bytes, EncryptedForm form) {
  bool hex = form == EncryptedForm::kHex;
  if (ErrorCode rc = OutPrintf(ctx, hex ? "<" : "(")) return rc;
  if (ErrorCode rc = BeginEncryptBuffer(ctx)) return rc;
  ErrorCode rc = RawWrite(ctx, bytes.data(), bytes.size());
  ErrorCode enc = EncryptBuffered(ctx, form);
  if (rc == kOk) rc = enc;
  if (rc == kOk) rc = OutPrintf(ctx, hex ? ">" : ")");
  ctx.column += 2;
  return rc;
}

bool EncryptStrings(const DocumentContext& ctx) {
  return EncryptionOn(ctx) && !(ctx.flags & kObjectStreamMember);
}

}  // namespace

std::string FormatReal(double value, int precision) {
  if (!std::isfinite(value)) return "0";
  // The last guard of dictionary numbers: a reader takes nothing beyond 32-bit integers.
  value = std::clamp(value, -2147483647.0, 2147483647.0);
  // A small negative value prints as 0, never as "-0" and never with its sign flipped.
  if (precision != 0 && value < 0 && value > -std::pow(10.0, -precision)) value = 0;
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                         precision == 0 ? 6 : precision);
  std::string text(buf, r.ptr);
  if (text.find('.') != std::string::npos) {
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  if (text == "-0" || text.empty()) return std::string(1, '0');
  return text;
}

std::string FormatScale(double value) {
  if (!std::isfinite(value) || value == 0) return "0";
  constexpr int kDigits = 6;
  // Decimals after the leading digit's place; a float's smallest magnitude needs 51.
  const int leading = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  return FormatReal(value, std::clamp(kDigits - 1 - leading, 3, 60));
}

int LengthDecimals(const std::array<float, 6>& m) {
  // A rounding of up to half a unit of the last place in x and in y moves a point on the
  // page by at most that much times the lengths the two unit steps take there.
  const double reach = std::hypot(double(m[0]), double(m[1])) + std::hypot(double(m[2]), double(m[3]));
  if (!std::isfinite(reach)) return kMaxLengthDecimals;
  if (!(reach > 0)) return kLengthDecimals;
  // The small allowance keeps a turn's rounding noise (a unit step of 1.0000001) at three.
  const double needed = std::ceil(std::log10(500 * reach) - 1e-6);
  return static_cast<int>(std::clamp(needed, double(kLengthDecimals), double(kMaxLengthDecimals)));
}

std::string FormatLength(float value, int decimals) {
  if (decimals <= kLengthDecimals || !std::isfinite(value)) return FormatReal(value, decimals);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  std::string_view shortest(buf, static_cast<size_t>(r.ptr - buf));
  const size_t point = shortest.find('.');
  const size_t places = point == std::string_view::npos ? 0 : shortest.size() - point - 1;
  if (r.ec != std::errc() || places > static_cast<size_t>(decimals)) return FormatReal(value, decimals);
  if (shortest == "-0") return "0";
  return std::string(shortest);
}

std::string MatrixText(std::span<const float> m, int decimals) {
  std::string text;
  for (size_t i = 0; i < m.size(); ++i)
    text += (i ? " " : "") + (i < 4 ? FormatScale(m[i]) : FormatLength(m[i], decimals));
  return text;
}

std::string EscapeName(std::string_view name) {
  std::string out = "/";
  for (unsigned char c : name) {
    if (c < 0x21 || c > 0x7E || c == '#' || IsDelimiter(c)) {
      out += '#';
      out += kLowerHex[c >> 4];
      out += kLowerHex[c & 0xF];
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string EscapeLiteralString(std::string_view bytes) {
  std::string out = "(";
  out.reserve(bytes.size() + bytes.size() / 100 + 8);
  size_t line = 0;
  for (char c : bytes) {
    switch (c) {
      case '\n': out += "\\n"; line += 2; break;
      case '\r': out += "\\r"; line += 2; break;
      case '\\': case '(': case ')': out += '\\'; out += c; line += 2; break;
      default: out += c; line += 1; break;
    }
    if (line > kStringLineLimit) {
      out += "\\\n";  // a line continuation, which readers drop
      line = 0;
    }
  }
  out += ')';
  return out;
}

ErrorCode PutNewline(DocumentContext& ctx) {
  ctx.column = 0;
  return OutWrite(ctx, "\n", 1);
}

ErrorCode PutBoolean(DocumentContext& ctx, bool flag) { return PutToken(ctx, flag ? "true" : "false"); }

ErrorCode PutInteger(DocumentContext& ctx, int64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return PutToken(ctx, std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

ErrorCode PutReal(DocumentContext& ctx, float value, int precision) {
  // A number no reader accepts fails the operation that computed it; nothing is written.
  if (ErrorCode rc = CheckNumbers(ctx, {value}, kInvalidRange)) return rc;
  return PutToken(ctx, FormatLength(value, precision));
}

ErrorCode PutMatrix(DocumentContext& ctx, const std::array<float, 6>& m, int decimals) {
  for (size_t i = 0; i < m.size(); ++i) {
    if (ErrorCode rc = CheckNumbers(ctx, {m[i]}, kInvalidRange)) return rc;
    if (ErrorCode rc = PutToken(ctx, i < 4 ? FormatScale(m[i]) : FormatLength(m[i], decimals))) return rc;
  }
  return kOk;
}

ErrorCode PutName(DocumentContext& ctx, std::string_view name) { return PutToken(ctx, EscapeName(name)); }

ErrorCode PutKeyword(DocumentContext& ctx, std::string_view text, KeywordMode mode) {
  if (mode == KeywordMode::kNoSeparator) return PutWithoutSeparator(ctx, text);
  if (ErrorCode rc = PutToken(ctx, text)) return rc;
  return mode == KeywordMode::kSeparatedLine ? PutNewline(ctx) : kOk;
}

ErrorCode PutLiteralString(DocumentContext& ctx, std::string_view bytes) {
  return PutWithoutSeparator(ctx, EscapeLiteralString(bytes));
}

ErrorCode PutTextString(DocumentContext& ctx, std::string_view bytes) {
  if (ErrorCode rc = Separator(ctx)) return rc;
  if (EncryptStrings(ctx)) {
    // With the ASCII option the ciphertext stays 7-bit as a hex string.
    return PutEncryptedString(ctx, bytes,
                              ctx.ascii_filter ? EncryptedForm::kHex : EncryptedForm::kLiteralEscaped);
  }
  return PutLiteralString(ctx, bytes);
}

ErrorCode PutUnicodeTextString(DocumentContext& ctx, std::string_view utf16be) {
  if (ErrorCode rc = Separator(ctx)) return rc;
  if (EncryptStrings(ctx)) {
    return PutEncryptedString(ctx, utf16be,
                              ctx.ascii_filter ? EncryptedForm::kHex : EncryptedForm::kLiteralEscaped);
  }
  if (!ctx.ascii_filter) return PutLiteralString(ctx, utf16be);
  std::string hex = "<";
  for (unsigned char c : utf16be) {
    hex += kUpperHex[c >> 4];
    hex += kUpperHex[c & 0xF];
  }
  hex += '>';
  return PutWithoutSeparator(ctx, hex);
}

ErrorCode PutUnicodeHexString(DocumentContext& ctx, std::u16string_view units, bool brackets) {
  std::string text;
  if (brackets) text += '<';
  for (char16_t u : units) {
    for (int shift = 12; shift >= 0; shift -= 4) text += kUpperHex[(u >> shift) & 0xF];
  }
  if (brackets) text += '>';
  return PutWithoutSeparator(ctx, text);
}

ErrorCode PutHexString(DocumentContext& ctx, const uint8_t* bytes, size_t count) {
  // A line's codes fit the stack; longer strings take the heap.
  char small[512];
  std::string large;
  const size_t size = 2 * count + 2;
  char* text = small;
  if (size > sizeof small) {
    large.resize(size);
    text = large.data();
  }
  text[0] = '<';
  for (size_t i = 0; i < count; ++i) {
    text[1 + 2 * i] = kLowerHex[bytes[i] >> 4];
    text[2 + 2 * i] = kLowerHex[bytes[i] & 0xF];
  }
  text[size - 1] = '>';
  return PutToken(ctx, std::string_view(text, size));
}

ErrorCode PutRawBytes(DocumentContext& ctx, const void* bytes, size_t count) {
  return PutWithoutSeparator(ctx, std::string_view(static_cast<const char*>(bytes), count));
}

ErrorCode PutTextStringU16(DocumentContext& ctx, std::u16string_view text) {
  if (auto bytes = ToPdfDocString(text)) return PutTextString(ctx, *bytes);
  return PutUnicodeTextString(ctx, ToUtf16BE(text));
}

TokenRun::TokenRun(DocumentContext& ctx, std::string& buffer) : ctx_(ctx), text_(buffer), column_(ctx.column) {
  text_.clear();
}

void TokenRun::Grow(size_t count) { text_.resize(std::max(used_ + count, 2 * text_.size() + 64)); }

// The separator PutToken writes before a token, into `out`; its length.
size_t TokenRun::Separator(char* out) {
  if (column_ >= kLineBreakColumn) {
    column_ = 0;
    *out = '\n';
    return 1;
  }
  if (column_ != 0) {
    column_ += 1;
    *out = ' ';
    return 1;
  }
  return 0;
}

void TokenRun::Token(std::string_view token) {
  char* out = Room(1 + token.size());
  const size_t at = Separator(out);
  if (!token.empty()) std::memcpy(out + at, token.data(), token.size());
  used_ += at + token.size();
  column_ += static_cast<int32_t>(token.size());
}

namespace {

// The digits of `value` from `out` (20 characters of room), as to_chars writes them; the
// end. The small numbers of TJ arrays are written without the general routine.
inline char* Digits(char* out, int64_t value) {
  if (value > -1000 && value < 1000) {
    uint32_t u = static_cast<uint32_t>(value < 0 ? -value : value);
    if (value < 0) *out++ = '-';
    if (u >= 100) *out++ = static_cast<char>('0' + u / 100);
    if (u >= 10) *out++ = static_cast<char>('0' + u / 10 % 10);
    *out++ = static_cast<char>('0' + u % 10);
    return out;
  }
  return std::to_chars(out, out + 20, value).ptr;
}

// "<" the bytes' hexadecimal digits ">" from `out`; the end.
inline char* HexDigits(char* out, const uint8_t* bytes, size_t count) {
  *out++ = '<';
  if (count == 2) {
    // One two-byte code, a character's.
    std::memcpy(out, kHexPairs.digits + 2 * bytes[0], 2);
    std::memcpy(out + 2, kHexPairs.digits + 2 * bytes[1], 2);
  } else {
    for (size_t i = 0; i < count; ++i) std::memcpy(out + 2 * i, kHexPairs.digits + 2 * bytes[i], 2);
  }
  out += 2 * count;
  *out++ = '>';
  return out;
}

}  // namespace

// Separator and digits go straight into the room: 20 characters hold any value.
void TokenRun::Integer(int64_t value) {
  char* out = Room(21);
  const size_t at = Separator(out);
  char* end = Digits(out + at, value);
  column_ += static_cast<int32_t>(end - out - static_cast<std::ptrdiff_t>(at));
  used_ += static_cast<size_t>(end - out);
}

void TokenRun::HexString(const uint8_t* bytes, size_t count) {
  char* out = Room(3 + 2 * count);
  const size_t at = Separator(out);
  char* end = HexDigits(out + at, bytes, count);
  column_ += static_cast<int32_t>(2 * count + 2);
  used_ += static_cast<size_t>(end - out);
}

void TokenRun::NumberedHexStrings(const uint8_t* codes, const size_t* ends, const int32_t* numbers, size_t count,
                                  bool negate) {
  if (count == 0) return;
  // Each piece takes at most a separator and 20 digits, a separator, its codes' digits
  // and the brackets.
  char* const start = Room(24 * count + 2 * ends[count - 1]);
  // The column and the end are kept here, not in the members the bytes might alias.
  char* out = start;
  int32_t column = column_;
  auto separator = [&] {
    if (column >= kLineBreakColumn) {
      column = 0;
      *out++ = '\n';
    } else if (column != 0) {
      column += 1;
      *out++ = ' ';
    }
  };
  size_t begin = 0;
  for (size_t i = 0; i < count; ++i) {
    if (numbers[i] != 0) {
      separator();
      char* const digits = out;
      out = Digits(out, negate ? -int64_t{numbers[i]} : int64_t{numbers[i]});
      column += static_cast<int32_t>(out - digits);
    }
    separator();
    const size_t n = ends[i] - begin;
    out = HexDigits(out, codes + begin, n);
    column += static_cast<int32_t>(2 * n + 2);
    begin = ends[i];
  }
  column_ = column;
  used_ += static_cast<size_t>(out - start);
}

void TokenRun::LiteralString(std::string_view bytes) {
  const std::string escaped = EscapeLiteralString(bytes);
  Append(escaped);
  column_ += static_cast<int32_t>(escaped.size());
}

void TokenRun::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
  used_ += bytes.size();
}

void TokenRun::Keyword(std::string_view text, KeywordMode mode) {
  if (mode == KeywordMode::kNoSeparator) {
    Append(text);
    column_ += static_cast<int32_t>(text.size());
    return;
  }
  Token(text);
  if (mode == KeywordMode::kSeparatedLine) {
    Append("\n");
    column_ = 0;
  }
}

ErrorCode TokenRun::Flush() {
  ErrorCode rc = OutWrite(ctx_, text_.data(), used_);
  ctx_.column = column_;
  text_.clear();
  used_ = 0;
  return rc;
}

}  // namespace docforge
