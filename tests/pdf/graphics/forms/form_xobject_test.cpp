// Form XObjects through the pl_* interface: numbering, placement, the written /BBox and
// /Matrix, and a form placed twice rendering as the same drawing made directly.
#include <gtest/gtest.h>

#include <string>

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
