#include "graphics/patterns/pattern_selection.h"

#include <algorithm>
#include <string>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/serializer.h"
#include "graphics/color/color_space_store.h"
#include "graphics/content_gate.h"
#include "graphics/paint/operator_writer.h"
#include "graphics/patterns/pattern_store.h"
#include "graphics/resources/graphics_store.h"

namespace docforge {
namespace {

// The colour kind a side holds while a pattern is its colour: it matches no device
// colour and no colour-space id, so any other colour or space selected afterwards is
// written, and the pattern after it again.
constexpr int32_t kHoldsPattern = kPatternSpace;

struct Side {
  ColorValue* color;
  int32_t* space;
  int32_t* pattern;
};

Side SideOf(GraphicsStateRecord& gs, bool fill) {
  if (fill) return {&gs.fill, &gs.fill_space, &gs.patterns[0]};
  return {&gs.stroke, &gs.stroke_space, &gs.patterns[1]};
}

// The Pattern space in force on the side, and the components of its base space.
ErrorCode PatternSpaceComponents(DocumentContext& ctx, int32_t space, int32_t* count) {
  auto& spaces = Store(ctx).color_spaces.records;
  if (space < 1 || static_cast<size_t>(space) > spaces.size() || spaces[space - 1].kind != kPatternSpace)
    return RecordCodeError(ctx, kColorSpaceNotAllowed);
  return ColorSpaceComponents(ctx, space, count);
}

}  // namespace

ErrorCode SelectPattern(DocumentContext& ctx, int32_t id, int32_t operator_code, const ColorValues* color) {
  ContentTarget* target = ctx.current_target();
  if (!target || !target->current()) return kOk;
  if (operator_code != kOpFillColorN && operator_code != kOpStrokeColorN)
    return RecordCodeError(ctx, kInvalidColorMode);
  bool fill = operator_code == kOpFillColorN;
  PatternRecord* pattern = nullptr;
  if (ErrorCode rc = UsePattern(ctx, id, &pattern)) return rc;
  bool uncoloured = pattern->uncoloured;
  Side side = SideOf(*target->current(), fill);
  int32_t components = 0;
  if (ErrorCode rc = PatternSpaceComponents(ctx, *side.space, &components)) return rc;
  if (uncoloured && components < 1) return RecordCodeError(ctx, kColorSpaceNotAllowed);
  if (uncoloured && !color) return RecordCodeError(ctx, kEmptyColor);
  std::array<float, 4> values{};
  if (uncoloured) std::copy(color->c, color->c + 4, values.begin());
  if (*side.pattern == id && side.color->kind == kHoldsPattern && side.color->components == values) return kOk;
  const char* name = nullptr;
  if (ErrorCode rc = BeginOperator(ctx, operator_code, &name)) return rc;
  side = SideOf(*ctx.current_target()->current(), fill);
  *side.pattern = id;
  side.color->kind = kHoldsPattern;
  side.color->components = values;
  for (int32_t i = 0; uncoloured && i < std::min(components, 4); ++i) {
    if (ErrorCode rc = PutReal(ctx, values[i], 3)) return rc;
  }
  if (ErrorCode rc = PutName(ctx, "PAT" + std::to_string(id))) return rc;
  return EndOperator(ctx, name);
}

}  // namespace docforge
