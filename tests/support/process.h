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
// A command of /usr/bin/python3 runs on the python server (tests/support/python_server.py)
// when one listens in PythonServerFolder(), else in a python process of its own.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input = {});

// The folder of the python server's socket, which ctest starts with the pdf.js check
// servers; the environment variable PP_PYTHON_SERVER names another, or none when empty.
std::string PythonServerFolder();

// A stream socket connected to the Unix socket `socket_path` (close-on-exec), or -1 when
// nothing listens there.
int ConnectUnixSocket(const std::string& socket_path);
// Writes all of `data` to the socket `fd`; false when the peer went away first.
bool SendAll(int fd, const char* data, size_t size);

// True when `program` is found in PATH.
bool HaveProgram(const std::string& program);

}  // namespace pptest
