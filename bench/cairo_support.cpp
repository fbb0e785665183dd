#include "cairo_support.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace bench {

namespace {

struct FreeTypeDone {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};

// One FreeType library for the program: faces in cairo's caches outlive each writer.
FT_Library Library() {
  static const std::unique_ptr<FT_LibraryRec_, FreeTypeDone> library = [] {
    FT_Library l = nullptr;
    return std::unique_ptr<FT_LibraryRec_, FreeTypeDone>(FT_Init_FreeType(&l) ? nullptr : l);
  }();
  return library.get();
}

// cairo keeps font faces after the caller lets go, so the FreeType face belongs to the
// cairo face and is closed when cairo destroys it.
const cairo_user_data_key_t kFreeTypeFaceKey{};

void DoneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

}  // namespace

CairoFontFace LoadCairoFontFace(const std::string& font_file) {
  FT_Face ft_face = nullptr;
  if (!Library() || FT_New_Face(Library(), font_file.c_str(), 0, &ft_face)) return nullptr;
  CairoFontFace face(cairo_ft_font_face_create_for_ft_face(ft_face, 0));
  if (cairo_font_face_set_user_data(face.get(), &kFreeTypeFaceKey, ft_face, DoneFace) !=
      CAIRO_STATUS_SUCCESS) {
    FT_Done_Face(ft_face);
    return nullptr;
  }
  return face;
}

std::string FinishCairoSurface(cairo_surface_t* surface) {
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  return status == CAIRO_STATUS_SUCCESS ? std::string() : cairo_status_to_string(status);
}

FontCachesReleaser::~FontCachesReleaser() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace bench
