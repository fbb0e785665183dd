// Characters of the end-user-defined range that the face lacks are shown through the
// EUDC font linked to it. The registry settings must be in place before the font
// service builds its database, so this program fills them before any test runs.
#include <gtest/gtest.h>

#include "text_document_fixture.h"
#include "winfonts.h"

namespace docforge::test {
namespace {

constexpr const char* kEudcFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class EudcSettings : public testing::Environment {
 public:
  void SetUp() override {
    winfonts::RegistrySetValue(winfonts::kEudcCodeRangeKey, "Unicode", "E000-F8FF");
    winfonts::RegistrySetValue(std::string(winfonts::kUserEudcKey) + "932", "SystemDefaultEUDCFont", kEudcFile);
  }
};
const testing::Environment* const kSettings = testing::AddGlobalTestEnvironment(new EudcSettings);

// The EUDC file's advance of `c` in thousandths of an em.
int FileAdvance(char16_t c) {
  std::string out = pptest::RunCommand({"/usr/bin/python3", "-c",
                                        "import sys\nfrom fontTools.ttLib import TTFont\n"
                                        "f=TTFont(sys.argv[1])\ng=f.getBestCmap()[int(sys.argv[2])]\n"
                                        "print(round(f['hmtx'][g][0]*1000/f['head'].unitsPerEm))",
                                        kEudcFile, std::to_string(int(c))})
                        .out;
  return std::stoi(out);
}

struct EudcCase {
  int32_t embed_mode;
  int32_t direction;
};

class EudcTextTest : public testing::TestWithParam<EudcCase> {};

TEST_P(EudcTextTest, EudcCharacterIsMeasuredAndShownInTheLinkedFont) {
  const char16_t kEudc = u'\uEF00';
  TextDocumentFile doc(GetParam().embed_mode);
  FontRequest r = Request(u"IPAGothic", 20);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_SetWriteDirect(doc.h, GetParam().direction, 0), 0);
  float w = 0;
  ASSERT_EQ(pl_GetCharWidth(doc.h, kEudc, &w), 0);
  EXPECT_NEAR(w, FileAdvance(kEudc) * 20 / 1000.0, 0.02);
  std::u16string text = std::u16string(u"日") + kEudc + u"本";
  ShowByCharacter(doc.h, text, 300, 700, GetParam().direction == 1);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  std::string fonts = doc.PdfFonts();
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("IPAGothic"), std::string::npos) << fonts;
  EXPECT_EQ(WithoutBlanks(doc.Run({"pdftotext", "-raw"})), "日\xee\xbc\x80本");
  // The request of the run comes back after the EUDC character.
  std::string content = doc.Content();
  size_t eudc_font = content.find(" Tf", content.find(" Tf") + 1);
  ASSERT_NE(eudc_font, std::string::npos) << content;
  EXPECT_NE(content.find(" Tf", eudc_font + 1), std::string::npos) << content;
}

INSTANTIATE_TEST_SUITE_P(Forms, EudcTextTest,
                         testing::Values(EudcCase{1, 0}, EudcCase{0, 0}, EudcCase{1, 1}));

TEST(EudcText, DisplayStringWithClustersKeepsTheEudcCharactersText) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"IPAGothic", 20);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  const ClusterRecord clusters[] = {{0, 0}, {1, 1}, {2, 2}};
  ASSERT_EQ(pl_ShowTextU2(doc.h, u"日\uEF00本", u"日\uEF00本", 3, clusters), 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  EXPECT_EQ(WithoutBlanks(doc.Run({"pdftotext", "-raw"})), "日\xee\xbc\x80本");
}

TEST(EudcText, CharacterOutsideEveryFontIsStillShownWithTheFontsMissingGlyph) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"IPAGothic", 20);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  // U+E123 is in the EUDC range, but neither IPA Gothic nor the EUDC font has it.
  ASSERT_EQ(pl_ShowTextU(doc.h, u"日\uE123"), 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  std::string fonts = doc.PdfFonts();
  EXPECT_EQ(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  uint16_t missing = 0;
  ASSERT_EQ(pl_GetMissGlyphChar(doc.h, &missing), 0);
  EXPECT_EQ(missing, 0xE123);
}

}  // namespace
}  // namespace docforge::test
