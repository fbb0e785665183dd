// Places each character of a string on a grid of fixed steps, as a printer driver
// shows text: each glyph starts at the grid point nearest to where the one before ended,
// its advance the face's own rounded to whole steps at the font's size.
#pragma once
#include <memory>
#include <string>

#include "text_writers.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace bench {

class GlyphLayout {
 public:
  // `points_per_step`: the grid's step in points (72/600 for a 600 dpi device).
  GlyphLayout(const std::string& font_file, float points_per_step);
  ~GlyphLayout();
  bool ok() const { return bool(face_); }

  // `text` starting at `x_steps` from the page's left edge, its baseline `y` points down
  // from the top edge, at `size_steps` steps a size unit: single-precision, as a driver
  // reckons.
  PlacedString Place(double x_steps, float y, double size_steps, const std::u16string& text) const;

 private:
  struct FreeTypeDone {
    void operator()(FT_LibraryRec_* library) const;
    void operator()(FT_FaceRec_* face) const;
  };
  float points_per_step_;
  std::unique_ptr<FT_LibraryRec_, FreeTypeDone> library_;
  std::unique_ptr<FT_FaceRec_, FreeTypeDone> face_;
};

}  // namespace bench
