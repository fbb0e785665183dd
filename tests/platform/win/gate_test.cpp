// The gate every file opened or made by a name passes: every folder on the way judged from
// "/" down, a new file private until it is held, no file of two names written in place.
#include "win/gate.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

constexpr uid_t kOther = 65534;

// Makes `path` a folder of `owner` with `mode`, set past the umask.
void MakeFolder(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
  ASSERT_EQ(chown(path.c_str(), owner, group), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%03o", unsigned(mode & 0777));
  return text;
}

// The mode of the file the gate makes at `path` for writing, asked for `asked`, under
// `umask_now`; the gate's reason where it makes none.
std::string ModeMadeUnder(const std::string& path, mode_t asked, mode_t umask_now) {
  const mode_t before = umask(umask_now);
  std::string why;
  const int fd = win::OpenNamedFile(path, O_WRONLY | O_CREAT, asked, &why);
  umask(before);
  if (fd < 0) return why;
  close(fd);
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? ModeText(st.st_mode) : std::strerror(errno);
}

// Every folder on the way, also one a link leads to or a descriptor of this process holds,
// must be this user's or root's and writable by no other user unless sticky; one that fails
// is named with its owner and mode, and nothing is made past it.
TEST(Gate, EveryFolderOnTheWayIsJudgedFromTheRootDown) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give folders to another user";
  const pptest::TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string other = win::NameOfUser(kOther);
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::string why;  // a part of the refusal; empty when the file is made
  } cases[] = {
      {"another user's folder", kOther, kOther, 0755, " is another user's folder (" + other + "'s, mode 755)"},
      {"another user's sticky folder everybody may write", kOther, kOther, 01777,
       " is another user's folder (" + other + "'s, mode 1777)"},
      {"root's folder everybody may write, not sticky", 0, 0, 0777,
       " is a folder other users may write in without the sticky bit (root's, mode 777)"},
      {"root's folder its group may write, not sticky", 0, kOther, 0775,
       " is a folder other users may write in without the sticky bit (root's, mode 775)"},
      {"root's shared sticky folder, as /tmp", 0, 0, 01777, ""},
      {"root's sticky folder of a group", 0, kOther, 03770, ""},
      {"the user's own folder", 0, 0, 0700, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir.file("f" + std::to_string(n++));
    MakeFolder(folder, c.owner, c.group, c.mode);
    // Reached by its path, through a folder below it, and through the user's own link.
    const std::string inner = folder + "/inner", link = folder + ".link";
    ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
    ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
    for (const std::string& path : {folder + "/a.txt", inner + "/a.txt", link + "/b.txt"}) {
      std::string why;
      const int fd = win::OpenNamedFile(path, O_WRONLY | O_CREAT, 0644, &why);
      if (fd >= 0) close(fd);
      if (c.why.empty()) {
        EXPECT_GE(fd, 0) << path << ": " << why;
      } else {
        EXPECT_LT(fd, 0) << path;
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(why.rfind(folder + c.why, 0), 0u) << why;
        EXPECT_NE(access(path.c_str(), F_OK), 0) << path;
      }
    }
    // Reached through a descriptor this process holds, the folder it holds is judged.
    const int held = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const std::string through = "/proc/self/fd/" + std::to_string(held);
    std::string why;
    const int fd = win::OpenNamedFile(through + "/c.txt", O_WRONLY | O_CREAT, 0644, &why);
    if (fd >= 0) close(fd);
    close(held);
    if (c.why.empty()) {
      EXPECT_GE(fd, 0) << why;
    } else {
      EXPECT_LT(fd, 0);
      EXPECT_EQ(why.rfind(through + c.why, 0), 0u) << why;
      EXPECT_NE(access((folder + "/c.txt").c_str(), F_OK), 0);
    }
  }
}

