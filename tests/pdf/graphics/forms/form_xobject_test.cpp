// Form XObjects through the pl_* interface: numbering, placement, the written /BBox and
// /Matrix, a form placed twice rendering as the same drawing made directly, and the text
// state a form takes from where it is placed.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../paint/raster_probe.h"
#include "docforge.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace docforge {
namespace {

// A red square with a blue circle, in the box 10 20 110 70 of the form's own space.
void DrawArt(PL_HANDLE h, float dx, float dy, float sx, float sy) {
  pl_SetColor(h, 12, 1, 0, 0, 0);
  pl_Rect(h, dx + sx * 0, dy + sy * 0, sx * 40, sy * 50);
  pl_Paint(h, PL_PAINT_FILL);
  pl_SetColor(h, 12, 0, 0, 1, 0);
  pl_Rect(h, dx + sx * 60, dy + sy * 10, sx * 40, sy * 30);
  pl_Paint(h, PL_PAINT_FILL);
}

std::string Python(const std::string& code, const std::string& pdf) {
  auto r = pptest::RunCommand({"/usr/bin/python3", "-c", code, pdf});
  return r.exit_code == 0 ? r.out : "python failed: " + r.err;
}

class Document {
 public:
  explicit Document(const std::string& path) {
    EXPECT_EQ(pl_Initial(&h, nullptr), 0);
    EXPECT_EQ(pl_OpenPdf(h, path.c_str(), 0, 200, 200), 0);
  }
  ~Document() { pl_Finish(&h); }
  PL_HANDLE h = nullptr;
};

TEST(FormXObject, PlacedTwiceRendersAsTheDirectDrawingWithOneResource) {
  pptest::TempDir dir;
  std::string pdf = dir.file("forms.pdf");
  {
    Document doc(pdf);
    PL_HANDLE h = doc.h;
    ASSERT_EQ(pl_CreatePage(h), 0);
    pl_SetPagePaper(h, 200, 200);
    pl_Rect(h, 0, 0, 5, 5);  // page content before the form
    pl_Paint(h, PL_PAINT_FILL);
    ASSERT_EQ(pl_BgnForm(h, 10, 20, 110, 70), 0);
    DrawArt(h, 10, 20, 1, 1);
    int32_t number = 0;
    ASSERT_EQ(pl_EndForm(h, &number), 0);
    EXPECT_EQ(number, 1);
    // The form maps its box onto the unit square: placing it at 100 x 50 gives scale 1.
    ASSERT_EQ(pl_PutForm(h, number, 0, 0, 100, 50), 0);
    ASSERT_EQ(pl_PutForm(h, number, 100, 100, 100, 50), 0);
    ASSERT_EQ(pl_ClosePage(h, 0), 0);
    // The same drawing made directly.
    ASSERT_EQ(pl_CreatePage(h), 0);
    pl_SetPagePaper(h, 200, 200);
    pl_Rect(h, 0, 0, 5, 5);
    pl_Paint(h, PL_PAINT_FILL);
    DrawArt(h, 0, 0, 1, 1);
    DrawArt(h, 100, 100, 1, 1);
    ASSERT_EQ(pl_ClosePage(h, 0), 0);
    // A second page placing the form gets its own resource entry.
    ASSERT_EQ(pl_CreatePage(h), 0);
    pl_SetPagePaper(h, 200, 200);
    ASSERT_EQ(pl_PutForm(h, number, 0, 0, 100, 50), 0);
    ASSERT_EQ(pl_ClosePage(h, 0), 0);
    ASSERT_EQ(pl_ClosePdf(h), 0);
  }
  pptest::ExpectValidPdf(pdf);
  EXPECT_EQ(test::CheckContentStreams(pdf), "");
  EXPECT_EQ(Python(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for page in (pdf.pages[0], pdf.pages[2]):
    xo = page.Resources.XObject
    print(sorted(xo.keys()), [float(v) for v in xo.Fm1.BBox], [round(float(v), 4) for v in xo.Fm1.Matrix])
ops = [str(op) for _, op in pikepdf.parse_content_stream(pdf.pages[0])]
print(ops.count('Do'), pdf.pages[0].Resources.XObject.Fm1.objgen == pdf.pages[2].Resources.XObject.Fm1.objgen)
)", pdf),
            "['/Fm1'] [10.0, 20.0, 110.0, 70.0] [0.01, 0.0, 0.0, 0.02, -0.1, -0.4]\n"
            "['/Fm1'] [10.0, 20.0, 110.0, 70.0] [0.01, 0.0, 0.0, 0.02, -0.1, -0.4]\n"
            "2 True\n");
  auto renders = test::RenderPages(pdf, 3, dir);
  for (const auto* pages : {&renders.poppler, &renders.mupdf}) {
    const test::Raster& placed = (*pages)[0];
    const test::Raster& direct = (*pages)[1];
    ASSERT_EQ(placed.width, direct.width);
    int differing = 0;
    for (size_t i = 0; i < placed.data.size(); ++i) differing += std::abs(placed.data[i] - direct.data[i]) > 40;
    EXPECT_LE(differing, 8);  // anti-aliased edges only
    EXPECT_TRUE(test::Near(placed.At(20, 20), {255, 0, 0}, 40));
    EXPECT_TRUE(test::Near(placed.At(170, 125), {0, 0, 255}, 40));
  }
}

// The text parameters a form sets and their values, PDF's initial ones.
constexpr std::pair<int32_t, float> kInitialTextParams[] = {{PL_TEXT_CHAR_SPACING, 0},  {PL_TEXT_WORD_SPACING, 0},
                                                          {PL_TEXT_HORIZ_SCALING, 100}, {PL_TEXT_RISE, 0},
                                                          {PL_TEXT_RENDER_MODE, 0}};

FontRequest FaceAt(std::u16string_view face, float size) {
  FontRequest font{};
  face.copy(font.face, 79);
  font.size = size;
  font.weight = 400;
  font.colorMode = 4096;
  return font;
}

// A simple font, whose spaces word spacing widens.
FontRequest LiberationSans(float size) { return FaceAt(u"Liberation Sans", size); }

// The line width, dash and text-state operators form 1 of the first page writes, sorted.
std::string FormOperators(const std::string& pdf) {
  return Python(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
form = pdf.pages[0].Resources.XObject.Fm1
print(sorted(str(op) for _, op in pikepdf.parse_content_stream(form)
             if str(op) in ('w', 'd', 'Tc', 'Tw', 'Tz', 'Ts', 'Tr', 'TL')))
)",
                pdf);
}

