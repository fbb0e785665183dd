// Text shown through the pl_* interface, judged by pdftotext, pdffonts, ghostscript and
// the PDF check.
#include <gtest/gtest.h>

#include "text_document_fixture.h"

namespace docforge::test {
namespace {

// Shows `text` one character at a time at its measured positions, as the driver does.
void ShowByCharacter(PL_HANDLE h, const std::u16string& text, float x, float y) {
  for (char16_t c : text) {
    char16_t one[2] = {c, 0};
    float w = 0;
    ASSERT_EQ(pl_TextTo(h, x, y), 0);
    ASSERT_EQ(pl_ShowTextU(h, one), 0);
    ASSERT_EQ(pl_GetCharWidth(h, c, &w), 0);
    x += w;
  }
}

std::string Squeeze(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '\n' && c != '\f') out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(out.begin());
  return out;
}

struct LatinCase {
  const char16_t* face;
  const char* ps_name;
};

class LatinSubsetTest : public testing::TestWithParam<LatinCase> {};

TEST_P(LatinSubsetTest, CharacterByCharacterTextBecomesOneTjRunOfAnEmbeddedSubset) {
  TextDocumentFile doc(1);
  FontRequest r = Request(GetParam().face, 12);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ShowByCharacter(doc.h, u"Hello, World: 0000 1111", 72, 700);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  EXPECT_EQ(Squeeze(doc.PdfToText()), "Hello, World: 0000 1111");
  std::string fonts = doc.PdfFonts();
  EXPECT_NE(fonts.find(std::string("+") + GetParam().ps_name), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Identity-H"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("yes yes yes"), std::string::npos) << fonts;
  std::string content = doc.Content();
  size_t tj = 0;
  for (size_t at = content.find("Tj"); at != std::string::npos; at = content.find("Tj", at + 1)) ++tj;
  EXPECT_EQ(tj, 1u) << content;
}

INSTANTIATE_TEST_SUITE_P(Faces, LatinSubsetTest,
                         testing::Values(LatinCase{u"Liberation Sans", "LiberationSans"},
                                         LatinCase{u"DejaVu Sans", "DejaVuSans"}));

}  // namespace
}  // namespace docforge::test
