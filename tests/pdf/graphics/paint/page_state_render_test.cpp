// The page shows what the calls asked, whatever came before: a matrix applies once and
// ends with its pop, text included; a small scale keeps its size; colours a caller set
// stay after a form, an image or a pop; a form's matrix in a y-down document turns as in
// a y-up one. Each case is rendered by poppler and MuPDF and judged by where the ink is.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "docforge.h"
#include "pdf_check.h"
#include "raster_probe.h"
#include "temp_dir.h"

namespace docforge {
namespace {

using test::Raster;
using test::Rgb;

using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;
constexpr float kPage = 200;

struct Spot {
  float x, y;
  Rgb colour;
};

// The leftmost black pixel of the rows from y0 to y1 lies from x_min to x_max: where
// text begins.
struct TextStart {
  float y0, y1, x_min, x_max;
};

struct Case {
  const char* name;
  bool y_down;
  std::function<void(PL_HANDLE, const pptest::TempDir&)> draw;
  std::vector<Spot> probes;
  std::vector<TextStart> text;
};

void Fill(PL_HANDLE h, float r, float g, float b) { pl_SetColor(h, 12, r, g, b, 0); }

void Box(PL_HANDLE h, float x, float y, float w, float hgt, int32_t mode = PL_PAINT_FILL) {
  pl_Rect(h, x, y, w, hgt);
  pl_Paint(h, mode);
}

FontRequest Font(float r, float g, float b, uint32_t flags = 0) {
  FontRequest f{};
  const std::u16string face = u"Liberation Sans";
  face.copy(f.face, face.size());
  f.size = 30;
  f.weight = 400;
  f.flags = flags;
  f.colorMode = 4096;
  f.color[0] = r;
  f.color[1] = g;
  f.color[2] = b;
  return f;
}

// Black "HHH" with its baseline at (x, y).
void Text(PL_HANDLE h, float x, float y) {
  const FontRequest black = Font(0, 0, 0);
  pl_SetFont(h, &black);
  pl_TextTo(h, x, y);
  pl_ShowTextU(h, u"HHH");
}

// Fill red, stroke green 8 wide: the box from (50, 50) to (150, 150).
void RedBoxGreenBorder(PL_HANDLE h) {
  pl_SetLineWidth(h, 8);
  Box(h, 50, 50, 100, 100, PL_PAINT_FILL_STROKE);
}

void RedAndGreen(PL_HANDLE h) {
  Fill(h, 1, 0, 0);
  pl_SetColor(h, 13, 0, 1, 0, 0);
}

const std::vector<Spot> kRedBoxGreenBorder = {{100, 100, kRed}, {50, 100, kGreen}, {100, 150, kGreen}};

// A bar 40 long and 10 wide from the form's (50, 0), turned 30 degrees counter-clockwise
// in the form's own upward space; the form is placed with its box's corner at page
// (50, 50) whichever way the document's y runs.
void TurnedBarInForm(PL_HANDLE h, bool y_down) {
  pl_BgnForm(h, 0, 0, 100, 100);
  pl_SetCm(h, 0.8660254f, 0.5f, -0.5f, 0.8660254f, 50, 0);
  Fill(h, 1, 0, 0);
  Box(h, 0, 0, 40, 10);
  int32_t form = 0;
  pl_EndForm(h, &form);
  pl_PutForm(h, form, 50, y_down ? kPage - 50 : 50, 100, 100);
}
// The bar's middle, 25 along it: (50 + 25 cos 30 - 5 sin 30, 25 sin 30 + 5 cos 30) in the
// form, 50 up and 50 right on the page; turned clockwise, the bar leaves the form's box.
const std::vector<Spot> kTurnedBar = {{119, 67, kRed}, {119, 33, kWhite}};

std::vector<Case> Cases() {
  return {
      {"a pop ends the matrix of its push, for text and boxes after it", false,
       [](PL_HANDLE h, const pptest::TempDir&) {
         pl_PushState(h);
         pl_SetCm(h, 1, 0, 0, 1, 60, 0);
         Fill(h, 1, 0, 0);
         Box(h, 10, 10, 40, 40);
         pl_PopState(h);
         Text(h, 20, 100);
         Fill(h, 0, 0, 1);
         Box(h, 10, 150, 50, 40);
       },
       {{90, 30, kRed}, {30, 30, kWhite}, {30, 170, kBlue}, {85, 170, kWhite}},
       {{100, 120, 20, 27}}},
      {"a matrix applies once, to boxes and text alike", false,
       [](PL_HANDLE h, const pptest::TempDir&) {
         pl_SetCm(h, 1, 0, 0, 1, 40, 0);
         Fill(h, 1, 0, 0);
         Box(h, 10, 10, 40, 40);
         Text(h, 20, 100);
         Fill(h, 0, 0, 1);
         Box(h, 10, 150, 40, 40);
       },
       {{70, 30, kRed}, {30, 30, kWhite}, {70, 170, kBlue}, {100, 170, kWhite}},
       {{100, 120, 60, 67}}},
      {"a pop restores the y-down matrix of its push for text", true,
       [](PL_HANDLE h, const pptest::TempDir&) {
         pl_PushState(h);
         pl_SetCm(h, 0, 1, -1, 0, 100, 100);  // a quarter turn about the page's middle
         Fill(h, 1, 0, 0);
         Box(h, 0, 0, 40, 20);
         pl_PopState(h);
         Text(h, 20, 80);
       },
       {},
       {{120, 140, 20, 27}}},
      {"a scale of 0.01234 draws 10000 units 123.4 points long", false,
       [](PL_HANDLE h, const pptest::TempDir&) {
         pl_SetCm(h, 0.01234f, 0, 0, 0.01234f, 10, 10);
         Fill(h, 1, 0, 0);
         Box(h, 0, 0, 10000, 10000);
       },
       {{132, 132, kRed}, {135.5f, 135.5f, kWhite}},
       {}},
      {"a scale of 0.0004 draws 400000 units 160 points long", false,
       [](PL_HANDLE h, const pptest::TempDir&) {
         pl_SetCm(h, 0.0004f, 0, 0, 0.0004f, 10, 10);
         Fill(h, 1, 0, 0);
         Box(h, 0, 0, 400000, 400000);
       },
       {{20, 20, kRed}, {168, 168, kRed}, {172, 172, kWhite}},
       {}},
      {"a form's end leaves the colours set after the font", false,
       [](PL_HANDLE h, const pptest::TempDir&) {
         const FontRequest blue = Font(0, 0, 1);
         pl_SetFont(h, &blue);
         RedAndGreen(h);
         int32_t form = 0;
         pl_BgnForm(h, 0, 0, 10, 10);
         pl_EndForm(h, &form);
         RedBoxGreenBorder(h);
       },
       kRedBoxGreenBorder,
       {}},
      {"a font a pop removed does not come back at a later form's end", false,
       [](PL_HANDLE h, const pptest::TempDir&) {
         pl_PushState(h);
         const FontRequest blue = Font(0, 0, 1);
         pl_SetFont(h, &blue);
         pl_PopState(h);
         RedAndGreen(h);
         int32_t form = 0;
         pl_BgnForm(h, 0, 0, 10, 10);
         Box(h, 0, 0, 5, 5);
         pl_EndForm(h, &form);
         RedBoxGreenBorder(h);
       },
       kRedBoxGreenBorder,
       {}},
      {"an image in a form leaves the form's colours", false,
       [](PL_HANDLE h, const pptest::TempDir& dir) {
         const std::string bmp = dir.file("two.bmp");
         pptest::WriteTwoByTwoBmp(bmp);
         int32_t form = 0;
         pl_BgnForm(h, 0, 0, kPage, kPage);
         const FontRequest blue = Font(0, 0, 1);
         pl_SetFont(h, &blue);
         RedAndGreen(h);
         PL_IMAGE image = nullptr;
         pl_InitImage(h, &image);
         pl_OpenImage(h, bmp.c_str(), image);
         pl_PutImage(h, image, 170, 170, 20, 20);
         pl_CloseImage(h, image);
         pl_FinishImage(h, &image);
         RedBoxGreenBorder(h);
         pl_EndForm(h, &form);
         pl_PutForm(h, form, 0, 0, kPage, kPage);
       },
       kRedBoxGreenBorder,
       {}},
      {"a form's matrix turns the same way in a y-up document", false,
       [](PL_HANDLE h, const pptest::TempDir&) { TurnedBarInForm(h, false); }, kTurnedBar, {}},
      {"a form's matrix turns the same way in a y-down document", true,
       [](PL_HANDLE h, const pptest::TempDir&) { TurnedBarInForm(h, true); }, kTurnedBar, {}},
  };
}

// The leftmost x of a black pixel in the rows from y0 to y1 (PDF points); -1 for none.
float LeftmostBlack(const Raster& r, float y0, float y1) {
  for (int x = 0; x < r.width; ++x) {
    for (float y = y0; y <= y1; ++y) {
      if (test::Near(r.At(static_cast<float>(x), y), kBlack, 90)) return static_cast<float>(x);
    }
  }
  return -1;
}

void WriteCases(const std::string& path, bool y_down, const std::vector<const Case*>& cases,
                const pptest::TempDir& dir) {
  PL_HANDLE h = nullptr;
  ASSERT_EQ(pl_Initial(&h, nullptr), 0);
  EmbedOptions embed{};
  embed.mode = 1;
  pl_PutEmbOpt(h, &embed);
  ASSERT_EQ(pl_OpenPdf(h, path.c_str(), y_down ? PL_OPEN_Y_DOWN : 0, kPage, kPage), 0);
  for (const Case* c : cases) {
    ASSERT_EQ(pl_CreatePage(h), 0);
    pl_SetPagePaper(h, kPage, kPage);
    c->draw(h, dir);
    ASSERT_EQ(pl_ClosePage(h, 0), 0) << c->name;
  }
  ASSERT_EQ(pl_ClosePdf(h), 0);
  pl_Finish(&h);
}

TEST(PageStateRender, EachCaseInksWhereItsCallsAsked) {
  const std::vector<Case> cases = Cases();
  for (bool y_down : {false, true}) {
    std::vector<const Case*> group;
    for (const Case& c : cases) {
      if (c.y_down == y_down) group.push_back(&c);
    }
    pptest::TempDir dir;
    const std::string pdf = dir.file("cases.pdf");
    WriteCases(pdf, y_down, group, dir);
    pptest::ExpectValidPdf(pdf);
    const test::Renders renders = test::RenderPages(pdf, static_cast<int>(group.size()), dir);
    for (size_t i = 0; i < group.size(); ++i) {
      for (const auto* pages : {&renders.poppler, &renders.mupdf}) {
        const char* renderer = pages == &renders.poppler ? " (pdftoppm)" : " (mutool)";
        const Raster& page = (*pages)[i];
        for (const Spot& p : group[i]->probes) {
          const Rgb got = page.At(p.x, p.y);
          EXPECT_TRUE(test::Near(got, p.colour, 40)) << group[i]->name << " at " << p.x << "," << p.y << ": "
                                                     << test::ToText(got) << " want " << test::ToText(p.colour)
                                                     << renderer;
        }
        for (const TextStart& t : group[i]->text) {
          const float x = LeftmostBlack(page, t.y0, t.y1);
          EXPECT_TRUE(x >= t.x_min && x <= t.x_max)
              << group[i]->name << ": text begins at x " << x << ", not within " << t.x_min << ".." << t.x_max
              << renderer;
        }
      }
    }
  }
}

}  // namespace
}  // namespace docforge
