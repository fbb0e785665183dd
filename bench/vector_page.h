// Pages in device pixels (A4 at 600 dpi, y down), as a print job draws them: text and
// vector graphics (stroked and filled paths in several pen styles, a clipped area, a
// chart and body text), or text lines alone. The job writer and the cairo writer draw
// the same page.
#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace bench {

inline constexpr int kDeviceDpi = 600;
inline constexpr int kDeviceWidth = 4961, kDeviceHeight = 7016;  // A4 at 600 dpi

struct Point {
  double x = 0, y = 0;
};

// One step of a path: a new figure, a line, a Bézier curve (three points) or closing the
// figure.
struct PathStep {
  enum Kind { kMove, kLine, kCurve, kClose } kind = kMove;
  Point p[3];
};

enum class DashStyle { kSolid, kDash, kDot, kDashDot };
enum class Paint { kStroke, kFill, kStrokeFill };

struct Pen {
  std::uint32_t rgb = 0;  // 0xRRGGBB
  double width = 1;
  DashStyle dash = DashStyle::kSolid;
  bool round = false;     // round caps and joins, else flat caps and miter joins
};

struct PaintedPath {
  std::vector<PathStep> steps;
  Paint paint = Paint::kStroke;
  Pen pen;
  std::uint32_t brush = 0;
  bool winding = false;   // the nonzero rule, else even-odd
};

// A rectangle painted with the brush inside a clip rectangle.
struct ClippedRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;
  std::uint32_t brush = 0;
};

struct TextRun {
  int x = 0, y = 0;       // baseline start
  int pixels = 0;         // font size
  std::uint32_t rgb = 0;
  std::string utf8;
};

using PageItem = std::variant<PaintedPath, ClippedRect, TextRun>;
using VectorPage = std::vector<PageItem>;

// Page `page` (0-based); the same number gives the same page.
VectorPage MakeVectorPage(int page);

// A page of 60 black text lines: a heading and 59 lines of body text, the page an
// office document prints most often. The same number gives the same page.
VectorPage MakeTextLinesPage(int page);

// The dash lengths in device pixels of a pen style (empty for a solid line), the
// lengths the job player gives each style.
std::vector<double> DashLengths(DashStyle dash);

}  // namespace bench
