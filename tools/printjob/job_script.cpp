#include "job_script.h"

#include <fstream>
#include <sstream>

namespace printjob {

bool ReadJobScript(const std::string& path, std::vector<Statement>& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    Statement s;
    s.line = number;
    std::istringstream words(line.substr(start));
    words >> s.verb;
    const size_t after = line.find_first_not_of(" \t", start + s.verb.size());
    if (after != std::string::npos) s.rest = line.substr(after);
    for (std::string w; words >> w;) s.words.push_back(w);
    out.push_back(std::move(s));
  }
  return true;
}

}  // namespace printjob
