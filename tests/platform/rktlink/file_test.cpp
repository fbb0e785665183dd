/*
 * Checks the platform file layer against stdio behaviour. It covers writes, formatted output,
 * integer reads in a chosen byte order, seeks and the position reported after each step, on a
 * temporary file and on a large installed font. It also covers backslash paths, failed opens and
 * temporary names. Each test opens with rk_open, works on the returned rk_file and closes it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "rktlink.h"
#include "temp_dir.h"

namespace {

TEST(RktFile, WritesReadsAndReportsPositions) {
  pptest::TempDir dir;
  std::string path = dir.file("a.bin");
  rk_file* f = rk_open(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const unsigned char bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  EXPECT_EQ(rk_write(bytes, 1, 5, f), 5u);
  EXPECT_EQ(rk_printf(f, "%d%s", 42, "x"), 3);
  EXPECT_EQ(rk_tell(f), 8);
  EXPECT_EQ(rk_close(f), 0);

  f = rk_open(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(rk_length(f), 8);
  uint16_t v16 = 0;
  // The last argument picks the byte order: with 1 the bytes 12 34 read as 0x1234, and with 0 the
  // following bytes 56 78 read as 0x7856.
  ASSERT_EQ(rk_read_u16(f, &v16, 1), 1);
  EXPECT_EQ(v16, 0x1234);
  ASSERT_EQ(rk_read_u16(f, &v16, 0), 1);
  EXPECT_EQ(v16, 0x7856);
  ASSERT_EQ(rk_seek(f, 1, SEEK_SET), 0);
  uint32_t v32 = 0;
  ASSERT_EQ(rk_read_u32(f, &v32, 1), 1);
  EXPECT_EQ(v32, 0x3456789Au);
  // The last byte is the x from the formatted 42x, so a second read finds the end of the file.
  ASSERT_EQ(rk_seek(f, -1, SEEK_END), 0);
  uint8_t v8 = 0;
  ASSERT_EQ(rk_read_u8(f, &v8), 1);
  EXPECT_EQ(v8, 'x');
  EXPECT_EQ(rk_read_u8(f, &v8), 0) << "end of file is a failure";
  EXPECT_EQ(rk_close(f), 0);
}

// The position a written file tells is the one stdio has, through writes, formatted
// output, seeks back to patch what was written and on to the end, and a length asked.
TEST(RktFile, WrittenFileTellsStdiosPosition) {
  pptest::TempDir dir;
  const std::string path = dir.file("w.bin");
  rk_file* f = rk_open(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(rk_tell(f), 0);
  EXPECT_EQ(rk_write("abcdef", 2, 3, f), 3u);
  EXPECT_EQ(rk_tell(f), 6);
  // %05d pads 7 to 00007 and the newline makes six bytes, so the position goes from 6 to 12;
  // asking for the length afterwards must leave it there.
  EXPECT_EQ(rk_printf(f, "%05d\n", 7), 6);
  EXPECT_EQ(rk_tell(f), 12);
  EXPECT_EQ(rk_length(f), 12);
  EXPECT_EQ(rk_tell(f), 12);
  ASSERT_EQ(rk_seek(f, 2, SEEK_SET), 0);
  EXPECT_EQ(rk_tell(f), 2);
  EXPECT_EQ(rk_write("XY", 1, 2, f), 2u);
  EXPECT_EQ(rk_tell(f), 4);
  ASSERT_EQ(rk_seek(f, 0, SEEK_END), 0);
  EXPECT_EQ(rk_tell(f), 12);
  // From 12, moving back 20 would land at -8, before the start of the file.
  EXPECT_EQ(rk_seek(f, -20, SEEK_CUR), -1);
  EXPECT_EQ(rk_tell(f), 12) << "a refused seek keeps the position";
  EXPECT_EQ(rk_write("z", 1, 1, f), 1u);
  EXPECT_EQ(rk_tell(f), 13);
  EXPECT_EQ(rk_close(f), 0);
  EXPECT_EQ(pptest::ReadFileBytes(path), "abXYef00007\nz");
}

TEST(RktFile, SeeksAndReadsOfAReadOnlyFileAgreeWithTheFile) {
  // A font file: reads of every size at positions in and across its blocks, as the font
  // readers make them.
  const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::string bytes = pptest::ReadFileBytes(path);
  ASSERT_GT(bytes.size(), 100000u);
  rk_file* f = rk_open(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(rk_length(f), int64_t(bytes.size()));
  struct Step {
    int64_t offset;
    int origin;
    size_t size, count;
  };
  const int64_t end = int64_t(bytes.size());
  const Step steps[] = {
      {4100, SEEK_SET, 4, 1},   {4090, SEEK_SET, 1, 12},     {8, SEEK_CUR, 2, 3},       {0, SEEK_SET, 4096, 1},
      {-10, SEEK_END, 1, 10},   {-10, SEEK_END, 4, 5},       {end, SEEK_SET, 1, 1},     {100, SEEK_SET, 1, 20000},
      {-50, SEEK_CUR, 3, 7},    {end + 5, SEEK_SET, 1, 1},   {12345, SEEK_SET, 7, 0},   {8191, SEEK_SET, 2, 1},
  };
  int64_t pos = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.offset) + " from " + std::to_string(s.origin));
    ASSERT_EQ(rk_seek(f, s.offset, s.origin), 0);
    // pos tracks the expected position for each origin on its own, without asking the library.
    pos = s.origin == SEEK_SET ? s.offset : s.origin == SEEK_CUR ? pos + s.offset : end + s.offset;
    EXPECT_EQ(rk_tell(f), pos);
    std::string got(s.size * s.count, '\0');
    // whole counts complete items and read counts bytes. For {-10, SEEK_END, 4, 5} only two 4-byte
    // items fit in the last 10 bytes, yet all 10 bytes must land in got and the position must move
    // by 10.
    const size_t whole = pos >= end ? 0 : std::min<size_t>(s.count, size_t(end - pos) / s.size);
    EXPECT_EQ(rk_read(got.data(), s.size, s.count, f), whole);
    const size_t read = pos >= end ? 0 : std::min<size_t>(got.size(), size_t(end - pos));
    // std::min keeps substr in range for the step that seeks 5 past the end, where read is 0.
    EXPECT_EQ(got.substr(0, read), bytes.substr(size_t(std::min(pos, end)), read));
    pos += int64_t(read);
    EXPECT_EQ(rk_tell(f), pos);
  }
  EXPECT_EQ(rk_seek(f, -1, SEEK_SET), -1);
  EXPECT_EQ(rk_seek(f, -(end + 1), SEEK_END), -1);
  EXPECT_EQ(rk_tell(f), pos) << "a refused seek keeps the position";
  EXPECT_EQ(rk_close(f), 0);
}

TEST(RktFile, AcceptsBackslashSeparators) {
  pptest::TempDir dir;
  // The backslash before the name must act as a folder separator, so b.txt is made inside the
  // folder; removal by the same path must work too.
  std::string path = dir.path() + "\\b.txt";
  rk_file* f = rk_open(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  rk_close(f);
  EXPECT_TRUE(pptest::FileExists(dir.file("b.txt")));
  EXPECT_EQ(rk_remove(path.c_str()), 0);
  EXPECT_FALSE(pptest::FileExists(dir.file("b.txt")));
}

TEST(RktFile, OpenFailsCleanly) {
  EXPECT_EQ(rk_open("/nonexistent-folder/x.pdf", "wb"), nullptr);
  EXPECT_EQ(rk_open(nullptr, "rb"), nullptr);
  EXPECT_EQ(rk_open("", "rb"), nullptr);
}

TEST(RktFile, TempNameCreatesAFreshFile) {
  char a[512], b[512];
  ASSERT_EQ(rk_temp_name(a, sizeof a, "PD"), 0);
  ASSERT_EQ(rk_temp_name(b, sizeof b, "PD"), 0);
  EXPECT_STRNE(a, b);
  EXPECT_TRUE(pptest::FileExists(a));
  EXPECT_NE(std::string(a).find("/PD"), std::string::npos);
  rk_remove(a);
  rk_remove(b);
  char small[4];
  // A 4-byte buffer cannot hold the generated path, so the call must return -1.
  EXPECT_EQ(rk_temp_name(small, sizeof small, "PD"), -1);
}

}  // namespace
