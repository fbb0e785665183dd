#include "graphics/paint/path_painter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/float_compare.h"
#include "core/serializer.h"
#include "graphics/content_gate.h"
#include "graphics/graphics_state_stack.h"
#include "graphics/paint/line_style.h"
#include "graphics/paint/state_operators.h"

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

// MuPDF works out paths in user space with fixed tolerances: it flattens a curve no
// finer than a thousandth of a unit, and takes a segment shorter than about a
// three-thousandth of a unit for a point when it joins or caps a stroke. Under a matrix
// that makes a unit many points long a curve would come out as a few straight lines and
// sharp joins cut or lost. Such a path is written in a space that the matrix's power of
// ten takes back, its coordinates enlarged to match, as cairo writes paths in the page's
// own space. poppler, for its part, fills no pattern (tiling or shading) under a matrix
// whose determinant is below a millionth, so a path under a matrix that makes a unit
// shorter than a hundredth of a point is written so too, in a space that the power of
// ten of its unit takes back. The factor, or 1 when the path needs none. A stroke is
// rescaled only with the width and dash known: a form's inherited ones cannot be
// enlarged with it.
float PathRescale(const GraphicsStateRecord& gs, bool strokes) {
  constexpr int kRescaledFrom = 5;        // decimals: a unit of 20 points or more
  constexpr double kShortestUnit = 0.01;  // points: a shorter unit is rescaled as well
  constexpr double kLeastFactor = 1e-30;  // a smaller unit stays: its inverse nears a float's range
  double factor = 1;
  if (gs.decimals >= kRescaledFrom) {
    factor = DecimalTolerance(kLengthDecimals - gs.decimals);
  } else {
    const Matrix& m = gs.ctm;
    // The side of the square a unit square becomes.
    const double unit = std::sqrt(std::fabs(double(m[0]) * m[3] - double(m[1]) * m[2]));
    if (unit < kShortestUnit) factor = std::pow(10.0, std::floor(std::log10(unit)));
    if (!(factor >= kLeastFactor)) factor = 1;
  }
  if (factor == 1 || (strokes && (std::isnan(gs.line_width) || !gs.dash.known))) return 1;
  return static_cast<float>(factor);
}

// The path with every coordinate (each a length of user space) times `factor`.
std::vector<PathPoint> Scaled(std::vector<PathPoint> path, float factor) {
  for (PathPoint& p : path) {
    const int operands = OperandCount(p.kind);
    for (int i = 0; i < operands; ++i) p.values[static_cast<size_t>(i)] *= factor;
  }
  return path;
}

// Concatenates the matrix diag(1/factor) to the current one and keeps the record in step
// (`back` undoes it); the lengths written next are those of the new space.
ErrorCode ShrinkSpace(DocumentContext& ctx, float factor, bool back) {
  const float s = back ? factor : 1 / factor;
  if (ErrorCode rc = EmitConcatMatrix(ctx, {s, 0, 0, s, 0, 0})) return rc;
  GraphicsStateRecord& gs = *ctx.current_target()->current();
  for (int i = 0; i < 4; ++i) gs.ctm[static_cast<size_t>(i)] *= s;
  gs.decimals = LengthDecimals(gs.ctm);
  return kOk;
}

// The fill of a mode that fills and strokes, and whether it closes the path first.
int32_t FillOf(int32_t mode, bool* closes) {
  *closes = mode == kOpCloseFillStroke || mode == kOpCloseFillStrokeEvenOdd;
  return mode == kOpCloseFillStrokeEvenOdd || mode == kOpFillStrokeEvenOdd ? kOpFillEvenOdd : kOpFill;
}

