// The PDF lexer: white space and comments are skipped, literal strings balance their
// parentheses, names and strings are decoded, numbers keep their written text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace FOLIANT {

enum class TokenKind : std::uint8_t {
  kEnd,         // no more data
  kInteger,
  kReal,
  kName,        // text without the slash, #xx decoded
  kString,      // literal string, escapes decoded
  kHexString,   // hexadecimal string, decoded
  kKeyword,     // a run of regular characters that is not a number (obj, R, true, ...)
  kArrayOpen,
  kArrayClose,
  kDictOpen,
  kDictClose,
  kBad,         // a stray delimiter; one character is consumed
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;        // decoded string or name, keyword or number text
  std::int64_t integer = 0;
  double real = 0;
  std::size_t start = 0;   // offset of the token's first character
};

bool IsPdfWhite(unsigned char c);
bool IsPdfDelimiter(unsigned char c);

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view data, std::size_t pos = 0) : data_(data), pos_(pos) {}

  // Reads the next token; false (kind kEnd) at the end of the data.
  bool Next(Token& token);
  // Skips white space and comments.
  void SkipWhite();
  std::size_t pos() const { return pos_; }
  void Seek(std::size_t pos) { pos_ = pos < data_.size() ? pos : data_.size(); }
  std::string_view data() const { return data_; }

 private:
  void ReadLiteralString(Token& token);
  void ReadHexString(Token& token);
  void ReadName(Token& token);
  void ReadRegular(Token& token);

  std::string_view data_;
  std::size_t pos_;
};

}  // namespace FOLIANT
