/*
 * Draws vector pages through cairo's PDF surface: items built in device pixels are scaled to
 * points, and CairoPainter turns each page item, a painted path, a clipped rectangle or a text
 * run, into cairo calls. Each page ends with cairo_show_page, and the result of finishing the
 * surface is returned.
 */
#include <cairo-pdf.h>

#include "cairo_support.h"
#include "vector_writers.h"

namespace bench {

namespace {

// Splits 0xRRGGBB into channels of 0 to 1; 0x1F3864, for example, gives 31/255, 56/255 and
// 100/255.
void SetColour(cairo_t* cr, std::uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

class CairoPainter {
 public:
  explicit CairoPainter(cairo_t* cr) : cr_(cr) {}

  void operator()(const PaintedPath& path) const {
    for (const PathStep& s : path.steps) {
      switch (s.kind) {
        case PathStep::kMove: cairo_move_to(cr_, s.p[0].x, s.p[0].y); break;
        case PathStep::kLine: cairo_line_to(cr_, s.p[0].x, s.p[0].y); break;
        case PathStep::kCurve:
          cairo_curve_to(cr_, s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y);
          break;
        case PathStep::kClose: cairo_close_path(cr_); break;
      }
    }
    // Fills and stroke-fills set the fill rule and brush; a plain fill returns after cairo_fill,
    // while kStrokeFill keeps the path with cairo_fill_preserve so the stroke below draws the same
    // outline.
    if (path.paint != Paint::kStroke) {
      cairo_set_fill_rule(cr_, path.winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      SetColour(cr_, path.brush);
      if (path.paint == Paint::kFill) {
        cairo_fill(cr_);
        return;
      }
      cairo_fill_preserve(cr_);
    }
    // A solid pen gives an empty list, which turns dashing off; the lengths are in user space, so
    // they scale with the path.
    const std::vector<double> dashes = DashLengths(path.pen.dash);
    cairo_set_dash(cr_, dashes.data(), int(dashes.size()), 0);
    cairo_set_line_width(cr_, path.pen.width);
    cairo_set_line_cap(cr_, path.pen.round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, path.pen.round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    SetColour(cr_, path.pen.rgb);
    cairo_stroke(cr_);
  }
  void operator()(const ClippedRect& r) const {
    // Saving and restoring around the clip limits it to this rectangle, so later items are not
    // clipped.
    cairo_save(cr_);
    cairo_rectangle(cr_, r.clip_left, r.clip_top, r.clip_right - r.clip_left, r.clip_bottom - r.clip_top);
    cairo_clip(cr_);
    cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    SetColour(cr_, r.brush);
    cairo_fill(cr_);
    cairo_restore(cr_);
  }
  void operator()(const TextRun& t) const {
    cairo_set_font_size(cr_, t.pixels);
    SetColour(cr_, t.rgb);
    cairo_move_to(cr_, t.x, t.y);
    cairo_show_text(cr_, t.utf8.c_str());
  }

 private:
  cairo_t* cr_;
};

}  // namespace

std::string DrawPagesWithCairo(const std::string& path, const std::string& font_file,
                               const std::vector<VectorPage>& pages) {
  const CairoFontFace face = LoadCairoFontFace(font_file);
  if (!face) return "cannot open " + font_file;
  // One device pixel is 72/kDeviceDpi points; the surface's size and the context's scale both use
  // it, so items placed in device pixels fill the page.
  constexpr double kScale = 72.0 / kDeviceDpi;  // device pixels to points
  const CairoSurface surface(
      cairo_pdf_surface_create(path.c_str(), kDeviceWidth * kScale, kDeviceHeight * kScale));
  {
    const CairoContext cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), kScale, kScale);
    cairo_set_font_face(cr.get(), face.get());
    const CairoPainter painter(cr.get());
    for (const VectorPage& page : pages) {
      for (const PageItem& item : page) std::visit(painter, item);
      cairo_show_page(cr.get());
    }
  }
  return FinishCairoSurface(surface.get());
}

}  // namespace bench
