// A process's private folder in a temporary folder: a folder it cannot make says the
// system's own reason, whatever the cause. And the rule of sticky folders every file the
// user names is opened under.
#include "win/private_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

#include "temp_dir.h"

namespace {

// Runs `body` in a child process; its exit status.
int InChild(bool (*body)(const std::string&), const std::string& folder) {
  const pid_t child = fork();
  if (child == 0) _exit(body(folder) ? 0 : 1);
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder of `folder_mode` and an entry of `entry_type` (mode 666) in it, as stat gives them.
std::pair<struct stat, struct stat> FolderAndEntry(mode_t folder_mode, uid_t folder_owner, mode_t entry_type,
                                                   uid_t entry_owner) {
  struct stat folder {}, entry {};
  folder.st_mode = S_IFDIR | folder_mode;
  folder.st_uid = folder_owner;
  entry.st_mode = entry_type | 0666;
  entry.st_uid = entry_owner;
  return {folder, entry};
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
// the link is the folder owner's or the folder is not one every user may write (a link),
// and root takes no other user's file there; in a folder without the sticky bit nothing is.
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
      // Root owns the shared folders: owning one gives it no claim on another user's file there.
      {"a stranger's file in the user's own sticky folder", 01777, S_IFREG, me, stranger, me == 0},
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
    const auto [folder, entry] = FolderAndEntry(c.folder_mode, c.folder_owner, c.entry_type, c.entry_owner);
    EXPECT_EQ(win::RefusedInStickyFolder(folder, entry), c.refused);
  }
}

// The one rule of every entry a name reaches: another user's link is followed in no
// folder, another user's file in a folder others may write is never read, and an entry a
// sticky folder refuses is said as what it is. This user's entries and root's are taken
// everywhere.
TEST(PrivateFolder, EveryEntryANameReachesIsJudgedByOneRule) {
  const uid_t me = geteuid(), owner = me + 1, stranger = me + 2;
  const std::string refused_link = "/f/e is another user's link (";
  struct Case {
    const char* name;
    mode_t folder_mode, entry_type;
    uid_t folder_owner, entry_owner;
    win::EntryUse use;
    std::string why;  // a part of the refusal; empty when the entry is taken
  } cases[] = {
      {"a stranger's link in a folder every user may write, not sticky", 0777, S_IFLNK, owner, stranger,
       win::EntryUse::kFollow, refused_link},
      {"a stranger's link in their own folder", 0755, S_IFLNK, stranger, stranger, win::EntryUse::kFollow,
       refused_link},
      {"a stranger's link in a shared sticky folder", 01777, S_IFLNK, owner, stranger, win::EntryUse::kFollow,
       "'s) in a shared sticky folder"},
      {"root's link in a folder every user may write", 0777, S_IFLNK, owner, 0, win::EntryUse::kFollow, ""},
      {"own link in a folder every user may write", 0777, S_IFLNK, owner, me, win::EntryUse::kFollow, ""},
      {"a stranger's file read in a folder every user may write", 0777, S_IFREG, owner, stranger,
       win::EntryUse::kRead, "/f/e is another user's file ("},
      {"a stranger's file read in a folder its group may write", 0775, S_IFREG, owner, stranger,
       win::EntryUse::kRead, "in a folder other users may write in"},
      {"a stranger's file read in the user's own sticky drop folder", 01777, S_IFREG, me, stranger,
       win::EntryUse::kRead, "/f/e is another user's file ("},
      {"a stranger's file read in their own folder", 0755, S_IFREG, stranger, stranger, win::EntryUse::kRead, ""},
      {"root's file read in a shared sticky folder", 01777, S_IFREG, 0, 0, win::EntryUse::kRead, ""},
      {"a stranger's FIFO replaced in a shared sticky folder", 01777, S_IFIFO, owner, stranger,
       win::EntryUse::kReplace, "/f/e is another user's FIFO ("},
      {"a stranger's folder replaced in a shared sticky folder", 01777, S_IFDIR, owner, stranger,
       win::EntryUse::kReplace, "/f/e is another user's folder ("},
      {"a stranger's file replaced in a folder every user may write, not sticky", 0777, S_IFREG, owner, stranger,
       win::EntryUse::kReplace, ""},
      {"a stranger's file written in their own folder", 0755, S_IFREG, stranger, stranger, win::EntryUse::kWrite,
       "/f/e is another user's file ("},
      {"a stranger's FIFO written in a folder every user may write", 0777, S_IFIFO, owner, stranger,
       win::EntryUse::kWrite, "/f/e is another user's FIFO ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [folder, entry] = FolderAndEntry(c.folder_mode, c.folder_owner, c.entry_type, c.entry_owner);
    const std::string why = win::WhyEntryRefused("/f/e", folder, entry, c.use);
    if (c.why.empty()) EXPECT_EQ(why, "");
    else EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

// The gate every file opened by a name passes, on real entries of another user (uid
// 65534): their link is followed nowhere, on the way or at the end, also in a shared sticky
// folder; their FIFO is refused at once and named; a new file is
// made where the name leads; a path through this process's own descriptor reaches the folder
// held, whatever now has that folder's name.
TEST(PrivateFolder, GateTakesNoOtherUsersLinkOrFifoAndKeepsTheHeldFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give entries to another user";
  constexpr uid_t kOther = 65534;
  const pptest::TempDir dir;
  const std::string shared = dir.file("shared"), mine = dir.file("mine");
  ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
  std::ofstream(mine + "/keep.txt") << "kept";
  ASSERT_EQ(symlink((mine + "/keep.txt").c_str(), (shared + "/file").c_str()), 0);
  ASSERT_EQ(symlink(mine.c_str(), (shared + "/folder").c_str()), 0);
  ASSERT_EQ(mkfifo((shared + "/fifo").c_str(), 0666), 0);
  for (const char* name : {"/file", "/folder", "/fifo"}) ASSERT_EQ(lchown((shared + name).c_str(), kOther, kOther), 0);
  ASSERT_EQ(symlink((mine + "/keep.txt").c_str(), (shared + "/own").c_str()), 0);
  struct Case {
    const char* name;
    std::string path;
    int flags;
    std::string why;  // a part of the refusal; empty when the file opens
  } cases[] = {
      {"their link at the end", shared + "/file", O_WRONLY | O_CREAT | O_TRUNC, shared + "/file is another user's link"},
      {"their link on the way", shared + "/folder/keep.txt", O_RDONLY, shared + "/folder is another user's link"},
      {"their link on the way to a new file", shared + "/folder/new.txt", O_WRONLY | O_CREAT,
       shared + "/folder is another user's link"},
      {"their FIFO, read", shared + "/fifo", O_RDONLY, shared + "/fifo is another user's FIFO ("},
      {"their FIFO, written", shared + "/fifo", O_WRONLY | O_CREAT, shared + "/fifo is another user's FIFO ("},
      {"the user's own link", shared + "/own", O_RDONLY, ""},
      {"a new file", shared + "/made.txt", O_WRONLY | O_CREAT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const int fd = win::OpenNamedFile(c.path, c.flags, 0600, &why);
    if (fd >= 0) close(fd);
    if (c.why.empty()) {
      EXPECT_GE(fd, 0) << why;
    } else {
      EXPECT_LT(fd, 0);
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
  EXPECT_EQ(pptest::ReadFileBytes(mine + "/keep.txt"), "kept");
  EXPECT_FALSE(pptest::FileExists(mine + "/new.txt"));
  // A folder held, then renamed and another put at its name: the path through the
  // descriptor makes the file in the folder held.
  const std::string held_name = dir.file("held");
  ASSERT_EQ(mkdir(held_name.c_str(), 0700), 0);
  const int held = open(held_name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(rename(held_name.c_str(), dir.file("moved").c_str()), 0);
  ASSERT_EQ(mkdir(held_name.c_str(), 0700), 0);
  std::string why;
  const int fd = win::OpenNamedFile("/proc/self/fd/" + std::to_string(held) + "/x.txt", O_WRONLY | O_CREAT, 0600, &why);
  EXPECT_GE(fd, 0) << why;
  if (fd >= 0) close(fd);
  close(held);
  EXPECT_TRUE(pptest::FileExists(dir.file("moved/x.txt")));
  EXPECT_FALSE(pptest::FileExists(held_name + "/x.txt"));
}

// The user's own FIFO or pipe is taken for reading when asked, opened without waiting for a
// writer; anything else that is no file, another user's FIFO, and a FIFO reached through
// another user's link (uid 65534), also one to this process's standard input, are refused.
TEST(PrivateFolder, OwnFifoIsTakenOnlyAsTheUsersOwnAndWithoutWaiting) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give entries to another user";
  constexpr uid_t kOther = 65534;
  const pptest::TempDir dir;
  const std::string shared = dir.file("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(mkfifo(dir.file("mine.fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((shared + "/theirs.fifo").c_str(), 0666), 0);
  ASSERT_EQ(symlink(dir.file("mine.fifo").c_str(), (shared + "/to-mine").c_str()), 0);
  ASSERT_EQ(symlink("/proc/self/fd/0", (shared + "/to-stdin").c_str()), 0);
  for (const char* name : {"/theirs.fifo", "/to-mine", "/to-stdin"})
    ASSERT_EQ(lchown((shared + name).c_str(), kOther, kOther), 0);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const struct {
    const char* name;
    std::string path;
    int flags;
    std::string why;  // a part of the refusal; empty when it opens
  } cases[] = {
      {"the user's own FIFO", dir.file("mine.fifo"), O_RDONLY, ""},
      {"the user's own pipe", "/proc/self/fd/" + std::to_string(pipe_ends[0]), O_RDONLY, ""},
      {"the user's own FIFO, written", dir.file("mine.fifo"), O_WRONLY, "is a FIFO, not a file"},
      {"another user's FIFO", shared + "/theirs.fifo", O_RDONLY, "/theirs.fifo is another user's FIFO ("},
      {"another user's link to the user's FIFO", shared + "/to-mine", O_RDONLY, "/to-mine is another user's link"},
      {"another user's link to standard input", shared + "/to-stdin", O_RDONLY, "/to-stdin is another user's link"},
      {"a device", "/dev/zero", O_RDONLY, "/dev/zero is a device, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const int fd = win::OpenNamedFileWith(c.path, c.flags, 0, win::kOwnFifo, &why);
    if (fd >= 0) close(fd);
    if (c.why.empty()) {
      EXPECT_GE(fd, 0) << why;
    } else {
      EXPECT_LT(fd, 0);
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  // Without the option the user's own FIFO is no file either.
  std::string why;
  EXPECT_LT(win::OpenNamedFile(dir.file("mine.fifo"), O_RDONLY, 0, &why), 0);
  EXPECT_NE(why.find("is a FIFO, not a file"), std::string::npos) << why;
}

// A folder for the user's own files is held only where nobody but the user and root may
// change it: made (mode 700, with what is missing above it) where there is none; another
// user's folder, one others may write, one below a folder others may write that is not
// sticky, and one reached through another user's link are refused with the folder's name,
// owner and mode, and nothing is made in them.
TEST(PrivateFolder, FolderForOwnFilesIsHeldOnlyWhereNobodyElseMayChangeIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give entries to another user";
  constexpr uid_t kOther = 65534;
  const pptest::TempDir dir;
  const std::string shared = dir.file("shared"), open_folder = dir.file("open");
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(mkdir(open_folder.c_str(), 0777), 0);
  ASSERT_EQ(chmod(open_folder.c_str(), 0777), 0);
  ASSERT_EQ(mkdir((open_folder + "/mine").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((shared + "/theirs").c_str(), 0755), 0);
  ASSERT_EQ(lchown((shared + "/theirs").c_str(), kOther, kOther), 0);
  ASSERT_EQ(mkdir((shared + "/everybody's").c_str(), 0777), 0);
  ASSERT_EQ(chmod((shared + "/everybody's").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(dir.file("private").c_str(), 0700), 0);
  ASSERT_EQ(symlink(dir.file("private").c_str(), (shared + "/link").c_str()), 0);
  ASSERT_EQ(lchown((shared + "/link").c_str(), kOther, kOther), 0);
  const struct {
    const char* name;
    std::string path;
    std::string why;  // a part of the refusal; empty when held
  } cases[] = {
      {"a new folder and the one above it", shared + "/new/cache", ""},
      {"another user's folder", shared + "/theirs",
       shared + "/theirs is another user's folder (" + win::NameOfUser(kOther) + "'s, mode 755)"},
      {"a folder every user may write", shared + "/everybody's",
       shared + "/everybody's is a folder other users may write in (" + win::NameOfUser(0) + "'s, mode 777)"},
      {"below a folder others may write that is not sticky", open_folder + "/mine",
       open_folder + " is a folder other users may write in without the sticky bit"},
      {"through another user's link", shared + "/link/cache", shared + "/link is another user's link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const int fd = win::OpenNamedFolder(c.path, true, &why);
    if (c.why.empty()) {
      ASSERT_GE(fd, 0) << why;
      struct stat held {};
      ASSERT_EQ(fstat(fd, &held), 0);
      EXPECT_TRUE(S_ISDIR(held.st_mode));
      EXPECT_EQ(held.st_mode & 0777, 0700u);
      close(fd);
    } else {
      EXPECT_LT(fd, 0);
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
  EXPECT_FALSE(pptest::FileExists(dir.file("private/cache")));
}

}  // namespace
