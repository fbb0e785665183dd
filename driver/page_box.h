// The box around the page that every coordinate the driver writes is held to, and the
// geometry that keeps a path's look on the page while its points stay inside the box.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace printbridge {

// The largest size in points (font size, text matrix entry, line width, dash length,
// coordinate) the driver writes: the bound of reals that readers are told to expect,
// beyond any page (at most 14,400 points a side). Larger sizes are left out with their
// hook failing; coordinates are held to CoordinateBoxOf.
constexpr double kLargestSizePoints = 32767.0;

struct BoxPoint {
  double x = 0, y = 0;
};

// A rectangle in the driver's top-down points (y grows down the page).
struct CoordinateBox {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool Holds(BoxPoint p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
  double ClampX(double x) const { return x < left ? left : x > right ? right : x; }
  double ClampY(double y) const { return y < top ? top : y > bottom ? bottom : y; }
};

// The page with a margin as wide as the bound leaves: x and the y the library turns
// (height - y) stay within kLargestSizePoints, and the margin (at least 18,365 points) is
// wider than half the widest pen, so nothing drawn on the box's edge reaches the page.
CoordinateBox CoordinateBoxOf(double pageWidth, double pageHeight);
// The page with a margin of kFillMarginPoints, for what is filled or clips and never
// stroked: nothing of it shows beyond the page, and the width and height of a rectangle
// held to it stay within kLargestSizePoints too.
constexpr double kFillMarginPoints = 16;
CoordinateBox FillBoxOf(double pageWidth, double pageHeight);

enum class PathStep : uint8_t { kMove, kLine, kCurve, kClose };

// One step of a path: a move or line to p[0], a curve through p[0] and p[1] to p[2], or
// the close of the subpath.
struct PathSegment {
  PathStep step = PathStep::kMove;
  BoxPoint p[3];
};
using BoxPath = std::vector<PathSegment>;

// True when every point of the path, control points included, lies in the box.
bool PathWithin(const BoxPath& path, const CoordinateBox& box);

// How a path is painted, which decides what of it must stay as it was.
struct PathUse {
  // Filled or clipped (or closed before stroking): every subpath is taken closed, and
  // each point inside the box keeps its winding number.
  bool closed = true;
  // The period of the dash pattern in points (0: solid): the dashes keep their places
  // along every part of the path inside the box.
  double dashPeriod = 0;
  // How far from the path its paint reaches, in points: half the pen's width times what
  // its caps and miters add (0 for a fill or clip).
  double reach = 0;
  // The page, when given: a piece of a curve crossing the box's edge whose control points
  // all lie past one side of the page, farther than `reach` and kFarSlackPoints, shows
  // nothing there drawn as a curve or as its chord, and is written as its chord.
  std::optional<CoordinateBox> page;
};

// What a piece of curve written as its chord keeps from the page beyond the pen's reach:
// an inch, more than a pixel of any reader's rendering and its smoothing.
constexpr double kFarSlackPoints = 72;

// The path with every point inside the box and the same look inside it: parts inside are
// kept as they are (a curve crossing the edge is split there, exactly, down to pieces far
// enough from the page to be written as their chords); a run outside is
// replaced by a way along the box's edge that turns around the box as far as the run did,
// so fills and clips keep their inside. For a dashed stroke the way along the edge is
// lengthened by going back and forth on it, so the dashes after it fall where they did;
// a subpath starting outside starts at its first point inside, after such a detour. What
// changes lies on the box's edge, far from the page.
BoxPath HoldPathToBox(const BoxPath& path, const CoordinateBox& box, const PathUse& use);

}  // namespace printbridge
