// A process's private folder in a temporary folder: a folder it cannot make says the
// system's own reason, whatever the cause. And the rule of sticky folders every file the
// user names is opened under.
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

// The rule of sticky folders, as the kernel's protected_symlinks has it for links and as
// the system's own rule of who may replace an entry has it for anything else: another
// user's entry of a sticky folder is refused unless the folder is the user's (a file) or
// the link is the folder owner's or the folder is not one every user may write (a link);
// in a folder without the sticky bit nothing is.
TEST(PrivateFolder, StickyFolderRefusesAnotherUsersEntry) {
  const uid_t me = geteuid(), owner = me + 1, stranger = me + 2;
  struct Case {
    const char* name;
    mode_t folder_mode, entry_type;
    uid_t folder_owner, entry_owner;
    bool refused;
  } cases[] = {
      {"a stranger's file, mode 666, in a shared sticky folder", 01777, S_IFREG, owner, stranger, true},
      {"the folder owner's file in a shared sticky folder", 01777, S_IFREG, owner, owner, true},
      {"a stranger's file in a sticky folder only the group writes", 01770, S_IFREG, owner, stranger, true},
      {"a stranger's FIFO in a shared sticky folder", 01777, S_IFIFO, owner, stranger, true},
      {"own file in a shared sticky folder", 01777, S_IFREG, owner, me, false},
      {"a stranger's file in the user's own sticky folder", 01777, S_IFREG, me, stranger, false},
      {"a stranger's file in a folder every user may write, not sticky", 0777, S_IFREG, owner, stranger, false},
      {"a stranger's link in a shared sticky folder", 01777, S_IFLNK, owner, stranger, true},
      {"the folder owner's link in a shared sticky folder", 01777, S_IFLNK, owner, owner, false},
      {"a stranger's link in a sticky folder only the group writes", 01770, S_IFLNK, owner, stranger, false},
      {"own link in a shared sticky folder", 01777, S_IFLNK, owner, me, false},
      {"a stranger's link in a folder every user may write, not sticky", 0777, S_IFLNK, owner, stranger, false},
      {"a stranger's link in a folder only its owner may write", 0755, S_IFLNK, owner, stranger, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat folder {}, entry {};
    folder.st_mode = S_IFDIR | c.folder_mode;
    folder.st_uid = c.folder_owner;
    entry.st_mode = c.entry_type | 0666;
    entry.st_uid = c.entry_owner;
    EXPECT_EQ(win::RefusedInStickyFolder(folder, entry), c.refused);
  }
}

}  // namespace
