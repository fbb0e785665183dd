// Underline, strike-out and overline drawn along a text run before its strings.
#include <cmath>

#include "core/document_context.h"
#include "core/serializer.h"
#include "graphics/content_gate.h"
#include "graphics/paint/line_style.h"
#include "text/font_selection.h"
#include "text/text_run.h"
#include "text/text_state_ops.h"

namespace docforge {
namespace {

// Positions across the line in text space, relative to the run's start, by decoration
// (record 2, 3, 1) and direction; the double line's two positions follow.
struct LinePlace {
  float single, first, second;
};
constexpr LinePlace kPlaces[3][3] = {
    // direction 0            direction 1                direction 2
    {{-0.125f, -0.075f, -0.175f}, {-0.3f, -0.25f, -0.35f}, {0.125f, 0.075f, 0.175f}},    // underline
    {{0.875f, 0.825f, 0.925f}, {0.9f, 0.85f, 0.95f}, {-1.125f, -1.075f, -1.175f}},       // overline
    {{0.25f, 0.2f, 0.3f}, {0.25f, 0.3f, 0.2f}, {-0.25f, -0.3f, -0.2f}},                  // strike-out
};

}  // namespace

ErrorCode DrawDecorations(DocumentContext& ctx, const std::vector<RunPiece>& pieces, int32_t direction) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  uint32_t flags = gs->text.font.request.flags;
  constexpr uint32_t kOrder[3] = {PL_FONT_UNDERLINE, PL_FONT_OVERLINE, PL_FONT_STRIKEOUT};
  constexpr int kRecord[3] = {1, 2, 0};
  if (!(flags & (kOrder[0] | kOrder[1] | kOrder[2]))) return kOk;
  DashPattern saved = gs->dash;
  float length = direction == 0 ? pieces.back().end[0] - pieces.front().start[0]
                                : pieces.front().end[1] - pieces.back().start[1];
  // The size the text is shown at: superscript and subscript lines follow their text.
  float size = gs->text.font.size;
  for (int k = 0; k < 3; ++k) {
    if (!(flags & kOrder[k])) continue;
    gs = CurrentTextState(ctx);
    const DecorationState d = gs->text.font.decorations[static_cast<size_t>(kRecord[k])];
    if (!(flags & PL_FONT_KEEP_COLORS)) {
      if (ErrorCode rc = EmitStrokeColor(ctx, d.color_mode, d.color.data())) return rc;
    }
    if (ErrorCode rc = EmitDash(ctx, DashPattern{d.dash, d.phase})) return rc;
    if (ErrorCode rc = EmitLineWidth(ctx, d.width)) return rc;
    const LinePlace& place = kPlaces[k][direction < 0 || direction > 2 ? 0 : direction];
    std::vector<float> across = d.type == 2 ? std::vector<float>{place.first, place.second}
                                            : std::vector<float>{place.single};
    // The text point stands at the run's start, so the matrix maps run-relative points.
    const std::array<float, 6> m = CurrentTextState(ctx)->text.matrix;
    auto map = [&](float x, float y, float* ux, float* uy) {
      *ux = x * m[0] + y * m[2] + m[4];
      *uy = x * m[1] + y * m[3] + m[5];
    };
    for (float v : across) {
      float pos = v * size;
      float x0, y0, x1, y1;
      if (direction == 0) {
        map(0, pos, &x0, &y0);
        map(length, pos, &x1, &y1);
      } else {
        map(pos, 0, &x0, &y0);
        map(pos, direction == 1 ? length : -length, &x1, &y1);
      }
      if (ErrorCode rc = EmitOperator(ctx, kOpMoveTo, {x0, y0})) return rc;
      if (ErrorCode rc = EmitOperator(ctx, kOpLineTo, {x1, y1})) return rc;
      if (ErrorCode rc = EmitOperator(ctx, kOpStroke)) return rc;
    }
  }
  return EmitDash(ctx, saved);
}

}  // namespace docforge
