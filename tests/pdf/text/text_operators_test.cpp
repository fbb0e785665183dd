// Operators of text in the content stream: font size and rise of superscript and
// subscript, TJ adjustments, italic simulation, Td against Tm, decoration geometry, and
// the refusals of the entry points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "text_document_fixture.h"

namespace docforge::test {
namespace {

// A plain substring test, not aware of tokens, so the fragments the tests look for carry enough of
// their operator to be told apart.
bool Has(const std::string& content, const std::string& what) { return content.find(what) != std::string::npos; }

// The reduced size is 0.656 of the requested one: 12 × 0.656 = 7.872, the same factor that turns
// 20 into 13.12 in the decoration test below.
TEST(TextOperators, SuperscriptAndSubscriptScaleTheSizeAndRiseOrSinkTheBaseline) {
  TextDocumentFile doc(0);
  FontRequest sup = Request(u"Liberation Sans", 12, 400, PL_FONT_SUPERSCRIPT);
  ASSERT_EQ(pl_SetFont(doc.h, &sup), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"2"), 0);
  FontRequest sub = Request(u"Liberation Sans", 12, 400, PL_FONT_SUBSCRIPT);
  ASSERT_EQ(pl_SetFont(doc.h, &sub), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 90, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"3"), 0);
  ASSERT_EQ(doc.Close(), 0);
  std::string content = doc.Content();
  EXPECT_TRUE(Has(content, "7.872 Tf")) << content;
  // A positive rise and a negative one must both appear; the check does not tie each rise to its
  // character by order.
  EXPECT_TRUE(Has(content, "2.047 Ts")) << content;
  EXPECT_TRUE(Has(content, "-0.441 Ts")) << content;
  // A rise computed from a bad value would print as "nan" or "inf"; neither may appear anywhere in
  // the stream.
  EXPECT_EQ(content.find("nan"), std::string::npos);
  EXPECT_EQ(content.find("inf"), std::string::npos);
}

// A TJ number n moves the pen by -(n / 1000) × size × scaling. A gap of 1 at size 10 needs -100 at
// 100% (0.1 × 10 × 1 = 1), and -200 at 50% (0.2 × 10 × 0.5 = 1).
TEST(TextOperators, GapOnOneBaselineBecomesATjNumberScaledByHorizontalScaling) {
  for (float scaling : {100.0f, 50.0f}) {
    TextDocumentFile doc(1);
    FontRequest r = Request(u"Liberation Sans", 10);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_SetTextParas(doc.h, PL_TEXT_HORIZ_SCALING, scaling), 0);
    float w = 0;
    // The measured width already includes the horizontal scaling, so 72 + w is exactly where "B"
    // would follow "A" with no gap.
    ASSERT_EQ(pl_GetStrWidthU(doc.h, u"A", &w), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, u"A"), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72 + w + 1, 700), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, u"B"), 0);
    ASSERT_EQ(doc.Close(), 0);
    std::string content = doc.Content();
    // The number sits between the two hex strings of the TJ array; without the gap both letters
    // would share one string.
    EXPECT_TRUE(Has(content, scaling == 100 ? "> -100 <" : "> -200 <")) << content;
    EXPECT_TRUE(Has(content, "] TJ")) << content;
    pptest::ExpectValidPdf(doc.path());
  }
}

// Even a 0.002 change of baseline ends the run, so no tolerance may merge lines that differ by
// that much.
TEST(TextOperators, BaselineChangeStartsANewRunWithTd) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"DejaVu Sans", 10);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"one"), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 699.998f), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"two"), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 680), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"three"), 0);
  ASSERT_EQ(doc.Close(), 0);
  std::string content = doc.Content();
  // Td is relative to the start of the current line: first 72 700 from the identity matrix, then
  // 700 → 699.998 gives -0.002, and 699.998 → 680 gives -19.998, with x unchanged at 72.
  EXPECT_TRUE(Has(content, "72 700 Td")) << content;
  EXPECT_TRUE(Has(content, "0 -0.002 Td")) << content;
  EXPECT_TRUE(Has(content, "0 -19.998 Td")) << content;
  EXPECT_FALSE(Has(content, "Tm")) << content;
  pptest::ExpectValidPdf(doc.path());
}