// Pixels of the lower `height` points of two renders of a page 200 wide that differ by
// more than anti-aliasing does.
int Differing(const test::Raster& a, const test::Raster& b, float height = 200) {
  int differing = 0;
  for (float y = 0; y < height; ++y)
    for (float x = 0; x < 200; ++x) differing += !test::Near(a.At(x, y), b.At(x, y), 40);
  return differing;
}

// A form is drawn in the graphics state of the place where it is put: each value it sets
// is written in it, even PDF's initial one, so a form that strokes thin, solid and with
// plain text draws so where a thick dashed line and wide, raised, outlined text are in
// force.
TEST(FormXObject, DrawsTheStateItSetsWhateverStateItIsPlacedIn) {
  pptest::TempDir dir;
  const std::string pdf = dir.file("placed_state.pdf");
  {
    Document doc(pdf);
    PL_HANDLE h = doc.h;
    // The form: a thin solid red square and a word in the defaults of the text state.
    ASSERT_EQ(pl_BgnForm(h, 0, 0, 100, 100), 0);
    ASSERT_EQ(pl_SetLineWidth(h, 1), 0);
    const LineType solid{0, nullptr, 0};
    ASSERT_EQ(pl_SetLineType(h, &solid), 0);
    ASSERT_EQ(pl_SetColor(h, 13, 1, 0, 0, 0), 0);
    ASSERT_EQ(pl_Rect(h, 10.5f, 10.5f, 80, 80), 0);  // each edge on a whole pixel
    ASSERT_EQ(pl_Paint(h, PL_PAINT_STROKE), 0);
    const FontRequest font = LiberationSans(14);
    ASSERT_EQ(pl_SetFont(h, &font), 0);
    for (auto [code, value] : kInitialTextParams) ASSERT_EQ(pl_SetTextParas(h, code, value), 0);
    ASSERT_EQ(pl_TextTo(h, 20, 40), 0);
    ASSERT_EQ(pl_ShowTextU(h, u"Form text"), 0);
    int32_t number = 0;
    ASSERT_EQ(pl_EndForm(h, &number), 0);
    // Page 1 puts it where the page's state differs from the initial one in every value.
    ASSERT_EQ(pl_CreatePage(h), 0);
    pl_SetPagePaper(h, 200, 200);
    ASSERT_EQ(pl_SetLineWidth(h, 8), 0);
    const float dashes[] = {6, 6};
    const LineType dashed{2, dashes, 3};
    ASSERT_EQ(pl_SetLineType(h, &dashed), 0);
    ASSERT_EQ(pl_SetFont(h, &font), 0);
    for (auto [code, value] : {std::pair{PL_TEXT_CHAR_SPACING, 20.0f}, {PL_TEXT_WORD_SPACING, 30.0f},
                               {PL_TEXT_HORIZ_SCALING, 50.0f}, {PL_TEXT_RISE, 10.0f}, {PL_TEXT_RENDER_MODE, 1.0f}})
      ASSERT_EQ(pl_SetTextParas(h, code, value), 0);
    ASSERT_EQ(pl_TextTo(h, 10, 180), 0);
    ASSERT_EQ(pl_ShowTextU(h, u"Page text"), 0);
    pl_GraphicTo(h, 10, 150);
    pl_LineTo(h, 190, 150);
    ASSERT_EQ(pl_Paint(h, PL_PAINT_STROKE), 0);
    ASSERT_EQ(pl_PutForm(h, number, 50, 10, 100, 100), 0);
    ASSERT_EQ(pl_ClosePage(h, 0), 0);
    // Page 2 puts it on a page in the initial state.
    ASSERT_EQ(pl_CreatePage(h), 0);
    pl_SetPagePaper(h, 200, 200);
    ASSERT_EQ(pl_PutForm(h, number, 50, 10, 100, 100), 0);
    ASSERT_EQ(pl_ClosePage(h, 0), 0);
    ASSERT_EQ(pl_ClosePdf(h), 0);
  }
  pptest::ExpectValidPdf(pdf);
  EXPECT_EQ(test::CheckContentStreams(pdf), "");
  EXPECT_EQ(FormOperators(pdf), "['Tc', 'Tr', 'Ts', 'Tw', 'Tz', 'd', 'w']\n");
  auto renders = test::RenderPages(pdf, 2, dir);
  for (const auto* pages : {&renders.poppler, &renders.mupdf}) {
    const test::Raster& busy = (*pages)[0];
    const test::Raster& plain = (*pages)[1];
    ASSERT_EQ(busy.width, plain.width);
    EXPECT_LE(Differing(busy, plain, 115), 8) << "the form draws otherwise where the page's state differs";
    // The square's left edge is solid red and one point wide.
    for (float y : {25.0f, 31.0f, 37.0f, 55.0f, 90.0f}) {
      EXPECT_TRUE(test::Near(busy.At(60, y), test::kRed, 90)) << y;
      EXPECT_TRUE(test::Near(busy.At(63, y), test::kWhite, 40)) << y;
    }
  }
}

