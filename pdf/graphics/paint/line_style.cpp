#include "graphics/paint/line_style.h"

#include <algorithm>
#include <cmath>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/float_compare.h"
#include "core/serializer.h"
#include "graphics/content_gate.h"
#include "graphics/paint/operator_writer.h"

namespace docforge {
namespace {

ErrorCode EmitIntegerOperator(DocumentContext& ctx, int32_t code, int32_t value) {
  const char* name = nullptr;
  if (ErrorCode rc = BeginOperator(ctx, code, &name)) return rc;
  if (ErrorCode rc = PutInteger(ctx, value)) return rc;
  return EndOperator(ctx, name);
}

// The decimals that keep `digits` significant digits of a value that is not 0.
int DecimalsForDigits(float value, int digits) {
  if (!(std::fabs(value) > 0)) return 0;
  return std::min(kMaxLengthDecimals, digits - 1 - static_cast<int>(std::floor(std::log10(std::fabs(value)))));
}

}  // namespace

bool DashPatternEqual(const DashPattern& a, const DashPattern& b, int decimals) {
  if (!a.known || !b.known) return false;
  if (a.array.empty() && b.array.empty()) return true;
  return a.array == b.array && std::fabs(a.phase - b.phase) <= DecimalTolerance(decimals);
}

ErrorCode EmitLineWidth(DocumentContext& ctx, float width) {
  ContentTarget* target = ctx.current_target();
  if (!target || !target->current()) return RecordCodeError(ctx, kEmptyPageParameters);
  // A width a form took from its placement cannot be written back: the stream keeps the
  // one it holds.
  if (std::isnan(width)) return kOk;
  if (ErrorCode rc = FlushTextChanging(ctx, PendingTextSetting::kLineStyle, nullptr)) return rc;
  target = ctx.current_target();
  // Widths a hundredth of a point apart on the page draw alike: a tenth of the unit of
  // the last place the width is written with.
  const int decimals = target->current()->decimals;
  const double tolerance = DecimalTolerance(decimals - 1);
  if (std::fabs(width - target->current()->line_width) <= tolerance) return kOk;
  const char* name = nullptr;
  if (ErrorCode rc = BeginOperator(ctx, kOpLineWidth, &name)) return rc;
  // A width below the precision keeps its first digits: 0 is the thinnest line a device
  // draws, which is not what a width too small to see asks for.
  if (ErrorCode rc = PutReal(ctx, width, std::max(decimals, DecimalsForDigits(width, 3)))) return rc;
  if (ErrorCode rc = EndOperator(ctx, name)) return rc;
  ctx.current_target()->current()->line_width = width;
  return kOk;
}

// Caps and joins are 0, 1 or 2: readers stop at any other value.
ErrorCode EmitLineCap(DocumentContext& ctx, int32_t cap) {
  if (cap < 0 || cap > 2) {
    return RecordError(ctx, kInvalidRange, u"%ls\nthe cap is %d: pl_SetLineCap takes 0 (butt), 1 (round) or 2 (square)",
                       {ErrorMessage(MessageEntryForCode(kInvalidRange)), cap});
  }
  return EmitIntegerOperator(ctx, kOpLineCap, cap);
}

ErrorCode EmitLineJoin(DocumentContext& ctx, int32_t join) {
  if (join < 0 || join > 2) {
    return RecordError(ctx, kInvalidRange, u"%ls\nthe join is %d: pl_SetLineJoin takes 0 (miter), 1 (round) or 2 (bevel)",
                       {ErrorMessage(MessageEntryForCode(kInvalidRange)), join});
  }
  return EmitIntegerOperator(ctx, kOpLineJoin, join);
}

ErrorCode EmitMiterLimit(DocumentContext& ctx, float limit) {
  if (limit < 0) return RecordReasonError(ctx, kInvalidRange, u"the miter limit is below 0: give a limit of 0 or more");
  return EmitOperator(ctx, kOpMiterLimit, {limit});
}

ErrorCode EmitDash(DocumentContext& ctx, const DashPattern& dash) {
  ContentTarget* target = ctx.current_target();
  if (!target || !target->current()) return RecordCodeError(ctx, kEmptyPageParameters);
  if (!dash.known) return kOk;  // as for the width: the stream keeps the dash it holds
  if (ErrorCode rc = FlushTextChanging(ctx, PendingTextSetting::kLineStyle, nullptr)) return rc;
  target = ctx.current_target();
  // Lengths of user space, compared and written at the precision the matrix asks for.
  const int decimals = target->current()->decimals;
  if (DashPatternEqual(dash, target->current()->dash, decimals)) return kOk;
  const char* name = nullptr;
  if (ErrorCode rc = BeginOperator(ctx, kOpDash, &name)) return rc;
  ctx.current_target()->current()->dash = dash;
  if (ErrorCode rc = PutKeyword(ctx, "[", KeywordMode::kNoSeparator)) return rc;
  for (float length : dash.array) {
    // A length below the precision keeps its first digits: rounded to 0 it would draw
    // another pattern, and an array of zeros is none a reader takes.
    if (ErrorCode rc = PutReal(ctx, length, std::max(decimals, DecimalsForDigits(length, 3)))) return rc;
  }
  if (ErrorCode rc = PutKeyword(ctx, "]", KeywordMode::kNoSeparator)) return rc;
  if (ErrorCode rc = PutReal(ctx, dash.phase, decimals)) return rc;
  return EndOperator(ctx, name);
}

ErrorCode SetDashPattern(DocumentContext& ctx, std::span<const float> lengths, float phase) {
  DashPattern dash;
  dash.array.assign(lengths.begin(), lengths.end());
  dash.phase = phase;
  return EmitDash(ctx, dash);
}

}  // namespace docforge
