#include "job_script.h"

#include <sstream>

namespace printjob {

JobScriptReader::JobScriptReader(const std::string& path) : path_(path), in_(path) {}

bool JobScriptReader::Open(std::string& error) const {
  if (in_.is_open()) return true;
  error = "cannot open " + path_;
  return false;
}

bool JobScriptReader::Next(Statement& out, std::string& error) {
  error.clear();
  std::string line;
  while (std::getline(in_, line)) {
    ++number_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    Statement s;
    s.line = number_;
    std::istringstream words(line.substr(start));
    words >> s.verb;
    const size_t after = line.find_first_not_of(" \t", start + s.verb.size());
    if (after != std::string::npos) s.rest = line.substr(after);
    for (std::string w; words >> w;) s.words.push_back(w);
    out = std::move(s);
    return true;
  }
  if (in_.bad()) error = "cannot read " + path_ + " after line " + std::to_string(number_);
  return false;
}

}  // namespace printjob
