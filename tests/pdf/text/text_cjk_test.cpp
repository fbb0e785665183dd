// CJK text through predefined CMaps and Identity encodings, vertical writing and glyph
// indices, judged by the readers.
#include <gtest/gtest.h>

#include <sstream>

#include "text_document_fixture.h"

namespace docforge::test {
namespace {

// One parameter row: the embed mode and PDF version that TextDocumentFile opens with, a name
// expected among the Encodings() lines, and a substring expected in the pdffonts output.
struct CjkCase {
  int32_t embed_mode;
  int32_t version;
  const char* encoding;
  // pdffonts prints the emb, sub and uni columns in that order, so "yes yes yes" means an embedded
  // subset with a ToUnicode map, and "no  no  yes" means no program but a ToUnicode map.
  const char* embedded;
};

class CjkTextTest : public testing::TestWithParam<CjkCase> {};

TEST_P(CjkTextTest, JapaneseTextComesBackUnchanged) {
  TextDocumentFile doc(GetParam().embed_mode, GetParam().version);
  FontRequest r = Request(u"IPAGothic", 14);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ShowByCharacter(doc.h, u"日本語のテキスト", 72, 700, false);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  EXPECT_EQ(WithoutBlanks(doc.PdfToText()), "日本語のテキスト");
  std::string fonts = doc.PdfFonts();
  EXPECT_NE(doc.Encodings().find(GetParam().encoding), std::string::npos) << doc.Encodings();
  EXPECT_NE(fonts.find(GetParam().embedded), std::string::npos) << fonts;
}

// Mode 1 at PDF 1.3 and 1.5 gives an embedded Identity-H subset; mode 0 at PDF 1.4 names the
// predefined UniJIS-UCS2-H CMap and embeds no program.
INSTANTIATE_TEST_SUITE_P(Forms, CjkTextTest,
                         testing::Values(CjkCase{1, PL_PDF13, "Identity-H", "yes yes yes"},
                                         CjkCase{1, PL_PDF15, "Identity-H", "yes yes yes"},
                                         CjkCase{0, PL_PDF14, "UniJIS-UCS2-H", "no  no  yes"}));

// A face of nearly 65,536 glyphs has no code above its glyph ids: a glyph shown for
// several texts takes glyph ids no code has taken, so that each text reads back as itself.
TEST(GlyphText, GlyphForSeveralTextsInAFaceWithoutSpareCodesKeepsEachText) {
  // A collection file; fontNumber=0 makes fontTools read its first face.
  const std::string face = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  // Prints the face's glyph count and the glyph id of "a", separated by a space.
  pptest::CommandResult id = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1], fontNumber=0)\n"
       "print(f['maxp'].numGlyphs, f.getGlyphID(f.getBestCmap()[ord('a')]))",
       face});
  std::istringstream in(id.out);
  uint32_t count = 0, glyph = 0;
  ASSERT_TRUE(in >> count >> glyph) << id.err;
  // Above 65530 glyphs, almost every 16-bit code is already a glyph id.
  ASSERT_GT(count, 65530u);
  TextDocumentFile doc(1);
  FontRequest r = Request(u"Noto Sans CJK JP", 14);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  const std::u16string text = u"BacBa";
  // The shift binds tighter than the bar, so each entry holds the glyph id of "a" in the low 16
  // bits and 560 in the high half. One glyph thus stands for "B", "a" and "c".
  const uint32_t glyphs[5] = {glyph | 560u << 16, glyph | 560u << 16, glyph | 560u << 16, glyph | 560u << 16,
                              glyph | 560u << 16};
  // One record for each of the five positions, holding that position's index twice.
  const ClusterRecord clusters[5] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
  ASSERT_EQ(pl_ShowTextGI(doc.h, text.c_str(), 5, glyphs, 5, clusters), 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdfShowing(doc.path(), text);
  EXPECT_EQ(WithoutBlanks(doc.PdfToText()), "BacBa");
}

TEST(VerticalText, JapaneseColumnUsesTheVerticalFormAndOneRun) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"IPAGothic", 14);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  // The direction is set before any text is shown, so the column is written in vertical form.
  ASSERT_EQ(pl_SetWriteDirect(doc.h, 1, 0), 0);
  ShowByCharacter(doc.h, u"縦書きの日本語", 300, 700, true);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  EXPECT_EQ(WithoutBlanks(doc.PdfToText()), "縦書きの日本語");
  std::string fonts = doc.PdfFonts();
  EXPECT_NE(fonts.find("Identity-V"), std::string::npos) << fonts;
  std::string content = doc.Content();
  // Counts every "Tj" in the stream; the seven characters, each shown by its own call, must end up
  // in one run.
  size_t runs = 0;
  for (size_t at = content.find("Tj"); at != std::string::npos; at = content.find("Tj", at + 1)) ++runs;
  EXPECT_EQ(runs, 1u) << content;
}

TEST(GlyphText, GlyphIndicesWithClustersComeBackAsTheirText) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"DejaVu Sans", 12);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  // Prints the DejaVu glyph ids of the five letters, separated by spaces, with a newline after the
  // last.
  std::string ids = pptest::RunCommand({"/usr/bin/python3", "-c",
                                        "from fontTools.ttLib import TTFont\n"
                                        "f=TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')\n"
                                        "m=f.getBestCmap()\nprint(' '.join(str(f.getGlyphID(m[ord(c)])) "
                                        "for c in 'Glyph'))"})
                        .out;
  std::vector<uint32_t> glyphs;
  std::vector<ClusterRecord> clusters;
  size_t at = 0;
  for (uint16_t i = 0; i < 5; ++i) {
    // The last id ends at the newline, so the search always finds a separator and `at` steps past
    // it.
    size_t next = ids.find_first_of(" \n", at);
    // The advance, 600, goes in the high 16 bits and the parsed id in the low 16.
    glyphs.push_back((600u << 16) | static_cast<uint32_t>(std::stoul(ids.substr(at, next - at))));
    clusters.push_back({i, i});
    at = next + 1;
  }
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  ASSERT_EQ(pl_ShowTextGI(doc.h, u"Glyph", 5, glyphs.data(), 5, clusters.data()), 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  EXPECT_EQ(WithoutBlanks(doc.PdfToText()), "Glyph");
  std::string fonts = doc.PdfFonts();
  EXPECT_NE(fonts.find("yes yes yes"), std::string::npos) << fonts;
}

}  // namespace
}  // namespace docforge::test

namespace docforge::test {
namespace {

TEST(EncodeOption, JapaneseTildeTakesTheIdentityFormOnlyWhileTheOptionIsOn) {
  // Each value gets a fresh document. The option is set before the font is selected.
  for (int32_t option : {1, 0}) {
    TextDocumentFile doc(0);
    ASSERT_EQ(pl_PutEncodeOpt(doc.h, option), 0);
    FontRequest r = Request(u"IPAGothic", 12);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, u"日~本"), 0);
    ASSERT_EQ(doc.Close(), 0);
    pptest::ExpectValidPdf(doc.path());
    // Without the option the CMap's own CID stands for "~", which readers may not map back.
    if (option == 1) {
      EXPECT_EQ(WithoutBlanks(doc.PdfToText()), "日~本");
    }
    std::string fonts = doc.PdfFonts();
    // Identity-H appears exactly when the option is on. With it off, the predefined CMap stays in
    // use.
    EXPECT_EQ(fonts.find("Identity-H") != std::string::npos, option == 1) << fonts;
  }
}

}  // namespace
}  // namespace docforge::test