// A relative path passes through the current folder and every folder above it as an
// absolute one does.
TEST(Gate, FoldersAboveTheCurrentOneAreJudgedForARelativePath) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give folders to another user";
  const pptest::TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string open_folder = dir.file("open"), below = open_folder + "/below";
  MakeFolder(open_folder, 0, 0, 0777);
  ASSERT_EQ(mkdir(below.c_str(), 0700), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string why;
    const int fd = chdir(below.c_str()) == 0 ? win::OpenNamedFile("a.txt", O_WRONLY | O_CREAT, 0644, &why) : -2;
    const bool named = why.rfind(open_folder + " is a folder other users may write in", 0) == 0;
    _exit(fd == -1 && named ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(access((below + "/a.txt").c_str(), F_OK), 0);
}

// A file made is born with no bit for group or others and gets the umask's mode once held;
// one made exclusively as a stream ("x") stays private for its maker to widen.
TEST(Gate, NewFileTakesTheUmasksModeAndAnExclusiveStreamStaysPrivate) {
  const pptest::TempDir dir;
  struct Case {
    mode_t umask_now, asked, made;
  } cases[] = {{022, 0666, 0644}, {077, 0666, 0600}, {002, 0664, 0664}, {022, 0600, 0600}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(ModeText(c.umask_now) + " " + ModeText(c.asked));
    EXPECT_EQ(ModeMadeUnder(dir.file("f" + std::to_string(n++)), c.asked, c.umask_now), ModeText(c.made));
  }
  const mode_t before = umask(022);
  std::FILE* stream = win::OpenNamedStream(dir.file("part"), "wbx", nullptr);
  umask(before);
  ASSERT_NE(stream, nullptr);
  std::fclose(stream);
  struct stat st {};
  ASSERT_EQ(stat(dir.file("part").c_str(), &st), 0);
  EXPECT_EQ(ModeText(st.st_mode), "600");
}

// A file of two names is read, never written in place: the other name may be anybody's.
TEST(Gate, FileWithASecondNameIsNeverWrittenInPlace) {
  const pptest::TempDir dir;
  const std::string file = dir.file("report.ini"), second = dir.file("theirs.ini");
  std::ofstream(file) << "kept";
  ASSERT_EQ(link(file.c_str(), second.c_str()), 0);
  for (int flags : {O_WRONLY, O_WRONLY | O_TRUNC, O_WRONLY | O_APPEND, O_RDWR, O_WRONLY | O_CREAT}) {
    SCOPED_TRACE(flags);
    std::string why;
    const int fd = win::OpenNamedFile(file, flags, 0644, &why);
    if (fd >= 0) close(fd);
    EXPECT_LT(fd, 0);
    EXPECT_EQ(errno, EMLINK);
    EXPECT_EQ(why.rfind(file + " is a file with 2 names (", 0), 0u) << why;
  }
  std::string why;
  const int fd = win::OpenNamedFile(file, O_RDONLY, 0, &why);
  EXPECT_GE(fd, 0) << why;
  if (fd >= 0) close(fd);
  EXPECT_EQ(pptest::ReadFileBytes(second), "kept");
}

// A default ACL that gives every user read and write widens no new file beyond the umask:
// the mode is set, so the ACL's mask holds what the folder passed on.
TEST(Gate, DefaultAclOfTheFolderWidensNoNewFileBeyondTheUmask) {
  const pptest::TempDir dir;
  const std::string folder = dir.file("acl");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // user::rw-, user:<other>:rw-, group::rw-, mask::rw-, other::rw-, in the kernel's layout.
  struct Entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  const uint32_t version = 2;
  const Entry entries[] = {{0x01, 6, uint32_t(-1)}, {0x02, 6, kOther}, {0x04, 6, uint32_t(-1)},
                           {0x10, 6, uint32_t(-1)}, {0x20, 6, uint32_t(-1)}};
  std::vector<unsigned char> acl(sizeof version + sizeof entries);
  std::memcpy(acl.data(), &version, sizeof version);
  std::memcpy(acl.data() + sizeof version, entries, sizeof entries);
  if (setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "the file system takes no ACLs: " << std::strerror(errno);
  struct Case {
    mode_t umask_now, made;
  } cases[] = {{077, 0600}, {022, 0644}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(ModeText(c.umask_now));
    // With an ACL, the group bits are its mask: what any named user or group may at most.
    EXPECT_EQ(ModeMadeUnder(folder + "/f" + std::to_string(n++), 0666, c.umask_now), ModeText(c.made));
  }
}

}  // namespace
