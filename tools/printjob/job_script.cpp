#include "job_script.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace printjob {

namespace {

// The characters that part words: the C locale's white space (space, \t, \n, \v, \f, \r).
bool IsGap(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One word from `at` into `word`, `at` left behind it. A word that begins with a double
// quote runs to the next double quote not escaped by a backslash (\" and \\ inside stand
// for " and \, any other backslash for itself), and on to the next white space; without
// its closing quote it runs to the end of `text` and false is given.
bool NextWord(std::string_view text, size_t& at, std::string& word) {
  word.clear();
  bool closed = true;
  if (text[at] == '"') {
    closed = false;
    for (++at; at < text.size(); ++at) {
      const char c = text[at];
      if (c == '\\' && at + 1 < text.size() && (text[at + 1] == '"' || text[at + 1] == '\\')) {
        word += text[++at];
      } else if (c == '"') {
        closed = true;
        ++at;
        break;
      } else {
        word += c;
      }
    }
  }
  const size_t start = at;
  while (at < text.size() && !IsGap(text[at])) ++at;
  word.append(text.substr(start, at - start));
  return closed;
}

// The first word of `text` into `first` and the words after it into `words`, in order,
// parted by runs of white space; the strings keep their storage from the statement
// before, as most statements have a like number of words. The index among `words` of a
// quoted word left open, or -1.
int SplitWords(std::string_view text, std::string& first, std::vector<std::string>& words) {
  size_t count = 0;
  size_t at = 0;
  int unclosed = -1;
  first.clear();
  for (bool is_first = true;; is_first = false) {
    while (at < text.size() && IsGap(text[at])) ++at;
    if (at == text.size()) break;
    if (is_first) {
      // The verb is never quoted.
      const size_t start = at;
      while (at < text.size() && !IsGap(text[at])) ++at;
      first.assign(text.substr(start, at - start));
      continue;
    }
    if (count == words.size()) words.emplace_back();
    if (!NextWord(text, at, words[count])) unclosed = int(count);
    ++count;
  }
  words.resize(count);
  return unclosed;
}

}  // namespace

JobScriptReader::JobScriptReader(const std::string& path)
    : path_(path), in_((errno = 0, path)), open_error_(in_.is_open() ? 0 : errno) {}

bool JobScriptReader::Open(std::string& error) const {
  if (in_.is_open()) return true;
  error = "cannot open " + path_ + (open_error_ ? std::string(": ") + std::strerror(open_error_) : std::string());
  return false;
}

bool JobScriptReader::Next(Statement& out, std::string& error) {
  error.clear();
  std::string& line = line_;
  errno = 0;
  while (std::getline(in_, line)) {
    ++number_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    out.line = number_;
    // The verb is the first word, found as the words are: past any white space.
    out.unclosed = SplitWords(std::string_view(line).substr(start), out.verb, out.words);
    const size_t after = line.find_first_not_of(" \t", start + out.verb.size());
    if (after != std::string::npos) out.rest.assign(line, after);
    else out.rest.clear();
    return true;
  }
  if (in_.bad())
    error = "cannot read " + path_ + " after line " + std::to_string(number_) +
            (errno ? std::string(": ") + std::strerror(errno) : std::string());
  return false;
}

}  // namespace printjob
