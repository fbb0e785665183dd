// A table of drawings made through the pl_* interface, one page each, written at PDF
// 1.3, 1.4 and 1.5; every file passes the readers, renders to the expected colours at
// sampled points in poppler and MuPDF, and has clean content streams.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "docforge.h"
#include "pdf_check.h"
#include "raster_probe.h"
#include "temp_dir.h"

namespace docforge {
namespace {

using test::Rgb;

using test::kBlack;
using test::kBlue;
using test::kRed;
using test::kWhite;

// One sampled point in the page's bottom-up units and the colour expected there; the two colours
// differ only for drawings that use transparency, which a PDF 1.3 file draws as opaque paint.
struct Probe {
  float x, y;
  Rgb pdf13;  // the colour at PDF 1.3
  Rgb later;  // at PDF 1.4 and 1.5 (where transparency exists)
};

// A named page: draw runs between the creation and the close of a 100 by 100 page, and each probe
// is checked in both renderers.
struct Drawing {
  const char* name;
  std::function<void(PL_HANDLE)> draw;
  std::vector<Probe> probes;
};

// A probe that expects the same colour at every version.
Probe Same(float x, float y, Rgb c) { return {x, y, c, c}; }

void Red(PL_HANDLE h) { pl_SetColor(h, 12, 1, 0, 0, 0); }
void BlueStroke(PL_HANDLE h) { pl_SetColor(h, 13, 0, 0, 1, 0); }

// Builds graphics-state parameters with only the mask, blend mode and fill alpha set; the
// value-initialisation leaves every other field at zero.
ExtGStateParams Params(int32_t mask, int32_t blend, float fill_alpha) {
  ExtGStateParams p{};
  p.mask = mask;
  p.blendMode = blend;
  p.fillAlpha = fill_alpha;
  return p;
}

// A thick horizontal line from x 30 to 70 at y 50 with the given cap.
void CappedLine(PL_HANDLE h, int32_t cap) {
  // The width of 20 makes a cap reach 10 past each end. A butt cap stops at x 30, so (25, 50) is
  // white. A round cap is a half disc of radius 10 round (30, 50), so (22, 58), about 11.3 away,
  // stays white. A square cap fills x 20 to 30 and y 40 to 60, so (22, 58) is black.
  pl_SetLineWidth(h, 20);
  pl_SetLineCap(h, cap);
  pl_GraphicTo(h, 30, 50);
  pl_LineTo(h, 70, 50);
  pl_Paint(h, PL_PAINT_STROKE);
}

// A sharp wedge whose tip lies at (80, 50).
void Wedge(PL_HANDLE h, float miter_limit, int32_t join = 0) {
  // Each arm moves 20 in y over 50 in x, so half the inner angle has a sine of about 0.37. The
  // miter then reaches 4 / 0.37, about 10.8, past the vertex at (70, 50), near (80.8, 50). Its
  // ratio of about 2.7 passes a limit of 10 but fails a limit of 1, which bevels the corner at
  // about x 71.5. A round join reaches only x 74, so (77, 50) stays white.
  pl_SetLineWidth(h, 8);
  pl_SetLineJoin(h, join);
  pl_SetMiterLimit(h, miter_limit);
  pl_GraphicTo(h, 20, 30);
  pl_LineTo(h, 70, 50);
  pl_LineTo(h, 20, 70);
  pl_Paint(h, PL_PAINT_STROKE);
}

// Fill red, stroke blue 6 wide: a square from 20 to 80.
void PaintSquare(PL_HANDLE h, int32_t mode) {
  // The path is left open, so only the closing modes stroke the left side from (20, 80) back to
  // (20, 20). That is why the plain stroke expects white at (20, 50) and the closing ones expect
  // blue. The 6-wide stroke covers x 77 to 83 on the right side, where the edge probe sits.
  Red(h);
  BlueStroke(h);
  pl_SetLineWidth(h, 6);
  pl_GraphicTo(h, 20, 20);
  pl_LineTo(h, 80, 20);
  pl_LineTo(h, 80, 80);
  pl_LineTo(h, 20, 80);
  pl_Paint(h, mode);
}

std::vector<Drawing> Drawings() {
  // inside is the square's centre; edge lies on the middle of its right side.
  auto inside = [](Rgb c) { return Same(50, 50, c); };
  auto edge = [](Rgb c) { return Same(80, 50, c); };
  return {
      {"fill", [](PL_HANDLE h) { PaintSquare(h, PL_PAINT_FILL); }, {inside(kRed), Same(90, 90, kWhite)}},
      {"fill F", [](PL_HANDLE h) { PaintSquare(h, 401); }, {inside(kRed)}},
      {"stroke", [](PL_HANDLE h) { PaintSquare(h, PL_PAINT_STROKE); }, {inside(kWhite), edge(kBlue), Same(20, 50, kWhite)}},
      {"close stroke", [](PL_HANDLE h) { PaintSquare(h, PL_PAINT_CLOSE_STROKE); }, {inside(kWhite), Same(20, 50, kBlue)}},
      {"no paint", [](PL_HANDLE h) { PaintSquare(h, PL_PAINT_NONE); }, {inside(kWhite), edge(kWhite)}},
      {"close fill stroke", [](PL_HANDLE h) { PaintSquare(h, PL_PAINT_CLOSE_FILL_STROKE); },
       {inside(kRed), edge(kBlue), Same(20, 50, kBlue)}},
      {"fill stroke", [](PL_HANDLE h) { PaintSquare(h, PL_PAINT_FILL_STROKE); }, {inside(kRed), edge(kBlue)}},
      {"fill stroke even-odd", [](PL_HANDLE h) { PaintSquare(h, PL_PAINT_FILL_STROKE_EVENODD); }, {inside(kRed), edge(kBlue)}},
      {"close fill stroke even-odd", [](PL_HANDLE h) { PaintSquare(h, PL_PAINT_CLOSE_FILL_STROKE_EVENODD); },
       {inside(kRed), Same(20, 50, kBlue)}},
      {"even-odd fill of nested squares",
       [](PL_HANDLE h) {
         // The inner square spans 30 to 70 inside the outer one's 10 to 90. The even-odd rule
         // leaves the inner square unfilled, so the centre is white, while the nonzero case below
         // expects it filled.
         Red(h);
         pl_Rect(h, 10, 10, 80, 80);
         pl_Rect(h, 30, 30, 40, 40);
         pl_Paint(h, PL_PAINT_FILL_EVENODD);
       },
       {inside(kWhite), Same(20, 20, kRed)}},
      {"nonzero fill of nested squares",
       [](PL_HANDLE h) {
         Red(h);
         pl_Rect(h, 10, 10, 80, 80);
         pl_Rect(h, 30, 30, 40, 40);
         pl_Paint(h, PL_PAINT_FILL);
       },
       {inside(kRed), Same(20, 20, kRed)}},
      {"butt cap", [](PL_HANDLE h) { CappedLine(h, 0); }, {Same(50, 50, kBlack), Same(25, 50, kWhite)}},
      {"round cap", [](PL_HANDLE h) { CappedLine(h, 1); }, {Same(25, 50, kBlack), Same(22, 58, kWhite)}},
      {"square cap", [](PL_HANDLE h) { CappedLine(h, 2); }, {Same(25, 50, kBlack), Same(22, 58, kBlack)}},
      {"miter join", [](PL_HANDLE h) { Wedge(h, 10); }, {Same(76, 50, kBlack)}},
      {"miter limit bevels", [](PL_HANDLE h) { Wedge(h, 1); }, {Same(76, 50, kWhite), Same(68, 50, kBlack)}},
      {"round join",
       [](PL_HANDLE h) { Wedge(h, 10, 1); },
       {Same(77, 50, kWhite)}},
      {"width",
       [](PL_HANDLE h) {
         // A 30-wide stroke along y 50 covers y 35 to 65, so y 62 is inside it and y 68 outside.
         pl_SetLineWidth(h, 30);
         pl_GraphicTo(h, 0, 50);
         pl_LineTo(h, 100, 50);
         pl_Paint(h, PL_PAINT_STROKE);
       },
       {Same(50, 62, kBlack), Same(50, 68, kWhite)}},
      {"dash",
       [](PL_HANDLE h) {
         // Dashes of 20 on and 20 off from phase 0 draw x 0 to 20 and 40 to 60 and leave a gap
         // from 20 to 40. This gives black at 10 and 50 and white at 30.
         const float dashes[] = {20, 20};
         LineType dash{2, dashes, 0};
         pl_SetLineType(h, &dash);
         pl_SetLineWidth(h, 10);
         pl_GraphicTo(h, 0, 50);
         pl_LineTo(h, 100, 50);
         pl_Paint(h, PL_PAINT_STROKE);
         // A fill made while dashed is solid.
         pl_Rect(h, 0, 0, 100, 20);
         pl_Paint(h, PL_PAINT_FILL);
       },
       {Same(10, 50, kBlack), Same(30, 50, kWhite), Same(50, 50, kBlack), Same(30, 10, kBlack)}},
      {"nonzero polygon clip",
       [](PL_HANDLE h) {
         // The triangle's long side runs from (100, 0) to (0, 100), so (20, 20) lies inside the
         // clip and (80, 80) outside it.
         const float triangle[] = {0, 0, 100, 0, 0, 100};
         pl_PathClip(h, triangle, 3, PL_CLIP_NONZERO);
         Red(h);
         pl_Rect(h, 0, 0, 100, 100);
         pl_Paint(h, PL_PAINT_FILL);
       },
       {Same(20, 20, kRed), Same(80, 80, kWhite)}},
      {"even-odd clip of recorded squares",
       [](PL_HANDLE h) {
         // No points are passed to the clip, and the probes expect the rectangles recorded so far
         // to serve as its path. Even-odd then admits only the ring between them, leaving (5, 5)
         // and the centre white.
         pl_Rect(h, 10, 10, 80, 80);
         pl_Rect(h, 30, 30, 40, 40);
         pl_PathClip(h, nullptr, 0, PL_CLIP_EVENODD);
         Red(h);
         pl_Rect(h, 0, 0, 100, 100);
         pl_Paint(h, PL_PAINT_FILL);
       },
       {inside(kWhite), Same(20, 20, kRed), Same(5, 5, kWhite)}},
      {"nested q/Q restore clip and colour",
       [](PL_HANDLE h) {
         // The outer save holds the left-half clip and the inner save holds the red colour. So the
         // red bottom half shows only at (20, 20). The top half, drawn after the inner restore, is
         // black again. After the outer restore the blue square from 60 to 90 is no longer
         // clipped, so (70, 70) is blue.
         pl_PushState(h);
         pl_Rect(h, 0, 0, 50, 100);
         pl_PathClip(h, nullptr, 0, PL_CLIP_NONZERO);
         pl_PushState(h);
         Red(h);
         pl_Rect(h, 0, 0, 100, 50);
         pl_Paint(h, PL_PAINT_FILL);
         pl_PopState(h);
         pl_Rect(h, 0, 50, 100, 50);
         pl_Paint(h, PL_PAINT_FILL);
         pl_PopState(h);
         pl_SetColor(h, 12, 0, 0, 1, 0);
         pl_Rect(h, 60, 60, 30, 30);
         pl_Paint(h, PL_PAINT_FILL);
       },
       {Same(20, 20, kRed), Same(80, 20, kWhite), Same(20, 80, kBlack), Same(70, 70, kBlue)}},
      {"circle",
       [](PL_HANDLE h) {
         Red(h);
         // With radius 30, (50, 77) and (77, 50) lie 27 from the centre and are inside, while (25,
         // 25) lies about 35.4 away and is outside.
         pl_Circle(h, 50, 50, 30);
         pl_Paint(h, PL_PAINT_FILL);
       },
       {inside(kRed), Same(50, 77, kRed), Same(25, 25, kWhite), Same(77, 50, kRed)}},
      {"curve v",
       [](PL_HANDLE h) {
         Red(h);
         pl_GraphicTo(h, 10, 10);
         pl_LineTo(h, 90, 10);
         pl_CurveTo_v(h, 90, 90, 10, 90);
         pl_Paint(h, PL_PAINT_FILL);
       },
       {Same(70, 50, kRed), Same(95, 95, kWhite), Same(88, 80, kWhite)}},
      {"curve y",
       [](PL_HANDLE h) {
         Red(h);
         pl_GraphicTo(h, 10, 10);
         pl_LineTo(h, 90, 10);
         pl_CurveTo_y(h, 90, 90, 10, 90);
         pl_Paint(h, PL_PAINT_FILL);
       },
       {Same(50, 60, kRed), Same(80, 85, kWhite)}},
      {"fill alpha",
       [](PL_HANDLE h) {
         // A blue backdrop lies under a half-transparent red left half. PDF 1.3 has no alpha, so
         // its probe expects plain red; later versions expect the even mix, about (128, 0, 128).
         pl_SetColor(h, 12, 0, 0, 1, 0);
         pl_Rect(h, 0, 0, 100, 100);
         pl_Paint(h, PL_PAINT_FILL);
         pl_SetGraphState(h, Params(4, 0, 0.5f));
         Red(h);
         pl_Rect(h, 0, 0, 50, 100);
         pl_Paint(h, PL_PAINT_FILL);
       },
       {{25, 50, kRed, {128, 0, 128}}, Same(75, 50, kBlue)}},
      {"multiply blend",
       [](PL_HANDLE h) {
         // Yellow comes first, then cyan on the left half. Multiplying channel by channel, (1, 1,
         // 0) times (0, 1, 1) gives green from PDF 1.4 on, while PDF 1.3 paints plain cyan over
         // the yellow.
         pl_SetColor(h, 12, 1, 1, 0, 0);
         pl_Rect(h, 0, 0, 100, 100);
         pl_Paint(h, PL_PAINT_FILL);
         pl_SetGraphState(h, Params(1, 1, 1));
         pl_SetColor(h, 12, 0, 1, 1, 0);
         pl_Rect(h, 0, 0, 50, 100);
         pl_Paint(h, PL_PAINT_FILL);
       },
       {{25, 50, {0, 255, 255}, {0, 255, 0}}, Same(75, 50, {255, 255, 0})}},
  };
}

// Writes the drawings in order, one page each, so rendered page i belongs to drawing i. An ASSERT
// here returns only from this helper; the failure is recorded and the caller's checks still run.
void WriteDrawings(const std::string& path, int32_t level, const std::vector<Drawing>& drawings) {
  PL_HANDLE h = nullptr;
  ASSERT_EQ(pl_Initial(&h, nullptr), 0);
  ASSERT_EQ(pl_SetPdfVersion(h, level), 0);
  ASSERT_EQ(pl_OpenPdf(h, path.c_str(), 0, 100, 100), 0);
  for (const Drawing& d : drawings) {
    ASSERT_EQ(pl_CreatePage(h), 0);
    // Boxes of its own on every page keep the reference walk off inherited boxes.
    pl_SetPagePaper(h, 100, 100);
    d.draw(h);
    ASSERT_EQ(pl_ClosePage(h, 0), 0) << d.name;
  }
  ASSERT_EQ(pl_ClosePdf(h), 0) << std::u16string(pl_GetErrorMessage(h)).size();
  pl_Finish(&h);
}

TEST(DrawingRender, EveryDrawingRendersItsColoursAtEachVersion) {
  const auto drawings = Drawings();
  // Each level gets a fresh directory and file, and a probe expects its pdf13 colour only at PDF
  // 1.3.
  for (int32_t level : {PL_PDF13, PL_PDF14, PL_PDF15}) {
    SCOPED_TRACE("version level " + std::to_string(level));
    pptest::TempDir dir;
    std::string pdf = dir.file("drawings.pdf");
    WriteDrawings(pdf, level, drawings);
    pptest::ExpectValidPdf(pdf);
    EXPECT_EQ(test::CheckContentStreams(pdf), "");
    test::Renders renders = test::RenderPages(pdf, static_cast<int>(drawings.size()), dir);
    for (size_t i = 0; i < drawings.size(); ++i) {
      for (const Probe& p : drawings[i].probes) {
        Rgb want = level == PL_PDF13 ? p.pdf13 : p.later;
        // Every probe must come within a tolerance of 40 in both renderers; the message names the
        // tool that drew the page.
        for (const auto* pages : {&renders.poppler, &renders.mupdf}) {
          Rgb got = (*pages)[i].At(p.x, p.y);
          EXPECT_TRUE(test::Near(got, want, 40))
              << drawings[i].name << " at " << p.x << "," << p.y << ": " << test::ToText(got) << " want "
              << test::ToText(want) << (pages == &renders.poppler ? " (pdftoppm)" : " (mutool)");
        }
      }
    }
  }
}

TEST(DrawingRender, LineTypeRefusesWhatPdfCannotDraw) {
  pptest::TempDir dir;
  PL_HANDLE h = nullptr;
  ASSERT_EQ(pl_Initial(&h, nullptr), 0);
  ASSERT_EQ(pl_OpenPdf(h, dir.file("x.pdf").c_str(), 0, 100, 100), 0);
  ASSERT_EQ(pl_CreatePage(h), 0);
  // Each refused line type is paired with the code it must return. 3027 is for a null array; 3046
  // is for a negative count, an entry that is negative, all zero or huge, or a NaN phase.
  const float zeros[] = {0, 0}, negative[] = {3, -1}, huge[] = {3, 1e30f}, one[] = {3, 1};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    LineType type;
    int code;
  } refused[] = {{{-1, zeros, 0}, 3046}, {{2, nullptr, 0}, 3027}, {{2, negative, 0}, 3046},
                 {{2, zeros, 0}, 3046},  {{2, huge, 0}, 3046},    {{2, one, nan}, 3046}};
  for (const auto& r : refused) {
    EXPECT_EQ(pl_SetLineType(h, &r.type), r.code);
    if (r.code == 3046) {
      // The code's own first line, then what was wrong.
      const std::u16string message = pl_GetErrorMessage(h);
      // Without a newline, line_end stays npos and substr returns the whole message, so the second
      // check makes sure that detail follows the first line.
      const size_t line_end = message.find(u'\n');
      EXPECT_EQ(message.substr(0, line_end), u"Invalid Range Value Error");
      EXPECT_NE(line_end, std::u16string::npos);
    }
  }
  EXPECT_EQ(pl_SetLineType(h, nullptr), 3027);
  // Intent 0 is refused with its own code, while 4 is accepted.
  EXPECT_EQ(pl_SetIntent(h, 0), 3006);
  EXPECT_EQ(pl_SetIntent(h, 4), 0);
  pl_Finish(&h);
}

TEST(DrawingRender, ClipConvertsACopyOfTheCallersPointsWithTheYAxisDown) {
  pptest::TempDir dir;
  std::string pdf = dir.file("ydown.pdf");
  PL_HANDLE h = nullptr;
  ASSERT_EQ(pl_Initial(&h, nullptr), 0);
  // With this flag the caller's y grows downward on the 100-high page, so the quarter from 0 to 50
  // is the top-left. In the render's bottom-up probes that is y 50 to 100, giving red at (20, 80)
  // and white at (20, 20).
  ASSERT_EQ(pl_OpenPdf(h, pdf.c_str(), PL_OPEN_Y_DOWN, 100, 100), 0);
  ASSERT_EQ(pl_CreatePage(h), 0);
  pl_SetPagePaper(h, 100, 100);
  // The top-left quarter in the caller's top-down space.
  const float quarter[] = {0, 0, 50, 0, 50, 50, 0, 50};
  std::vector<float> before(std::begin(quarter), std::end(quarter));
  ASSERT_EQ(pl_PathClip(h, quarter, 4, PL_CLIP_NONZERO), 0);
  // The caller's array must be left unchanged by the clip, so the conversion of its points is made
  // on a copy.
  EXPECT_EQ(std::vector<float>(std::begin(quarter), std::end(quarter)), before);
  pl_SetColor(h, 12, 1, 0, 0, 0);
  ASSERT_EQ(pl_Rect(h, 0, 100, 100, 100), 0);  // corner converted, height upwards
  ASSERT_EQ(pl_Paint(h, PL_PAINT_FILL), 0);
  ASSERT_EQ(pl_ClosePage(h, 0), 0);
  ASSERT_EQ(pl_ClosePdf(h), 0);
  pl_Finish(&h);
  pptest::ExpectValidPdf(pdf);
  auto renders = test::RenderPages(pdf, 1, dir);
  EXPECT_TRUE(test::Near(renders.poppler[0].At(20, 80), kRed, 40));
  EXPECT_TRUE(test::Near(renders.poppler[0].At(20, 20), kWhite, 40));
}

// A fill and stroke in one call under an alpha below 1 draws its stroke over its fill,
// as a fill and then a stroke do, in every reader: PDF's one operator knocks the fill out
// under the stroke, which MuPDF draws and poppler does not. So does one in a form, which
// may be placed where an alpha is in force.
TEST(DrawingRender, FillAndStrokeUnderAnAlphaDrawTheStrokeOverTheFillInEveryReader) {
  // Each case is drawn on two pages, first with the single mode and then as a separate fill and
  // stroke, so pages 2i and 2i+1 form a pair.
  struct Case {
    int32_t mode, fill, stroke;  // the mode, and the fill and stroke it stands for
    bool in_form;
  };
  const Case cases[] = {{PL_PAINT_FILL_STROKE, PL_PAINT_FILL, PL_PAINT_STROKE, false},
                        {PL_PAINT_FILL_STROKE_EVENODD, PL_PAINT_FILL_EVENODD, PL_PAINT_STROKE, false},
                        {PL_PAINT_CLOSE_FILL_STROKE_EVENODD, PL_PAINT_FILL_EVENODD, PL_PAINT_CLOSE_STROKE, false},
                        {PL_PAINT_FILL_STROKE, PL_PAINT_FILL, PL_PAINT_STROKE, true}};
  pptest::TempDir dir;
  const std::string pdf = dir.file("fill_stroke_alpha.pdf");
  PL_HANDLE h = nullptr;
  ASSERT_EQ(pl_Initial(&h, nullptr), 0);
  ASSERT_EQ(pl_OpenPdf(h, pdf.c_str(), 0, 100, 100), 0);
  ExtGStateParams half{};
  half.mask = 2 | 4;
  // Both the stroke and the fill alpha are 0.5.
  half.strokeAlpha = half.fillAlpha = 0.5f;
  // An open triangle: closing it or not draws another stroke.
  auto path = [h] {
    pl_GraphicTo(h, 20, 20);
    pl_LineTo(h, 80, 30);
    pl_LineTo(h, 40, 80);
  };
  for (const Case& c : cases) {
    for (bool one_call : {true, false}) {
      int32_t form = 0;
      // In a form case the alpha is set on the page just before the form is placed, not inside the
      // form, so the form's content must hold up under an alpha it does not set itself.
      if (c.in_form) ASSERT_EQ(pl_BgnForm(h, 0, 0, 100, 100), 0);
      else ASSERT_EQ(pl_CreatePage(h), 0);
      if (!c.in_form) ASSERT_EQ(pl_SetGraphState(h, half), 0);
      ASSERT_EQ(pl_SetLineWidth(h, 12), 0);
      Red(h);
      BlueStroke(h);
      path();
      if (one_call) {
        ASSERT_EQ(pl_Paint(h, c.mode), 0);
      } else {
        ASSERT_EQ(pl_Paint(h, c.fill), 0);
        // The fill ends the current path, so the split version records the path again before the
        // stroke.
        path();
        ASSERT_EQ(pl_Paint(h, c.stroke), 0);
      }
      if (c.in_form) {
        ASSERT_EQ(pl_EndForm(h, &form), 0);
        ASSERT_EQ(pl_CreatePage(h), 0);
        ASSERT_EQ(pl_SetGraphState(h, half), 0);
        ASSERT_EQ(pl_PutForm(h, form, 0, 0, 100, 100), 0);
      }
      ASSERT_EQ(pl_ClosePage(h, 0), 0);
    }
  }
  ASSERT_EQ(pl_ClosePdf(h), 0);
  pl_Finish(&h);
  pptest::ExpectValidPdf(pdf);
  const test::Renders renders = test::RenderPages(pdf, 2 * static_cast<int>(std::size(cases)), dir);
  for (const auto* rendered : {&renders.poppler, &renders.mupdf}) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const test::Raster& one = (*rendered)[2 * i];
      const test::Raster& two = (*rendered)[2 * i + 1];
      int differing = 0;
      // Counts the bytes whose values differ by more than 24 between the two renders of a pair;
      // the test allows at most 4 such bytes.
      for (size_t p = 0; p < one.data.size(); ++p) differing += std::abs(one.data[p] - two.data[p]) > 24;
      EXPECT_LE(differing, 4) << "mode " << cases[i].mode << (cases[i].in_form ? " in a form" : "")
                              << (rendered == &renders.poppler ? " poppler" : " mupdf");
    }
  }
}

}  // namespace
}  // namespace docforge