// The sheared matrix cannot be reached by Td from the identity matrix, so the shear and the
// position 72 700 are written together in one Tm.
TEST(TextOperators, ItalicRequestOnAnUprightFaceShearsTheTextMatrix) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"IPAGothic", 10, 400, PL_FONT_ITALIC);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"abc"), 0);
  ASSERT_EQ(doc.Close(), 0);
  std::string content = doc.Content();
  EXPECT_TRUE(Has(content, "1 0 0.325 1 72 700 Tm")) << content;
  pptest::ExpectValidPdf(doc.path());
}

// Underline offset is 0.125 of the size below the baseline: 500 - 0.125 × 20 = 497.5. Setting type
// 4 on decorations[1] is what yields the dash pattern 1.5 1.5.
TEST(TextOperators, UnderlineOfType4IsDashedAndLiesBelowTheBaseline) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"Liberation Sans", 20, 400, PL_FONT_UNDERLINE);
  r.decorations[1].type = 4;
  r.decorations[1].colorMode = 4096;
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 100, 500), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"under"), 0);
  ASSERT_EQ(doc.Close(), 0);
  std::string content = doc.Content();
  EXPECT_TRUE(Has(content, "1.5 1.5] 0 d")) << content;
  EXPECT_TRUE(Has(content, "2 w")) << content;
  EXPECT_TRUE(Has(content, "100 497.5 m")) << content;
  EXPECT_TRUE(Has(content, "0 0 0 RG")) << content;
  pptest::ExpectValidPdf(doc.path());
}

TEST(TextOperators, DecorationsOfRaisedAndLoweredTextFollowTheirReducedSize) {
  // Size 20 reduced to 13.12: the underline 0.125 and the strike-out 0.25 of that size
  // from the baseline.
  const struct {
    // Bits of PL_FONT_* combined with |; each case pairs a decoration with a raising or lowering
    // flag.
    uint32_t flags;
    // The expected "x y m" that begins the decoration's stroke.
    const char* move;
  } cases[] = {
      {PL_FONT_UNDERLINE, "100 497.5 m"},
      {PL_FONT_UNDERLINE | PL_FONT_SUPERSCRIPT, "100 498.36 m"},
      {PL_FONT_UNDERLINE | PL_FONT_SUBSCRIPT, "100 498.36 m"},
      {PL_FONT_STRIKEOUT | PL_FONT_SUPERSCRIPT, "100 503.28 m"},
  };
  for (const auto& c : cases) {
    TextDocumentFile doc(1);
    FontRequest r = Request(u"Liberation Sans", 20, 400, c.flags);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 100, 500), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, u"line"), 0);
    ASSERT_EQ(doc.Close(), 0);
    std::string content = doc.Content();
    EXPECT_TRUE(Has(content, c.move)) << c.move << "\n" << content;
    pptest::ExpectValidPdf(doc.path());
  }
}

// The shown text is held back as a pending run; if pl_NextLine moved with T* before writing it,
// "first" would land on the next line. The leading gives T* a defined step.
TEST(TextOperators, NextLineWritesThePendingRunFirst) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"Liberation Sans", 10);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_SetTextParas(doc.h, PL_TEXT_LEADING, 12), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"first"), 0);
  ASSERT_EQ(pl_NextLine(doc.h), 0);
  ASSERT_EQ(doc.Close(), 0);
  std::string content = doc.Content();
  size_t tj = content.find("Tj");
  size_t tstar = content.find("T*");
  ASSERT_NE(tj, std::string::npos) << content;
  ASSERT_NE(tstar, std::string::npos) << content;
  EXPECT_LT(tj, tstar) << content;
  pptest::ExpectValidPdf(doc.path());
}