// A text parameter a form does not set is its placement's: a label stamped where the
// page set spacing, scaling and an outline mode draws with them, whether text of the page
// came before the settings or none did (the settings then stand alone before the form),
// and plain where the page has its initial state.
TEST(FormXObject, TextTakesTheParametersItDoesNotSetFromItsPlacement) {
  pptest::TempDir dir;
  const std::string pdf = dir.file("placed_text.pdf");
  const FontRequest font = LiberationSans(12);
  constexpr std::pair<int32_t, float> kPageParams[] = {
      {PL_TEXT_CHAR_SPACING, 3}, {PL_TEXT_WORD_SPACING, 8}, {PL_TEXT_HORIZ_SCALING, 130}, {PL_TEXT_RENDER_MODE, 1}};
  // Pairs of pages, the label stamped and then drawn on the page itself.
  const struct {
    bool page_text, page_params;
  } kPairs[] = {{true, true}, {false, true}, {true, false}};
  {
    Document doc(pdf);
    PL_HANDLE h = doc.h;
    // Wide enough for the text with the page's parameters: the box clips the form.
    ASSERT_EQ(pl_BgnForm(h, 0, 0, 200, 100), 0);
    ASSERT_EQ(pl_SetFont(h, &font), 0);
    ASSERT_EQ(pl_TextTo(h, 5, 40), 0);
    ASSERT_EQ(pl_ShowTextU(h, u"Paid in full"), 0);
    int32_t number = 0;
    ASSERT_EQ(pl_EndForm(h, &number), 0);
    for (const auto& pair : kPairs) {
      for (bool stamped : {true, false}) {
        ASSERT_EQ(pl_CreatePage(h), 0);
        pl_SetPagePaper(h, 200, 200);
        ASSERT_EQ(pl_SetFont(h, &font), 0);
        // Text of the page's own before the settings, in the initial state.
        if (pair.page_text) {
          ASSERT_EQ(pl_TextTo(h, 10, 170), 0);
          ASSERT_EQ(pl_ShowTextU(h, u"Invoice"), 0);
        }
        if (pair.page_params)
          for (auto [code, value] : kPageParams) ASSERT_EQ(pl_SetTextParas(h, code, value), 0);
        if (stamped) {
          ASSERT_EQ(pl_PutForm(h, number, 0, 10, 200, 100), 0);
        } else {
          ASSERT_EQ(pl_TextTo(h, 5, 50), 0);
          ASSERT_EQ(pl_ShowTextU(h, u"Paid in full"), 0);
        }
        ASSERT_EQ(pl_ClosePage(h, 0), 0);
      }
    }
    ASSERT_EQ(pl_ClosePdf(h), 0);
  }
  pptest::ExpectValidPdf(pdf);
  EXPECT_EQ(test::CheckContentStreams(pdf), "");
  EXPECT_EQ(FormOperators(pdf), "[]\n");
  const int pages = 2 * static_cast<int>(std::size(kPairs));
  const test::Renders renders = test::RenderPages(pdf, pages, dir);
  const std::vector<test::Raster> ghostscript = test::RenderPagesWithGhostscript(pdf, pages, dir);
  for (const auto& [reader, rendered] :
       {std::pair{"pdftoppm", &renders.poppler}, {"mutool", &renders.mupdf}, {"gs", &ghostscript}}) {
    ASSERT_EQ(rendered->size(), static_cast<size_t>(pages)) << reader;
    for (size_t i = 0; i < std::size(kPairs); ++i) {
      EXPECT_LE(Differing((*rendered)[2 * i], (*rendered)[2 * i + 1]), 8)
          << reader << ": the stamp draws otherwise than the page's own text, pair " << i;
    }
    EXPECT_GT(Differing((*rendered)[0], (*rendered)[4]), 200) << reader << ": the parameters changed nothing";
  }
}

