#include "job_script.h"

#include <cstddef>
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
