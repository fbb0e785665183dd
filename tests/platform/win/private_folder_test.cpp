// A process's private folder in a temporary folder: a folder it cannot make says the
// system's own reason, whatever the cause.
#include "win/private_folder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "temp_dir.h"

namespace {

// Runs `body` in a child process; its exit status.
int InChild(bool (*body)(const std::string&), const std::string& folder) {
  const pid_t child = fork();
  if (child == 0) _exit(body(folder) ? 0 : 1);
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PrivateFolder, FolderThatCannotBeMadeSaysTheSystemsReason) {
  struct Case {
    const char* name;
    bool (*body)(const std::string& folder);
  } cases[] = {
      {"every descriptor in use",
       [](const std::string& folder) {
         const rlimit few = {32, 32};
         if (setrlimit(RLIMIT_NOFILE, &few) != 0) return false;
         while (dup(0) >= 0) {
         }
         win::PrivateFolder made;
         return !made.Make(folder, "printjob-") && errno == EMFILE &&
                made.why().find(std::strerror(EMFILE)) != std::string::npos;
       }},
      {"a folder that does not exist",
       [](const std::string& folder) {
         win::PrivateFolder made;
         return !made.Make(folder + "/missing", "printjob-") && errno == ENOENT &&
                made.why() == folder + "/missing: " + std::strerror(ENOENT);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pptest::TempDir dir;
    EXPECT_EQ(InChild(c.body, dir.path()), 0);
  }
}

}  // namespace
