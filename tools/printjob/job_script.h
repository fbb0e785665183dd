// A print job as a list of statements, one a line (the format is in FORMAT.md).
#pragma once
#include <string>
#include <vector>

namespace printjob {

struct Statement {
  int line = 0;
  std::string verb;
  std::vector<std::string> words;  // the words after the verb
  std::string rest;                // everything after the verb, as written
};

// Reads the statements of a job file; false with a message when it cannot be read.
bool ReadJobScript(const std::string& path, std::vector<Statement>& out, std::string& error);

}  // namespace printjob
