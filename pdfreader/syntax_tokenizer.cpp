/*
 * Next skips white space and comments, then picks a reader by the first character. Brackets and
 * "<<" ">>" are handled at once, "(" and "/" go to the literal-string and name readers, and a lone
 * "<" goes to the hex-string reader. Any other character starts a run of regular characters, which
 * ParseNumber turns into a number or else leaves as a keyword. Each reader advances pos_ past what
 * it consumed and appends to the text that Next cleared, and a string cut off by the end of the
 * data simply ends there.
 */
#include "syntax_tokenizer.h"

#include <charconv>
#include <limits>

namespace FOLIANT {

bool IsPdfWhite(unsigned char c) {
  return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

bool IsPdfDelimiter(unsigned char c) {
  switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']':
    case '{': case '}': case '/': case '%':
      return true;
    default:
      return false;
  }
}

namespace {

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the PDF number syntax ([+-]digits[.digits] or [+-].digits) covering all of `s`.
bool ParseNumber(std::string_view s, Token& token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::size_t digits = 0, fraction = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      point ? ++fraction : ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // A lone "+", "-", "." or "+." holds no digit, so it stays a keyword.
  if (digits + fraction == 0) return false;
  if (!point) {
    std::uint64_t v = 0;
    bool overflow = false;
    // With no point every character after the sign is a digit. The check keeps v * 10 + digit
    // within INT64_MAX, so -9223372036854775808 overflows and falls through to the real parse
    // below.
    for (char c : s.substr(s[0] == '+' || s[0] == '-' ? 1 : 0)) {
      if (v > (std::uint64_t(std::numeric_limits<std::int64_t>::max()) - (c - '0')) / 10) {
        overflow = true;
        break;
      }
      v = v * 10 + std::uint64_t(c - '0');
    }
    if (!overflow) {
      token.kind = TokenKind::kInteger;
      token.integer = negative ? -std::int64_t(v) : std::int64_t(v);
      // The real mirrors the integer, so callers that read real get the same value.
      token.real = double(token.integer);
      return true;
    }
  }
  // Reals (and integers too large for 64 bits) through the locale-free parser, which
  // wants a digit before the point and no plus sign.
  std::string text;
  text.reserve(s.size() + 1);
  std::size_t k = 0;
  if (s[k] == '+' || s[k] == '-') {
    if (s[k] == '-') text.push_back('-');
    ++k;
  }
  // The parser needs a digit before the point: ".5" becomes "0.5" and "-.5" becomes "-0.5".
  if (k < s.size() && s[k] == '.') text.push_back('0');
  for (; k < s.size(); ++k) text.push_back(s[k]);
  // At least one digit was counted, so text is never empty here; "5." is handed over as "5".
  if (text.back() == '.') text.pop_back();
  double value = 0;
  // A value the parser refuses, such as one out of double's range, becomes 0 and still counts as a
  // real.
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) value = 0;
  token.kind = TokenKind::kReal;
  token.real = value;
  return true;
}

}  // namespace

void Tokenizer::SkipWhite() {
  while (pos_ < data_.size()) {
    unsigned char c = static_cast<unsigned char>(data_[pos_]);
    if (IsPdfWhite(c)) {
      ++pos_;
    } else if (c == '%') {
      while (pos_ < data_.size() && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
    } else {
      break;
    }
  }
}

bool Tokenizer::Next(Token& token) {
  token.text.clear();
  token.integer = 0;
  token.real = 0;
  SkipWhite();
  // start is taken after the skipped white space and comments, at the token's first character.
  token.start = pos_;
  if (pos_ >= data_.size()) {
    token.kind = TokenKind::kEnd;
    return false;
  }
  const char c = data_[pos_];
  switch (c) {
    case '[': ++pos_; token.kind = TokenKind::kArrayOpen; return true;
    case ']': ++pos_; token.kind = TokenKind::kArrayClose; return true;
    case '(': ++pos_; ReadLiteralString(token); return true;
    case '/': ++pos_; ReadName(token); return true;
    case '<':
      if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '<') {
        pos_ += 2;
        token.kind = TokenKind::kDictOpen;
      } else {
        ++pos_;
        ReadHexString(token);
      }
      return true;
    case '>':
      if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '>') {
        pos_ += 2;
        token.kind = TokenKind::kDictClose;
      } else {
        ++pos_;
        // A ">" not followed by another ">" closes nothing and becomes a one-character bad token.
        token.kind = TokenKind::kBad;
      }
      return true;
    case ')': case '{': case '}':
      ++pos_;
      // A ")" outside any string is bad, while "{" and "}" become one-character keywords.
      token.kind = c == ')' ? TokenKind::kBad : TokenKind::kKeyword;
      token.text.assign(1, c);
      return true;
    default:
      ReadRegular(token);
      return true;
  }
}

