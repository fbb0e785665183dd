// pl_* exports of line style, graphics-state parameters, paths, painting and clipping.
#include <cmath>
#include <span>
#include <vector>

#include "core/handle.h"
#include "core/number_range.h"
#include "core/page_geometry.h"
#include "graphics/paint/ext_gstate.h"
#include "graphics/paint/line_style.h"
#include "graphics/paint/path_painter.h"
#include "graphics/paint/path_recorder.h"
#include "graphics/paint/state_operators.h"

using namespace docforge;

namespace {

// The caller's y coordinates in PDF space when the document runs its y axis down.
void ToPdf(DocumentContext& ctx, std::initializer_list<float*> ys) {
  // Without kYAxisDown the coordinates are already in PDF space and stay as given.
  if (!(ctx.flags & kYAxisDown)) return;
  for (float* y : ys) FlipY(ctx, y);
}

// A dash PDF can draw: lengths not negative, not all zero and, like the phase, numbers
// a reader takes; anything else is a value out of range.
ErrorCode CheckLineType(DocumentContext& ctx, const LineType* type) {
  // A count of 0 may come with null dashes. A positive count needs an array.
  if (!type || (type->count > 0 && !type->dashes)) return RecordCodeError(ctx, kEmptyPointer);
  if (type->count < 0) {
    return RecordError(ctx, kInvalidRange, u"%ls\nLineType.count is %d: give 0 (a solid line) or more lengths",
                       {ErrorMessage(MessageEntryForCode(kInvalidRange)), type->count});
  }
  if (ErrorCode rc = CheckNumbers(ctx, {type->phase}, kInvalidRange)) return rc;
  // any starts true only for a solid line. Example: dashes {0, 0} leave it false and are refused,
  // while {0, 3} pass.
  bool any = type->count == 0;
  for (int32_t i = 0; i < type->count; ++i) {
    if (ErrorCode rc = CheckNumbers(ctx, {type->dashes[i]}, kInvalidRange)) return rc;
    if (type->dashes[i] < 0)
      return RecordReasonError(ctx, kInvalidRange, u"a dash length is below 0: give lengths of 0 or more");
    any = any || type->dashes[i] > 0;
  }
  if (any) return kOk;
  return RecordReasonError(ctx, kInvalidRange,
                           u"every dash length is 0, which draws nothing: give a length above 0, or count 0 for a "
                           u"solid line");
}

}  // namespace

extern "C" {

DOCFORGE_API int pl_SetLineType(PL_HANDLE handle, const LineType* type) {
  // A nonzero refusal from Admit is returned as is, before the context is fetched or any error is
  // recorded.
  if (int refused = Admit(handle, CallClass::kDraw)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (ErrorCode rc = CheckLineType(ctx, type)) return rc;
    // The span covers exactly count lengths. CheckLineType has already proved the pointer and
    // count usable.
    return SetDashPattern(ctx, std::span<const float>(type->dashes, type->count), type->phase);
  });
}

DOCFORGE_API int pl_SetLineWidth(PL_HANDLE handle, float width) {
  if (int refused = Admit(handle, CallClass::kDraw)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (ErrorCode rc = CheckNumbers(ctx, {width}, kInvalidRange)) return rc;
    // NaN and infinity are refused first, so EmitLineWidth's NaN path is never reached from here.
    // A negative width such as -2 is written as 0.
    return EmitLineWidth(ctx, width < 0 ? 0 : width);
  });
}

DOCFORGE_API int pl_SetLineCap(PL_HANDLE handle, int32_t cap) {
  if (int refused = Admit(handle, CallClass::kDraw)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return EmitLineCap(ctx, cap); });
}

DOCFORGE_API int pl_SetLineJoin(PL_HANDLE handle, int32_t join) {
  if (int refused = Admit(handle, CallClass::kDraw)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return EmitLineJoin(ctx, join); });
}

DOCFORGE_API int pl_SetMiterLimit(PL_HANDLE handle, float limit) {
  if (int refused = Admit(handle, CallClass::kDraw)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (ErrorCode rc = CheckNumbers(ctx, {limit}, kInvalidRange)) return rc;
    return EmitMiterLimit(ctx, limit);
  });
}

DOCFORGE_API int pl_SetIntent(PL_HANDLE handle, int32_t intent) {
  if (int refused = Admit(handle, CallClass::kDraw)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    const char* name = RenderingIntentName(intent);
    // Same error code ApplyExtGState uses for an intent outside the table.
    if (!name) return RecordCodeError(ctx, kInvalidColorMode);
    return EmitRenderingIntent(ctx, name);
  });
}

