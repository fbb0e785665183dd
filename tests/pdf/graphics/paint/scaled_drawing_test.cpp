// Drawing in other units than points: a program that works in metres, inches or
// thousandths sets a matrix and gives small or large numbers. Each length still stands on
// the page within a hundredth of a point of what was asked, and the page renders as the
// same drawing made in points.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "docforge.h"
#include "pdf_check.h"
#include "process.h"
#include "raster_probe.h"
#include "temp_dir.h"

namespace docforge {
namespace {

// The drawing, in points: a filled rectangle, a line 2.6 wide and one 0.4 wide (the
// second width set after the first), and a word 13.5 points high with 2.4 points of
// character spacing. `unit` is the size of one unit of the numbers given, in points.
void DrawInUnits(PL_HANDLE h, float unit) {
  auto u = [unit](float points) { return points / unit; };
  ASSERT_EQ(pl_SetCm(h, unit, 0, 0, unit, 0, 0), 0);
  ASSERT_EQ(pl_SetColor(h, 12, 0, 0.6f, 0, 0), 0);
  ASSERT_EQ(pl_Rect(h, u(10.4f), u(20.3f), u(50.27f), u(30.61f)), 0);
  ASSERT_EQ(pl_Paint(h, PL_PAINT_FILL), 0);
  ASSERT_EQ(pl_SetColor(h, 13, 0, 0, 1, 0), 0);
  for (auto [width, y] : {std::pair{2.6f, 80.0f}, {0.4f, 90.0f}}) {
    ASSERT_EQ(pl_SetLineWidth(h, u(width)), 0);
    ASSERT_EQ(pl_GraphicTo(h, u(10), u(y)), 0);
    ASSERT_EQ(pl_LineTo(h, u(190), u(y)), 0);
    ASSERT_EQ(pl_Paint(h, PL_PAINT_STROKE), 0);
  }
  // A curve and a sharp zigzag stroked, and a curved clip around a fill: MuPDF works out
  // paths in user space to fixed tolerances, so these must not be written in a unit of
  // many points.
  ASSERT_EQ(pl_SetLineWidth(h, u(1.5f)), 0);
  ASSERT_EQ(pl_GraphicTo(h, u(120), u(20)), 0);
  ASSERT_EQ(pl_CurveTo(h, u(190), u(20), u(120), u(70), u(180), u(65)), 0);
  ASSERT_EQ(pl_Paint(h, PL_PAINT_STROKE), 0);
  ASSERT_EQ(pl_GraphicTo(h, u(120), u(100)), 0);
  for (auto [x, y] : {std::pair{135.0f, 140.0f}, {150.0f, 100.0f}, {165.0f, 140.0f}, {180.0f, 100.0f}})
    ASSERT_EQ(pl_LineTo(h, u(x), u(y)), 0);
  ASSERT_EQ(pl_Paint(h, PL_PAINT_STROKE), 0);
  ASSERT_EQ(pl_PushState(h), 0);
  ASSERT_EQ(pl_Circle(h, u(160), u(170), u(18)), 0);
  ASSERT_EQ(pl_PathClip(h, nullptr, 0, PL_CLIP_NONZERO), 0);
  ASSERT_EQ(pl_Rect(h, u(130), u(150), u(60), u(40)), 0);
  ASSERT_EQ(pl_Paint(h, PL_PAINT_FILL), 0);
  ASSERT_EQ(pl_PopState(h), 0);
  FontRequest font{};
  std::u16string(u"DejaVu Sans").copy(font.face, 79);
  font.size = u(13.5f);
  font.weight = 400;
  font.colorMode = 4096;
  ASSERT_EQ(pl_SetFont(h, &font), 0);
  ASSERT_EQ(pl_SetTextParas(h, PL_TEXT_CHAR_SPACING, u(2.4f)), 0);
  ASSERT_EQ(pl_TextTo(h, u(20), u(120)), 0);
  ASSERT_EQ(pl_ShowTextU(h, u"Scale"), 0);
}

// Each page's rectangle, line widths, font size and character spacing as they stand on
// the page, read back by an outside reader: "re x y w h", "w v", "Tf v", "Tc v" lines.
constexpr const char* kOnThePage = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
def mul(a, b):
    return [a[0]*b[0] + a[1]*b[2], a[0]*b[1] + a[1]*b[3], a[2]*b[0] + a[3]*b[2],
            a[2]*b[1] + a[3]*b[3], a[4]*b[0] + a[5]*b[2] + b[4], a[4]*b[1] + a[5]*b[3] + b[5]]
for page in pdf.pages:
    ctm, stack, tm, out = [1, 0, 0, 1, 0, 0], [], [1, 0, 0, 1, 0, 0], []
    for operands, op in pikepdf.parse_content_stream(page):
        op, v = str(op), []
        for x in operands:
            try:
                v.append(float(x))
            except (TypeError, ValueError, NotImplementedError):
                pass
        scale = (ctm[0] ** 2 + ctm[1] ** 2) ** 0.5
        if op == 'q': stack.append(ctm)
        elif op == 'Q': ctm = stack.pop()
        elif op == 'cm': ctm = mul(v, ctm)
        elif op == 'Tm': tm = v
        elif op == 're':
            x, y = v[0] * ctm[0] + v[1] * ctm[2] + ctm[4], v[0] * ctm[1] + v[1] * ctm[3] + ctm[5]
            out.append('re %.4f %.4f %.4f %.4f' % (x, y, v[2] * scale, v[3] * scale))
        elif op == 'w':
            # A width written again where a path is drawn in a space of its own is the same width.
            width = 'w %.4f' % (v[0] * scale)
            if not out or out[-1] != width: out.append(width)
        elif op in ('Tf', 'Tc'):
            text_scale = (tm[0] ** 2 + tm[1] ** 2) ** 0.5
            out.append('%s %.4f' % (op, v[-1] * scale * text_scale))
    print(' | '.join(out))
)";

std::vector<double> OperandsOf(const std::string& line, const std::string& op) {
  std::vector<double> values;
  std::istringstream in(line);
  for (std::string word; in >> word;) {
    if (word != op) continue;
    for (double v; in >> v;) values.push_back(v);
    break;
  }
  return values;
}

TEST(ScaledDrawing, EveryLengthStandsWithinAHundredthOfAPointAtAnyScale) {
  // Points first: the drawing every other page must match.
  const std::vector<float> units = {1, 1000, 100000, 0.0004f, 0.05f, 25.4f / 72 * 1000};
  pptest::TempDir dir;
  const std::string pdf = dir.file("scaled.pdf");
  PL_HANDLE h = nullptr;
  ASSERT_EQ(pl_Initial(&h, nullptr), 0);
  ASSERT_EQ(pl_OpenPdf(h, pdf.c_str(), 0, 200, 200), 0);
  for (float unit : units) {
    SCOPED_TRACE(unit);
    ASSERT_EQ(pl_CreatePage(h), 0);
    DrawInUnits(h, unit);
    ASSERT_EQ(pl_ClosePage(h, 0), 0);
  }
  ASSERT_EQ(pl_ClosePdf(h), 0);
  pl_Finish(&h);
  pptest::ExpectValidPdf(pdf);
  EXPECT_EQ(test::CheckContentStreams(pdf), "");

  const auto read = pptest::RunCommand({"/usr/bin/python3", "-c", kOnThePage, pdf});
  ASSERT_EQ(read.exit_code, 0) << read.err;
  std::istringstream pages(read.out);
  for (float unit : units) {
    SCOPED_TRACE(unit);
    std::string line;
    ASSERT_TRUE(std::getline(pages, line));
    const struct {
      const char* op;
      std::vector<double> asked;
    } expected[] = {{"re", {10.4, 20.3, 50.27, 30.61}}, {"Tf", {13.5}}, {"Tc", {2.4}}};
    for (const auto& e : expected) {
      const std::vector<double> got = OperandsOf(line, e.op);
      ASSERT_EQ(got.size(), e.asked.size()) << e.op << " in " << line;
      for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], e.asked[i], 0.01) << e.op << " in " << line;
    }
    // Each width is written, the second after the first: neither is taken as the other.
    std::vector<double> widths;
    for (size_t at = line.find("w "); at != std::string::npos; at = line.find("w ", at + 1))
      widths.push_back(std::stod(line.substr(at + 2)));
    ASSERT_EQ(widths.size(), 3u) << line;
    EXPECT_NEAR(widths[0], 2.6, 0.01) << line;
    EXPECT_NEAR(widths[1], 0.4, 0.01) << line;
    EXPECT_NEAR(widths[2], 1.5, 0.01) << line;
  }

  // MuPDF draws each page as the page in points. poppler places glyphs of a tiny font size
  // under a large matrix up to a pixel apart from the same glyphs in points (it does so
  // for "1000 0 0 1000 0 0 cm 0.001 0 0 0.001 0 0 cm" before a text drawn in points as
  // well), so its pages match within a pixel's reach.
  const test::Renders renders = test::RenderPages(pdf, static_cast<int>(units.size()), dir);
  for (bool poppler : {false, true}) {
    const std::vector<test::Raster>& rendered = poppler ? renders.poppler : renders.mupdf;
    const test::Raster& points = rendered[0];
    for (size_t page = 1; page < units.size(); ++page) {
      const test::Raster& scaled = rendered[page];
      ASSERT_EQ(scaled.data.size(), points.data.size());
      int differing = 0;
      for (int y = 0; y < points.height; ++y) {
        for (int x = 0; x < points.width; ++x) {
          const test::Rgb ours = scaled.At(float(x), float(y));
          bool near = test::Near(ours, points.At(float(x), float(y)), 24);
          for (int dy = -1; poppler && !near && dy <= 1; ++dy)
            for (int dx = -1; !near && dx <= 1; ++dx) near = test::Near(ours, points.At(float(x + dx), float(y + dy)), 24);
          differing += !near;
        }
      }
      EXPECT_LE(differing, 12) << "unit " << units[page] << (poppler ? " poppler" : " mupdf");
    }
  }
}