void Tokenizer::ReadRegular(Token& token) {
  const std::size_t begin = pos_;
  while (pos_ < data_.size()) {
    unsigned char c = static_cast<unsigned char>(data_[pos_]);
    if (IsPdfWhite(c) || IsPdfDelimiter(c)) break;
    ++pos_;
  }
  std::string_view word = data_.substr(begin, pos_ - begin);
  token.text.assign(word);
  // On success ParseNumber has already set the kind and the value; text keeps the written form
  // either way.
  if (!ParseNumber(word, token)) token.kind = TokenKind::kKeyword;
}

void Tokenizer::ReadName(Token& token) {
  token.kind = TokenKind::kName;
  while (pos_ < data_.size()) {
    unsigned char c = static_cast<unsigned char>(data_[pos_]);
    if (IsPdfWhite(c) || IsPdfDelimiter(c)) break;
    // Only "#" followed by two hex digits is decoded; any other "#" is kept as it stands.
    if (c == '#' && pos_ + 2 < data_.size() && HexValue(data_[pos_ + 1]) >= 0 &&
        HexValue(data_[pos_ + 2]) >= 0) {
      token.text.push_back(char(HexValue(data_[pos_ + 1]) * 16 + HexValue(data_[pos_ + 2])));
      pos_ += 3;
      continue;
    }
    token.text.push_back(char(c));
    ++pos_;
  }
}

void Tokenizer::ReadLiteralString(Token& token) {
  token.kind = TokenKind::kString;
  // Balanced parentheses belong to the string; the depth is a counter, not recursion.
  std::size_t depth = 1;
  while (pos_ < data_.size()) {
    char c = data_[pos_++];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // Only the parenthesis that brings the depth back to zero ends the string, and it is not
      // part of the text.
      if (--depth == 0) return;
    } else if (c == '\\') {
      // A backslash as the last byte of the data ends the string.
      if (pos_ >= data_.size()) return;
      char e = data_[pos_++];
      switch (e) {
        case 'n': token.text.push_back('\n'); break;
        case 'r': token.text.push_back('\r'); break;
        case 't': token.text.push_back('\t'); break;
        case 'b': token.text.push_back('\b'); break;
        case 'f': token.text.push_back('\f'); break;
        // A backslash before a line end continues the line, and "\r\n" counts as one line end.
        case '\r':
          if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
          break;
        case '\n': break;
        default:
          // At most three octal digits are read, so "\101" gives 65; "\777" gives 511, and masking
          // keeps 255.
          if (e >= '0' && e <= '7') {
            int value = e - '0';
            for (int i = 0; i < 2 && pos_ < data_.size() && data_[pos_] >= '0' && data_[pos_] <= '7'; ++i)
              value = value * 8 + (data_[pos_++] - '0');
            token.text.push_back(char(value & 0xFF));
          } else {
            // Any other escaped character stands for itself, so "\(" adds "(" without changing the
            // depth.
            token.text.push_back(e);
          }
      }
      continue;
    }
    token.text.push_back(c);
  }
}

void Tokenizer::ReadHexString(Token& token) {
  token.kind = TokenKind::kHexString;
  int high = -1;
  while (pos_ < data_.size()) {
    unsigned char c = static_cast<unsigned char>(data_[pos_++]);
    if (c == '>') break;
    int v = HexValue(c);
    if (v < 0) continue;  // white space and stray characters are ignored
    if (high < 0) {
      high = v;
    } else {
      token.text.push_back(char(high * 16 + v));
      high = -1;
    }
  }
  // An odd count of digits pads the last one with 0, so "<4>" gives the byte 0x40.
  if (high >= 0) token.text.push_back(char(high * 16));
}

}  // namespace FOLIANT
