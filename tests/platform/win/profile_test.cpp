#include <gtest/gtest.h>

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
  EXPECT_EQ(Read(ini, "driver", "getfile"), "0");
  EXPECT_EQ(Read(ini, "Driver", "ErrCode"), "<none>");
}

TEST(Profile, UpdatesKeepEveryOtherLine) {
  pptest::TempDir dir;
  std::string ini = dir.file("auto.ini");
  wintest::WriteFile(ini,
                     "; written by the host\r\n[Job]\r\nName=report\r\n\r\n[driver]\r\nerrcode = 1\r\n\r\n[Other]\r\nx=1\r\n");
  ASSERT_TRUE(win::WritePrivateProfileString("Driver", "ErrCode", "5004", ini.c_str()));
  ASSERT_TRUE(win::WritePrivateProfileString("Driver", "ErrInfo", "output PDF file success!", ini.c_str()));
  EXPECT_EQ(pptest::ReadFileBytes(ini),
            "; written by the host\n[Job]\nName=report\n\n[driver]\nErrCode=5004\n"
            "ErrInfo=output PDF file success!\n\n[Other]\nx=1\n");
  ASSERT_TRUE(win::WritePrivateProfileString("Driver", "ErrCode", nullptr, ini.c_str()));
  EXPECT_EQ(Read(ini, "Driver", "ErrCode"), "<none>");
  EXPECT_EQ(Read(ini, "Other", "x"), "1");
}

TEST(Profile, LineBreaksInAValueStayInsideTheEntry) {
  pptest::TempDir dir;
  std::string ini = dir.file("auto.ini");
  ASSERT_TRUE(win::WritePrivateProfileString("Driver", "ErrInfo", "first\n[Evil]\r\nGetFile=0", ini.c_str()));
  EXPECT_EQ(Read(ini, "Driver", "ErrInfo"), "first [Evil]  GetFile=0");
  EXPECT_EQ(Read(ini, "Evil", "GetFile"), "<none>");
  EXPECT_FALSE(win::WritePrivateProfileString("Driver", "a\nb", "1", ini.c_str()));
}

TEST(Profile, UnwritableFileFails) {
  pptest::TempDir dir;
  EXPECT_FALSE(win::WritePrivateProfileString("Driver", "GetFile", "0", dir.file("no/such/a.ini").c_str()));
}

}  // namespace
