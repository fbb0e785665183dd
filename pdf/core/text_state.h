// The text state that the graphics-state stack carries for the text subsystem. The stack
// creates, copies and drops these records; only the text subsystem looks inside.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "docforge.h"

namespace docforge {

// A text-state parameter: the value asked for and the value last written.
struct TextParam {
  float requested = 0;
  float emitted = 0;
};

// Bits of TextStateRecord::flags.
enum TextStateFlag : uint32_t {
  kTextMatrixPending = 0x04,  // the matrix or position must be written before the next string
  kFontBeingWritten = 0x08,   // a Tf is being written
  kTextMovedExplicitly = 0x10,
};

// The text parameters, one bit each, as TextStateRecord::placed names them.
enum TextParamBit : uint8_t {
  kParamCharSpacing = 0x01,
  kParamWordSpacing = 0x02,
  kParamHorizScaling = 0x04,
  kParamRise = 0x08,
  kParamLeading = 0x10,
  kParamRenderMode = 0x20,
  kEveryTextParam = 0x3F,
};

// A decoration line of the applied request with its dash set-up.
struct DecorationState {
  int32_t type = 0;
  float width = 0;
  int32_t color_mode = 0;
  std::array<float, 4> color{};
  std::vector<float> dash;
  float phase = 0;
};

// The applied font request of one graphics-state level.
struct FontState {
  FontRequest request{};
  std::array<DecorationState, 3> decorations;
  int32_t language = 1;  // 0 Japanese, 1 Western, 2 Simplified, 3 Traditional Chinese, 4 Korean
  int32_t encoding = 7;
  float size = 0;        // after superscript or subscript scaling
};

// Bits of SelectedFont::flags.
enum SelectedFontFlag : uint32_t {
  kVerticalFormInUse = 0x1,
  kVerticalFormExists = 0x2,
};

// Bits of SelectedFont::style.
enum FaceStyleFlag : uint32_t {
  kStyleVerticalRegistered = 1,
  kStyleBold = 2,
  kStyleRegular = 4,
  kStyleItalic = 8,
  kStyleUpright = 16,
};

// The result of the last font selection.
struct SelectedFont {
  std::string base_font;
  uint32_t flags = 0;
  float rise = 0;
  int32_t slot_h = -1, record_h = -1;
  int32_t slot_v = -1, record_v = -1;
  uint32_t style = 0;
  uint8_t forced = 0;
};

struct TextStateRecord {
  uint32_t flags = 0;
  TextParam char_spacing;                     // Tc
  TextParam word_spacing;                     // Tw
  TextParam horizontal_scaling{100, 100};     // Tz
  TextParam rise;                             // Ts
  TextParam leading;                          // TL
  int32_t render_mode_requested = 0;          // Tr
  int32_t render_mode_emitted = 0;
  // The parameters a form's content has not set: where it is placed gives them, so none
  // is written while the form has not written it either (TextParamBit).
  uint8_t placed = 0;
  float font_size_emitted = 0;
  int32_t font_index_emitted = -1;            // resource position of the last Tf; -1 none
  std::array<float, 2> point{};               // start of the current line in text space
  std::array<float, 6> matrix = {1, 0, 0, 1, 0, 0};
  std::array<float, 6> matrix_emitted = {1, 0, 0, 1, 0, 0};
  std::array<float, 2> displacement{};        // pending line offset
  int32_t writing_direction = 0;              // 0 horizontal, 1 vertical, 2 rotated +90
  bool flipped = false;
  FontState font;
  SelectedFont selected;
  bool has_request = false;                   // font_request below holds a stored request
  int32_t text_mode = 0;                      // of the stored request
  int32_t last_selection = 0;                 // result of the last selection
};

}  // namespace docforge
