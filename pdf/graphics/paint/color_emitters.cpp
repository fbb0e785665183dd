/*
 * Writes the colour operators of the current content and records each fill or stroke colour and
 * space in the current graphics state, so a value that side already holds is not written again.
 * Each emitter requires a current target and graphics state. It flushes pending text settings that
 * would change the side, compares against the state, then writes through the operator writer. The
 * stroke operator's code is the fill code plus one, following the table's fill-then-stroke pairs.
 * EmitColor keeps the numbers but marks the kind unknown, so a following device colour or space
 * selection on that side is always written.
 */
#include "graphics/paint/color_emitters.h"

#include <cmath>
#include <initializer_list>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/serializer.h"
#include "graphics/color/color_space_store.h"
#include "graphics/content_gate.h"
#include "graphics/paint/operator_writer.h"

namespace docforge {
namespace {

struct Side {
  ColorValue* color;
  int32_t* space;
};

Side SideOf(GraphicsStateRecord& gs, PaintSide side) {
  if (side == PaintSide::kFill) return {&gs.fill, &gs.fill_space};
  return {&gs.stroke, &gs.stroke_space};
}

PendingTextSetting SettingOf(PaintSide side) {
  return side == PaintSide::kFill ? PendingTextSetting::kFillColor : PendingTextSetting::kStrokeColor;
}

// The table lists each fill operator just before its stroke twin (g G, rg RG, k K, sc SC, cs CS).
// For example, kOpFillGray 8 gives 9, which is G.
int32_t CodeFor(PaintSide side, int32_t fill_code) {
  return side == PaintSide::kFill ? fill_code : fill_code + 1;
}

// Writes a device colour unless the side already holds it within 0.01.
ErrorCode EmitDeviceColor(DocumentContext& ctx, PaintSide side, int32_t kind, int32_t fill_code,
                          std::initializer_list<float> values) {
  ContentTarget* target = ctx.current_target();
  if (!target || !target->current()) return RecordCodeError(ctx, kEmptyPageParameters);
  ColorValue wanted{kind, {}};
  size_t i = 0;
  for (float v : values) wanted.components[i++] = v;
  // The flush gets the colour that is wanted, so text settings pending for this side are settled
  // first. The target is then read afresh rather than through the pointer taken before.
  if (ErrorCode rc = FlushTextChanging(ctx, SettingOf(side), &wanted)) return rc;
  target = ctx.current_target();
  Side s = SideOf(*target->current(), side);
  // The kind must match both the side's space and its colour. Example: fill gray 0.5 held,
  // EmitGray 0.505 asked: the difference 0.005 is within 0.01, so nothing is written and the state
  // keeps 0.5.
  bool same = *s.space == kind && s.color->kind == kind;
  i = 0;
  for (float v : values) same = same && std::fabs(v - s.color->components[i++]) <= 0.01f;
  if (same) return kOk;
  *s.space = kind;
  s.color->kind = kind;
  i = 0;
  for (float v : values) s.color->components[i++] = v;
  return EmitOperator(ctx, CodeFor(side, fill_code), values);
}

}  // namespace

ErrorCode EmitGray(DocumentContext& ctx, PaintSide side, float gray) {
  return EmitDeviceColor(ctx, side, kDeviceGray, kOpFillGray, {gray});
}

ErrorCode EmitRGB(DocumentContext& ctx, PaintSide side, float r, float g, float b) {
  return EmitDeviceColor(ctx, side, kDeviceRGB, kOpFillRgb, {r, g, b});
}

ErrorCode EmitCMYK(DocumentContext& ctx, PaintSide side, float c, float m, float y, float k) {
  return EmitDeviceColor(ctx, side, kDeviceCMYK, kOpFillCmyk, {c, m, y, k});
}

ErrorCode EmitColorSpace(DocumentContext& ctx, PaintSide side, int32_t id) {
  ContentTarget* target = ctx.current_target();
  if (!target || !target->current()) return RecordCodeError(ctx, kEmptyPageParameters);
  // A text run that writes a device colour on this side would leave the space changed.
  const ColorValue wanted{id, {}};
  if (ErrorCode rc = FlushTextChanging(ctx, SettingOf(side), &wanted)) return rc;
  target = ctx.current_target();
  Side s = SideOf(*target->current(), side);
  // The space is in effect and still holds its initial colour: nothing to change.
  if (*s.space == id && s.color->kind == id) return kOk;
  const char* name = nullptr;
  if (ErrorCode rc = BeginOperator(ctx, CodeFor(side, kOpFillColorSpace), &name)) return rc;
  s = SideOf(*ctx.current_target()->current(), side);
  *s.space = id;
  s.color->kind = id;
  // Selecting a space resets its colour to none, so the space id is recorded as the colour kind
  // with zero components, which the skip test above matches.
  s.color->components = {};
  if (ErrorCode rc = PutName(ctx, "CS" + std::to_string(id))) return rc;
  return EndOperator(ctx, name);
}

ErrorCode EmitColor(DocumentContext& ctx, PaintSide side, float c0, float c1, float c2, float c3) {
  ContentTarget* target = ctx.current_target();
  if (!target || !target->current()) return RecordCodeError(ctx, kEmptyPageParameters);
  // The space is read before any flush, from the state in force when the call starts.
  int32_t space = *SideOf(*target->current(), side).space;
  // A colour in a Pattern space is a pattern (pl_SetPattern), never numbers alone.
  if (SpaceKind(ctx, space) == kPatternSpace) return RecordCodeError(ctx, kColorSpaceNotAllowed);
  // The operands are those the space in force in this content takes; a space this
  // content never selected (a form or cell starts without one) has none to give.
  int32_t count = 0;
  if (ErrorCode rc = ColorSpaceComponents(ctx, space, &count)) return rc;
  // Only counts 1 to 4 fit the four operands. Example: a three-component space writes c0 c1 c2 and
  // ignores c3.
  if (count < 1 || count > 4) return RecordCodeError(ctx, kEmptyColorSpace);
  int32_t code = SpaceNeedsColorN(ctx, space) ? CodeFor(side, kOpFillColorN) : CodeFor(side, kOpFillColor);
  const char* name = nullptr;
  if (ErrorCode rc = BeginOperator(ctx, code, &name)) return rc;
  Side s = SideOf(*ctx.current_target()->current(), side);
  const float values[4] = {c0, c1, c2, c3};
  for (int32_t i = 0; i < count; ++i) {
    s.color->components[i] = values[i];
    if (ErrorCode rc = PutReal(ctx, values[i], 3)) return rc;
  }
  // Marking the kind unknown keeps a later cs or device colour on this side from being skipped as
  // already in force.
  s.color->kind = kColorUnknown;
  return EndOperator(ctx, name);
}

// Only the eight fill and stroke codes for gray, CMYK, RGB and sc are taken. scn, SCN and cs codes
// fall to the error.
ErrorCode SetColorByMode(DocumentContext& ctx, int32_t mode, float c1, float c2, float c3, float c4) {
  switch (mode) {
    case kOpFillGray: return EmitGray(ctx, PaintSide::kFill, c1);
    case kOpStrokeGray: return EmitGray(ctx, PaintSide::kStroke, c1);
    case kOpFillCmyk: return EmitCMYK(ctx, PaintSide::kFill, c1, c2, c3, c4);
    case kOpStrokeCmyk: return EmitCMYK(ctx, PaintSide::kStroke, c1, c2, c3, c4);
    case kOpFillRgb: return EmitRGB(ctx, PaintSide::kFill, c1, c2, c3);
    case kOpStrokeRgb: return EmitRGB(ctx, PaintSide::kStroke, c1, c2, c3);
    case kOpFillColor: return EmitColor(ctx, PaintSide::kFill, c1, c2, c3, c4);
    case kOpStrokeColor: return EmitColor(ctx, PaintSide::kStroke, c1, c2, c3, c4);
    default: return RecordCodeError(ctx, kInvalidColorMode);
  }
}

}  // namespace docforge