// pdftotext's words of page `page` as "word xMin yMin" lines, to a tenth of a point, from
// the top line down and left to right.
std::string WordLefts(const std::string& pdf, int page, const pptest::TempDir& dir) {
  const std::string html = dir.file("words" + std::to_string(page) + ".html");
  const std::string number = std::to_string(page);
  pptest::RunCommand({"pdftotext", "-f", number, "-l", number, "-bbox", pdf, html});
  return Python(R"py(
import re, sys
words = [(float(y), float(x), w) for x, y, w in
         re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>', open(sys.argv[1]).read())]
for y, x, w in sorted(words):
    print(w, '%.1f' % x, '%.1f' % y)
)py",
                html);
}

// A form of box 0 0 200 100 that shows `line` at (10, 50) in `font`; its number.
int32_t LineForm(PL_HANDLE h, const FontRequest& font, const char16_t* line) {
  int32_t number = 0;
  EXPECT_EQ(pl_BgnForm(h, 0, 0, 200, 100), 0);
  EXPECT_EQ(pl_SetFont(h, &font), 0);
  EXPECT_EQ(pl_TextTo(h, 10, 50), 0);
  EXPECT_EQ(pl_ShowTextU(h, line), 0);
  EXPECT_EQ(pl_EndForm(h, &number), 0);
  return number;
}

