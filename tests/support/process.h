// Runs outside programs (the independent PDF readers, Python oracles) for tests.
#pragma once
#include <string>
#include <vector>

namespace pptest {

struct CommandResult {
  int exit_code = -1;  // the program's exit status; 128 + signal when it was killed
  std::string out;
  std::string err;
};

// Runs argv[0] (searched in PATH) with the arguments as given, never through a shell.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input = {});

// True when `program` is found in PATH.
bool HaveProgram(const std::string& program);

}  // namespace pptest