// 3027 answers a null pointer, 3010 a value out of range, 1001 a face that cannot be found.
TEST(TextEntryPoints, RefuseNullPointersBadCountsSizesAndRenderModes) {
  TextDocumentFile doc(1);
  EXPECT_EQ(pl_SetFont(doc.h, nullptr), 3027);
  FontRequest zero = Request(u"Liberation Sans", 0);
  EXPECT_EQ(pl_SetFont(doc.h, &zero), 3010);
  EXPECT_EQ(pl_ShowTextU(doc.h, nullptr), 3027);
  uint32_t glyphs[1] = {36};
  EXPECT_EQ(pl_ShowTextGI(doc.h, u"A", 1, nullptr, 0, nullptr), 3027);
  // A count of -1 is refused as a bad value, not as a null pointer, since the glyph array is
  // given.
  EXPECT_EQ(pl_ShowTextGI(doc.h, u"A", -1, glyphs, 0, nullptr), 3010);
  ClusterRecord beyond[1] = {{5, 0}};
  EXPECT_EQ(pl_ShowTextGI(doc.h, u"A", 1, glyphs, 1, beyond), 3010);
  // Render modes 0 to 7 are the valid ones, so 8 is the first out of range; 101 is not a parameter
  // the call accepts.
  EXPECT_EQ(pl_SetTextParas(doc.h, PL_TEXT_RENDER_MODE, 8), 3010);
  EXPECT_EQ(pl_SetTextParas(doc.h, 101, 1), 3010);
  FontRequest missing = Request(u"No Such Family Anywhere", 10);
  // The refusal leaves its text in the handle's error message, which begins with the font module's
  // line.
  EXPECT_EQ(pl_SetFont(doc.h, &missing), 1001);
  std::u16string message = pl_GetErrorMessage(doc.h);
  EXPECT_NE(message.find(u"Font Module Error : Font Not Found"), std::u16string::npos);
}

// A face the font service does not list is refused at the call and costs the document
// nothing: another face serves in its place, and the close keeps the file.
TEST(TextEntryPoints, UnlistedFaceIsRefusedWithoutSpoilingTheDocument) {
  TextDocumentFile doc(1);
  FontRequest missing = Request(u"No Such Family Anywhere", 10);
  EXPECT_EQ(pl_SetFont(doc.h, &missing), 1001);
  FontRequest serving = Request(u"DejaVu Sans", 10);
  ASSERT_EQ(pl_SetFont(doc.h, &serving), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"Kept"), 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdfShowing(doc.path(), u"Kept");
}

