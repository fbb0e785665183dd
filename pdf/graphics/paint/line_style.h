// Line-style operators: width, cap, join, miter limit and dash. Width and dash are
// skipped when the graphics state already holds the value; cap, join and miter limit
// are always written.
#pragma once

#include <cstdint>
#include <span>

#include "core/error_codes.h"
#include "core/content_target.h"

namespace docforge {

struct DocumentContext;

ErrorCode EmitLineWidth(DocumentContext& ctx, float width);
ErrorCode EmitLineCap(DocumentContext& ctx, int32_t cap);
ErrorCode EmitLineJoin(DocumentContext& ctx, int32_t join);
ErrorCode EmitMiterLimit(DocumentContext& ctx, float limit);
ErrorCode EmitDash(DocumentContext& ctx, const DashPattern& dash);
// The dash from a caller's lengths and phase.
ErrorCode SetDashPattern(DocumentContext& ctx, std::span<const float> lengths, float phase);

// Two dashes of no elements are equal whatever their phases; otherwise the elements
// must be equal and the phases within 10^-decimals (0.001 under the identity). A dash a
// form took from its placement equals none.
bool DashPatternEqual(const DashPattern& a, const DashPattern& b, int decimals = 3);

}  // namespace docforge