ErrorCode WritePathAndPaint(DocumentContext& ctx, const std::vector<PathPoint>& path, int32_t mode) {
  const bool both = mode == kOpCloseFillStroke || mode == kOpCloseFillStrokeEvenOdd || mode == kOpFillStroke ||
                    mode == kOpFillStrokeEvenOdd;
  // Close, fill and stroke is always two passes; the other fill-and-stroke modes are one
  // operator, unless an alpha or blend mode may be in force: PDF paints b, B and B* as a
  // knockout group, which MuPDF follows and poppler does not, so the stroke is drawn over
  // the fill in every reader only when they are two operations.
  if (!both || (mode != kOpCloseFillStroke && !ctx.current_target()->current()->translucent)) {
    if (ErrorCode rc = EmitPath(ctx, path)) return rc;
    return EmitOperator(ctx, PaintOperatorOf(mode));
  }
  bool closes = false;
  const int32_t fill = FillOf(mode, &closes);
  if (ErrorCode rc = EmitPath(ctx, path)) return rc;
  if (closes) {
    if (ErrorCode rc = EmitOperator(ctx, kOpClosePath)) return rc;
  }
  if (ErrorCode rc = EmitOperator(ctx, fill)) return rc;
  if (ErrorCode rc = EmitPath(ctx, path)) return rc;
  if (closes) {
    if (ErrorCode rc = EmitOperator(ctx, kOpClosePath)) return rc;
  }
  return EmitOperator(ctx, kOpStroke);
}

// Fills are written with a solid dash; the dash in force comes back afterwards. A form's
// dash taken from its placement cannot be put back; a fill is drawn without the dash
// anyway.
ErrorCode PaintFill(DocumentContext& ctx, const std::vector<PathPoint>& path, int32_t mode) {
  DashPattern saved = ctx.current_target()->current()->dash;
  if (!saved.known) return WritePathAndPaint(ctx, path, mode);
  if (ErrorCode rc = EmitDash(ctx, DashPattern{})) return rc;
  if (ErrorCode rc = WritePathAndPaint(ctx, path, mode)) return rc;
  return EmitDash(ctx, saved);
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
  if (const float factor = PathRescale(*target->current(), !IsFill(mode)); factor != 1) {
    // At a level of its own, which the Q ends with the space, width and dash it set.
    if (ErrorCode rc = PushGraphicsState(ctx)) return rc;
    const GraphicsStateRecord before = *ctx.current_target()->current();
    ErrorCode rc = ShrinkSpace(ctx, factor, false);
    if (rc == kOk && !IsFill(mode)) rc = EmitLineWidth(ctx, before.line_width * factor);
    if (rc == kOk && !IsFill(mode) && !before.dash.array.empty()) {
      DashPattern dash = before.dash;
      for (float& length : dash.array) length *= factor;
      dash.phase *= factor;
      rc = EmitDash(ctx, dash);
    }
    if (rc == kOk) rc = IsFill(mode) ? PaintFill(ctx, Scaled(std::move(path), factor), mode)
                                     : WritePathAndPaint(ctx, Scaled(std::move(path), factor), mode);
    const ErrorCode popped = PopGraphicsState(ctx);
    return rc ? rc : popped;
  }
  if (!IsFill(mode)) return WritePathAndPaint(ctx, path, mode);
  return PaintFill(ctx, path, mode);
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
    // A clip outlives the level it is set at: the space is shrunk around its path and
    // taken back after it, as PathRescale asks.
    const float factor = PathRescale(*target->current(), false);
    if (factor != 1) {
      const GraphicsStateRecord before = *target->current();
      if (ErrorCode rc = ShrinkSpace(ctx, factor, false)) return rc;
      ErrorCode rc = EmitPath(ctx, Scaled(std::move(path), factor));
      if (rc == kOk) rc = EmitOperator(ctx, mode == kOpClipEvenOdd ? kOpClipEvenOdd : kOpClip);
      if (rc == kOk) rc = EmitOperator(ctx, kOpEndPath);
      if (rc == kOk) rc = ShrinkSpace(ctx, factor, true);
      // The record's matrix as it was, without the rounding of the two products.
      GraphicsStateRecord& now = *ctx.current_target()->current();
      now.ctm = before.ctm;
      now.decimals = before.decimals;
      return rc;
    }
    if (ErrorCode rc = EmitPath(ctx, path)) return rc;
  }
  if (ErrorCode rc = EmitOperator(ctx, mode == kOpClipEvenOdd ? kOpClipEvenOdd : kOpClip)) return rc;
  return EmitOperator(ctx, kOpEndPath);
}

}  // namespace docforge
