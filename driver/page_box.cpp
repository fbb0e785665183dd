// Holding paths to the box around the page.
#include "page_box.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace printbridge {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// A curve crossing the box's edge is split until the pieces across the edge are this
// small (points), then drawn as lines: the change lies within this of the edge.
constexpr double kSmallestCurvePiece = 1.0 / 16;
constexpr int kDeepestSplit = 48;
// The back-and-forth legs a dashed stroke's detour may take: beyond them (periods of
// more than a million points) the dashes after the detour may move.
constexpr int kMostDetourLegs = 64;
// The error allowed in the length of a curve written as chords, against the period of
// the dashes.
constexpr double kLengthTolerance = 1e-4;

BoxPoint Lerp(BoxPoint a, BoxPoint b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
double Distance(BoxPoint a, BoxPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

// A straight piece of a subpath (a line, or a curve piece drawn as its chord), or a curve
// lying inside the box; `length` is the length along the original path.
struct Piece {
  bool curve = false;
  BoxPoint c1, c2, to;
  double length = 0;
};

struct Subpath {
  BoxPoint start;
  std::vector<Piece> pieces;
  bool closed = false;
};

// The speed of a cubic curve at t.
double Speed(const BoxPoint (&q)[4], double t) {
  const double u = 1 - t;
  const double x = 3 * u * u * (q[1].x - q[0].x) + 6 * u * t * (q[2].x - q[1].x) + 3 * t * t * (q[3].x - q[2].x);
  const double y = 3 * u * u * (q[1].y - q[0].y) + 6 * u * t * (q[2].y - q[1].y) + 3 * t * t * (q[3].y - q[2].y);
  return std::hypot(x, y);
}

// The length of the curve over [a, b] by eight-point Gauss-Legendre quadrature.
double GaussLength(const BoxPoint (&q)[4], double a, double b) {
  static constexpr double kNodes[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                       0.9602898564975363};
  static constexpr double kWeights[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                         0.1012285362903763};
  const double mid = (a + b) / 2, half = (b - a) / 2;
  double sum = 0;
  for (int i = 0; i < 4; ++i) sum += kWeights[i] * (Speed(q, mid - half * kNodes[i]) + Speed(q, mid + half * kNodes[i]));
  return sum * half;
}

// The length over [a, b], halved until the halves agree with the whole to `tolerance`, or
// the budget of halvings is spent (a cusp's kink is where they go).
double AdaptiveLength(const BoxPoint (&q)[4], double a, double b, double whole, double tolerance, int depth,
                      int* budget) {
  const double mid = (a + b) / 2, left = GaussLength(q, a, mid), right = GaussLength(q, mid, b);
  if (depth >= 40 || *budget <= 0 || std::fabs(left + right - whole) <= tolerance) return left + right;
  --*budget;
  return AdaptiveLength(q, a, mid, left, tolerance / 2, depth + 1, budget) +
         AdaptiveLength(q, mid, b, right, tolerance / 2, depth + 1, budget);
}

// The length of a cubic curve to within about `tolerance` points, in at most
// kMostLengthHalvings halvings of its parameter.
constexpr int kMostLengthHalvings = 4096;
double CurveLength(const BoxPoint (&q)[4], double tolerance) {
  int budget = kMostLengthHalvings;
  // No finer than the numbers hold: a billionth of the control polygon.
  const double polygon = Distance(q[0], q[1]) + Distance(q[1], q[2]) + Distance(q[2], q[3]);
  return AdaptiveLength(q, 0, 1, GaussLength(q, 0, 1), std::max(tolerance, polygon * 1e-9), 0, &budget);
}

// True when all the points lie past one edge of the box: their hull, and the curve, is
// outside it.
bool PastOneEdge(const BoxPoint (&q)[4], const CoordinateBox& box) {
  auto all = [&](auto test) { return std::all_of(std::begin(q), std::end(q), test); };
  return all([&](BoxPoint p) { return p.x < box.left; }) || all([&](BoxPoint p) { return p.x > box.right; }) ||
         all([&](BoxPoint p) { return p.y < box.top; }) || all([&](BoxPoint p) { return p.y > box.bottom; });
}

// A curve as pieces: those inside the box stay curves; those outside, those across its
// edge lying past one side of `far` (the page grown by the pen's reach), and the smallest
// across its edge, become their chords.
void SplitCurve(const BoxPoint (&q)[4], const CoordinateBox& box, const CoordinateBox* far, double tolerance,
                int depth, std::vector<Piece>& out) {
  if (std::all_of(std::begin(q), std::end(q), [&](BoxPoint p) { return box.Holds(p); })) {
    out.push_back(Piece{true, q[1], q[2], q[3], 0});
    return;
  }
  double extent = 0;
  for (const BoxPoint& p : q) extent = std::max({extent, std::fabs(p.x - q[0].x), std::fabs(p.y - q[0].y)});
  if (PastOneEdge(q, box) || (far && PastOneEdge(q, *far)) || extent <= kSmallestCurvePiece ||
      depth >= kDeepestSplit) {
    out.push_back(Piece{false, {}, {}, q[3], tolerance > 0 ? CurveLength(q, tolerance) : Distance(q[0], q[3])});
    return;
  }
  const BoxPoint a = Lerp(q[0], q[1], 0.5), b = Lerp(q[1], q[2], 0.5), c = Lerp(q[2], q[3], 0.5);
  const BoxPoint d = Lerp(a, b, 0.5), e = Lerp(b, c, 0.5), m = Lerp(d, e, 0.5);
  SplitCurve({q[0], a, d, m}, box, far, tolerance, depth + 1, out);
  SplitCurve({m, e, c, q[3]}, box, far, tolerance, depth + 1, out);
}

std::vector<Subpath> Subpaths(const BoxPath& path, const CoordinateBox& box, const PathUse& use) {
  // A dashed stroke's pieces written as chords are measured to a ten-thousandth of its
  // period, which keeps the dashes after them in place; a solid one's need no length.
  const double tolerance = use.dashPeriod > 0 ? use.dashPeriod * kLengthTolerance : 0;
  std::optional<CoordinateBox> far;
  if (use.page) {
    const double reach = std::max(use.reach, 0.0) + kFarSlackPoints;
    far = CoordinateBox{use.page->left - reach, use.page->top - reach, use.page->right + reach,
                        use.page->bottom + reach};
  }
  std::vector<Subpath> subpaths;
  BoxPoint at;
  for (const PathSegment& s : path) {
    if (s.step == PathStep::kMove) {
      subpaths.push_back(Subpath{s.p[0], {}, false});
      at = s.p[0];
      continue;
    }
    // A step after a close continues a new subpath from the closed one's start.
    if (subpaths.empty() || subpaths.back().closed) subpaths.push_back(Subpath{subpaths.empty() ? at : subpaths.back().start, {}, false});
    Subpath& sub = subpaths.back();
    if (s.step == PathStep::kClose) {
      sub.closed = true;
      at = sub.start;
    } else if (s.step == PathStep::kLine) {
      sub.pieces.push_back(Piece{false, {}, {}, s.p[0], Distance(at, s.p[0])});
      at = s.p[0];
    } else {
      SplitCurve({at, s.p[0], s.p[1], s.p[2]}, box, far ? &*far : nullptr, tolerance, 0, sub.pieces);
      at = s.p[2];
    }
  }
  return subpaths;
}

// The part [t0, t1] of the line from a to b inside the box; false when none is.
bool ClipLine(BoxPoint a, BoxPoint b, const CoordinateBox& box, double* t0, double* t1) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
  *t0 = 0;
  *t1 = 1;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) *t0 = std::max(*t0, t);
    else *t1 = std::min(*t1, t);
  }
  return *t0 <= *t1;
}

