/*
 * Loads one face with FreeType and places text on a grid of fixed steps. Each character's unscaled
 * advance is converted to whole steps, and each start is converted back to points. The constructor
 * can leave the face empty on failure, so callers check ok() before Place, which reads the face.
 */
#include "glyph_layout.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>

namespace bench {

void GlyphLayout::FreeTypeDone::operator()(FT_LibraryRec_* library) const { FT_Done_FreeType(library); }
void GlyphLayout::FreeTypeDone::operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }

GlyphLayout::GlyphLayout(const std::string& font_file, float points_per_step) : points_per_step_(points_per_step) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library)) return;
  library_.reset(library);
  FT_Face face = nullptr;
  if (FT_New_Face(library, font_file.c_str(), 0, &face)) return;
  face_.reset(face);
}

GlyphLayout::~GlyphLayout() = default;

PlacedString GlyphLayout::Place(double x_steps, float y, double size_steps, const std::u16string& text) const {
  const float units_per_em = float(face_->units_per_EM ? face_->units_per_EM : 1000);
  const float steps_per_unit = float(size_steps) / units_per_em;
  PlacedString placed;
  placed.size = steps_per_unit * (units_per_em * points_per_step_);
  placed.text = text;
  double x = x_steps;
  for (char16_t c : text) {
    placed.x.push_back(float(std::lround(x)) * points_per_step_);
    placed.y.push_back(y);
    FT_Fixed units = 0;
    if (FT_Get_Advance(face_.get(), FT_Get_Char_Index(face_.get(), c), FT_LOAD_NO_SCALE, &units)) units = 0;
    // The advance is rounded to whole steps: 500 font units at 1000 units per em and size_steps 50
    // give floor(25 + 0.5) = 25. A failed advance lookup counts as zero.
    x += std::floor(double(units) * double(steps_per_unit) + 0.5);
  }
  return placed;
}

}  // namespace bench
