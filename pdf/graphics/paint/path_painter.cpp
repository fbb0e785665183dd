#include "graphics/paint/path_painter.h"

#include <utility>

#include "core/document_context.h"
#include "core/error_report.h"
#include "graphics/content_gate.h"
#include "graphics/paint/line_style.h"

namespace docforge {
namespace {

// Operands each path operator takes from a recorded point.
int OperandCount(int32_t code) {
  switch (code) {
    case kOpCurveTo: return 6;
    case kOpClosePath: return 0;
    case kOpLineTo: case kOpMoveTo: return 2;
    case kOpRectangle: case kOpCurveToV: case kOpCurveToY: return 4;
    default: return -1;
  }
}

ErrorCode EmitPoint(DocumentContext& ctx, const PathPoint& p) {
  const auto& v = p.values;
  switch (OperandCount(p.kind)) {
    case 0: return EmitOperator(ctx, p.kind);
    case 2: return EmitOperator(ctx, p.kind, {v[0], v[1]});
    case 4: return EmitOperator(ctx, p.kind, {v[0], v[1], v[2], v[3]});
    case 6: return EmitOperator(ctx, p.kind, {v[0], v[1], v[2], v[3], v[4], v[5]});
    default: return kOk;
  }
}

bool IsFill(int32_t mode) { return mode == kOpFill || mode == kOpFillObsolete || mode == kOpFillEvenOdd; }

// The painting operator of a mode; F is written as f, which PDF defines it to be.
int32_t PaintOperatorOf(int32_t mode) { return mode == kOpFillObsolete ? kOpFill : mode; }

ErrorCode WritePathAndPaint(DocumentContext& ctx, const std::vector<PathPoint>& path, int32_t mode) {
  if (ErrorCode rc = EmitPath(ctx, path)) return rc;
  if (mode != kOpCloseFillStroke) return EmitOperator(ctx, PaintOperatorOf(mode));
  // Close, fill and stroke as two closed passes over the path.
  if (ErrorCode rc = EmitOperator(ctx, kOpClosePath)) return rc;
  if (ErrorCode rc = EmitOperator(ctx, kOpFill)) return rc;
  if (ErrorCode rc = EmitPath(ctx, path)) return rc;
  if (ErrorCode rc = EmitOperator(ctx, kOpClosePath)) return rc;
  return EmitOperator(ctx, kOpStroke);
}

}  // namespace

ErrorCode EmitPath(DocumentContext& ctx, const std::vector<PathPoint>& path) {
  for (const PathPoint& p : path) {
    if (ErrorCode rc = EmitPoint(ctx, p)) return rc;
  }
  return kOk;
}

ErrorCode PaintPath(DocumentContext& ctx, int32_t mode) {
  if (mode < kOpFill || mode > kOpFillStrokeEvenOdd) return RecordCodeError(ctx, kInvalidPaintMode);
  ContentTarget* target = ctx.current_target();
  if (!target || !target->current()) return kOk;
  std::vector<PathPoint> path = std::move(target->current()->path);
  target->current()->path.clear();
  if (path.empty()) return kOk;
  // A form's dash taken from its placement cannot be put back after a solid fill; a fill
  // is drawn without the dash anyway.
  if (!IsFill(mode) || !target->current()->dash.known) return WritePathAndPaint(ctx, path, mode);
  // Fills are written with a solid dash; the dash in force comes back afterwards.
  DashPattern saved = target->current()->dash;
  if (ErrorCode rc = EmitDash(ctx, DashPattern{})) return rc;
  if (ErrorCode rc = WritePathAndPaint(ctx, path, mode)) return rc;
  return EmitDash(ctx, saved);
}

ErrorCode ClipPath(DocumentContext& ctx, std::span<const float> points, int32_t mode) {
  ContentTarget* target = ctx.current_target();
  if (!target || !target->current()) return kOk;
  if (points.size() >= 2) {
    if (ErrorCode rc = EmitOperator(ctx, kOpMoveTo, {points[0], points[1]})) return rc;
    for (size_t i = 2; i + 1 < points.size(); i += 2) {
      if (ErrorCode rc = EmitOperator(ctx, kOpLineTo, {points[i], points[i + 1]})) return rc;
    }
    if (ErrorCode rc = EmitOperator(ctx, kOpClosePath)) return rc;
  } else {
    std::vector<PathPoint> path = std::move(target->current()->path);
    target->current()->path.clear();
    if (path.empty()) return kOk;
    if (ErrorCode rc = EmitPath(ctx, path)) return rc;
  }
  if (ErrorCode rc = EmitOperator(ctx, mode == kOpClipEvenOdd ? kOpClipEvenOdd : kOpClip)) return rc;
  return EmitOperator(ctx, kOpEndPath);
}

}  // namespace docforge