class Holder {
 public:
  Holder(const CoordinateBox& box, const PathUse& use) : box_(box), use_(use) {
    centre_ = {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    const BoxPoint corners[4] = {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}};
    for (int i = 0; i < 4; ++i) {
      corners_[i] = corners[i];
      corner_angles_[i] = AngleOf(corners[i]);
    }
  }

  void Hold(const Subpath& sub) {
    const bool closed = sub.closed || use_.closed;
    started_ = false;
    inside_ = box_.Holds(sub.start);
    const bool start_inside = inside_;
    out_length_ = out_angle_ = 0;
    exit_ = sub.start;
    if (inside_ && !sub.pieces.empty()) {
      Emit(PathStep::kMove, sub.start);
      started_ = true;
    }
    BoxPoint at = sub.start;
    auto take = [&](const Piece& piece) {
      if (piece.curve) {
        // Only whole curves inside the box stay curves: they start where the last piece
        // ended, in the box.
        if (!inside_) Enter(at);
        out_.push_back(PathSegment{PathStep::kCurve, {Held(piece.c1), Held(piece.c2), Held(piece.to)}});
      } else {
        Line(at, piece.to, piece.length);
      }
      at = piece.to;
    };
    // A lone move draws nothing.
    if (sub.pieces.empty()) return;
    for (const Piece& piece : sub.pieces) take(piece);
    if (closed) take(Piece{false, {}, {}, sub.start, Distance(at, sub.start)});
    if (!started_) {
      // Never inside: a closed subpath turning around the box keeps the box's inside
      // as many times covered; a stroke shows nothing.
      if (!use_.closed) return;
      const long turns = std::lround(out_angle_ / kTwoPi);
      if (turns == 0) return;
      Emit(PathStep::kMove, corners_[0]);
      for (long n = 0; n < std::labs(turns); ++n)
        for (int i = 1; i <= 4; ++i) Emit(PathStep::kLine, corners_[turns > 0 ? i % 4 : (4 - i) % 4]);
      Emit(PathStep::kClose, corners_[0]);
      return;
    }
    if (!closed) return;
    if (!start_inside) {
      // The run outside through the start and on to the first point inside.
      Detour(exit_, first_entry_, out_angle_ + lead_angle_);
    }
    Emit(PathStep::kClose, {});
  }

