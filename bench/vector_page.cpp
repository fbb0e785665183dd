/*
 * Builds the pages the vector comparisons draw, in device pixels with y running down: either a
 * report page with a heading band, a bar chart, curved shapes, a clipped rectangle and 18 body
 * lines, or a page of a heading and 59 text lines. The page number shifts heights and colours so
 * pages differ, and DashLengths gives each dash style its on and off lengths.
 */
#include "vector_page.h"

#include <cmath>

#include "latin_text.h"

namespace bench {

namespace {

// Unused points keep their defaults: moves and lines carry only p[0], and a close carries none.
PathStep Step(PathStep::Kind kind, Point a = {}, Point b = {}, Point c = {}) {
  PathStep s;
  s.kind = kind;
  s.p[0] = a;
  s.p[1] = b;
  s.p[2] = c;
  return s;
}

// Traces a rectangle from its top-left corner through top-right, bottom-right and bottom-left,
// then closes it; the caller sets the brush or pen.
PaintedPath Box(double l, double t, double r, double b, Paint paint) {
  PaintedPath path;
  path.paint = paint;
  path.steps = {Step(PathStep::kMove, {l, t}), Step(PathStep::kLine, {r, t}), Step(PathStep::kLine, {r, b}),
                Step(PathStep::kLine, {l, b}), Step(PathStep::kClose)};
  return path;
}

// A bar chart with axes and a dashed trend line, in the box from (left, top).
void AddChart(VectorPage& page, int number, double left, double top) {
  // Twelve bars 200 pixels wide start every 290 pixels from 100 in, so the last ends at 100 + 11 ×
  // 290 + 200 = 3490, inside the 3600 width.
  constexpr double kWidth = 3600, kHeight = 1500;
  constexpr std::uint32_t kBars[] = {0x3366CC, 0xDC3912, 0xFF9900, 0x109618, 0x990099, 0x0099C6};
  PaintedPath axes;
  axes.pen = Pen{0x000000, 6, DashStyle::kSolid, false};
  axes.steps = {Step(PathStep::kMove, {left, top}), Step(PathStep::kLine, {left, top + kHeight}),
                Step(PathStep::kLine, {left + kWidth, top + kHeight})};
  page.push_back(axes);
  PaintedPath trend;
  trend.pen = Pen{0x444444, 8, DashStyle::kDash, true};
  for (int i = 0; i < 12; ++i) {
    // The sine term runs 0 to 1, so heights run 200 to 1300; bar 0 of page 0 has sin 0 and a
    // height of 750. Each trend point sits at its bar's centre, 60 pixels above the bar's top.
    const double h = 200 + 1100 * (0.5 + 0.5 * std::sin(0.7 * i + 0.3 * number));
    const double x = left + 100 + i * 290;
    PaintedPath bar = Box(x, top + kHeight - h, x + 200, top + kHeight, Paint::kFill);
    // The colours cycle through six entries, starting one later on each page.
    bar.brush = kBars[(i + number) % std::size(kBars)];
    page.push_back(bar);
    trend.steps.push_back(Step(i ? PathStep::kLine : PathStep::kMove, {x + 100, top + kHeight - h - 60}));
  }
  page.push_back(trend);
}

// A filled and outlined shape of curves, a dotted curve and a dash-dot frame.
void AddShapes(VectorPage& page, int number, int top_px) {
  const double top = top_px;
  PaintedPath blob;
  blob.paint = Paint::kStrokeFill;
  blob.pen = Pen{0x000000, 12, DashStyle::kSolid, true};
  // The product is masked before the XOR, so each channel changes by at most 0x3F; page 1 gives
  // 0xFFCC66 ^ 0x010203 = 0xFECE65.
  blob.brush = 0xFFCC66 ^ std::uint32_t(number * 0x010203 & 0x3F3F3F);
  blob.winding = true;
  blob.steps = {Step(PathStep::kMove, {800, top}),
                Step(PathStep::kCurve, {1400, top - 300}, {2000, top + 300}, {2200, top + 600}),
                Step(PathStep::kCurve, {1800, top + 1000}, {1000, top + 900}, {700, top + 600}),
                Step(PathStep::kClose)};
  page.push_back(blob);
  PaintedPath wave;
  wave.pen = Pen{0x0000CC, 10, DashStyle::kDot, true};
  wave.steps = {Step(PathStep::kMove, {2600, top + 300}),
                Step(PathStep::kCurve, {3000, top - 200}, {3400, top + 800}, {3800, top + 300}),
                Step(PathStep::kCurve, {4000, top + 100}, {4100, top + 500}, {4300, top + 400})};
  page.push_back(wave);
  PaintedPath frame = Box(600, top - 400, 4361, top + 1100, Paint::kStroke);
  frame.pen = Pen{0x660066, 4, DashStyle::kDashDot, false};
  page.push_back(frame);
  page.push_back(ClippedRect{2600, top_px + 600, 4300, top_px + 1000, 2800, top_px + 700, 4100, top_px + 900,
                             0x99CCFF});
}

}  // namespace

// kSolid falls through to an empty list, which the cairo painter passes as no dashes; the lengths
// are in device pixels like the paths.
std::vector<double> DashLengths(DashStyle dash) {
  switch (dash) {
    case DashStyle::kDash: return {18, 6};
    case DashStyle::kDot: return {3, 3};
    case DashStyle::kDashDot: return {9, 6, 3, 6};
    case DashStyle::kSolid: break;
  }
  return {};
}

VectorPage MakeVectorPage(int page) {
  VectorPage items;
  // A heading band with the title in white.
  PaintedPath band = Box(600, 400, 4361, 800, Paint::kFill);
  band.brush = 0x1F3864;
  items.push_back(band);
  items.push_back(TextRun{700, 700, 200, 0xFFFFFF, "Report page " + std::to_string(page + 1)});
  AddChart(items, page, 700, 1100);
  AddShapes(items, page, 3200);
  // Body text: 18 lines at 100 pixels (12 points).
  for (int i = 0; i < 18; ++i)
    items.push_back(TextRun{600, 4700 + 120 * i, 100, 0x000000,
                            MakeTextLine(unsigned(page) * 37u + unsigned(i), 70)});
  // The 18 body lines sit 120 pixels apart from y 4700, so the last is at 4700 + 17 × 120 = 6740.
  return items;
}

VectorPage MakeTextLinesPage(int page) {
  VectorPage items;
  // The heading sits at y 560; the 59 body lines follow every 100 pixels from 800, so the last is
  // at 800 + 58 × 100 = 6600.
  items.push_back(TextRun{600, 560, 200, 0x000000,
                          "Page " + std::to_string(page + 1) + " " + MakeTextLine(unsigned(page) * 7919u, 30)});
  // Body text at 100 pixels (12 points) with as much leading.
  for (int i = 0; i < 59; ++i)
    items.push_back(TextRun{600, 800 + 100 * i, 100, 0x000000,
                            MakeTextLine(unsigned(page) * 131u + unsigned(i), 70)});
  return items;
}

}  // namespace bench