// Word spacing set where a form is placed widens the spaces of the form's text as it
// widens the same text drawn on the page, in a face written with one-byte codes (where Tw
// acts), with glyph indices and with the codes of a CMap (where the writer widens each
// space itself): a form placed with several spacings on one page draws each line as the
// page does, and a spacing placed again draws the same copy of the form.
TEST(FormXObject, TextTakesTheWordSpacingOfEachPlacementInEveryFontForm) {
  pptest::TempDir dir;
  const std::string pdf = dir.file("placed_word_spacing.pdf");
  const char16_t* const kFaces[] = {u"Liberation Sans", u"DejaVu Sans", u"IPAGothic"};
  constexpr float kSpacings[] = {0, 30, -2};
  const char16_t* const kLine = u"ab cd  ef";
  {
    Document doc(pdf);
    PL_HANDLE h = doc.h;
    for (const char16_t* face : kFaces) {
      const FontRequest font = FaceAt(face, 12);
      // The form is placed on a box of its size: its line is drawn where the page draws it.
      const int32_t number = LineForm(h, font, kLine);
      // Page by page: the lines drawn on the page, the form placed with each spacing, the
      // form placed with each spacing again.
      for (int pass = 0; pass < 3; ++pass) {
        ASSERT_EQ(pl_CreatePage(h), 0);
        pl_SetPagePaper(h, 200, 200);
        ASSERT_EQ(pl_SetFont(h, &font), 0);
        for (size_t i = 0; i < std::size(kSpacings); ++i) {
          const float y = 150 - 50 * static_cast<float>(i);
          ASSERT_EQ(pl_SetTextParas(h, PL_TEXT_WORD_SPACING, kSpacings[i]), 0);
          if (pass == 0) {
            ASSERT_EQ(pl_TextTo(h, 10, y), 0);
            ASSERT_EQ(pl_ShowTextU(h, kLine), 0);
          } else {
            ASSERT_EQ(pl_PutForm(h, number, 0, y - 50, 200, 100), 0);
          }
        }
        ASSERT_EQ(pl_ClosePage(h, 0), 0);
      }
    }
    ASSERT_EQ(pl_ClosePdf(h), 0);
  }
  std::u16string shown;
  for (size_t i = 0; i < std::size(kFaces) * 3 * std::size(kSpacings); ++i) shown += kLine;
  pptest::ExpectValidPdfShowing(pdf, shown);
  EXPECT_EQ(test::CheckContentStreams(pdf), "");
  for (size_t f = 0; f < std::size(kFaces); ++f) {
    const int first = 3 * static_cast<int>(f) + 1;
    const std::string page = WordLefts(pdf, first, dir);
    SCOPED_TRACE(page);
    // The spacing acts: "cd" starts 30 further right on the second line than on the
    // first, 2 further left on the third.
    std::vector<double> cd;
    for (size_t at = page.find("cd "); at != std::string::npos; at = page.find("\ncd ", at + 1))
      cd.push_back(std::stod(page.substr(page.find(' ', at + 1))));
    ASSERT_EQ(cd.size(), 3u);
    EXPECT_NEAR(cd[1] - cd[0], 30, 0.2);
    EXPECT_NEAR(cd[2] - cd[0], -2, 0.2);
    EXPECT_EQ(WordLefts(pdf, first + 1, dir), page) << "face " << f << ", the form placed";
    EXPECT_EQ(WordLefts(pdf, first + 2, dir), page) << "face " << f << ", the form placed again";
  }
  // One form for each face, and one copy for each spacing other than 0 of each face whose
  // codes Tw does not widen.
  EXPECT_EQ(Python(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
print(sum(1 for o in pdf.objects if isinstance(o, pikepdf.Stream) and o.get('/Subtype') == '/Form'))
for page in pdf.pages[1::3]:
    print(sorted(page.Resources.XObject.keys()))
)", pdf),
            "7\n['/Fm1']\n['/Fm2', '/Fm2_1', '/Fm2_2']\n['/Fm3', '/Fm3_1', '/Fm3_2']\n");
}

