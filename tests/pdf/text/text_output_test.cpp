// Text shown through the pl_* interface, judged by pdftotext, pdffonts, ghostscript and
// the PDF check.
#include <gtest/gtest.h>

#include <algorithm>

#include "text_document_fixture.h"

namespace docforge::test {
namespace {

// Drops every newline and form feed, then trims spaces from both ends while inner spaces stay; for
// example, " Hello, World\n\f" becomes "Hello, World".
std::string Squeeze(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '\n' && c != '\f') out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(out.begin());
  return out;
}

// One face to test: `face` is the family requested and `ps_name` is the PostScript name that
// pdffonts must list after the subset tag.
struct LatinCase {
  const char16_t* face;
  const char* ps_name;
};

class LatinSubsetTest : public testing::TestWithParam<LatinCase> {};

TEST_P(LatinSubsetTest, CharacterByCharacterTextBecomesOneTjRunOfAnEmbeddedSubset) {
  TextDocumentFile doc(1);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, GetParam().face, 12, u"Hello, World: 0000 1111", 72, 700));
  EXPECT_EQ(Squeeze(doc.PdfToText()), "Hello, World: 0000 1111");
  std::string fonts = doc.PdfFonts();
  // A subset font's name carries a tag ending in "+", so finding "+" plus the name shows that the
  // font is a subset of this face.
  EXPECT_NE(fonts.find(std::string("+") + GetParam().ps_name), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Identity-H"), std::string::npos) << fonts;
  // These are the emb, sub and uni columns of the pdffonts row: embedded, subset and carrying a
  // ToUnicode map.
  EXPECT_NE(fonts.find("yes yes yes"), std::string::npos) << fonts;
  std::string content = doc.Content();
  size_t tj = 0;
  // The search restarts one byte after each hit, so each "Tj" is counted once; "TJ" differs in
  // case and is not counted.
  for (size_t at = content.find("Tj"); at != std::string::npos; at = content.find("Tj", at + 1)) ++tj;
  // Exactly one Tj means all the characters, shown one by one, were written as a single run.
  EXPECT_EQ(tj, 1u) << content;
}

INSTANTIATE_TEST_SUITE_P(Faces, LatinSubsetTest,
                         testing::Values(LatinCase{u"Liberation Sans", "LiberationSans"},
                                         LatinCase{u"DejaVu Sans", "DejaVuSans"}));

}  // namespace
}  // namespace docforge::test

namespace docforge::test {
namespace {

class VersionTest : public testing::TestWithParam<int32_t> {};

TEST_P(VersionTest, EmbeddedLatinTextPassesAtEveryVersionAndGhostscriptReadsIt) {
  // The second argument sets the PDF level under test, one of the three values the suite is
  // instantiated with.
  TextDocumentFile doc(1, GetParam());
  FontRequest r = Request(u"DejaVu Sans", 11);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ShowByCharacter(doc.h, u"Version check", 72, 700);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  // The txtwrite device with "-sOutputFile=-" prints the page's text to standard output, where the
  // search below reads it.
  std::string gs = pptest::RunCommand({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite", "-sOutputFile=-",
                                       doc.path()})
                       .out;
  EXPECT_NE(gs.find("Version check"), std::string::npos) << gs;
}

INSTANTIATE_TEST_SUITE_P(Levels, VersionTest, testing::Values(PL_PDF13, PL_PDF14, PL_PDF15));

TEST(TextBoxes, EveryGlyphBoxAdvances) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"Liberation Sans", 12);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ShowByCharacter(doc.h, u"0000 1111", 72, 700);
  ASSERT_EQ(doc.Close(), 0);
  std::string boxes = doc.Run({"pdftotext", "-bbox"});
  std::vector<double> x_min;
  // Each word element of the -bbox output carries an xMin attribute, and so can the page element.
  for (size_t at = boxes.find("xMin=\""); at != std::string::npos; at = boxes.find("xMin=\"", at + 1)) {
    // The offset 6 is the length of `xMin="`, so `start` points at the first digit.
    size_t start = at + 6;
    // An xMin that directly follows "<page " belongs to the page, not to a word, so it is skipped.
    if (boxes.compare(at - 6, 6, "<page ") == 0) continue;
    // The number runs up to the closing quote.
    x_min.push_back(std::stod(boxes.substr(start, boxes.find('"', start) - start)));
  }
  ASSERT_EQ(x_min.size(), 2u) << boxes;  // two words
  // The second word must start to the right of the first, which shows that the glyph advances
  // moved the pen.
  EXPECT_LT(x_min[0], x_min[1]);
  std::string glyphs = doc.Run({"pdftotext", "-bbox-layout"});
  EXPECT_NE(glyphs.find("0000"), std::string::npos);
  EXPECT_NE(glyphs.find("1111"), std::string::npos);
}

