/*
 * Writes text pages through cairo's PDF surface with one face loaded from a font file, showing
 * each line in black at its own size and place and ending each page with cairo_show_page; it
 * returns an empty string or what failed.
 */
#include <cairo-pdf.h>

#include "cairo_support.h"
#include "text_writers.h"

namespace bench {

std::string WriteTextWithCairo(const std::string& path, const std::string& font_file,
                               const TextPages& pages) {
  const CairoFontFace face = LoadCairoFontFace(font_file);
  if (!face) return "cannot open " + font_file;
  const CairoSurface surface(cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight));
  {
    // The inner block ends the context's lifetime before FinishCairoSurface is called on the
    // surface.
    const CairoContext cr(cairo_create(surface.get()));
    cairo_set_font_face(cr.get(), face.get());
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    for (const auto& page : pages) {
      for (const TextLine& line : page) {
        cairo_set_font_size(cr.get(), line.size);
        cairo_move_to(cr.get(), line.x, kPageHeight - line.y);  // cairo's y runs down
        cairo_show_text(cr.get(), line.utf8.c_str());
      }
      cairo_show_page(cr.get());
    }
  }
  return FinishCairoSurface(surface.get());
}

}  // namespace bench
