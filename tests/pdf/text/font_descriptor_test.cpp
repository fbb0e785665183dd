// Font descriptors carry the face's own design values, read back with pikepdf and
// compared with what fontTools reads from the face.
#include <gtest/gtest.h>

#include "text_document_fixture.h"

namespace docforge::test {
namespace {

// Holds the requested face, weight and style flags, and the path of the file that fontTools reads
// to get the expected values.
struct DescriptorCase {
  const char16_t* face;
  int32_t weight;
  uint32_t flags;
  const char* file;
};

class FontDescriptorTest : public testing::TestWithParam<DescriptorCase> {};

TEST_P(FontDescriptorTest, ItalicAngleHeightsAndBoxComeFromTheFaceTables) {
  const DescriptorCase& c = GetParam();
  TextDocumentFile doc(1);
  FontRequest r = Request(c.face, 12, c.weight, c.flags);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  // Shows the word one character at a time, so the font is actually used and written with a
  // descriptor.
  ShowByCharacter(doc.h, u"Angle", 72, 700);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  // Prints one line "ok" or what differs; the fallback for a face without OS/2 heights
  // is the ascent, and no /XHeight.
  const char* script = R"(
import sys, pikepdf
from fontTools.ttLib import TTFont
pdf = pikepdf.open(sys.argv[1])
font = TTFont(sys.argv[2])
upem = font['head'].unitsPerEm
os2 = font['OS/2']
fonts = pdf.pages[0].Resources.Font
for f in [fonts[k] for k in fonts.keys()]:
    d = f.DescendantFonts[0].FontDescriptor
    problems = []
    if abs(float(d.ItalicAngle) - font['post'].italicAngle) > 0.001:
        problems.append('ItalicAngle %s' % d.ItalicAngle)
    if os2.version >= 2:
        if int(d.CapHeight) != round(os2.sCapHeight * 1000 / upem):
            problems.append('CapHeight %s' % d.CapHeight)
        if int(d.XHeight) != round(os2.sxHeight * 1000 / upem):
            problems.append('XHeight %s' % d.XHeight)
    elif int(d.CapHeight) != int(d.Ascent) or '/XHeight' in d:
        problems.append('fallback CapHeight %s' % d.CapHeight)
    head = font['head']
    want = [v * 1000 / upem for v in (head.xMin, head.yMin, head.xMax, head.yMax)]
    if any(abs(float(a) - b) > 0.001 for a, b in zip(d.FontBBox, want)):
        problems.append('FontBBox %s' % list(d.FontBBox))
    print(' '.join(problems) or 'ok')
)";
  // Values are scaled to 1000 units per em. For example, a cap height of 1409 in a 2048-unit face
  // should appear as round(1409000 / 2048) = 688.
  std::string out = pptest::RunCommand({"/usr/bin/python3", "-c", script, doc.path(), c.file}).out;
  EXPECT_EQ(out, "ok\n");
}

// Covers regular, italic, bold italic, oblique and a CJK face. Each file path must be the file the
// library picks for that face, weight and flag.
INSTANTIATE_TEST_SUITE_P(
    Faces, FontDescriptorTest,
    testing::Values(
        DescriptorCase{u"Liberation Sans", 400, 0, "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"},
        DescriptorCase{u"Liberation Sans", 400, PL_FONT_ITALIC,
                       "/usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf"},
        DescriptorCase{u"Liberation Serif", 700, PL_FONT_ITALIC,
                       "/usr/share/fonts/truetype/liberation/LiberationSerif-BoldItalic.ttf"},
        DescriptorCase{u"DejaVu Sans", 400, PL_FONT_ITALIC, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf"},
        DescriptorCase{u"IPAGothic", 400, 0, "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"}));

}  // namespace
}  // namespace docforge::test
