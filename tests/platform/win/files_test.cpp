/*
 * Checks the Windows-style helpers for temporary files, folders and the environment, each test
 * inside a sandbox with its own folders and variables. GetTempPath and GetEnvironmentVariable
 * return the length written on success, and the size needed, terminator included, when the buffer
 * is too small. GetTempFileName returns 0 on failure and otherwise the number it put in the name.
 */
#include <gtest/gtest.h>

#include <set>

#include "temp_dir.h"
#include "win/environment.h"
#include "win/files.h"
#include "win_sandbox.h"

namespace {

TEST(TempFiles, TempPathFollowsTmpdirWithTrailingSlash) {
  wintest::WinSandbox sandbox;
  char path[512];
  size_t n = win::GetTempPath(path, sizeof path);
  EXPECT_EQ(std::string(path, n), sandbox.dir().file("tmp") + "/");
  // n counts characters without the terminator, so the size needed is n + 1.
  EXPECT_EQ(win::GetTempPath(path, 3), n + 1);  // too small: the size needed
}

TEST(TempFiles, UniqueNamesAreNewFilesWithThePrefix) {
  wintest::WinSandbox sandbox;
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    char name[512];
    unsigned number = win::GetTempFileName(sandbox.dir().path().c_str(), "PDX", 0, name, sizeof name);
    ASSERT_NE(number, 0u);
    std::string s = name;
    std::string base = s.substr(s.rfind('/') + 1);
    // The three prefix characters plus .tmp make 7, so a longer name has at least one hex digit
    // between them.
    ASSERT_GT(base.size(), 7u) << s;
    EXPECT_EQ(base.substr(0, 3), "PDX");
    EXPECT_EQ(base.substr(base.size() - 4), ".tmp");
    std::string digits = base.substr(3, base.size() - 7);
    EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << s;
    EXPECT_TRUE(pptest::FileExists(s));
    EXPECT_TRUE(pptest::ReadFileBytes(s).empty());
    names.insert(s);
  }
  EXPECT_EQ(names.size(), 50u);
}

TEST(TempFiles, GivenNumberOnlyNamesAndMissingFolderFails) {
  wintest::WinSandbox sandbox;
  char name[512];
  // With a nonzero number the name is only built, not created: backslashes become slashes and the
  // number is written in uppercase hex.
  EXPECT_EQ(win::GetTempFileName("/some\\folder", "PD", 0x1AB, name, sizeof name), 0x1ABu);
  EXPECT_STREQ(name, "/some/folder/PD1AB.tmp");
  EXPECT_FALSE(pptest::FileExists(name));
  EXPECT_EQ(win::GetTempFileName(sandbox.dir().file("missing").c_str(), "PD", 0, name, sizeof name), 0u);
  // Eight characters cannot hold the folder path plus the file name, so the call fails with 0.
  EXPECT_EQ(win::GetTempFileName(sandbox.dir().path().c_str(), "PD", 0, name, 8), 0u);
}

TEST(Folders, DocumentsFolderAndPathExists) {
  wintest::WinSandbox sandbox;
  char folder[512];
  ASSERT_TRUE(win::GetDocumentsFolder(folder, sizeof folder));
  EXPECT_EQ(std::string(folder), sandbox.documents());
  EXPECT_TRUE(win::PathExists(folder));
  EXPECT_FALSE(win::PathExists(sandbox.dir().file("nothing").c_str()));
}

TEST(Environment, SetGetAndRemove) {
  wintest::WinSandbox sandbox;
  sandbox.SetEnv("PP_WIN_TEST_VAR", std::nullopt);
  char value[16];
  EXPECT_EQ(win::GetEnvironmentVariable("PP_WIN_TEST_VAR", value, sizeof value), 0u);
  ASSERT_TRUE(win::SetEnvironmentVariable("PP_WIN_TEST_VAR", "8"));
  EXPECT_EQ(win::GetEnvironmentVariable("PP_WIN_TEST_VAR", value, sizeof value), 1u);
  EXPECT_STREQ(value, "8");
  ASSERT_TRUE(win::SetEnvironmentVariable("PP_WIN_TEST_VAR", "a long value"));
  // "a long value" has 12 characters, so with a 4-byte buffer the call returns 13, the size needed
  // including the terminator.
  EXPECT_EQ(win::GetEnvironmentVariable("PP_WIN_TEST_VAR", value, 4), 13u);
  ASSERT_TRUE(win::SetEnvironmentVariable("PP_WIN_TEST_VAR", nullptr));
  EXPECT_EQ(win::GetEnvironmentVariable("PP_WIN_TEST_VAR", value, sizeof value), 0u);
  EXPECT_FALSE(win::SetEnvironmentVariable("A=B", "x"));
}

}  // namespace
