// Paths held to the box around the page: every point within the box, fills and clips
// with the same inside there, strokes with the same dashes on the page.
#include "page_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace printbridge {
namespace {

constexpr double kA4Width = 595.28, kA4Height = 841.89;

PathSegment Move(double x, double y) { return PathSegment{PathStep::kMove, {{x, y}, {}, {}}}; }
PathSegment Line(double x, double y) { return PathSegment{PathStep::kLine, {{x, y}, {}, {}}}; }
PathSegment Curve(double x1, double y1, double x2, double y2, double x3, double y3) {
  return PathSegment{PathStep::kCurve, {{x1, y1}, {x2, y2}, {x3, y3}}};
}
PathSegment Close() { return PathSegment{PathStep::kClose, {}}; }

PathUse Use(bool closed, double period, double reach = 0, std::optional<CoordinateBox> page = std::nullopt) {
  return PathUse{closed, period, reach, page};
}

BoxPoint Lerp(BoxPoint a, BoxPoint b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// The path as closed polygons (curves flattened to within a hundredth of a point), each
// subpath closed as a fill closes it.
std::vector<std::vector<BoxPoint>> Polygons(const BoxPath& path) {
  std::vector<std::vector<BoxPoint>> out;
  BoxPoint at, start;
  auto flatten = [&](auto& self, BoxPoint p0, BoxPoint p1, BoxPoint p2, BoxPoint p3, int depth) -> void {
    const double dx = p3.x - p0.x, dy = p3.y - p0.y, chord = std::hypot(dx, dy);
    auto off = [&](BoxPoint p) {
      return chord > 0 ? std::fabs((p.x - p0.x) * dy - (p.y - p0.y) * dx) / chord : std::hypot(p.x - p0.x, p.y - p0.y);
    };
    if (depth >= 40 || std::max(off(p1), off(p2)) < 1e-2) {
      out.back().push_back(p3);
      return;
    }
    const BoxPoint a = Lerp(p0, p1, 0.5), b = Lerp(p1, p2, 0.5), c = Lerp(p2, p3, 0.5);
    const BoxPoint d = Lerp(a, b, 0.5), e = Lerp(b, c, 0.5), m = Lerp(d, e, 0.5);
    self(self, p0, a, d, m, depth + 1);
    self(self, m, e, c, p3, depth + 1);
  };
  for (const PathSegment& s : path) {
    if (s.step == PathStep::kMove || out.empty()) out.push_back({s.step == PathStep::kMove ? s.p[0] : at});
    switch (s.step) {
      case PathStep::kMove: start = at = s.p[0]; break;
      case PathStep::kLine:
        out.back().push_back(s.p[0]);
        at = s.p[0];
        break;
      case PathStep::kCurve:
        flatten(flatten, at, s.p[0], s.p[1], s.p[2], 0);
        at = s.p[2];
        break;
      case PathStep::kClose:
        out.push_back({start});
        at = start;
        break;
    }
  }
  return out;
}

int WindingNumber(const std::vector<std::vector<BoxPoint>>& polygons, BoxPoint p) {
  int winding = 0;
  for (const auto& poly : polygons)
    for (size_t i = 0; i < poly.size(); ++i) {
      const BoxPoint a = poly[i], b = poly[(i + 1) % poly.size()];
      const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
      if (a.y <= p.y && b.y > p.y && cross > 0) ++winding;
      if (a.y > p.y && b.y <= p.y && cross < 0) --winding;
    }
  return winding;
}

void ExpectWithin(const BoxPath& path, const CoordinateBox& box) {
  for (const PathSegment& s : path)
    for (int i = 0; i < (s.step == PathStep::kCurve ? 3 : s.step == PathStep::kClose ? 0 : 1); ++i)
      EXPECT_TRUE(box.Holds(s.p[i])) << s.p[i].x << " " << s.p[i].y;
}

// Points over the box, a grid across it and a finer one over the page, none nearer the
// box's edge than a point (where a curve across it is drawn as lines).
std::vector<BoxPoint> SamplePoints(const CoordinateBox& box) {
  std::vector<BoxPoint> points;
  for (int i = 0; i <= 16; ++i)
    for (int j = 0; j <= 16; ++j)
      points.push_back({box.left + 1 + (box.right - box.left - 2) * i / 16.0,
                        box.top + 1 + (box.bottom - box.top - 2) * j / 16.0});
  for (int i = 0; i <= 12; ++i)
    for (int j = 0; j <= 12; ++j) points.push_back({-1 + kA4Width * i / 11.0, -1 + kA4Height * j / 11.0});
  return points;
}

TEST(CoordinateBox, HoldsThePageAndKeepsEveryWrittenNumberWithinTheBound) {
  for (const auto& [width, height] : std::vector<std::pair<double, double>>{{kA4Width, kA4Height}, {14400, 14400},
                                                                          {14400, 200}, {0, 0}}) {
    const CoordinateBox box = CoordinateBoxOf(width, height);
    EXPECT_TRUE(box.Holds({0, 0}) && box.Holds({width, height}));
    // x as written, and y as the library turns it (height - y).
    for (double v : {box.left, box.right, height - box.top, height - box.bottom})
      EXPECT_LE(std::fabs(v), kLargestSizePoints - 1);
    // Wider than half the widest pen: nothing stroked on the box's edge reaches the page.
    EXPECT_GT(std::min({-box.left, -box.top, box.right - width, box.bottom - height}), kLargestSizePoints / 2);
  }
}

TEST(HoldPathToBox, PathInsideTheBoxIsKeptAsItIs) {
  const CoordinateBox box = CoordinateBoxOf(kA4Width, kA4Height);
  const BoxPath path = {Move(10, 10), Line(30000, -30000), Curve(0, 0, 500, 800, -29000, 29000), Close()};
  for (bool closed : {true, false}) {
    const BoxPath held = HoldPathToBox(path, box, Use(closed, 3));
    ASSERT_EQ(held.size(), path.size());
    for (size_t i = 0; i < path.size(); ++i) {
      EXPECT_EQ(held[i].step, path[i].step);
      for (int k = 0; k < 3; ++k) EXPECT_TRUE(held[i].p[k].x == path[i].p[k].x && held[i].p[k].y == path[i].p[k].y);
    }
  }
}

// Filled or clipping, a path held to the box has every point in it and, at every point
// of the box, the winding number it had.
TEST(HoldPathToBox, FillKeepsItsInsideWithinTheBox) {
  const CoordinateBox box = CoordinateBoxOf(kA4Width, kA4Height);
  constexpr double F = 1.44e6;  // 1.2e7 pixels at 600 dpi
  struct Case {
    const char* name;
    BoxPath path;
  } cases[] = {
      {"triangle with a vertex far off", {Move(100, 100), Line(F, F / 3), Line(100, 700), Close()}},
      {"open subpath, closed by the fill", {Move(100, 100), Line(F, -F), Line(300, 600)}},
      {"square enclosing the box", {Move(-F, -F), Line(F, -F), Line(F, F), Line(-F, F), Close()}},
      {"square enclosing the box twice the other way round",
       {Move(-F, -F), Line(-F, F), Line(F, F), Line(F, -F), Line(-F, -F), Line(-F, F), Line(F, F), Line(F, -F),
        Close()}},
      {"far square beside the box", {Move(F, F), Line(2 * F, F), Line(2 * F, 2 * F), Close()}},
      {"around a corner and back",
       {Move(300, 400), Line(F, 400), Line(F, -F), Line(400, -F), Line(400, 300), Close()}},
      {"around the box and back in",
       {Move(300, 400), Line(F, 400), Line(F, F), Line(-F, F), Line(-F, -F), Line(F, -F), Line(F, 350),
        Line(200, 350), Close()}},
      {"star crossing itself past the box",
       {Move(-F, 400), Line(F, 300), Line(-F / 2, -F), Line(300, F), Line(F / 2, -F), Close()}},
      {"crossing the box between far points", {Move(-F, 100), Line(F, 200), Line(F, 900), Line(-F, 800), Close()}},
      {"two subpaths, one far", {Move(100, 100), Line(200, 100), Line(200, 200), Close(), Move(-F, -F), Line(F, -F),
                                 Line(F, F), Close()}},
      {"curve with far control points", {Move(100, 100), Curve(F, 0, 0, F, 500, 700), Close()}},
      {"curve leaving the box and coming back", {Move(100, 400), Curve(F, -F, F, F, 100, 500), Close()}},
      {"curve wholly far off", {Move(F, F), Curve(2 * F, F, 2 * F, 2 * F, F, 2 * F), Close()}},
  };
  const std::vector<BoxPoint> samples = SamplePoints(box);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoxPath held = HoldPathToBox(c.path, box, PathUse{});
    ExpectWithin(held, box);
    EXPECT_LT(held.size(), 2000u);
    const auto before = Polygons(c.path), after = Polygons(held);
    for (const BoxPoint& p : samples) ASSERT_EQ(WindingNumber(after, p), WindingNumber(before, p)) << p.x << " " << p.y;
  }
}

// The dashes of a polyline that lie on the page, each as its two ends: a dash runs the
// first `on` points of each period along the path from its start.
std::vector<std::array<double, 4>> DashesOnPage(const BoxPath& path, double period, double on) {
  const CoordinateBox page{0, 0, kA4Width, kA4Height};
  std::vector<std::array<double, 4>> dashes;
  BoxPoint at, start;
  double along = 0;
  auto segment = [&](BoxPoint a, BoxPoint b) {
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    double s = 0;
    while (s < length) {
      const double pos = along + s, k = std::floor(pos / period), phase = pos - k * period;
      const double next = (phase < on ? k * period + on : (k + 1) * period) - along;
      if (!(next > s)) {
        // Far along the path, a step as small as the distance along it can hold.
        s = std::max(std::nextafter(s, length), std::nextafter(along + s, 1e300) - along);
        continue;
      }
      const double end = std::min(length, next);
      if (phase < on) {
        BoxPoint p = Lerp(a, b, s / length), q = Lerp(a, b, end / length);
        // The part of the dash on the page.
        double t0 = 0, t1 = 1;
        const double dx = q.x - p.x, dy = q.y - p.y;
        const double pk[4] = {-dx, dx, -dy, dy}, qk[4] = {p.x - page.left, page.right - p.x, p.y - page.top,
                                                            page.bottom - p.y};
        bool shown = true;
        for (int i = 0; i < 4 && shown; ++i) {
          if (pk[i] == 0) shown = qk[i] >= 0;
          else if (pk[i] < 0) t0 = std::max(t0, qk[i] / pk[i]);
          else t1 = std::min(t1, qk[i] / pk[i]);
        }
        if (shown && t1 - t0 > 1e-9) {
          const BoxPoint u = Lerp(p, q, t0), v = Lerp(p, q, t1);
          dashes.push_back({u.x, u.y, v.x, v.y});
        }
      }
      s = end;
    }
    along += length;
  };
  for (const PathSegment& s : path) {
    if (s.step == PathStep::kMove) {
      start = at = s.p[0];
      along = 0;
    } else if (s.step == PathStep::kLine) {
      segment(at, s.p[0]);
      at = s.p[0];
    } else if (s.step == PathStep::kClose) {
      segment(at, start);
      at = start;
      along = 0;
    }
  }
  std::sort(dashes.begin(), dashes.end());
  return dashes;
}

// A stroked polyline held to the box has every point in it and the same dashes on the
// page; solid, the same lines.
TEST(HoldPathToBox, StrokeKeepsItsDashesOnThePage) {
  const CoordinateBox box = CoordinateBoxOf(kA4Width, kA4Height);
  constexpr double F = 1.44e6;
  struct Case {
    const char* name;
    BoxPath path;
    double period, on;
  } cases[] = {
      {"starting far off", {Move(-F, -F / 2), Line(500, 700), Line(100, 700)}, 2.88, 2.16},
      {"starting far off, long period", {Move(-F, -F / 3), Line(500, 700), Line(100, 700)}, 690.7, 517},
      {"out and back in", {Move(100, 100), Line(F, 133), Line(500, 800), Line(100, 700)}, 2.88, 2.16},
      {"out and back in around the box",
       {Move(100, 100), Line(F, 133), Line(F, F), Line(-F, F), Line(-F, -F), Line(F, -F), Line(300, 800)},
       11.52, 4.32},
      {"through the page between far points", {Move(-F, 0), Line(F, 900), Line(-F, 500)}, 5.76, 0.36},
      {"closed, starting far off", {Move(-F, 300), Line(400, 200), Line(300, 800), Close()}, 2.88, 2.16},
      {"closed, starting on the page", {Move(300, 300), Line(F, 200), Line(300, 800), Close()}, 2.88, 2.16},
      {"solid", {Move(-F, -F), Line(F, F), Line(-F, F)}, 1e12, 1e12},
      {"two subpaths", {Move(-F, 10), Line(F, 20), Move(-F, 300), Line(F, 310)}, 7.2, 3.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool solid = c.period == c.on;
    const BoxPath held = HoldPathToBox(c.path, box, Use(false, solid ? 0 : c.period));
    ExpectWithin(held, box);
    EXPECT_LT(held.size(), 200u);
    const auto before = DashesOnPage(c.path, c.period, c.on);
    const auto after = DashesOnPage(held, c.period, c.on);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(after[i][k], before[i][k], 1e-3) << i;
  }
}

// The path with its curves flattened to within a thousandth of a point.
BoxPath Flattened(const BoxPath& path) {
  BoxPath out;
  BoxPoint at;
  auto flatten = [&](auto& self, BoxPoint p0, BoxPoint p1, BoxPoint p2, BoxPoint p3, int depth) -> void {
    const double dx = p3.x - p0.x, dy = p3.y - p0.y, chord = std::hypot(dx, dy);
    auto off = [&](BoxPoint p) {
      return chord > 0 ? std::fabs((p.x - p0.x) * dy - (p.y - p0.y) * dx) / chord : std::hypot(p.x - p0.x, p.y - p0.y);
    };
    if (depth >= 40 || std::max(off(p1), off(p2)) < 1e-3) {
      out.push_back(Line(p3.x, p3.y));
      return;
    }
    const BoxPoint a = Lerp(p0, p1, 0.5), b = Lerp(p1, p2, 0.5), c = Lerp(p2, p3, 0.5);
    const BoxPoint d = Lerp(a, b, 0.5), e = Lerp(b, c, 0.5), m = Lerp(d, e, 0.5);
    self(self, p0, a, d, m, depth + 1);
    self(self, m, e, c, p3, depth + 1);
  };
  BoxPoint start;
  for (const PathSegment& s : path) {
    if (s.step == PathStep::kCurve) {
      flatten(flatten, at, s.p[0], s.p[1], s.p[2], 0);
      at = s.p[2];
      continue;
    }
    out.push_back(s);
    if (s.step == PathStep::kMove) start = at = s.p[0];
    else if (s.step == PathStep::kLine) at = s.p[0];
    else at = start;
  }
  return out;
}

// A curve reaching far past the page, given the page and the pen's reach, is cut into a
// few pieces however far it reaches: the parts near the page stay curves, those far from
// it (past the pen's reach) become their chords, and dashes on the page and a fill's
// inside there stay as they were.
TEST(HoldPathToBox, CurveFarPastThePageCostsAFewPiecesAndShowsAsBefore) {
  const CoordinateBox box = CoordinateBoxOf(kA4Width, kA4Height);
  const CoordinateBox page{0, 0, kA4Width, kA4Height};
  constexpr double F = 1.44e6;
  struct Case {
    const char* name;
    BoxPath path;
    double period, on, reach;
  } cases[] = {
      {"out and back along x", {Move(72, 100), Curve(F, 100, F, 136, 72, 136)}, 2.88, 2.16, 0.5},
      {"out and back along x, wide pen", {Move(72, 100), Curve(F, 100, F, 136, 72, 136)}, 288.1, 100, 2000},
      {"wide loop around the page",
       {Move(300, 400), Curve(F, -F, -F, -F, 200, 500), Curve(-F, F, F, F, 300, 400)}, 11.52, 4.32, 0.5},
      {"from far off onto the page", {Move(-F, -F / 2), Curve(-F / 3, F, 700, -F, 400, 600)}, 5.76, 0.36, 0.5},
      {"through the page between far points", {Move(-F, 300), Curve(F / 2, 900, -F / 2, 200, F, 400)}, 7.2, 3.6, 0.5},
      {"solid", {Move(72, 100), Curve(F, 100, F, 136, 72, 136)}, 1e12, 1e12, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool solid = c.period == c.on;
    size_t curves = 0;
    for (const PathSegment& s : c.path) curves += s.step == PathStep::kCurve;
    const BoxPath held = HoldPathToBox(c.path, box, Use(false, solid ? 0 : c.period, c.reach, page));
    ExpectWithin(held, box);
    // Each curve crosses the box's edge at most twice: a curve and a chord on either side
    // of each crossing, and the way along the edge.
    EXPECT_LE(held.size(), 1 + 12 * curves);
    const auto before = DashesOnPage(Flattened(c.path), c.period, c.on);
    const auto after = DashesOnPage(Flattened(held), c.period, c.on);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(after[i][k], before[i][k], 1e-2) << i;
    // Filled, the same inside on the page.
    const BoxPath filled = HoldPathToBox(c.path, box, Use(true, 0, 0, page));
    ExpectWithin(filled, box);
    EXPECT_LE(filled.size(), 2 + 12 * curves);
    const auto polygons_before = Polygons(c.path), polygons_after = Polygons(filled);
    for (int i = 0; i <= 24; ++i)
      for (int j = 0; j <= 24; ++j) {
        const BoxPoint p{-1 + (kA4Width + 2) * i / 24.0, -1 + (kA4Height + 2) * j / 24.0};
        ASSERT_EQ(WindingNumber(polygons_after, p), WindingNumber(polygons_before, p)) << p.x << " " << p.y;
      }
  }
}

}  // namespace
}  // namespace printbridge
