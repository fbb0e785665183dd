// Byte formats of the font objects: ToUnicode CMap text, W arrays, /Widths, subset tags
// and the fixed name tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "text/font_names.h"
#include "text/font_output.h"

namespace docforge {
namespace {

// Each code maps to a one-unit string.
std::vector<CodeText> Singles(std::initializer_list<std::pair<uint32_t, char16_t>> list) {
  std::vector<CodeText> out;
  for (auto [code, unit] : list) out.push_back({code, std::u16string(1, unit)});
  return out;
}

TEST(ToUnicodeCMap, ConsecutiveCodesBecomeOneRangeAndTheRestSingleEntries) {
  // Codes 0x41–0x43 are consecutive, so they form one bfrange with an array of destinations, and
  // 0x45 stays a single bfchar. The value 3 names the CMap /F3+0, and the codes are two bytes
  // wide.
  std::string text = ToUnicodeCMapText(Singles({{0x41, u'A'}, {0x42, u'B'}, {0x43, u'C'}, {0x45, u'E'}}), 3, false);
  EXPECT_NE(text.find("1 begincodespacerange <0000> <FFFF> endcodespacerange\n"), std::string::npos) << text;
  EXPECT_NE(text.find("1 beginbfchar\n<0045> <0045>\nendbfchar\n"), std::string::npos) << text;
  EXPECT_NE(text.find("1 beginbfrange\n<0041> <0043> [ <0041> <0042> <0043> ]\nendbfrange\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("/CMapName /F3+0 def\n"), std::string::npos);
}

TEST(ToUnicodeCMap, OneByteCodesOfType1FormsUseTwoHexDigits) {
  // With one-byte codes, the source codes and code space use two hex digits, while the
  // destinations keep four.
  std::string text = ToUnicodeCMapText(Singles({{0x41, u'A'}, {0x42, u'B'}, {0x43, u'C'}, {0x45, u'E'}}), 0, true);
  EXPECT_NE(text.find("<00> <FF>"), std::string::npos);
  EXPECT_NE(text.find("<41> <43> [ <0041> <0042> <0043> ]"), std::string::npos) << text;
  EXPECT_NE(text.find("<45> <0045>"), std::string::npos) << text;
}

TEST(ToUnicodeCMap, RangeEndsWhereTheFirstByteChanges) {
  // 0x00FF and 0x0100 are consecutive but differ in their first byte, so both are written as
  // single entries.
  std::string text = ToUnicodeCMapText(Singles({{0x00FF, u'a'}, {0x0100, u'b'}}), 0, false);
  EXPECT_EQ(text.find("beginbfrange"), std::string::npos) << text;
  EXPECT_NE(text.find("2 beginbfchar\n<00FF> <0061>\n<0100> <0062>\n"), std::string::npos) << text;
}

TEST(ToUnicodeCMap, BlocksHoldAtMostOneHundredEntries) {
  std::vector<CodeText> entries;
  // Codes are spaced by 2, so none are consecutive. The 250 singles split into blocks of 100, 100
  // and 50.
  for (uint32_t i = 0; i < 250; ++i) entries.push_back({i * 2, std::u16string(1, static_cast<char16_t>(0x4E00 + i * 3))});
  std::string text = ToUnicodeCMapText(entries, 0, false);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n') > 250, true);
  EXPECT_NE(text.find("100 beginbfchar"), text.rfind("100 beginbfchar"));
  EXPECT_NE(text.find("50 beginbfchar"), std::string::npos);
}

TEST(ToUnicodeCMap, ClusterOfTwoUnitsIsOneDestinationString) {
  std::string text = ToUnicodeCMapText({{0x0101, u"ff"}}, 0, false);
  // The two units become one destination string, 0066 followed by 0066.
  EXPECT_NE(text.find("<0101> < 00660066 >"), std::string::npos) << text;
}

TEST(WidthArray, RangeForEqualWidthsListForDifferentOnes) {
  struct Case {
    std::vector<int32_t> widths;
    std::vector<WidthEntry> expected;
  };
  // A nonzero last gives a range of codes sharing one width, as for codes 10–11 at 500. A last of
  // 0 gives a list of widths starting at the first code. In the second case, 11 and 12 are both
  // 600, yet they are written as list entries rather than a range.
  const Case cases[] = {
      {{500, 500, 600}, {{10, 11, {500}}, {12, 0, {600}}}},
      {{500, 600, 600}, {{10, 0, {500, 600}}, {12, 0, {600}}}},
  };
  for (const Case& c : cases) {
    std::map<uint32_t, UsedCode> used;
    for (size_t i = 0; i < c.widths.size(); ++i) used[10 + i] = UsedCode{0, static_cast<uint32_t>(10 + i), c.widths[i]};
    std::vector<WidthEntry> w = BuildWArray(used);
    ASSERT_EQ(w.size(), c.expected.size());
    for (size_t i = 0; i < w.size(); ++i) {
      EXPECT_EQ(w[i].first, c.expected[i].first);
      EXPECT_EQ(w[i].last, c.expected[i].last);
      EXPECT_EQ(w[i].widths, c.expected[i].widths);
    }
  }
}

TEST(SimpleWidths, EveryCodeOfTheRangeHasItsRealWidth) {
  std::map<uint32_t, UsedCode> used = {{65, {u'A', 65, 667}}, {68, {u'D', 68, 722}}};
  std::map<uint32_t, int32_t> real = {{66, 667}, {67, 722}};
  std::vector<int32_t> widths;
  uint8_t first = 0, last = 0;
  // Codes 66 and 67 are unused but lie inside 65–68, so they take their widths from the real-width
  // map.
  BuildSimpleWidths(used, 556, real, &widths, &first, &last);
  EXPECT_EQ(first, 65);
  EXPECT_EQ(last, 68);
  EXPECT_EQ(widths, (std::vector<int32_t>{667, 667, 722, 722}));
  // With no used codes, the only real width, 278, becomes the whole array.
  BuildSimpleWidths({}, 556, {{32, 278}}, &widths, &first, &last);
  EXPECT_EQ(widths, (std::vector<int32_t>{278}));
}

TEST(SubsetTag, CountsUpAsBase26) {
  // The tag counts in base 26, with Z carrying into the letter before it. ZZZZZZ wraps round to
  // AAAAAA.
  EXPECT_EQ(IncrementSubsetTag("ABCDEZ+"), "ABCDFA+");
  EXPECT_EQ(IncrementSubsetTag("ZZZZZZ+"), "AAAAAA+");
  std::set<std::string> tags;
  for (int i = 0; i < 100; ++i) {
    std::string tag = NextSubsetTag();
    ASSERT_EQ(tag.size(), 7u);
    ASSERT_EQ(tag[6], '+');
    for (int k = 0; k < 6; ++k) ASSERT_TRUE(tag[k] >= 'A' && tag[k] <= 'Z') << tag;
    tags.insert(tag);
  }
  // One hundred calls in a row give 100 different tags.
  EXPECT_EQ(tags.size(), 100u);
}

TEST(FontNames, CMapTableAndStandardNames) {
  EXPECT_EQ(LookupCMapName(4, 0, 0), nullptr);
  EXPECT_STREQ(LookupCMapName(1, 0, 0), "90ms-RKSJ-V");
  EXPECT_STREQ(LookupCMapName(3, 0, 0), "90msp-RKSJ-V");
  EXPECT_STREQ(LookupCMapName(2, 4, 0), "KSCms-UHC-HW-H");
  EXPECT_TRUE(MatchesCMapName("90msp-RKSJ-V", 0, 0));
  EXPECT_FALSE(MatchesCMapName("WinAnsiEncoding", 1, 2));
  EXPECT_TRUE(IsStandard14Font("Times"));
  EXPECT_TRUE(IsStandard14Font("Helvetica-Bold"));
  // Standard names are matched by exact case, so "times-roman" is not one.
  EXPECT_FALSE(IsStandard14Font("times-roman"));
  EXPECT_FALSE(IsStandard14Font("Arial"));
  std::string bold_italic = "Arial";
  AppendStyleSuffix(bold_italic, 700, true);
  EXPECT_EQ(bold_italic, "Arial,BoldItalic");
  // The at sign and the space are removed.
  EXPECT_EQ(SanitizePdfFontName("@MS Gothic"), "MSGothic");
}

}  // namespace
}  // namespace docforge

namespace docforge {
namespace {

TEST(Differences, CodesInOrderWithGapsAndEscapedGlyphNames) {
  struct Case {
    std::vector<GlyphCode> entries;
    const char* text;
  };
  // Entries are sorted by code. Consecutive codes share one starting number, and a gap starts a
  // new one. Bytes that cannot stand in a name are written as #hh in lowercase hex, including the
  // two UTF-8 bytes of é.
  const Case cases[] = {
      {{{66, "B"}, {65, "A"}, {67, "C"}}, "[65 /A /B /C]"},
      {{{32, "space"}, {33, "exclam"}, {40, "parenleft"}, {200, "Adieresis"}},
       "[32 /space /exclam 40 /parenleft 200 /Adieresis]"},
      {{{1, "a b"}, {2, "x#y"}, {3, "(p)"}, {4, "caf\xc3\xa9"}, {5, "s/t"}},
       "[1 /a#20b /x#23y /#28p#29 /caf#c3#a9 /s#2ft]"},
  };
  for (const Case& c : cases) EXPECT_EQ(DifferencesText(c.entries), c.text);
}

TEST(Differences, EncodingBecomesADictionaryOverItsFormerName) {
  EncodingRecord plain{"WinAnsiEncoding", "", ""};
  // An empty list leaves the encoding under its own name.
  SetDifferences(plain, {});
  EXPECT_EQ(plain.name, "WinAnsiEncoding");
  EXPECT_TRUE(plain.differences.empty());
  // The record becomes a dictionary named "Encoding", and its former name moves to the base
  // encoding.
  SetDifferences(plain, {{128, "Euro"}});
  EXPECT_EQ(plain.name, "Encoding");
  EXPECT_EQ(plain.base_encoding, "WinAnsiEncoding");
  EXPECT_EQ(plain.differences, "[128 /Euro]");
  EncodingRecord symbolic;
  // A record created without a name gets no base encoding, only the differences.
  SetDifferences(symbolic, {{1, "g1"}});
  EXPECT_EQ(symbolic.base_encoding, "");
  EXPECT_EQ(symbolic.differences, "[1 /g1]");
}

}  // namespace
}  // namespace docforge
