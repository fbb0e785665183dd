#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "process.h"
#include "temp_dir.h"

namespace pptest {
namespace {

// Sets an environment variable for the scope's life.
class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const std::string& value) : name_(name) {
    if (const char* was = std::getenv(name.c_str())) was_ = was;
    setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (was_) {
      setenv(name_.c_str(), was_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> was_;
};

// Works in `folder` for the scope's life.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::string& folder) {
    char here[4096];
    if (!getcwd(here, sizeof here)) throw std::runtime_error("getcwd failed");
    was_ = here;
    if (chdir(folder.c_str()) != 0) throw std::runtime_error("chdir failed");
  }
  ~ScopedWorkingFolder() {
    if (chdir(was_.c_str()) != 0) std::abort();
  }
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

 private:
  std::string was_;
};

bool ServerIsUp() {
  struct stat info;
  return stat((PythonServerFolder() + "/python.sock").c_str(), &info) == 0;
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A script and the file it reads, put in each run's working folder.
const char kScript[] = R"(import os, sys
from helper import greeting
with open('data.txt') as f:
    print(greeting, __name__, os.path.basename(sys.argv[0]), sys.argv[1:], f.read().split())
print(__file__ == os.path.abspath('script.py'), sys.path[0] == os.getcwd())
)";

struct ServerCase {
  const char* name;
  std::vector<std::string> args;  // after /usr/bin/python3
  std::string input;
  std::vector<std::pair<std::string, std::string>> env;
  const char* left_file;  // a file the command writes, compared too
};

const ServerCase kCases[] = {
    {"SnippetWithArguments",
     {"-c", "import sys\nprint(sys.argv, __name__)\nprint('to stderr', file=sys.stderr)", "one", "two words", ""},
     "", {}, nullptr},
    {"ScriptBesideItsModulesReadingTheWorkingFolder", {"script.py", "an argument"}, "", {}, nullptr},
    {"StdinInput", {"-c", "import sys\ndata = sys.stdin.read()\nprint(len(data), data.upper(), end='')"},
     "line one\nline two\n", {}, nullptr},
    {"NonZeroExit", {"-c", "import sys\nprint('partial')\nsys.exit(3)"}, "", {}, nullptr},
    {"ExitWithAMessage", {"-c", "import sys\nsys.exit('refused: no font')"}, "", {}, nullptr},
    {"UncaughtException", {"-c", "def inner():\n    raise ValueError('bad value')\ninner()"}, "", {}, nullptr},
    {"SyntaxError", {"-c", "x = (1,"}, "", {}, nullptr},
    {"MissingScript", {"no_such_script.py"}, "", {}, nullptr},
    {"ImportsPikepdf",
     {"-c", "import pikepdf\nprint(pikepdf.Array([1, pikepdf.Name.Two]).unparse())"}, "", {}, nullptr},
    // What the command's environment says, the time zone included.
    {"Environment", {"-c", "import os, time\nprint(os.environ['PP_PROBE'], time.strftime('%H', time.localtime(0)))"},
     "", {{"PP_PROBE", "probe value"}, {"TZ", "EST5"}}, nullptr},
    // The output of a program the command starts goes to the caller too, and in the same order.
    {"ProgramStartedByTheCommand",
     {"-c", "import subprocess, sys\nprint('buffered')\nsubprocess.run(['sh', '-c', 'echo child; echo oops >&2'])"},
     "", {}, nullptr},
    // A file left open is flushed as python ends.
    {"FileLeftOpen", {"-c", "f = open('left.txt', 'w')\nf.write('kept')"}, "", {}, "left.txt"},
};

class PythonServerRoute : public testing::TestWithParam<ServerCase> {};

// Runs the case in a working folder of its own holding the script and its files.
CommandResult RunCase(const ServerCase& c, std::string* left) {
  TempDir work;
  WriteFile(work.file("script.py"), kScript);
  WriteFile(work.file("helper.py"), "greeting = 'hello'\n");
  WriteFile(work.file("data.txt"), "alpha beta\n");
  ScopedWorkingFolder in(work.path());
  std::vector<std::string> argv = {"/usr/bin/python3"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  CommandResult r = RunCommand(argv, c.input);
  if (c.left_file) *left = ReadFileBytes(work.file(c.left_file));
  // Each run has a folder of its own: named alike for the comparison.
  for (std::string* text : {&r.out, &r.err}) {
    for (size_t at = 0; (at = text->find(work.path(), at)) != std::string::npos;) text->replace(at, work.path().size(), "WORK");
  }
  return r;
}

TEST_P(PythonServerRoute, RunsACommandAsAPythonOfItsOwnDoes) {
  if (!ServerIsUp()) GTEST_SKIP() << "no python server is up (ctest starts it)";
  const ServerCase& c = GetParam();
  std::vector<std::unique_ptr<ScopedEnv>> env;
  for (const auto& [name, value] : c.env) env.push_back(std::make_unique<ScopedEnv>(name, value));
  std::string served_left, spawned_left;
  const CommandResult served = RunCase(c, &served_left);
  TempDir no_server;
  CommandResult spawned;
  {
    ScopedEnv force("PP_PYTHON_SERVER", no_server.path());
    spawned = RunCase(c, &spawned_left);
  }
  EXPECT_EQ(served.exit_code, spawned.exit_code);
  EXPECT_EQ(served.out, spawned.out);
  EXPECT_EQ(served.err, spawned.err);
  EXPECT_EQ(served_left, spawned_left);
  EXPECT_NE(spawned.out + spawned.err + spawned_left, "") << "the command did nothing";
}

INSTANTIATE_TEST_SUITE_P(PythonServer, PythonServerRoute, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ServerCase>& row) { return row.param.name; });

// The server's interpreter has pikepdf loaded before the command asks; a command whose
// interpreter start-up settings differ from the server's runs in a python of its own.
TEST(PythonServer, RunsCommandsInItsLoadedInterpreterWhenTheStartUpSettingsAgree) {
  if (!ServerIsUp()) GTEST_SKIP() << "no python server is up (ctest starts it)";
  const std::vector<std::string> argv = {"/usr/bin/python3", "-c", "import sys\nprint('pikepdf' in sys.modules)"};
  EXPECT_EQ(RunCommand(argv).out, "True\n");
  TempDir modules;
  ScopedEnv other("PYTHONPATH", modules.path());
  EXPECT_EQ(RunCommand(argv).out, "False\n");
}

}  // namespace
}  // namespace pptest