TEST(TextRendering, EmbeddedSubsetRendersTheSameWithoutTheMachinesFonts) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"Liberation Sans", 24);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ShowByCharacter(doc.h, u"Same pixels", 72, 700);
  ASSERT_EQ(doc.Close(), 0);
  pptest::TempDir dir;
  // A fontconfig file with an empty root element lets pdftoppm find no font on the machine.
  std::string empty = dir.file("fonts.conf");
  pptest::RunCommand({"/bin/sh", "-c", "printf '<?xml version=\"1.0\"?><fontconfig></fontconfig>' > " + empty});
  std::string with = pptest::RunCommand({"pdftoppm", "-r", "50", "-gray", doc.path()}).out;
  std::string without =
      pptest::RunCommand({"/usr/bin/env", "FONTCONFIG_FILE=" + empty, "pdftoppm", "-r", "50", "-gray", doc.path()})
          .out;
  ASSERT_FALSE(with.empty());
  // The two grey images must match byte for byte, which they can only do if the embedded subset
  // alone draws the text.
  EXPECT_TRUE(with == without);
}

TEST(OneByteFonts, CharactersOutsideWinAnsiGoThroughTheIdentityForm) {
  // Mode 0 is passed here, where the other tests pass 1.
  TextDocumentFile doc(0);
  FontRequest r = Request(u"Liberation Sans", 12);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"A\u03a9B\u20ac"), 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  EXPECT_EQ(Squeeze(doc.PdfToText()), "A\u03a9B\u20ac");
  std::string fonts = doc.PdfFonts();
  // The one document must hold both a WinAnsi font and an Identity-H font for this text.
  EXPECT_NE(fonts.find("WinAnsi"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Identity-H"), std::string::npos) << fonts;
}

TEST(OneByteFonts, NoBreakSpaceAndSoftHyphenStayInTheWinAnsiFont) {
  TextDocumentFile doc(0);
  FontRequest r = Request(u"Liberation Sans", 12);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"no\u00A0break soft\u00ADhyphen"), 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  std::string fonts = doc.PdfFonts();
  EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n'), 3) << fonts;  // two heading lines and one row
  EXPECT_NE(fonts.find("WinAnsi"), std::string::npos) << fonts;
  std::string content = doc.Content();
  // The page content as Latin-1 text: the bytes A0 and AD in the one string.
  EXPECT_TRUE(content.find("(no\u00A0break soft\u00ADhyphen) Tj") != std::string::npos) << content;
}

TEST(BoldSimulation, OutlineTakesTheFillColourWhenTheRequestLeavesColoursAlone) {
  // Red text whose bold is simulated: with flag 0x80 the fill colour set before is the
  // text colour, and the outline must not be drawn in the request's black.
  TextDocumentFile doc(1);
  ASSERT_EQ(pl_SetColor(doc.h, 12, 1, 0, 0, 0), 0);
  FontRequest r = Request(u"IPAGothic", 48, 700, PL_FONT_KEEP_COLORS);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"Red"), 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  std::string png = doc.path() + "-page";
  // A 160 by 80 pixel crop at 72 dpi, starting at (60, 80); with -singlefile, pdftoppm writes it
  // to `png` plus ".ppm".
  pptest::RunCommand({"pdftoppm", "-r", "72", "-singlefile", "-x", "60", "-y", "80", "-W", "160", "-H", "80",
                      doc.path(), png});
  // The PPM is split at its first three newlines into magic, size, maxval and pixels; the script
  // then counts strongly red pixels and dark pixels in three-byte steps.
  pptest::CommandResult inks = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys\n"
       "d=open(sys.argv[1],'rb').read().split(b'\\n',3)\n"
       "p=d[3]\n"
       "px=[p[i:i+3] for i in range(0,len(p),3)]\n"
       "red=sum(1 for q in px if q[0]>200 and q[1]<60 and q[2]<60)\n"
       "dark=sum(1 for q in px if q[0]<100 and q[1]<100 and q[2]<100)\n"
       "print(red>200, dark)\n",
       png + ".ppm"});
  // "True 0" means more than 200 red pixels and not one dark pixel, so no black outline was drawn.
  EXPECT_EQ(inks.out, "True 0\n") << inks.err;
}

