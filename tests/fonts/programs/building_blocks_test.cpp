// The font reader, the string type, the memory block and the path and sort helpers.
#include <gtest/gtest.h>

#include <cstdio>

#include "fontwell/dual_string.h"
#include "fontwell/mem_block.h"
#include "programs/font_file.h"
#include "programs/font_utils.h"
#include "programs/tables/standard_tables.h"
#include "temp_dir.h"

using zuf::CFS_DualString;

namespace {

// Writes in binary mode and takes the length from bytes.size(), so strings built with an explicit
// length keep their zero and high bytes. Every call writes the same data.bin, so a second call in
// one directory replaces the first file.
std::string WriteFile(const pptest::TempDir& dir, const std::string& bytes) {
  std::string path = dir.file("data.bin");
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

TEST(FontFileTest, ReadsBigEndianInByteMode) {
  pptest::TempDir dir;
  // The explicit length 9 keeps the string from ending at a NUL. Byte mode reads big-endian: 01 02
  // gives 0x0102, 03 04 05 gives 0x030405 and 06 07 08 09 gives 0x06070809, ending at offset 9,
  // the file length.
  zuf::CFS_FontFile f(WriteFile(dir, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9)).c_str());
  f.SetByteMode(true);
  EXPECT_EQ(f.ReadU16(), 0x0102);
  EXPECT_EQ(f.ReadU24(), 0x030405u);
  EXPECT_EQ(f.ReadU32(), 0x06070809u);
  EXPECT_EQ(f.Tell(), 9);
  EXPECT_EQ(f.Length(), 9);
}

TEST(FontFileTest, WordModeReadsHostOrderAndSwapsOnRequest) {
  pptest::TempDir dir;
  zuf::CFS_FontFile f(WriteFile(dir, std::string("\x01\x02\x01\x02\x03\x04", 6)).c_str());
  // Without byte mode the expected 0x0201 is host order on a little-endian host. After SetSwap the
  // next four bytes, 01 02 03 04, read as 0x01020304.
  EXPECT_EQ(f.ReadU16(), 0x0201);
  f.SetSwap(true);
  EXPECT_EQ(f.ReadU32(), 0x01020304u);
  // Going back to the start shows the zero comes from the mode, not from running out of bytes.
  f.Seek(0);
  EXPECT_EQ(f.ReadU24(), 0u);  // word mode reads no 24-bit values
}

TEST(FontFileTest, ShortReadsThrowReadError) {
  pptest::TempDir dir;
  std::string path = WriteFile(dir, "abc");
  // Both modes must throw FS_ERROR on the same short reads. From offset 2 of a three-byte file
  // only one byte is left for ReadU16. Four bytes from offset 0 is one too many. A seek of -10
  // with origin 1 must also throw.
  for (bool byteMode : {true, false}) {
    zuf::CFS_FontFile f(path.c_str());
    f.SetByteMode(byteMode);
    f.Seek(2);
    EXPECT_THROW(f.ReadU16(), zuf::FS_ERROR);
    f.Seek(0);
    char buffer[4];
    EXPECT_THROW(f.ReadBytes(buffer, 1, 4), zuf::FS_ERROR);
    EXPECT_THROW(f.Seek(-10, 1), zuf::FS_ERROR);
  }
  // A default-built file is not open: reads throw, but Close is still allowed. An unopenable path
  // gives a not-open file, not an exception.
  zuf::CFS_FontFile closed;
  EXPECT_FALSE(closed.IsOpen());
  EXPECT_THROW(closed.ReadU8(), zuf::FS_ERROR);
  EXPECT_NO_THROW(closed.Close());
  zuf::CFS_FontFile missing("/nonexistent/file");
  EXPECT_FALSE(missing.IsOpen());
}

TEST(DualStringTest, LongNamesAreKeptWhole) {
  std::string narrow(300, 'x');
  CFS_DualString s(narrow.c_str());
  EXPECT_EQ(s.Length(), 300);
  EXPECT_EQ(std::string(s.GetNarrow()), narrow);
}

TEST(DualStringTest, NarrowFormIsUtf8) {
  // ü is C3 BC, ß is C3 9F, and each CJK character takes three bytes. The literal is split after
  // \x9f so that 'e' is not read as another hex digit. A default string has a null narrow form.
  CFS_DualString s(u"Gr\u00fc\u00dfe \u65e5\u672c");
  EXPECT_STREQ(s.GetNarrow(), "Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac");
  EXPECT_EQ(CFS_DualString("Gr\xc3\xbc\xc3\x9f" "e").view(), u"Gr\u00fc\u00dfe");
  EXPECT_EQ(CFS_DualString().GetNarrow(), nullptr);
}

TEST(DualStringTest, MidClipsItsRange) {
  CFS_DualString abcd(u"abcd");
  // The range is clipped rather than refused, both for a negative start and for a count past the
  // end. An empty result is still not null.
  EXPECT_EQ(abcd.Mid(-3, 2).view(), u"ab");
  CFS_DualString empty = abcd.Mid(3, 1);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_FALSE(empty.IsNull());
  EXPECT_EQ(abcd.Mid(1, 99).view(), u"bcd");
}

TEST(DualStringTest, ReverseFindFromTheEnd) {
  CFS_DualString abca(u"abca");
  // The second argument is where the backward search starts. 2 finds the 'a' at 0, and 99 is
  // clipped to the last index. "ca" begins at 2, past start 1, so it is not found.
  EXPECT_EQ(abca.ReverseFind(u'a'), 3);
  EXPECT_EQ(abca.ReverseFind(u'a', 2), 0);
  EXPECT_EQ(abca.ReverseFind(u'a', 99), 3);
  EXPECT_EQ(abca.ReverseFind(u'a', -1), -1);
  EXPECT_EQ(CFS_DualString(u"").ReverseFind(u'a'), -1);
  EXPECT_EQ(abca.ReverseFind(CFS_DualString(u"bc")), 1);
  EXPECT_EQ(abca.ReverseFind(CFS_DualString(u"ca"), 1), -1);
  EXPECT_EQ(abca.ReverseFind(CFS_DualString(u"abcab")), -1);
}

TEST(DualStringTest, ComparisonsTreatEmptyAndAbsentAlike) {
  // A default string and an empty one compare equal. A null argument counts as empty, so "a"
  // against null gives 1. Compare returns only -1, 0 or 1.
  CFS_DualString empty(u"");
  CFS_DualString one(u"a");
  EXPECT_TRUE(empty.EqualsWide(u""));
  EXPECT_TRUE(CFS_DualString().EqualsWide(nullptr));
  EXPECT_FALSE(one.EqualsWide(nullptr));
  EXPECT_TRUE(CFS_DualString(u"Arial").EqualsNoCaseWide(u"ARIAL"));
  EXPECT_FALSE(empty.EqualsNoCaseWide(u"x"));
  EXPECT_EQ(empty.Compare(u"a"), -1);
  EXPECT_EQ(one.Compare(nullptr), 1);
  EXPECT_EQ(empty.Compare(u""), 0);
  EXPECT_EQ(one.Compare(u"b"), -1);
  EXPECT_EQ(CFS_DualString(u"b").Compare(u"a"), 1);
  EXPECT_TRUE(CFS_DualString(u"font.ttf").EndsWith(CFS_DualString(u".ttf")));
  EXPECT_TRUE(one.EndsWith(CFS_DualString()));
  EXPECT_FALSE(one.EndsWith(CFS_DualString(u"ba")));
  EXPECT_TRUE(CFS_DualString() == empty);
}

TEST(DualStringTest, DigitsConcatenationAndUpperCase) {
  // An empty string counts as all digits; a null one does not.
  EXPECT_TRUE(CFS_DualString(u"0123").IsAllDigits());
  EXPECT_TRUE(CFS_DualString(u"").IsAllDigits());
  EXPECT_FALSE(CFS_DualString().IsAllDigits());
  EXPECT_FALSE(CFS_DualString(u"12a").IsAllDigits());
  EXPECT_EQ(CFS_DualString(u"42").ToInt(), 42);
  CFS_DualString s(u"ab");
  s += CFS_DualString(u'c');
  EXPECT_EQ(s.view(), u"abc");
  EXPECT_STREQ(s.GetNarrow(), "abc");
  s += CFS_DualString(u"d");
  EXPECT_STREQ(s.GetNarrow(), "abcd");  // the narrow copy follows changes
  EXPECT_EQ((s + CFS_DualString()).view(), u"abcd");
  // ß becomes SS, so ten characters come back as eleven.
  EXPECT_EQ(CFS_DualString(u"stra\u00dfe.ttf").ToUpperCopy().view(), u"STRASSE.TTF");
}

TEST(MemBlockTest, GrowsInSteps) {
  // The first append allocates 16384 bytes. Adding 16384 more makes the length 16385, so capacity
  // steps to 32768 and keeps the first byte. FreeBlock nulls data and zeroes capacity.
  zuf::FS_CMemBlock block{};
  uint8_t byte = 7;
  ASSERT_EQ(zuf::AppendBlock(&block, &byte, 1), 0);
  EXPECT_EQ(block.capacity, 16384u);
  EXPECT_EQ(block.length, 1u);
  EXPECT_EQ(block.size, 1u);
  std::vector<uint8_t> big(16384, 1);
  ASSERT_EQ(zuf::AppendBlock(&block, big.data(), 16384), 0);
  EXPECT_EQ(block.capacity, 32768u);
  EXPECT_EQ(block.length, 16385u);
  EXPECT_EQ(block.data[0], 7);
  EXPECT_EQ(block.data[16384], 1);
  zuf::FreeBlock(&block);
  EXPECT_EQ(block.data, nullptr);
  EXPECT_EQ(block.capacity, 0u);
}

TEST(UtilsTest, SplitFilePathTable) {
  struct Case {
    const char* path;
    const char *drive, *directory, *name, *extension;
  };
  for (Case c : {Case{"C:\\fonts\\arial.ttf", "C:", "\\fonts\\", "arial", ".ttf"},
                 Case{"/usr/share/x", "/", "usr/share/", "", "x"},
                 Case{"font.pfb", "", "", "font", ".pfb"},
                 Case{"dir/.hidden", "", "dir/", "", ".hidden"}}) {
    zuf::SplitPath p = zuf::SplitFilePath(c.path);
    // The trailing << adds each input path to the failure message.
    EXPECT_EQ(p.drive, c.drive) << c.path;
    EXPECT_EQ(p.directory, c.directory) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.extension, c.extension) << c.path;
  }
}

