// Text calls the core tests share: a font request, and a line shown the way the driver
// shows it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "docforge.h"

namespace pptest {

// A regular face at `size` points in the default colour mode.
inline FontRequest Face(const std::u16string& face, float size = 12) {
  FontRequest f{};
  face.copy(f.face, face.size());
  f.size = size;
  f.weight = 400;
  f.colorMode = 4097;
  return f;
}

// Shows `text` from x = 40 a character a call, each at its place on a 600 dpi grid, as the
// driver does: every glyph carries its own position.
inline void ShowCharByChar(PL_HANDLE doc, const std::u16string& text, float y) {
  double x = 40;
  for (char16_t c : text) {
    const char16_t shown[2] = {c, u'\0'};
    ASSERT_EQ(pl_TextTo(doc, float(std::lround(x * 600 / 72) * 72.0 / 600), y), 0);
    ASSERT_EQ(pl_ShowTextU(doc, shown), 0);
    x += c == u' ' ? 3.18 : 5.9;
  }
}

}  // namespace pptest