// Refusals of faces and characters say what was wrong and what to do, after the code's
// own first line.
TEST(TextEntryPoints, FontRefusalsSayWhatWasWrongAndWhatToDo) {
  // One scenario: the face to set, whether missing glyphs are refused, the text to show, the two
  // expected results, and fragments the joined message must and must not contain.
  struct Case {
    const char* name;
    std::u16string face;  // empty: no pl_SetFont before the text
    bool refuse_missing;
    std::u16string text;
    int set_font, show;  // results
    std::vector<std::u16string> said, unsaid;
  };
  // With an empty face no pl_SetFont is made, so its expected 0 is unused and only the show's 3014
  // counts. The last case requires one code point U+1F600, never its high surrogate.
  const Case cases[] = {
      {"a full face name", u"DejaVu Sans Bold", false, u"\u0E01", 1001, 1001,
       {u"Font Module Error : Font Not Found\nFont name is : DejaVu Sans Bold\n",
        u"(\"DejaVu Sans\" with weight 700 for \"DejaVu Sans Bold\")",
        u"no font is selected: pl_SetFont refused \"DejaVu Sans Bold\""},
       {u"Function name is", u"Error location is", u"Empty Font Name Error"}},
      {"an unknown family", u"No Such Family", false, u"\u0E01", 1001, 1001,
       {u"FontRequest.face takes the family alone"}, {u"with weight", u"Empty Font Name Error"}},
      {"no font at all", u"", false, u"\u0E01", 0, 3014, {u"Empty Font Name Error\nno font is selected on this page: each page, form and pattern cell starts "
                                       u"without a font, so call pl_SetFont on this page"}, {}},
      {"a character the face lacks", u"Liberation Sans", true, u"\u0E01", 0, 1005,
       {u"Font Module Error : Can't Check Code Existence\nFont name is : Liberation Sans\n",
        u"no glyph for U+0E01 \"\u0E01\""},
       {u"Function name is"}},
      {"a character beyond the basic plane the face lacks", u"Liberation Sans", true, u"a\U0001F600", 0, 1005,
       {u"no glyph for U+1F600 \"\U0001F600\""}, {u"U+D83D"}},
  };
  // Faces embedded (their glyphs written) and not (their characters written).
  for (const Case& c : cases) for (int embed_mode : {1, 0}) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(embed_mode);
    TextDocumentFile doc(embed_mode);
    ASSERT_EQ(pl_PutMissGlyphOpt(doc.h, c.refuse_missing), 0);
    // The messages of both calls are joined with "|", so a fragment may come from either call.
    std::u16string said;
    if (!c.face.empty()) {
      FontRequest r = Request(c.face, 10);
      EXPECT_EQ(pl_SetFont(doc.h, &r), c.set_font);
      said = pl_GetErrorMessage(doc.h);
    }
    ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
    EXPECT_EQ(pl_ShowTextU(doc.h, c.text.c_str()), c.show);
    said += u"|" + std::u16string(pl_GetErrorMessage(doc.h));
    for (const std::u16string& text : c.said)
      EXPECT_NE(said.find(text), std::u16string::npos) << ::testing::PrintToString(text) << " in " << ::testing::PrintToString(said);
    for (const std::u16string& text : c.unsaid) EXPECT_EQ(said.find(text), std::u16string::npos) << ::testing::PrintToString(text);
  }
}

// A glyph id names a glyph of the face: the last one is shown, the first beyond it is
// refused by the call that shows it, never found only when the close embeds the font.
TEST(TextEntryPoints, GlyphIdsBeyondTheFaceAreRefusedWhenShown) {
  // The face's glyph count comes from fontTools, so the ids tried are its last glyph, the first id
  // past it, and the largest 16-bit id.
  const std::string count_text =
      pptest::RunCommand({"/usr/bin/python3", "-c",
                          "from fontTools.ttLib import TTFont\n"
                          "print(len(TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf').getGlyphOrder()))"})
          .out;
  const uint32_t count = static_cast<uint32_t>(std::stoul(count_text));
  // Below 65535 the count and 65535 are distinct ids, so the loop tests three different cases.
  ASSERT_LT(count, 65535u);
  for (uint32_t id : {count - 1, count, 65535u}) {
    SCOPED_TRACE(id);
    TextDocumentFile doc(1);
    FontRequest r = Request(u"DejaVu Sans", 12);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
    // The upper 16 bits carry 600 and the lower 16 the glyph id; every id tried fits in the lower
    // half.
    const uint32_t glyph = (600u << 16) | id;
    const ClusterRecord cluster{0, 0};
    const int shown = pl_ShowTextGI(doc.h, u"A", 1, &glyph, 1, &cluster);
    if (id < count) {
      EXPECT_EQ(shown, 0);
      ASSERT_EQ(doc.Close(), 0);
      pptest::ExpectValidPdf(doc.path());
    } else {
      EXPECT_EQ(shown, 3010);
      EXPECT_EQ(std::u16string(pl_GetErrorMessage(doc.h)), u"Invalid Text Parameter Error");
      // The refused call leaves its code on the document, and the close reports that code.
      EXPECT_EQ(doc.Close(), 3010);  // the refused call's code, not an embedding failure
    }
  }
}

