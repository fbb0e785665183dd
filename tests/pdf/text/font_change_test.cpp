// A second font request applies each of its face, size and colour, whatever else it
// changes: the text shown after it and the widths measured after it use all three.
#include <gtest/gtest.h>

#include <string>

#include "text_document_fixture.h"

namespace docforge {
namespace {

using test::Request;
using test::TextDocumentFile;

// Sets the colour mode and the first three colour components on a copy. The expected output shows
// mode 4096 with 0, 0, 0.5 as a three-number fill "0 0 0.5".
FontRequest Coloured(FontRequest r, int32_t mode, float c0, float c1, float c2) {
  r.colorMode = mode;
  r.color[0] = c0, r.color[1] = c1, r.color[2] = c2;
  return r;
}

// The font, size and fill colour in force at each text-showing operator of page 1.
constexpr const char* kShownWithScript = R"(
import pikepdf, sys
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
font, size, color, out = None, None, '0', []
for operands, op in pikepdf.parse_content_stream(page):
    op = str(op)
    if op == 'Tf':
        font = str(page.Resources.Font[operands[0]].BaseFont).split('+')[-1]
        size = float(operands[1])
    elif op in ('g', 'rg', 'k'):
        color = ' '.join('%g' % float(v) for v in operands)
    elif op in ('Tj', 'TJ', "'", '"'):
        shown = '%s %g %s' % (font, size, color)
        if not out or out[-1] != shown:
            out.append(shown)
print('|'.join(out))
)";

// Measures in a fresh document with only this font set, which gives the width the second request
// alone should produce. EXPECT is used rather than ASSERT because the function returns a value.
float WidthIn(const FontRequest& font, const char16_t* text) {
  TextDocumentFile doc;
  EXPECT_EQ(pl_SetFont(doc.h, &font), 0);
  float width = 0;
  EXPECT_EQ(pl_GetStrWidthU(doc.h, text, &width), 0);
  return width;
}

// Each case starts with Sans Mono at 20 and then changes the face, the size, the colour or several
// of these. The width measured after the change must match a fresh document, and the text shown
// after it must use all three. The expected strings give the face after any subset tag, then the
// size, then the fill colour, with "0" as the starting grey.
TEST(FontChange, SecondRequestAppliesFaceSizeAndColourWhateverElseChanges) {
  const FontRequest first = Request(u"DejaVu Sans Mono", 20);
  struct Case {
    const char* name;
    FontRequest second;
    const char* shown;
  };
  const Case cases[] = {
      {"face", Request(u"DejaVu Serif", 20), "DejaVuSansMono 20 0|DejaVuSerif 20 0"},
      {"size", Request(u"DejaVu Sans Mono", 12), "DejaVuSansMono 20 0|DejaVuSansMono 12 0"},
      {"colour", Coloured(Request(u"DejaVu Sans Mono", 20), 4096, 0, 0, 0.5f),
       "DejaVuSansMono 20 0|DejaVuSansMono 20 0 0 0.5"},
      {"face_and_colour", Coloured(Request(u"DejaVu Serif", 20), 4096, 0, 0, 0.5f),
       "DejaVuSansMono 20 0|DejaVuSerif 20 0 0 0.5"},
      {"size_and_colour", Coloured(Request(u"DejaVu Sans Mono", 12), 4096, 0, 0, 0.5f),
       "DejaVuSansMono 20 0|DejaVuSansMono 12 0 0 0.5"},
      {"all", Coloured(Request(u"DejaVu Serif", 12), 4096, 0, 0, 0.5f),
       "DejaVuSansMono 20 0|DejaVuSerif 12 0 0 0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float expected_width = WidthIn(c.second, u"second line");
    TextDocumentFile doc;
    ASSERT_EQ(pl_SetFont(doc.h, &first), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 50, 700), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, u"first line"), 0);
    ASSERT_EQ(pl_SetFont(doc.h, &c.second), 0);
    float width = 0;
    ASSERT_EQ(pl_GetStrWidthU(doc.h, u"second line", &width), 0);
    EXPECT_NEAR(width, expected_width, 0.01);
    ASSERT_EQ(pl_TextTo(doc.h, 50, 600), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, u"second line"), 0);
    ASSERT_EQ(doc.Close(), 0);
    pptest::ExpectValidPdf(doc.path());
    EXPECT_EQ(pptest::RunCommand({"/usr/bin/python3", "-c", kShownWithScript, doc.path()}).out,
              std::string(c.shown) + "\n");
  }
}

}  // namespace
}  // namespace docforge
