// Text boxes: a text laid out in lines inside a rectangle and drawn, with the box's
// background and border, as a form in the text's font. Free-text annotations and form
// text fields take their appearances from here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/error_codes.h"
#include "docforge.h"
#include "interactive/annot_mem_pool.h"
#include "interactive/annot_record.h"

namespace docforge {

struct DocumentContext;

struct TextBoxLayout {
  float width = 0, height = 0;
  BorderStyle border;
  OptionalColor border_color;  // the border is stroked when its width is above 0
  OptionalColor background;    // the box is filled when given
  int32_t alignment = 0;       // 0 left, 1 centred, 2 right
  bool multiline = false;
};

// The length of the character at `at` in units: a surrogate pair is one character.
size_t CharLength(std::u16string_view text, size_t at);

// A layout of the size of `rect` (x1 y1 x2 y2 in either order: top-down documents give
// the top corner first).
TextBoxLayout BoxOfRect(const std::array<float, 4>& rect);

// The lines of `text` in a box `width` wide, measured by `measure`, each a NUL-terminated
// copy in `pool`. A multiline box breaks at CR, LF and CR LF and wraps between words
// (every character from U+3000 up to U+FB00 that starts a word stands alone, so such text
// breaks anywhere), cutting a word wider than the box, always with at least one character
// per line and never inside a surrogate pair; a single-line box is one line without its
// line breaks.
std::vector<std::u16string_view> LayoutTextLines(AnnotMemPool& pool, std::u16string_view text, bool multiline,
                                                 float width,
                                                 const std::function<float(std::u16string_view)>& measure);

// Draws the box and `text` in `font` into a new form the size of the box; `out` receives
// the form and the font its resources name. A box without width or height gets no form.
// A font size of 0 or less is refused with 3015.
ErrorCode DrawTextBoxAppearance(DocumentContext& ctx, const TextBoxLayout& layout, const FontRequest& font,
                                std::u16string_view text, TextBoxAppearance* out);

// "/DA (r g b rg /Fn size Tf)" naming the appearance's font by the key under which the
// document's /AcroForm /DR lists it (the font is entered there); nothing without a font.
ErrorCode WriteDefaultAppearance(DocumentContext& ctx, const TextBoxAppearance& look, const FontRequest& font);

// The font's text colour as RGB (gray and CMYK converted), for strokes drawn in it.
OptionalColor TextColorAsRgb(const FontRequest& font);

}  // namespace docforge