TEST(UtilsTest, SortIntsAndFindLastChar) {
  std::vector<int32_t> v = {5, -1, 9, 3, 3, 0, 12, -7};
  // The bounds are inclusive, hence size() - 1. The call (1, 2) sorts only 8,7 into 7,8, leaving 9
  // and 6 in place.
  zuf::SortInts(v.data(), 0, static_cast<int>(v.size()) - 1);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  std::vector<int32_t> part = {9, 8, 7, 6};
  zuf::SortInts(part.data(), 1, 2);
  EXPECT_EQ(part, (std::vector<int32_t>{9, 7, 8, 6}));
  const char* text = "a.b.c.";
  // The result points at the last match, here the trailing dot at offset 5, and is null when the
  // character is absent.
  EXPECT_EQ(zuf::FindLastChar(text, '.'), text + 5);
  EXPECT_EQ(zuf::FindLastChar(text, 'z'), nullptr);
}

}  // namespace

// The generated CFF string and Standard Encoding tables agree with known entries.
TEST(StandardTablesTest, MatchKnownStringIdsAndCodes) {
  // Each case gives a Standard Encoding code, its glyph name and its SID. The unassigned codes
  // 0x80 and 0x00 give SID 0 and no name.
  struct Case {
    int code;
    const char* name;
    int sid;
  } cases[] = {{0x20, "space", 1}, {0x41, "A", 34}, {0x7E, "asciitilde", 95}, {0xA1, "exclamdown", 96},
               {0xE1, "AE", 138}, {0xFB, "germandbls", 149}, {0x80, nullptr, 0}, {0x00, nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(zuf::kStandardEncodingSids[c.code], c.sid);
    const char* name = zuf::StandardEncodingName(static_cast<uint8_t>(c.code));
    EXPECT_STREQ(name, c.name);
  }
  // The standard strings run from SID 0 to 390, so 391 yields null.
  EXPECT_STREQ(zuf::CffStandardString(0), ".notdef");
  EXPECT_STREQ(zuf::CffStandardString(390), "Semibold");
  EXPECT_EQ(zuf::CffStandardString(391), nullptr);
}