  BoxPath Take() { return std::move(out_); }

 private:
  BoxPoint Held(BoxPoint p) const { return {box_.ClampX(p.x), box_.ClampY(p.y)}; }
  double AngleOf(BoxPoint p) const { return std::atan2(p.y - centre_.y, p.x - centre_.x); }
  // The angle the line from a to b turns around the box's centre.
  double Turn(BoxPoint a, BoxPoint b) const {
    const double ax = a.x - centre_.x, ay = a.y - centre_.y, bx = b.x - centre_.x, by = b.y - centre_.y;
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
  }
  void Emit(PathStep step, BoxPoint p) { out_.push_back(PathSegment{step, {Held(p), {}, {}}}); }

  void Line(BoxPoint a, BoxPoint b, double length) {
    double t0 = 0, t1 = 0;
    if (!ClipLine(a, b, box_, &t0, &t1) || !(t0 < t1)) {
      if (inside_) Leave(a);
      out_length_ += length;
      out_angle_ += Turn(a, b);
      return;
    }
    const BoxPoint in = Held(Lerp(a, b, t0)), out = Held(Lerp(a, b, t1));
    // A piece of curve written as its chord ran farther than the chord: the difference
    // counts as run outside the box, where it is made up before the path comes back.
    const double excess = std::max(length - Distance(a, b), 0.0), straight = length - excess;
    const bool entering = !inside_;
    if (entering) {
      out_length_ += straight * t0 + excess;
      out_angle_ += Turn(a, in);
      Enter(in);
    }
    Emit(PathStep::kLine, out);
    if (t1 < 1) {
      Leave(out);
      out_length_ = straight * (1 - t1) + (entering ? 0 : excess);
      out_angle_ = Turn(out, b);
    }
  }

  void Leave(BoxPoint at) {
    inside_ = false;
    exit_ = at;
    out_length_ = out_angle_ = 0;
  }

  void Enter(BoxPoint at) {
    inside_ = true;
    if (!started_) {
      started_ = true;
      first_entry_ = at;
      lead_angle_ = out_angle_;
      Emit(PathStep::kMove, at);
      BackAndForth(at, Remainder(out_length_));
      return;
    }
    const double way = Detour(exit_, at, out_angle_);
    BackAndForth(at, Remainder(out_length_ - way));
  }

  // The length to add so the dashes go on as they would have; 0 for a solid pen.
  double Remainder(double length) const {
    if (use_.dashPeriod <= 0 || !std::isfinite(length)) return 0;
    const double r = std::fmod(length, use_.dashPeriod);
    return r < 0 ? r + use_.dashPeriod : r;
  }

