#include "job_script.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace printjob {

namespace {

// The characters that part words: the C locale's white space (space, \t, \n, \v, \f, \r).
bool IsGap(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The first word of `text` into `first` and the words after it into `words`, in order,
// parted by runs of white space; the strings keep their storage from the statement
// before, as most statements have a like number of words.
void SplitWords(std::string_view text, std::string& first, std::vector<std::string>& words) {
  size_t count = 0;
  size_t at = 0;
  first.clear();
  for (bool is_first = true;; is_first = false) {
    while (at < text.size() && IsGap(text[at])) ++at;
    if (at == text.size()) break;
    size_t end = at;
    while (end < text.size() && !IsGap(text[end])) ++end;
    const std::string_view word = text.substr(at, end - at);
    if (is_first) {
      first.assign(word);
    } else {
      if (count < words.size()) words[count].assign(word);
      else words.emplace_back(word);
      ++count;
    }
    at = end;
  }
  words.resize(count);
}

}  // namespace

bool WellFormedUtf8ToUtf16(std::string_view text, std::u16string& out) {
  // Every byte gives at most one unit, and a character of four bytes two.
  out.resize(text.size());
  char16_t* to = out.data();
  const auto* at = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = at + text.size();
  auto trail = [&](ptrdiff_t i, unsigned lowest, unsigned highest) {
    return end - at > i && at[i] >= lowest && at[i] <= highest;
  };
  while (at < end) {
    // Most text is ASCII: eight bytes below 0x80 become eight units at once.
    if (end - at >= 8) {
      uint64_t eight = 0;
      std::memcpy(&eight, at, 8);
      if ((eight & 0x8080808080808080u) == 0) {
        for (int i = 0; i < 8; ++i) to[i] = char16_t(at[i]);
        to += 8;
        at += 8;
        continue;
      }
    }
    const unsigned b = *at;
    if (b < 0x80) {
      *to++ = char16_t(b);
      ++at;
    } else if (b >= 0xC2 && b <= 0xDF) {
      if (!trail(1, 0x80, 0xBF)) return false;
      *to++ = char16_t(((b & 0x1F) << 6) | (at[1] & 0x3F));
      at += 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      // No overlong forms (E0 A0 at least) and no surrogates (ED 9F at most).
      if (!trail(1, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF) || !trail(2, 0x80, 0xBF)) return false;
      *to++ = char16_t(((b & 0x0F) << 12) | ((at[1] & 0x3F) << 6) | (at[2] & 0x3F));
      at += 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      // No overlong forms (F0 90 at least) and nothing beyond U+10FFFF (F4 8F at most).
      if (!trail(1, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF) || !trail(2, 0x80, 0xBF) ||
          !trail(3, 0x80, 0xBF))
        return false;
      const uint32_t c = ((b & 0x07) << 18) | ((at[1] & 0x3Fu) << 12) | ((at[2] & 0x3Fu) << 6) | (at[3] & 0x3Fu);
      *to++ = char16_t(0xD800 + ((c - 0x10000) >> 10));
      *to++ = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
      at += 4;
    } else {
      return false;
    }
  }
  out.resize(size_t(to - out.data()));
  return true;
}

JobScriptReader::JobScriptReader(const std::string& path) : path_(path), in_(path) {}

bool JobScriptReader::Open(std::string& error) const {
  if (in_.is_open()) return true;
  error = "cannot open " + path_;
  return false;
}

bool JobScriptReader::Next(Statement& out, std::string& error) {
  error.clear();
  std::string& line = line_;
  while (std::getline(in_, line)) {
    ++number_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    out.line = number_;
    // The verb is the first word, found as the words are: past any white space.
    SplitWords(std::string_view(line).substr(start), out.verb, out.words);
    const size_t after = line.find_first_not_of(" \t", start + out.verb.size());
    if (after != std::string::npos) out.rest.assign(line, after);
    else out.rest.clear();
    return true;
  }
  if (in_.bad()) error = "cannot read " + path_ + " after line " + std::to_string(number_);
  return false;
}

}  // namespace printjob
