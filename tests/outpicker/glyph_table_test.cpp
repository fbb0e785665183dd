/*
 * Tests the table that maps a font family's glyph handles to UTF-16 characters. InitGlyphTable
 * makes a table, and TableDeleter passes it to EndGlyphTable when each test ends. PutGlyphTable
 * stores a family's runs, and the first entry for a family stays in force. CheckGlyphTable returns
 * 0 once a family is stored and 1 before. GetUnicodeString writes one character per handle, with
 * U+FFFD for handles that are not covered or lie out of range.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "outpicker.h"

namespace {

// Lets unique_ptr release each table through EndGlyphTable.
struct TableDeleter {
  void operator()(GlyphUnicodeTable* t) const { EndGlyphTable(t); }
};
using Table = std::unique_ptr<GlyphUnicodeTable, TableDeleter>;

// The example glyph set: 'A'-'B' on handles 36-37, 'a'-'b' on 68-69.
const uint32_t kUpper[] = {36, 37};
// A run maps its handles in order to consecutive characters from its first character, so 68 gives
// 'a' and 69 gives 'b'.
const uint32_t kLower[] = {68, 69};
const OutpickerGlyphRun kRuns[] = {{u'A', 2, kUpper}, {u'a', 2, kLower}};
// Four glyphs supported, given as two runs.
const OutpickerGlyphSet kSet = {4, 2, kRuns};

// The output is prefilled with '?'. If the count returned differs from the number of handles, the
// result is "<n>" with n as one digit, so an unknown family gives "<0>".
std::u16string Translate(GlyphUnicodeTable* table, const char16_t* key, std::vector<uint32_t> glyphs) {
  std::u16string out(glyphs.size(), u'?');
  int n = GetUnicodeString(table, key, int(glyphs.size()), glyphs.data(), out.data());
  return n == int(glyphs.size()) ? out : u"<" + std::u16string(1, char16_t(u'0' + n)) + u">";
}

TEST(GlyphTable, TranslatesGlyphsThroughTheRuns) {
  Table table(InitGlyphTable());
  ASSERT_TRUE(table);
  EXPECT_EQ(CheckGlyphTable(table.get(), u"Arial"), 1);
  ASSERT_EQ(PutGlyphTable(table.get(), u"Arial", 100, &kSet), 0);
  EXPECT_EQ(CheckGlyphTable(table.get(), u"Arial"), 0);
  EXPECT_EQ(CheckGlyphTable(table.get(), u"Arial Bold"), 1);
  // 37 gives B, 68 gives a, 36 gives A and 69 gives b.
  EXPECT_EQ(Translate(table.get(), u"Arial", {37, 68, 36, 69}), u"BaAb");
}

TEST(GlyphTable, FirstEntryOfAFamilyStaysInForce) {
  Table table(InitGlyphTable());
  ASSERT_EQ(PutGlyphTable(table.get(), u"Arial", 100, &kSet), 0);
  const uint32_t other[] = {37};
  const OutpickerGlyphRun other_runs[] = {{u'Z', 1, other}};
  const OutpickerGlyphSet other_set = {1, 1, other_runs};
  // The second put still returns 0, but the table keeps the first mapping, so 37 stays 'B'.
  EXPECT_EQ(PutGlyphTable(table.get(), u"Arial", 100, &other_set), 0);
  EXPECT_EQ(Translate(table.get(), u"Arial", {37}), u"B");
}

TEST(GlyphTable, UnknownFamilyWritesNothing) {
  Table table(InitGlyphTable());
  ASSERT_EQ(PutGlyphTable(table.get(), u"Arial", 100, &kSet), 0);
  char16_t out[2] = {u'x', u'x'};
  const uint32_t glyphs[] = {37, 68};
  // An unknown family returns 0 and leaves out as it was.
  EXPECT_EQ(GetUnicodeString(table.get(), u"Century", 2, glyphs, out), 0);
  EXPECT_EQ(out[0], u'x');
}

TEST(GlyphTable, UncoveredAndOutOfRangeGlyphsGiveReplacementCharacter) {
  Table table(InitGlyphTable());
  // maxGlyph 40 and 4 glyphs supported: the array has 41 entries, so handles 68 and 69
  // lie outside it and are not stored.
  ASSERT_EQ(PutGlyphTable(table.get(), u"Small", 40, &kSet), 0);
  // 36 is stored. Handle 0 and handle 40 are inside the array but uncovered, and 41, 68 and
  // 0xFFFFFFFF lie past it, so each of these five gives U+FFFD.
  EXPECT_EQ(Translate(table.get(), u"Small", {36, 0, 40, 41, 68, 0xFFFFFFFF}),
            u"A\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
}

TEST(GlyphTable, LaterRunWinsForAGlyphInTwoRuns) {
  Table table(InitGlyphTable());
  const uint32_t first[] = {5, 6};
  const uint32_t second[] = {6};
  // Handle 6 first maps to 'y' through the 'x' run, then to 'Q' through the second run, which
  // replaces it.
  const OutpickerGlyphRun runs[] = {{u'x', 2, first}, {u'Q', 1, second}};
  const OutpickerGlyphSet set = {3, 2, runs};
  ASSERT_EQ(PutGlyphTable(table.get(), u"F", 6, &set), 0);
  EXPECT_EQ(Translate(table.get(), u"F", {5, 6}), u"xQ");
}

TEST(GlyphTable, HugeGlyphCountDoesNotExhaustMemory) {
  Table table(InitGlyphTable());
  const uint32_t handles[] = {3, 70000};
  const OutpickerGlyphRun runs[] = {{u'a', 2, handles}};
  // Both counts are at their maximum. The put must still succeed, and handle 70000 must translate
  // like handle 3.
  const OutpickerGlyphSet set = {0xFFFFFFFF, 1, runs};
  ASSERT_EQ(PutGlyphTable(table.get(), u"Big", 0xFFFFFFFF, &set), 0);
  EXPECT_EQ(Translate(table.get(), u"Big", {3, 70000}), u"ab");
}

TEST(GlyphTable, BadArgumentsAreRefused) {
  Table table(InitGlyphTable());
  // A null set or a null table is refused with 1, and the refused put leaves the family absent.
  EXPECT_EQ(PutGlyphTable(table.get(), u"Arial", 10, nullptr), 1);
  EXPECT_EQ(PutGlyphTable(nullptr, u"Arial", 10, &kSet), 1);
  EXPECT_EQ(CheckGlyphTable(table.get(), u"Arial"), 1);
  const OutpickerGlyphRun no_handles[] = {{u'a', 3, nullptr}};
  const OutpickerGlyphSet set = {3, 1, no_handles};
  // A run with null handles is accepted but maps nothing, so handle 0 gives U+FFFD. EndGlyphTable
  // accepts a null table and returns 0.
  EXPECT_EQ(PutGlyphTable(table.get(), u"Empty", 2, &set), 0);
  EXPECT_EQ(Translate(table.get(), u"Empty", {0}), u"\uFFFD");
  EXPECT_EQ(EndGlyphTable(nullptr), 0);
}

}  // namespace
