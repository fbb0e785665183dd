// The text rules that need no document: font transform placement, web addresses, the
// Symbol face's codes, Arabic detection and the glyph entries of glyph-index text.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "text_output.h"

namespace {

using printbridge::TextSpan;

// Each case places a font transform at 2048 units per em and 600 dpi. Upright modes keep an
// identity matrix and give the size in points: a 100-pixel em is 100 * 72 / 600 = 12. Other modes
// use size 1 and fold the scale into the matrix, where k * s = 245.76 * 100 / 2048 = 12. An x
// scale of half gives a scaling of 50. An off-diagonal of only 0.001 already leaves the upright
// mode.
TEST(TextPlacement, EachTransformCaseGivesItsModeMatrixAndSize) {
  // 2048 units per em at 600 dpi: k = 2048 * 72 / 600 = 245.76 points per unit of scale.
  constexpr float k = 245.76f;
  const float s = 100.0f / 2048.0f;  // a 100-pixel em
  struct Case {
    const char* name;
    XFORML m;
    bool vertical;
    const char16_t* face;
    printbridge::TextMode mode;
    float matrix[4];
    float size, scaling, shift;
    bool verticalWriting;
  } cases[] = {
      {"upright", {s, 0, 0, s, 0, 0}, false, u"DejaVu Sans", printbridge::kTextUpright,
       {1, 0, 0, 1}, 12.0f, 100.0f, 0, false},
      {"condensed", {s / 2, 0, 0, s, 0, 0}, false, u"DejaVu Sans", printbridge::kTextUpright,
       {1, 0, 0, 1}, 12.0f, 50.0f, 0, false},
      {"vertical face upright", {s, 0, 0, s, 0, 0}, true, u"@Gulim",
       printbridge::kTextVerticalUpright, {0, -k * s, k * s, 0}, 1.0f, 100.0f, 6.0f, false},
      {"shift only for its faces", {s, 0, 0, s, 0, 0}, true, u"@IPAGothic",
       printbridge::kTextVerticalUpright, {0, -k * s, k * s, 0}, 1.0f, 100.0f, 0, false},
      {"turned vertical face", {0, s, -s, 0, 0, 0}, true, u"@Gulim", printbridge::kTextRotated,
       {k * s, 0, 0, k * s}, 1.0f, 100.0f, 0, true},
      {"turned horizontal face", {0, s, -s, 0, 0, 0}, false, u"DejaVu Sans",
       printbridge::kTextRotated, {0, k * s, -k * s, 0}, 1.0f, 100.0f, 0, false},
      {"almost upright", {s, 0.001f, 0, s, 0, 0}, false, u"DejaVu Sans",
       printbridge::kTextRotated, {k * s, k * 0.001f, 0, k * s}, 1.0f, 100.0f, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const printbridge::TextPlacement p = printbridge::PlaceText(c.m, 2048, 600, c.vertical, c.face);
    EXPECT_EQ(p.mode, c.mode);
    // The 1e-4 tolerance absorbs float rounding in products such as k * s.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(p.matrix[i], c.matrix[i], 1e-4f) << i;
    EXPECT_NEAR(p.size, c.size, 1e-4f);
    EXPECT_NEAR(p.scaling, c.scaling, 1e-4f);
    EXPECT_NEAR(p.shift, c.shift, 1e-4f);
    EXPECT_EQ(p.verticalWriting, c.verticalWriting);
  }
}

struct AddressCase {
  std::u16string text;
  std::vector<TextSpan> spans;
};

// Spans are compared as whole vectors, so a missing, extra or reordered span fails. The text is
// narrowed character by character only for the failure message.
void ExpectWebAddresses(std::initializer_list<AddressCase> cases) {
  for (const AddressCase& c : cases)
    EXPECT_EQ(printbridge::FindWebAddresses(c.text), c.spans)
        << std::string(c.text.begin(), c.text.end());
}

TEST(WebAddresses, RunFromTheirPrefixToTheFirstSpaceTabOrWideCharacter) {
  ExpectWebAddresses({
      {u"www.example.org for more", {{0, 15}}},
      {u"see http://a.b/c\tnext", {{4, 16}}},
      {u"ends with https://x.y/z", {{10, 23}}},
      {u"two: www.a.b and https://c.d", {{5, 12}, {17, 28}}},
      {u"http://a.b/\u00E9t\u00E9", {{0, 11}}},   // an accented letter ends it
      {u"http://x.y/\u00A0z", {{0, 11}}},         // so does a no-break space
      {u"http://www.a.b", {{0, 14}}},             // the walk goes on behind a link
      {u"WWW.example.org Http://x wwwx ftp://y", {}},  // exact, case-sensitive prefixes
      {u"www.", {{0, 4}}},
      {u"a line without any address", {}},
      {u"http//www https:/", {}},                 // no prefix without its ':' or '.'
      {u"wwwwww.a", {{3, 8}}},                    // a prefix starts where the walk stands
  });
}

TEST(WebAddresses, EndBeforeThePunctuationAndBracketsAroundThem) {
  ExpectWebAddresses({
      {u"<https://example.com/a>.", {{1, 22}}},
      {u"(see https://example.com/b), then", {{5, 26}}},
      {u"at https://example.com/c.", {{3, 24}}},
      {u"\"https://example.com/d\"", {{1, 22}}},
      {u"ask www.a.org?! or www.b.org:; www.c.org,", {{4, 13}, {19, 28}, {31, 40}}},
      {u"https://x.y/a.b?q=1 in the middle stay", {{0, 19}}},
      {u"https://en.wiki.org/Foo_(bar) keeps its own brackets", {{0, 29}}},
      {u"[https://x.y/[a]]", {{1, 16}}},               // only the unmatched one ends it
      {u"{www.x.y/a)}", {{1, 10}}},                     // a bracket of another kind is no match
      {u"https://x.y/a\"b and http://z.w/>c", {{0, 13}, {20, 31}}},
      {u"www... https://...", {{0, 4}, {7, 15}}},       // the prefix itself is never cut
  });
}

// Only the exact face name "Symbol" maps U+F0xx codes to their low byte; "Symbol MT" and other
// faces copy the text unchanged. The output buffer is overwritten each time and the input string
// is left as it was.
TEST(SymbolFace, PrivateUseCodesBecomeTheirLowCodesOnACopy) {
  const std::u16string engine_string = u"\uF041\uF062\uF020";
  std::u16string shown = u"what the buffer held before";
  printbridge::ApplySymbolRule(u"Symbol", engine_string, shown);
  EXPECT_EQ(shown, u"Ab ");
  EXPECT_EQ(engine_string, u"\uF041\uF062\uF020");
  printbridge::ApplySymbolRule(u"Symbol MT", engine_string, shown);
  EXPECT_EQ(shown, engine_string);
  printbridge::ApplySymbolRule(u"DejaVu Sans", u"\uF041", shown);
  EXPECT_EQ(shown, u"\uF041");
}

// The cases probe the edges of each block: U+05FF, U+0700, U+FE6F and U+FF00 are outside, while
// U+0627, U+FB50, U+FDFF and U+FEFF are inside.
TEST(ArabicText, IsFoundInEachOfItsThreeBlocks) {
  struct Case {
    std::u16string text;
    bool arabic;
  } cases[] = {
      {u"plain", false},        {u"a\u0627b", true},      {u"\u05FF\u0700", false},
      {u"\uFB50", true},        {u"\uFDFF", true},        {u"\uFE6F\uFF00", false},
      {u"\uFEFF", true},        {u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(printbridge::HasArabic(c.text), c.arabic);
}

TEST(GlyphEntries, CarryTheGlyphLowAndTheRoundedAdvanceHigh) {
  struct Case {
    uint32_t glyph;
    float advance;
    uint32_t entry;
  } cases[] = {
      {37, 556.4f, (556u << 16) | 37},  {0x1234, 0.6f, (1u << 16) | 0x1234},
      {5, -20.0f, 5},                   {5, 70000.0f, 0xFFFF0005u},
      {0x12345, 500.0f, (500u << 16) | 0x2345},
  };
  for (const Case& c : cases) EXPECT_EQ(printbridge::PackGlyphEntry(c.glyph, c.advance), c.entry);
}

}  // namespace
