/*
 * Turns vector pages into a line-based job text. WriteJobFile writes the printer and document
 * opening lines, then visits every PageItem of each page with one JobText, whose call operators
 * append command lines for painted paths, clipped rectangles and text runs to its public `text`
 * buffer. Each page's text goes to the file and is cleared before the next page is built. Because
 * the same JobText serves the whole job, the last font size it saw carries across pages.
 */
#include <charconv>
#include <cstdio>
#include <fstream>

#include "vector_writers.h"

namespace bench {

namespace {

// std::to_chars without a precision gives the shortest text that reads back as the same double,
// e.g. 12.0 becomes "12" and 0.5 becomes "0.5".
std::string Number(double v) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  return std::string(buffer, end);
}

// Only the low 24 bits are kept, as six upper-case hex digits: 0x1FF8000 gives "FF8000".
std::string Colour(std::uint32_t rgb) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%06X", unsigned(rgb & 0xFFFFFF));
  return buffer;
}

// Each point is preceded by a space, so the result follows a keyword directly: "move" plus " 10
// 20".
std::string Points(const Point* p, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += " " + Number(p[i].x) + " " + Number(p[i].y);
  return text;
}

// kSolid, and any value not named here, falls through to "solid".
const char* DashName(DashStyle dash) {
  switch (dash) {
    case DashStyle::kDash: return "dash";
    case DashStyle::kDot: return "dot";
    case DashStyle::kDashDot: return "dashdot";
    case DashStyle::kSolid: break;
  }
  return "solid";
}

class JobText {
 public:
  explicit JobText(const std::string& font_file) : font_file_(font_file) {}

  void operator()(const PaintedPath& path) {
    // A fill-only path writes no pen line at all.
    if (path.paint != Paint::kFill)
      Line("pen " + Colour(path.pen.rgb) + " " + Number(path.pen.width) + " " + DashName(path.pen.dash) +
           (path.pen.round ? " round-cap round-join" : " flat-cap miter-join"));
    // A stroke-only path still writes a brush line, naming "none".
    Line("brush " + (path.paint == Paint::kStroke ? std::string("none") : Colour(path.brush)));
    for (const PathStep& s : path.steps) {
      switch (s.kind) {
        case PathStep::kMove: Line("move" + Points(s.p, 1)); break;
        case PathStep::kLine: Line("line" + Points(s.p, 1)); break;
        case PathStep::kCurve: Line("curve" + Points(s.p, 3)); break;
        case PathStep::kClose: Line("close"); break;
      }
    }
    // The fill rule is appended only to the fill and strokefill lines; a plain stroke carries
    // none.
    const char* rule = path.winding ? " winding" : " alternate";
    switch (path.paint) {
      case Paint::kStroke: Line("stroke"); break;
      case Paint::kFill: Line(std::string("fill") + rule); break;
      case Paint::kStrokeFill: Line(std::string("strokefill") + rule); break;
    }
  }
  void operator()(const ClippedRect& r) {
    Line("brush " + Colour(r.brush));
    // The clip is set just before the rectangle and reset to none right after it, so it is bound
    // to this one rectangle.
    Line("clip rect " + Box(r.clip_left, r.clip_top, r.clip_right, r.clip_bottom));
    Line("rect " + Box(r.left, r.top, r.right, r.bottom));
    Line("clip none");
  }
  void operator()(const TextRun& t) {
    // A font line is written only when the size differs from the previous run's; pixels_ starts at
    // 0, so the first run with a nonzero size always writes one.
    if (t.pixels != pixels_) Line("font " + font_file_ + " " + std::to_string(t.pixels));
    pixels_ = t.pixels;
    Line("brush " + Colour(t.rgb));
    Line("text " + std::to_string(t.x) + " " + std::to_string(t.y) + " " + t.utf8);
  }
  void Line(const std::string& line) { text += line + "\n"; }

  std::string text;

 private:
  static std::string Box(int l, int t, int r, int b) {
    return std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " + std::to_string(b);
  }
  std::string font_file_;
  int pixels_ = 0;
};

}  // namespace

bool WriteJobFile(const std::string& path, int pages, const std::function<VectorPage(int)>& page,
                  const std::string& font_file) {
  std::ofstream out(path, std::ios::binary);
  JobText job(font_file);
  job.Line("printer default");
  job.Line("enable");
  job.Line("startdoc Comparison job");
  // A page at a time, so that a long job never stands whole in memory.
  for (int i = 0; i < pages && out; ++i) {
    job.Line("startpage");
    for (const PageItem& item : page(i)) std::visit(job, item);
    job.Line("sendpage");
    out << job.text;
    job.text.clear();
  }
  job.Line("enddoc");
  job.Line("disable");
  out << job.text;
  return bool(out.flush());
}

}  // namespace bench