TEST(RotatedText, ConcatenatedMatrixAndBoldSimulationKeepTheText) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"IPAGothic", 12, 700);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  // The push and pop keep the rotation to this one piece of text.
  ASSERT_EQ(pl_PushState(doc.h), 0);
  // The matrix (0 1 -1 0 300 300) turns the text a quarter turn counter-clockwise about the new
  // origin at (300, 300).
  ASSERT_EQ(pl_SetCm(doc.h, 0, 1, -1, 0, 300, 300), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 0, 0), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"Turned"), 0);
  ASSERT_EQ(pl_PopState(doc.h), 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  std::string content = doc.Content();
  EXPECT_NE(content.find("0 1 -1 0 300 300 cm"), std::string::npos) << content;
  // Render mode 2 fills and then strokes each glyph, which is how the bold of the weight 700
  // request shows up.
  EXPECT_NE(content.find("2 Tr"), std::string::npos) << content;
  // With -raw, pdftotext keeps content stream order, so the turned word still reads back whole.
  EXPECT_NE(doc.Run({"pdftotext", "-raw"}).find("Turned"), std::string::npos);
}

}  // namespace
}  // namespace docforge::test

namespace docforge::test {
namespace {

// A style of the listed family: the weight and flags to request, and the PostScript name its
// embedded subset must carry.
struct StyleCase {
  int32_t weight;
  uint32_t flags;
  const char* ps_name;
};

TEST(ListedFonts, EveryStyleOfAListedFamilyIsEmbeddedAndAnUnlistedFamilyIsNot) {
  TextDocumentFile doc(0);
  EmbedOptions options{};
  // `listed{}` zero-fills the entry, so the copy below, which writes no terminator, leaves the
  // name ended by zeros.
  PL_EmbedFontEntry listed{};
  std::u16string family = u"Liberation Sans";
  family.copy(listed.name, family.size());
  options.mode = 0;
  options.count = 1;
  options.fonts = &listed;
  // The embedding options are put before pl_InitFonts is called.
  ASSERT_EQ(pl_PutEmbOpt(doc.h, &options), 0);
  ASSERT_EQ(pl_InitFonts(doc.h), 0);
  const StyleCase styles[] = {{400, 0, "LiberationSans"},
                              {700, 0, "LiberationSans-Bold"},
                              {400, PL_FONT_ITALIC, "LiberationSans-Italic"},
                              {700, PL_FONT_ITALIC, "LiberationSans-BoldItalic"}};
  float y = 700;
  for (const StyleCase& s : styles) {
    FontRequest r = Request(family, 12, s.weight, s.flags);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ShowByCharacter(doc.h, u"Listed", 72, y);
    // Each style goes on its own line, 20 points below the last.
    y -= 20;
  }
  FontRequest unlisted = Request(u"Liberation Serif", 12);
  ASSERT_EQ(pl_SetFont(doc.h, &unlisted), 0);
  ShowByCharacter(doc.h, u"Unlisted", 72, y);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  std::string fonts = doc.PdfFonts();
  for (const StyleCase& s : styles)
    EXPECT_NE(FontRow(fonts, std::string("+") + s.ps_name + " ").find("yes yes"), std::string::npos) << fonts;
  // The unlisted family's row must show " no " for embedding.
  EXPECT_NE(FontRow(fonts, "LiberationSerif").find(" no "), std::string::npos) << fonts;
}

}  // namespace
}  // namespace docforge::test