DOCFORGE_API int pl_SetGraphState(PL_HANDLE handle, ExtGStateParams params) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return ApplyExtGState(ctx, params); });
}

DOCFORGE_API int pl_GraphicTo(PL_HANDLE handle, float x, float y) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (ErrorCode rc = CheckNumbers(ctx, {x, y}, kInvalidRange)) return rc;
    // Values are checked before flipping, and only y changes. x passes through untouched.
    ToPdf(ctx, {&y});
    return RecordMoveTo(ctx, x, y);
  });
}

DOCFORGE_API int pl_LineTo(PL_HANDLE handle, float x, float y) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (ErrorCode rc = CheckNumbers(ctx, {x, y}, kInvalidRange)) return rc;
    ToPdf(ctx, {&y});
    return RecordLineTo(ctx, x, y);
  });
}

DOCFORGE_API int pl_CurveTo(PL_HANDLE handle, float x1, float y1, float x2, float y2, float x3, float y3) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (ErrorCode rc = CheckNumbers(ctx, {x1, y1, x2, y2, x3, y3}, kInvalidRange)) return rc;
    ToPdf(ctx, {&y1, &y2, &y3});
    return RecordCurveTo(ctx, x1, y1, x2, y2, x3, y3);
  });
}

DOCFORGE_API int pl_CurveTo_v(PL_HANDLE handle, float x2, float y2, float x3, float y3) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (ErrorCode rc = CheckNumbers(ctx, {x2, y2, x3, y3}, kInvalidRange)) return rc;
    ToPdf(ctx, {&y2, &y3});
    return RecordCurveToV(ctx, x2, y2, x3, y3);
  });
}

DOCFORGE_API int pl_CurveTo_y(PL_HANDLE handle, float x1, float y1, float x3, float y3) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (ErrorCode rc = CheckNumbers(ctx, {x1, y1, x3, y3}, kInvalidRange)) return rc;
    ToPdf(ctx, {&y1, &y3});
    return RecordCurveToY(ctx, x1, y1, x3, y3);
  });
}

DOCFORGE_API int pl_Rect(PL_HANDLE handle, float x, float y, float width, float height) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    // The far corner is checked too, summed in double so the sum itself cannot overflow before the
    // check. Only y is flipped; width and height pass unchanged.
    if (ErrorCode rc = CheckNumbers(ctx, {x, y, width, height, double(x) + width, double(y) + height}, kInvalidRange)) return rc;
    ToPdf(ctx, {&y});
    return AddRectangle(ctx, x, y, width, height);
  });
}

DOCFORGE_API int pl_ClosePath(PL_HANDLE handle) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  // No operands, so nothing to check or flip.
  return RunExport(ctx, [&] { return RecordClosePath(ctx); });
}

DOCFORGE_API int pl_Circle(PL_HANDLE handle, float x, float y, float r) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    // The four extremes x±r and y±r are checked besides the centre and radius.
    if (ErrorCode rc = CheckNumbers(ctx, {x, y, r, double(x) + r, double(y) + r, double(x) - r, double(y) - r}, kInvalidRange)) return rc;
    ToPdf(ctx, {&y});
    return RecordCircle(ctx, x, y, r);
  });
}

DOCFORGE_API int pl_Paint(PL_HANDLE handle, int32_t mode) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  // The mode goes to PaintPath as given. Any check of it is left to PaintPath.
  return RunExport(ctx, [&] { return PaintPath(ctx, mode); });
}

DOCFORGE_API int pl_PathClip(PL_HANDLE handle, const float* points, int32_t count, int32_t mode) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    // A count of 0 or below makes an empty copy, and ClipPath gets no points.
    if (count > 0 && !points) return RecordCodeError(ctx, kEmptyPointer);
    // The caller's array stays as given: the conversion works on a copy.
    std::vector<float> copy;
    // count is a number of x,y pairs. Example: count 3 copies six floats.
    if (count > 0) copy.assign(points, points + 2 * static_cast<size_t>(count));
    for (float v : copy)
      if (ErrorCode rc = CheckNumbers(ctx, {v}, kInvalidRange)) return rc;
    // Odd indexes hold the y of each pair. Only those are flipped, after every value has passed
    // its check.
    for (size_t i = 1; i < copy.size(); i += 2) ToPdf(ctx, {&copy[i]});
    return ClipPath(ctx, copy, mode);
  });
}

}  // extern "C"
