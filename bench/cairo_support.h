// cairo's side of the comparisons: owners for its handles, a font file loaded through
// FreeType as a cairo font face, and the release of the font caches at the end.
#pragma once
#include <cairo.h>

#include <memory>
#include <string>

namespace bench {

struct CairoSurfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoContextDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct CairoFontFaceDestroy {
  void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy>;
using CairoContext = std::unique_ptr<cairo_t, CairoContextDestroy>;
using CairoFontFace = std::unique_ptr<cairo_font_face_t, CairoFontFaceDestroy>;

// The first face of `font_file`; null when FreeType cannot open it.
CairoFontFace LoadCairoFontFace(const std::string& font_file);

// Finishes the surface; an empty string on success, else cairo's message.
std::string FinishCairoSurface(cairo_surface_t* surface);

// Empties cairo's and fontconfig's caches (and with them the FreeType faces) when it
// goes out of scope, so that leak checkers report only real leaks: one, first in main.
class FontCachesReleaser {
 public:
  FontCachesReleaser() = default;
  ~FontCachesReleaser();
  FontCachesReleaser(const FontCachesReleaser&) = delete;
  FontCachesReleaser& operator=(const FontCachesReleaser&) = delete;
};

}  // namespace bench