// At size 10 "A" and "B" are 667 units each: (667 + 667) × 10 / 1000 = 13.34.
TEST(TextMeasurement, WidthsFollowSizeSpacingAndScaling) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"Liberation Sans", 10);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  float ab = 0, spaced = 0, half = 0, a = 0;
  ASSERT_EQ(pl_GetStrWidthU(doc.h, u"AB", &ab), 0);
  EXPECT_NEAR(ab, 13.34f, 1e-3);
  ASSERT_EQ(pl_SetTextParas(doc.h, PL_TEXT_CHAR_SPACING, 1), 0);
  ASSERT_EQ(pl_SetTextParas(doc.h, PL_TEXT_WORD_SPACING, 2), 0);
  ASSERT_EQ(pl_GetStrWidthU(doc.h, u"A B", &spaced), 0);
  // Widths 16.12, plus 1 of character spacing after each of the three characters, plus 2 of word
  // spacing for the one space: 21.12.
  EXPECT_NEAR(spaced, (667 + 278 + 667) * 0.01f + 3 * 1 + 1 * 2, 1e-3);
  ASSERT_EQ(pl_SetTextParas(doc.h, PL_TEXT_CHAR_SPACING, 0), 0);
  ASSERT_EQ(pl_SetTextParas(doc.h, PL_TEXT_WORD_SPACING, 0), 0);
  ASSERT_EQ(pl_SetTextParas(doc.h, PL_TEXT_HORIZ_SCALING, 50), 0);
  ASSERT_EQ(pl_GetStrWidthU(doc.h, u"AB", &half), 0);
  // 50% scaling halves 13.34 to 6.67; the scaling is still in force when "A" alone is measured at
  // 6.67 / 2 = 3.335.
  EXPECT_NEAR(half, 6.67f, 1e-3);
  ASSERT_EQ(pl_GetCharWidth(doc.h, u'A', &a), 0);
  EXPECT_NEAR(a, 3.335f, 1e-3);
}

// Measuring a character the face lacks succeeds, records the character, and keeps the requested
// face as the assigned one rather than naming a substitute.
TEST(TextMeasurement, MissingGlyphIsRecordedWithItsFontAndHasTheMissingWidth) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"Liberation Sans", 10);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  float w = -1;
  ASSERT_EQ(pl_GetCharWidth(doc.h, 0x4E00, &w), 0);
  EXPECT_GE(w, 0);
  EXPECT_LT(w, 10);
  uint16_t ch = 0;
  ASSERT_EQ(pl_GetMissGlyphChar(doc.h, &ch), 0);
  EXPECT_EQ(ch, 0x4E00);
  char16_t name[80];
  ASSERT_EQ(pl_GetCurAssignedFont(doc.h, name), 0);
  EXPECT_EQ(std::u16string(name), u"Liberation Sans");
}

TEST(TextMeasurement, MissingCharacterIsReportedEachTimeItIsMeasuredOrWritten) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"Liberation Sans", 10);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  // A line is measured when shown and written when the next line comes, each reporting
  // the characters the face lacks. A and B are known after the first line; the missing
  // characters come again and are reported again.
  struct Line {
    const char16_t* text;
    uint16_t missing;  // the last missing character once the line is shown
  };
  const Line lines[] = {
      {u"A一B", 0x4E00},   // measured
      {u"AB丁", 0x4E00},   // measured, then the first line written
      {u"ABAB", 0x4E01},       // the second line written
      {u"B一A", 0x4E00},   // measured again
      {u"丁", 0x4E00},     // measured, then the fourth line written
  };
  // Each line lies 20 lower, so every pl_TextTo changes the baseline and starts a new run.
  float y = 700;
  for (const Line& line : lines) {
    ASSERT_EQ(pl_TextTo(doc.h, 72, y), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, line.text), 0);
    uint16_t ch = 0;
    ASSERT_EQ(pl_GetMissGlyphChar(doc.h, &ch), 0);
    EXPECT_EQ(ch, line.missing) << "after the line at " << y;
    y -= 20;
  }
  ASSERT_EQ(doc.Close(), 0);
  uint16_t ch = 0;
  ASSERT_EQ(pl_GetMissGlyphChar(doc.h, &ch), 0);
  EXPECT_EQ(ch, 0x4E01);  // the last line, written at the page's close
  pptest::ExpectValidPdf(doc.path());
  // Every line reads back in order, including the characters the face lacks.
  EXPECT_EQ(WithoutBlanks(doc.Run({"pdftotext", "-raw"})), "A一BAB丁ABABB一A丁");
}