// Numbers keep the digits their place on the page needs: under the identity three
// decimals as ever, more as the matrix enlarges, never an exponent or "-0". Under a large
// enlargement a path is written in a space of points of its own (MuPDF works out paths in
// user space to fixed tolerances), its numbers then with three decimals again.
TEST(ScaledDrawing, NumbersKeepTheDigitsTheirEffectNeeds) {
  pptest::TempDir dir;
  const std::string pdf = dir.file("digits.pdf");
  PL_HANDLE h = nullptr;
  ASSERT_EQ(pl_Initial(&h, nullptr), 0);
  ASSERT_EQ(pl_OpenPdf(h, pdf.c_str(), 0, 200, 200), 0);
  ASSERT_EQ(pl_CreatePage(h), 0);
  ASSERT_EQ(pl_Rect(h, 10.12345f, -0.0001f, 20.5f, 30), 0);
  ASSERT_EQ(pl_Paint(h, PL_PAINT_FILL), 0);
  for (float scale : {10.0f, 1000.0f}) {
    ASSERT_EQ(pl_PushState(h), 0);
    ASSERT_EQ(pl_SetCm(h, scale, 0, 0, scale, 0.25f, 0), 0);
    ASSERT_EQ(pl_Rect(h, 10.12345f / scale, 20 / scale, 0.0004f / scale, 30 / scale), 0);
    ASSERT_EQ(pl_Paint(h, PL_PAINT_FILL), 0);
    ASSERT_EQ(pl_PopState(h), 0);
  }
  ASSERT_EQ(pl_ClosePage(h, 0), 0);
  ASSERT_EQ(pl_ClosePdf(h), 0);
  pl_Finish(&h);
  const auto read = pptest::RunCommand({"/usr/bin/python3", "-c", R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
contents = pdf.pages[0].Contents
parts = contents if isinstance(contents, pikepdf.Array) else [contents]
print(b'\n'.join(part.read_bytes() for part in parts).decode().replace('\n', ' '))
)", pdf});
  ASSERT_EQ(read.exit_code, 0) << read.err;
  // A thousandth of a point is 0.0001 under a scale of 10; 0.0004 points of width on the
  // page round to 0 there.
  for (const char* written : {"10.123 0 20.5 30 re", "10 0 0 10 0.25 0 cm 1.0123 2 0 3 re",
                              "1000 0 0 1000 0.25 0 cm q 0.001 0 0 0.001 0 0 cm 10.123 20 0 30 re f Q"})
    EXPECT_NE(read.out.find(written), std::string::npos) << written << " in " << read.out;
  for (const char* never : {"e-", "e+", " -0 "}) EXPECT_EQ(read.out.find(never), std::string::npos) << read.out;
}

}  // namespace
}  // namespace docforge