// A form put inside another form whose text leaves word spacing to its placement takes
// the outer placement's spacing, as the outer form's own text does; one put where the
// outer form set a spacing takes that one.
TEST(FormXObject, FormPutInAFormTakesTheWordSpacingOfItsPlacement) {
  pptest::TempDir dir;
  const std::string pdf = dir.file("nested_word_spacing.pdf");
  const char16_t* const kLine = u"ab cd";
  {
    Document doc(pdf);
    PL_HANDLE h = doc.h;
    const FontRequest font = FaceAt(u"DejaVu Sans", 12);
    const int32_t inner = LineForm(h, font, kLine);
    // Form 2 puts form 1 as it is; form 3 puts it with a spacing of its own.
    int32_t outer[2] = {};
    for (int32_t& number : outer) {
      ASSERT_EQ(pl_BgnForm(h, 0, 0, 200, 100), 0);
      if (&number == &outer[1]) ASSERT_EQ(pl_SetTextParas(h, PL_TEXT_WORD_SPACING, 12), 0);
      ASSERT_EQ(pl_PutForm(h, inner, 0, 0, 200, 100), 0);
      ASSERT_EQ(pl_EndForm(h, &number), 0);
    }
    constexpr std::pair<float, float> kLines[] = {{30, 12}, {0, 12}, {-2, 12}};
    for (bool placed : {false, true}) {
      ASSERT_EQ(pl_CreatePage(h), 0);
      pl_SetPagePaper(h, 200, 200);
      ASSERT_EQ(pl_SetFont(h, &font), 0);
      for (size_t i = 0; i < std::size(kLines); ++i) {
        const float y = 170 - 30 * static_cast<float>(i);
        for (int k = 0; k < 2; ++k) {
          const float spacing = k == 0 ? kLines[i].first : kLines[i].second;
          ASSERT_EQ(pl_SetTextParas(h, PL_TEXT_WORD_SPACING, k == 0 ? spacing : 40), 0);
          if (placed) {
            ASSERT_EQ(pl_PutForm(h, outer[k], 100 * static_cast<float>(k), y - 50, 200, 100), 0);
          } else {
            ASSERT_EQ(pl_SetTextParas(h, PL_TEXT_WORD_SPACING, spacing), 0);
            ASSERT_EQ(pl_TextTo(h, 10 + 100 * static_cast<float>(k), y), 0);
            ASSERT_EQ(pl_ShowTextU(h, kLine), 0);
          }
        }
      }
      ASSERT_EQ(pl_ClosePage(h, 0), 0);
    }
    ASSERT_EQ(pl_ClosePdf(h), 0);
  }
  std::u16string shown;
  for (int i = 0; i < 12; ++i) shown += kLine;
  pptest::ExpectValidPdfShowing(pdf, shown);
  EXPECT_EQ(test::CheckContentStreams(pdf), "");
  const std::string page = WordLefts(pdf, 1, dir);
  EXPECT_EQ(WordLefts(pdf, 2, dir), page);
}

TEST(FormXObject, MisuseIsRefusedWithACode) {
  pptest::TempDir dir;
  Document doc(dir.file("misuse.pdf"));
  int32_t number = 0;
  EXPECT_EQ(pl_EndForm(doc.h, &number), 3062);  // nothing begun
  ASSERT_EQ(pl_CreatePage(doc.h), 0);
  EXPECT_EQ(pl_EndForm(doc.h, &number), 3062);
  EXPECT_EQ(pl_BgnForm(doc.h, 0, 0, 0, 10), 3062);
  EXPECT_EQ(pl_BgnForm(doc.h, 5, 5, 10, 5), 3062);
  EXPECT_EQ(pl_PutForm(doc.h, 1, 0, 0, 1, 1), 3062);
  ASSERT_EQ(pl_BgnForm(doc.h, 0, 0, 10, 10), 0);
  EXPECT_EQ(pl_BgnForm(doc.h, 0, 0, 10, 10), 3062);  // one definition at a time
  ASSERT_EQ(pl_EndForm(doc.h, &number), 0);
  EXPECT_EQ(number, 1);
}

}  // namespace
}  // namespace docforge
