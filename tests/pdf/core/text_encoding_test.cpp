/*
 * Checks the WinAnsi and PDFDocEncoding tables against Python's codecs, and the conversions built
 * on them. CodecTable prints each decodable byte with its code point, and ParseTable turns those
 * lines into the map the tables are compared with.
 */
#include "core/text_encoding.h"

#include <gtest/gtest.h>

#include <sstream>

#include "writer_fixture.h"

namespace docforge {
namespace {

// "byte unicode" lines of a Python codec's mapping of the bytes it decodes.
std::string CodecTable(const std::string& setup, const std::string& codec, int first) {
  // Bytes the codec rejects, or decodes to more than one character, are skipped.
  return test::Python(setup +
                      "\nfor b in range(" + std::to_string(first) + ", 256):\n"
                      "    try:\n"
                      "        s = bytes([b]).decode('" + codec + "')\n"
                      "    except Exception:\n"
                      "        continue\n"
                      "    if len(s) == 1: print(b, ord(s))\n");
}

// Reads pairs until input ends or a token is not a number; a repeated byte keeps its last value.
std::map<int, int> ParseTable(const std::string& text) {
  std::map<int, int> out;
  std::istringstream in(text);
  int b, u;
  while (in >> b >> u) out[b] = u;
  return out;
}

TEST(TextEncoding, WinAnsiTableMatchesWindows1252) {
  auto reference = ParseTable(CodecTable("", "cp1252", 0x20));
  ASSERT_FALSE(reference.empty());
  // The WinAnsi table has no 0x7F entry, so it is dropped before the maps are compared.
  reference.erase(0x7F);
  const auto& table = WinAnsiTable();
  EXPECT_EQ(table.size(), 218u);
  std::map<int, int> ours;
  for (const auto& p : table) ours[p.byte] = p.unicode;
  EXPECT_EQ(ours, reference);
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                             [](const CodePair& a, const CodePair& b) { return a.unicode < b.unicode; }));
}

TEST(TextEncoding, PdfDocEncodingTableMatchesTheStandardCodec) {
  // pikepdf registers the standard's PDFDocEncoding as the codec "pdfdoc".
  auto reference = ParseTable(CodecTable("import pikepdf", "pdfdoc", 0x18));
  ASSERT_FALSE(reference.empty());
  const auto& table = PdfDocEncodingTable();
  EXPECT_EQ(table.size(), 229u);
  // Only one direction is checked: table bytes must appear in the reference with equal code
  // points, but the reference may hold more.
  for (const auto& p : table) {
    ASSERT_TRUE(reference.count(p.byte)) << int(p.byte);
    EXPECT_EQ(reference[p.byte], p.unicode) << int(p.byte);
  }
}

TEST(TextEncoding, ConvertsSingleCharacters) {
  uint8_t b = 0;
  // The euro sign maps to 0x80 in WinAnsi but 0xA0 in PDFDocEncoding.
  EXPECT_TRUE(ToWinAnsi(0x20AC, &b));
  EXPECT_EQ(b, 0x80);
  EXPECT_TRUE(ToPdfDocEncoding(0x20AC, &b));
  EXPECT_EQ(b, 0xA0);
  EXPECT_TRUE(ToWinAnsi(0x2122, &b));
  EXPECT_EQ(b, 0x99);
  EXPECT_TRUE(ToPdfDocEncoding(0x2122, &b));
  EXPECT_EQ(b, 0x92);
  // The no-break space and the soft hyphen have their code page 1252 bytes.
  EXPECT_TRUE(ToWinAnsi(0x00A0, &b));
  EXPECT_EQ(b, 0xA0);
  EXPECT_TRUE(ToWinAnsi(0x00AD, &b));
  EXPECT_EQ(b, 0xAD);
  EXPECT_FALSE(ToPdfDocEncoding(0x00AD, &b));
}

TEST(TextEncoding, TextsFallBackToUtf16WhenACharacterHasNoByte) {
  EXPECT_EQ(ToPdfDocString(u"Plain text"), "Plain text");
  EXPECT_EQ(ToPdfDocString(u""), "");
  // A line feed, a soft hyphen or CJK text has no PDFDocEncoding byte, so the result is false.
  EXPECT_FALSE(ToPdfDocString(u"line\nfeed"));
  EXPECT_FALSE(ToPdfDocString(u"soft\u00ADhyphen"));
  EXPECT_FALSE(ToPdfDocString(u"\u65E5\u672C"));
  EXPECT_EQ(ToUtf16BE(u"AB"), std::string("\xFE\xFF\x00\x41\x00\x42", 6));
  EXPECT_EQ(ToUtf16BE(u""), "\xFE\xFF");
}

TEST(TextEncoding, NameListGrowsUpToTheIndex) {
  std::vector<NameListEntry> list;
  // Setting index 3 on an empty list grows it to four entries, with empty names before it.
  SetNameListEntry(list, 3, "bullet", 1);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_TRUE(list[0].name.empty());
  EXPECT_EQ(list[3].name, "bullet");
  EXPECT_EQ(list[3].flag, 1);
}

}  // namespace
}  // namespace docforge