// The last field carries the input's byte count (10, 4, 3). With no output buffer the call only
// reports a length: 11 for the ten bytes.
TEST(CodeConversion, SizeQueryAndEncodingChecks) {
  TextDocumentFile doc(1);
  CodeConvParams in{0, 0, 0, 10}, out{};
  ASSERT_EQ(pl_CodeConv(doc.h, "abcdefghij", &in, nullptr, &out), 0);
  EXPECT_EQ(out.length, 11);
  CodeConvParams bad{2, 3, 0, 4};
  EXPECT_EQ(pl_CodeConv(doc.h, "abcd", &bad, nullptr, &out), 3012);
  // A language outside 0..4 names no encoding, whatever the encoding code.
  char16_t unused[8] = {};
  for (int32_t language : {-1, 5, 99}) {
    CodeConvParams unknown{language, 0, 0, 4};
    EXPECT_EQ(pl_CodeConv(doc.h, "abcd", &unknown, nullptr, &out), 3012) << language;
    EXPECT_EQ(pl_CodeConv(doc.h, "abcd", &unknown, unused, &out), 3012) << language;
  }
  // Language 1 with code 8 reads UTF-8: the three bytes "a", C3 A9 become two UTF-16 units.
  CodeConvParams utf8{1, 8, 0, 3};
  char16_t buffer[8] = {};
  ASSERT_EQ(pl_CodeConv(doc.h, "a\xC3\xA9", &utf8, buffer, &out), 0);
  EXPECT_EQ(out.length, 2);
  EXPECT_EQ(buffer[0], u'a');
  EXPECT_EQ(buffer[1], u'\u00e9');
}

}  // namespace
}  // namespace docforge::test

namespace docforge::test {
namespace {

// The search resumes one past each match, so overlaps count: "aa" occurs twice in "aaa".
size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// A matrix whose four linear entries are all zero has no inverse, so a later move cannot be
// written as Td relative to it; the test asks for at least one Tm and no "nan" or "inf".
TEST(TextOperators, SingularTextMatrixIsWrittenWithTmAndNoInvalidNumbers) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"Liberation Sans", 10);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_SetTm(doc.h, 0, 0, 0, 0, 100, 100), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"a"), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 5, 5), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"b"), 0);
  ASSERT_EQ(doc.Close(), 0);
  std::string content = doc.Content();
  EXPECT_EQ(Count(content, "nan") + Count(content, "inf"), 0u) << content;
  EXPECT_GE(Count(content, "Tm"), 1u) << content;
}

// In this write direction the pen runs down the page: after "a" at (200, 400) the next character
// is expected at y = 400 - w. Put there it joins the same Tj; moved 10 to the right, it needs a
// second one.
TEST(TextOperators, RotatedTextMergesOnlyInTheSameColumn) {
  for (float second_x : {200.0f, 210.0f}) {
    TextDocumentFile doc(1);
    FontRequest r = Request(u"Liberation Sans", 10);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_SetWriteDirect(doc.h, 2, 0), 0);
    float w = 0;
    ASSERT_EQ(pl_TextTo(doc.h, 200, 400), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, u"a"), 0);
    ASSERT_EQ(pl_GetCharWidth(doc.h, u'a', &w), 0);
    ASSERT_EQ(pl_TextTo(doc.h, second_x, 400 - w), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, u"b"), 0);
    ASSERT_EQ(doc.Close(), 0);
    pptest::ExpectValidPdf(doc.path());
    std::string content = doc.Content();
    EXPECT_EQ(Count(content, "Tj"), second_x == 200.0f ? 1u : 2u) << content;
  }
}

