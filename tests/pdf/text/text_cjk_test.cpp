// CJK text through predefined CMaps and Identity encodings, vertical writing and glyph
// indices, judged by the readers.
#include <gtest/gtest.h>

#include "text_document_fixture.h"

namespace docforge::test {
namespace {

struct CjkCase {
  int32_t embed_mode;
  int32_t version;
  const char* encoding;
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

INSTANTIATE_TEST_SUITE_P(Forms, CjkTextTest,
                         testing::Values(CjkCase{1, PL_PDF13, "Identity-H", "yes yes yes"},
                                         CjkCase{1, PL_PDF15, "Identity-H", "yes yes yes"},
                                         CjkCase{0, PL_PDF14, "UniJIS-UCS2-H", "no  no  yes"}));

TEST(VerticalText, JapaneseColumnUsesTheVerticalFormAndOneRun) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"IPAGothic", 14);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_SetWriteDirect(doc.h, 1, 0), 0);
  ShowByCharacter(doc.h, u"縦書きの日本語", 300, 700, true);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  EXPECT_EQ(WithoutBlanks(doc.PdfToText()), "縦書きの日本語");
  std::string fonts = doc.PdfFonts();
  EXPECT_NE(fonts.find("Identity-V"), std::string::npos) << fonts;
  std::string content = doc.Content();
  size_t runs = 0;
  for (size_t at = content.find("Tj"); at != std::string::npos; at = content.find("Tj", at + 1)) ++runs;
  EXPECT_EQ(runs, 1u) << content;
}

TEST(GlyphText, GlyphIndicesWithClustersComeBackAsTheirText) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"DejaVu Sans", 12);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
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
    size_t next = ids.find_first_of(" \n", at);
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
    EXPECT_EQ(fonts.find("Identity-H") != std::string::npos, option == 1) << fonts;
  }
}

}  // namespace
}  // namespace docforge::test
