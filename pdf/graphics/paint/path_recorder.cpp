#include "graphics/paint/path_recorder.h"

#include "core/document_context.h"
#include "core/error_report.h"
#include "graphics/content_gate.h"

namespace docforge {
namespace {

// m and re begin a subpath; every other segment continues from the current point,
// which only a recorded segment gives (painting and clipping end the path).
bool BeginsSubpath(int32_t code) { return code == kOpMoveTo || code == kOpRectangle; }

// The call that adds a segment of a continuing kind, as a refusal names it.
const char16_t* SegmentCall(int32_t code) {
  switch (code) {
    case kOpLineTo: return u"pl_LineTo";
    case kOpCurveTo: return u"pl_CurveTo";
    case kOpCurveToV: return u"pl_CurveTo_v";
    case kOpCurveToY: return u"pl_CurveTo_y";
    default: return u"pl_ClosePath";
  }
}

// Unused places keep 1 0 0 1 0 0, as a fresh point starts. A segment without a current
// point is refused: no reader draws it.
ErrorCode RecordPathSegment(DocumentContext& ctx, int32_t code, std::initializer_list<float> values) {
  ContentTarget* target = ctx.current_target();
  if (!target || !target->current()) return kOk;
  if (!BeginsSubpath(code) && target->current()->path.empty()) {
    return RecordError(ctx, kPathOperatorState,
                       u"%ls\n%ls continues a path from its current point, and no path is begun (painting or "
                       u"clipping ends one): begin it with pl_GraphicTo, pl_Rect or pl_Circle first",
                       {ErrorMessage(MessageEntryForCode(kPathOperatorState)), SegmentCall(code)});
  }
  PathPoint point;
  point.kind = code;
  size_t i = 0;
  for (float v : values) point.values[i++] = v;
  target->current()->path.push_back(point);
  return kOk;
}

// The Bézier handle length of a quarter circle relative to its radius.
constexpr float kCircleHandle = 0.5523f;

}  // namespace

ErrorCode RecordMoveTo(DocumentContext& ctx, float x, float y) { return RecordPathSegment(ctx, kOpMoveTo, {x, y}); }

ErrorCode RecordLineTo(DocumentContext& ctx, float x, float y) { return RecordPathSegment(ctx, kOpLineTo, {x, y}); }

ErrorCode RecordCurveTo(DocumentContext& ctx, float x1, float y1, float x2, float y2, float x3, float y3) {
  return RecordPathSegment(ctx, kOpCurveTo, {x1, y1, x2, y2, x3, y3});
}

ErrorCode RecordCurveToV(DocumentContext& ctx, float x2, float y2, float x3, float y3) {
  return RecordPathSegment(ctx, kOpCurveToV, {x2, y2, x3, y3});
}

ErrorCode RecordCurveToY(DocumentContext& ctx, float x1, float y1, float x3, float y3) {
  return RecordPathSegment(ctx, kOpCurveToY, {x1, y1, x3, y3});
}

ErrorCode RecordRect(DocumentContext& ctx, float x, float y, float width, float height) {
  return RecordPathSegment(ctx, kOpRectangle, {x, y, width, height});
}

ErrorCode RecordClosePath(DocumentContext& ctx) { return RecordPathSegment(ctx, kOpClosePath, {}); }

ErrorCode AddRectangle(DocumentContext& ctx, float x, float y, float width, float height) {
  return RecordRect(ctx, x, y, width, height);
}

ErrorCode RecordCircle(DocumentContext& ctx, float x, float y, float r) {
  const float k = r * kCircleHandle;
  RecordMoveTo(ctx, x + r, y);
  RecordCurveTo(ctx, x + r, y + k, x + k, y + r, x, y + r);
  RecordCurveTo(ctx, x - k, y + r, x - r, y + k, x - r, y);
  RecordCurveTo(ctx, x - r, y - k, x - k, y - r, x, y - r);
  return RecordCurveTo(ctx, x + k, y - r, x + r, y - k, x + r, y);
}

}  // namespace docforge
