// The text state that the graphics-state stack carries for the text subsystem. The stack
// creates, copies and drops these records; only the text subsystem looks inside.
#pragma once

#include <array>
#include <cstdint>

namespace docforge {

// A text-state parameter: the value asked for and the value last written.
struct TextParam {
  float requested = 0;
  float emitted = 0;
};

struct TextStateRecord {
  TextParam char_spacing;                     // Tc
  TextParam word_spacing;                     // Tw
  TextParam horizontal_scaling{100, 100};     // Tz
  TextParam rise;                             // Ts
  TextParam leading;                          // TL
  int32_t render_mode_requested = 0;          // Tr
  int32_t render_mode_emitted = 0;
  std::array<float, 2> point{};
  int32_t font_state = -1;
  std::array<float, 6> matrix = {1, 0, 0, 1, 0, 0};
  std::array<float, 6> second_matrix = {1, 0, 0, 1, 0, 0};
  std::array<float, 2> displacement{};
  int32_t writing_direction = 0;
};

// The font request of pl_SetFont.
struct FontRequest {
  std::array<char16_t, 81> face{};  // up to 80 units, zero-terminated
  uint32_t style = 0;               // italic, superscript, subscript
  int32_t weight = 0;
  float size = 0;
  uint32_t color = 0;
  std::array<uint32_t, 12> decorations{};
};

}  // namespace docforge