  // Along the box's edge from a to b, turning around the centre by `turn` (give or take
  // whole turns, set by b's angle); the length of the way.
  double Detour(BoxPoint a, BoxPoint b, double turn) {
    const double from = AngleOf(a);
    double to = AngleOf(b);
    to += kTwoPi * std::round((from + turn - to) / kTwoPi);
    std::vector<double> passed;
    const double low = std::min(from, to), high = std::max(from, to);
    for (int i = 0; i < 4; ++i)
      for (double c = corner_angles_[i] + kTwoPi * std::ceil((low - corner_angles_[i]) / kTwoPi); c < high; c += kTwoPi)
        if (c > low) passed.push_back(c);
    std::sort(passed.begin(), passed.end());
    if (to < from) std::reverse(passed.begin(), passed.end());
    double length = 0;
    BoxPoint at = a;
    for (double c : passed) {
      double best = 1e300;
      int corner = 0;
      for (int i = 0; i < 4; ++i) {
        const double off = std::fabs(std::remainder(c - corner_angles_[i], kTwoPi));
        if (off < best) best = off, corner = i;
      }
      length += Distance(at, corners_[corner]);
      at = corners_[corner];
      Emit(PathStep::kLine, at);
    }
    length += Distance(at, b);
    Emit(PathStep::kLine, b);
    return length;
  }

  // Back and forth along the edge at `at`, `length` in all, ending at `at`.
  void BackAndForth(BoxPoint at, double length) {
    if (length <= 1e-6) return;
    // Along the edge the point lies on, towards its farther end.
    const double to_left = at.x - box_.left, to_right = box_.right - at.x;
    const double to_top = at.y - box_.top, to_bottom = box_.bottom - at.y;
    const bool on_side = std::min(to_left, to_right) <= std::min(to_top, to_bottom);
    BoxPoint end = at;
    if (on_side) end.y = to_top > to_bottom ? box_.top : box_.bottom;
    else end.x = to_left > to_right ? box_.left : box_.right;
    const double room = Distance(at, end);
    if (room <= 0 || length > 2 * room * kMostDetourLegs) return;
    for (double left = length; left > 1e-9;) {
      const double step = std::min(room, left / 2);
      Emit(PathStep::kLine, Lerp(at, end, step / room));
      Emit(PathStep::kLine, at);
      left -= 2 * step;
    }
  }

  CoordinateBox box_;
  PathUse use_;
  BoxPoint centre_;
  BoxPoint corners_[4];
  double corner_angles_[4] = {};
  BoxPath out_;
  bool started_ = false, inside_ = false;
  BoxPoint exit_, first_entry_;
  double out_length_ = 0, out_angle_ = 0, lead_angle_ = 0;
};

}  // namespace

CoordinateBox CoordinateBoxOf(double pageWidth, double pageHeight) {
  // One point short of the bound, so the library's turned y, worked out in floats, stays
  // within it; the edges are whole points, which the library writes exactly.
  const double margin = std::floor(kLargestSizePoints - 1 - std::max({pageWidth, pageHeight, 0.0}));
  return CoordinateBox{-margin, -margin, std::floor(pageWidth + margin), std::floor(pageHeight + margin)};
}

CoordinateBox FillBoxOf(double pageWidth, double pageHeight) {
  return CoordinateBox{-kFillMarginPoints, -kFillMarginPoints, std::max(pageWidth, 0.0) + kFillMarginPoints,
                       std::max(pageHeight, 0.0) + kFillMarginPoints};
}

bool PathWithin(const BoxPath& path, const CoordinateBox& box) {
  for (const PathSegment& s : path) {
    const int points = s.step == PathStep::kCurve ? 3 : s.step == PathStep::kClose ? 0 : 1;
    for (int i = 0; i < points; ++i)
      if (!box.Holds(s.p[i])) return false;
  }
  return true;
}

BoxPath HoldPathToBox(const BoxPath& path, const CoordinateBox& box, const PathUse& use) {
  if (PathWithin(path, box)) return path;
  Holder holder(box, use);
  for (const Subpath& sub : Subpaths(path, box, use)) holder.Hold(sub);
  return holder.Take();
}

}  // namespace printbridge
