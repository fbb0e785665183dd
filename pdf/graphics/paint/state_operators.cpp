/*
 * Writes the graphics-state operators q, Q, cm, ri, Do, sh and BMC/EMC, each between BeginOperator
 * and EndOperator, with name operands going through PutName. A cm's matrix is written with the
 * decimals of the space its translation is given in. DecimalsBeforePending recovers those decimals
 * from the record's matrix and its pending product. On a flipped y-down page a shading is wrapped
 * in q … Q with a translation by the record's flip height.
 */
#include "graphics/paint/state_operators.h"

#include <cmath>
#include <string>

#include "core/document_context.h"
#include "core/serializer.h"
#include "graphics/content_gate.h"
#include "graphics/paint/operator_writer.h"

namespace docforge {
namespace {

// BeginOperator hands back the operator's name, and EndOperator writes it after the single name
// operand. An error from either step, or from the name, ends the call with nothing more written.
ErrorCode EmitNameOperator(DocumentContext& ctx, int32_t code, std::string_view name_operand) {
  const char* name = nullptr;
  if (ErrorCode rc = BeginOperator(ctx, code, &name)) return rc;
  if (ErrorCode rc = PutName(ctx, name_operand)) return rc;
  return EndOperator(ctx, name);
}

// Rendering intents by their pl_SetIntent number, 1 first.
constexpr const char* kRenderingIntents[] = {"RelativeColorimetric", "AbsoluteColorimetric", "Saturation",
                                             "Perceptual"};

// The decimals of the space a cm's translation is given in: the matrix in force before the
// product still pending, which the record's matrix already holds (ctm = pending x before).
int DecimalsBeforePending(const GraphicsStateRecord& gs) {
  // Undoes the pending product by multiplying the inverse of its linear part onto the record's
  // matrix. Only a to d count for LengthDecimals, so the translation is left at 0. Example:
  // pending 2 0 0 2 and ctm 4 0 0 4 give det 4, inverse 0.5 0 0 0.5, and before 2 0 0 2.
  const Matrix& p = gs.pending_cm;
  // With no pending product, the record's decimals already belong to the earlier space.
  if (p == kIdentityMatrix) return gs.decimals;
  const double det = double(p[0]) * p[3] - double(p[1]) * p[2];
  // A zero or NaN determinant has no inverse, so the record's decimals stand.
  if (!(std::fabs(det) > 0)) return gs.decimals;
  const double i0 = p[3] / det, i1 = -p[1] / det, i2 = -p[2] / det, i3 = p[0] / det;
  const Matrix& c = gs.ctm;
  const Matrix before = {float(i0 * c[0] + i1 * c[2]), float(i0 * c[1] + i1 * c[3]), float(i2 * c[0] + i3 * c[2]),
                         float(i2 * c[1] + i3 * c[3]), 0, 0};
  return LengthDecimals(before);
}

}  // namespace

const char* RenderingIntentName(int32_t intent) {
  // Intents 1..4 map to indexes 0..3; for example 4 gives "Perceptual", and 0 or 5 gives null.
  if (intent < 1 || intent > static_cast<int32_t>(std::size(kRenderingIntents))) return nullptr;
  return kRenderingIntents[intent - 1];
}

ErrorCode EmitSaveState(DocumentContext& ctx) { return EmitOperator(ctx, kOpSave); }

ErrorCode EmitRestoreState(DocumentContext& ctx) { return EmitOperator(ctx, kOpRestore); }

ErrorCode EmitConcatMatrix(DocumentContext& ctx, const Matrix& m) {
  const char* name = nullptr;
  if (ErrorCode rc = BeginOperator(ctx, kOpConcat, &name)) return rc;
  const ContentTarget* target = ctx.current_target();
  const GraphicsStateRecord* gs = target ? target->current() : nullptr;
  // Without a target or state record, the matrix is written with the default length decimals.
  if (ErrorCode rc = PutMatrix(ctx, m, gs ? DecimalsBeforePending(*gs) : kLengthDecimals)) return rc;
  return EndOperator(ctx, name);
}

ErrorCode EmitRenderingIntent(DocumentContext& ctx, std::string_view name) {
  return EmitNameOperator(ctx, kOpIntent, name);
}

ErrorCode EmitXObject(DocumentContext& ctx, std::string_view name) { return EmitNameOperator(ctx, kOpXObject, name); }

ErrorCode EmitShading(DocumentContext& ctx, int32_t id) {
  const std::string name = "SH" + std::to_string(id);
  const ContentTarget* target = ctx.current_target();
  const GraphicsStateRecord* gs = target ? target->current() : nullptr;
  // The flip applies only on a y-down page, outside a definition, once at least one cm has folded
  // the flip into the record.
  const bool flipped = (ctx.flags & kYAxisDown) && !(ctx.flags & kInsideDefinition) && gs && gs->cm_count > 0;
  if (!flipped) return EmitNameOperator(ctx, kOpShading, name);
  const float height = gs->flip_height;
  // The q … Q keeps the upward move by the flip height from outlasting the shading.
  if (ErrorCode rc = EmitSaveState(ctx)) return rc;
  if (ErrorCode rc = EmitConcatMatrix(ctx, {1, 0, 0, 1, 0, -height})) return rc;
  if (ErrorCode rc = EmitNameOperator(ctx, kOpShading, name)) return rc;
  return EmitRestoreState(ctx);
}

ErrorCode EmitBeginMarkedContent(DocumentContext& ctx) { return EmitOperator(ctx, kOpBeginMarkedContent); }

ErrorCode EmitBeginMarkedContent(DocumentContext& ctx, std::string_view tag) {
  return EmitNameOperator(ctx, kOpBeginMarkedContent, tag);
}

ErrorCode EmitEndMarkedContent(DocumentContext& ctx) { return EmitOperator(ctx, kOpEndMarkedContent); }

}  // namespace docforge