// The driver shows text a character a call. A character first met is measured the long
// way; once its width is known it joins the run at once: both ways write the same bytes.
TEST(TextOperators, CharactersShownAloneWriteTheSameContentWhetherTheirWidthsWereKnownOrNot) {
  // The same page is written twice: on the first the widths are met for the first time, on the
  // second they are known. Both pages must give identical bytes.
  TextDocumentFile doc(1);
  auto write_page = [&] {
    FontRequest r = Request(u"Liberation Sans", 10, 400, PL_FONT_KEEP_COLORS);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    struct Line {
      std::u16string text;
      float y, char_spacing, scaling;
    };
    // The second line adds character spacing and a double space, the third 80% scaling, so the
    // width paths are checked under each.
    const Line lines[] = {{u"Hello, world", 700, 0, 100},
                          {u"spaced  out \u00e9t\u00e9", 686, 0.5f, 100},
                          {u"narrow jumps", 672, 0, 80}};
    for (const Line& line : lines) {
      ASSERT_EQ(pl_SetTextParas(doc.h, PL_TEXT_CHAR_SPACING, line.char_spacing), 0);
      ASSERT_EQ(pl_SetTextParas(doc.h, PL_TEXT_HORIZ_SCALING, line.scaling), 0);
      float x = 72;
      for (size_t i = 0; i < line.text.size(); ++i) {
        const char16_t shown[2] = {line.text[i], 0};
        ASSERT_EQ(pl_TextTo(doc.h, x, line.y), 0);
        ASSERT_EQ(pl_ShowTextU(doc.h, shown), 0);
        float w = 0;
        ASSERT_EQ(pl_GetCharWidth(doc.h, line.text[i], &w), 0);
        // Characters that meet exactly join their piece; the others take a TJ number.
        const float gaps[] = {0, 0.7f, -0.3f, 0, 2.5f};
        // The gap after character i places character i + 1: a gap of 0 joins the piece, 0.7 and
        // 2.5 become negative TJ numbers, and -0.3 an overlap.
        x += w + gaps[i % 5];
      }
      // Text of more than one unit, and a size change within the line.
      ASSERT_EQ(pl_TextTo(doc.h, x + 3, line.y), 0);
      ASSERT_EQ(pl_ShowTextU(doc.h, u"xyz"), 0);
      FontRequest larger = Request(u"Liberation Sans", 12, 400, PL_FONT_KEEP_COLORS);
      ASSERT_EQ(pl_SetFont(doc.h, &larger), 0);
      ASSERT_EQ(pl_TextTo(doc.h, x + 30, line.y), 0);
      ASSERT_EQ(pl_ShowTextU(doc.h, u"Q"), 0);
      // Restoring size 10 means each line, and so each page, starts in the same state.
      ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    }
  };
  write_page();
  // The second page starts from a fresh page of the same paper, while the widths met on the first
  // stay known.
  ASSERT_EQ(pl_ClosePage(doc.h, 0), 0);
  ASSERT_EQ(pl_CreatePage(doc.h), 0);
  ASSERT_EQ(pl_SetPagePaper(doc.h, 595, 842), 0);
  write_page();
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  const std::string pages = doc.Pikepdf(
      "for p in pdf.pages:\n"
      "  c=p.Contents\n"
      "  b=b''.join(x.read_bytes() for x in c) if isinstance(c, pikepdf.Array) else c.read_bytes()\n"
      "  sys.stdout.write(b.decode('latin-1')+'\\n=====\\n')");
  const size_t cut = pages.find("\n=====\n");
  ASSERT_NE(cut, std::string::npos) << pages;
  // 7 is the length of "\n=====\n"; the second page is cut to the first one's length so trailing
  // output cannot break the comparison.
  const std::string first = pages.substr(0, cut), second = pages.substr(cut + 7, first.size());
  EXPECT_EQ(first, second);
  EXPECT_TRUE(Has(first, "] TJ")) << first;
  // "> -" counts negative TJ numbers after a string, that is the positive gaps of 0.7 and 2.5; at
  // least three must appear.
  EXPECT_GE(Count(first, "> -"), 3u) << first;
}

}  // namespace
}  // namespace docforge::test
