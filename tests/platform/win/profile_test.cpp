/*
 * Checks reading and writing INI-style profile files. It covers case-insensitive lookup and
 * updates that keep every other line while normalizing line endings. It also covers deleting a key
 * with a null value and folding line breaks in values. Several tests cover failed writes on a full
 * disk or past a file-size limit, which must leave the file as it was, and writes through a link,
 * which must keep the link. Tests that change mounts or limits do so in a forked child, which
 * reports back only through its exit code.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "win/profile.h"
#include "win_sandbox.h"

namespace {

std::string Read(const std::string& file, const char* section, const char* key) {
  char value[256];
  size_t n = win::GetPrivateProfileString(section, key, "<none>", value, sizeof value, file.c_str());
  return std::string(value, n);
}

TEST(Profile, WritingCreatesFileAndSection) {
  pptest::TempDir dir;
  std::string ini = dir.file("auto.ini");
  ASSERT_TRUE(win::WritePrivateProfileString("Driver", "GetFile", "0", ini.c_str()));
  EXPECT_EQ(pptest::ReadFileBytes(ini), "[Driver]\nGetFile=0\n");
  // Lowercase names find "Driver" and "GetFile", so section and key names compare without case.
  EXPECT_EQ(Read(ini, "driver", "getfile"), "0");
  EXPECT_EQ(Read(ini, "Driver", "ErrCode"), "<none>");
}

TEST(Profile, UpdatesKeepEveryOtherLine) {
  pptest::TempDir dir;
  std::string ini = dir.file("auto.ini");
  // The host file uses CRLF endings, a lowercase "[driver]" header and a spaced "errcode = 1"
  // entry.
  wintest::WriteFile(ini,
                     "; written by the host\r\n[Job]\r\nName=report\r\n\r\n[driver]\r\nerrcode = 1\r\n\r\n[Other]\r\nx=1\r\n");
  ASSERT_TRUE(win::WritePrivateProfileString("Driver", "ErrCode", "5004", ini.c_str()));
  ASSERT_TRUE(win::WritePrivateProfileString("Driver", "ErrInfo", "output PDF file success!", ini.c_str()));
  // CRLF becomes LF, the header keeps its own case, and the spaced entry is rewritten as
  // "ErrCode=5004". The new key is appended to the end of that section, before its blank line.
  EXPECT_EQ(pptest::ReadFileBytes(ini),
            "; written by the host\n[Job]\nName=report\n\n[driver]\nErrCode=5004\n"
            "ErrInfo=output PDF file success!\n\n[Other]\nx=1\n");
  // A null value removes the key, and the other sections stay readable.
  ASSERT_TRUE(win::WritePrivateProfileString("Driver", "ErrCode", nullptr, ini.c_str()));
  EXPECT_EQ(Read(ini, "Driver", "ErrCode"), "<none>");
  EXPECT_EQ(Read(ini, "Other", "x"), "1");
}

TEST(Profile, LineBreaksInAValueStayInsideTheEntry) {
  pptest::TempDir dir;
  std::string ini = dir.file("auto.ini");
  ASSERT_TRUE(win::WritePrivateProfileString("Driver", "ErrInfo", "first\n[Evil]\r\nGetFile=0", ini.c_str()));
  // Each line-break character becomes a space: "\n" gives one space and "\r\n" gives two, so
  // "[Evil]" never starts a line of its own.
  EXPECT_EQ(Read(ini, "Driver", "ErrInfo"), "first [Evil]  GetFile=0");
  EXPECT_EQ(Read(ini, "Evil", "GetFile"), "<none>");
  // A key name holding a line break is refused rather than folded.
  EXPECT_FALSE(win::WritePrivateProfileString("Driver", "a\nb", "1", ini.c_str()));
}

TEST(Profile, UnwritableFileFails) {
  pptest::TempDir dir;
  // Missing parent folders are not created, so the write fails.
  EXPECT_FALSE(win::WritePrivateProfileString("Driver", "GetFile", "0", dir.file("no/such/a.ini").c_str()));
}

// A full disk fails the write and leaves the host's file as it was, every line of it.
TEST(Profile, FullDiskKeepsTheFileAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  pptest::TempDir dir;
  const std::string full = dir.file("full"), ini = full + "/auto.ini";
  ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
  // The host file is over 3000 bytes, so adding a 2000-byte value cannot fit in the 4k file
  // system.
  const std::string host = "[Job]\nName=" + std::string(3000, 'r') + "\n";
  // In a child with a mount namespace of its own: a file system of one page, which the
  // host's file fills nearly.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Marking "/" private before mounting keeps the tmpfs mount inside the child's namespace. Exit
    // code 125 means setup failed, and the parent turns it into a skip.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", full.c_str(), "tmpfs", 0, "size=4k") != 0)
      _exit(125);
    wintest::WriteFile(ini, host);
    const bool written =
        win::WritePrivateProfileString("Driver", "ErrInfo", std::string(2000, 'e').c_str(), ini.c_str());
    // A byte-for-byte comparison, so a truncated or half-rewritten file counts as changed.
    const bool kept = pptest::ReadFileBytes(ini) == host;
    _exit(written ? 1 : kept ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 125) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written on a full disk; 2: the file was changed";
}

// A write that fails half way (here past the file size limit) leaves the host's file as it
// was and nothing beside it, and says the system's reason.
TEST(Profile, FailedWriteKeepsTheFileAsItWasAndLeavesNothingBeside) {
  pptest::TempDir dir;
  const std::string ini = dir.file("auto.ini");
  const std::string host = "[Job]\nName=" + std::string(3000, 'r') + "\n";
  wintest::WriteFile(ini, host);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of killing the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    // At 4096 bytes, the 3000-byte host file fits but the rewrite with 2000 more bytes does not.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    std::string why;
    const bool written = win::WriteProfileString("Driver", "ErrInfo", std::string(2000, 'e').c_str(), ini.c_str(), &why);
    // The reason must be exactly the path, ": " and the system's message for EFBIG.
    _exit(written ? 1 : why == ini + ": " + std::strerror(EFBIG) ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written past the limit; 2: another reason";
  EXPECT_EQ(pptest::ReadFileBytes(ini), host);
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) entries.push_back(entry.path().string());
  // The folder must hold only auto.ini, so no temporary file is left next to it.
  EXPECT_EQ(entries, std::vector<std::string>{ini});
}

// The report is written whole to the file a link at its name leads to, the link kept, and
// the new file is no wider than the one it replaces.
TEST(Profile, ReportBehindALinkIsReplacedThereNoWiderThanBefore) {
  pptest::TempDir dir;
  const std::string real = dir.file("real.ini"), ini = dir.file("auto.ini");
  wintest::WriteFile(real, "[Driver]\nErrCode=0\n");
  ASSERT_EQ(chmod(real.c_str(), 0600), 0);
  // auto.ini is a link to real.ini, which has mode 0600.
  ASSERT_EQ(symlink(real.c_str(), ini.c_str()), 0);
  ASSERT_TRUE(win::WritePrivateProfileString("Driver", "ErrCode", "5004", ini.c_str()));
  struct stat link {}, file {};
  ASSERT_EQ(lstat(ini.c_str(), &link), 0);
  // lstat shows the name is still a link and was not replaced by a regular file.
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  ASSERT_EQ(stat(real.c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(pptest::ReadFileBytes(real), "[Driver]\nErrCode=5004\n");
}

}  // namespace
