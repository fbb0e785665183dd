// Colour operators of the current content: device colours (g G rg RG k K), colour-space
// selection (cs CS) and colour values in a selected space (sc SC, or scn SCN where PDF
// requires them). The device-colour and colour-space operators are skipped when the
// graphics state already holds the value.
#pragma once

#include <cstdint>

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

// Which side of the graphics state an operator sets.
enum class PaintSide { kFill, kStroke };

ErrorCode EmitGray(DocumentContext& ctx, PaintSide side, float gray);
ErrorCode EmitRGB(DocumentContext& ctx, PaintSide side, float r, float g, float b);
ErrorCode EmitCMYK(DocumentContext& ctx, PaintSide side, float c, float m, float y, float k);
// "/CS<id> cs" (or CS) for a colour-space id of the document's store.
ErrorCode EmitColorSpace(DocumentContext& ctx, PaintSide side, int32_t id);
// The colour in the side's selected space: as many of the four values as the space has
// components; 3047 when the side has no known space.
ErrorCode EmitColor(DocumentContext& ctx, PaintSide side, float c0, float c1, float c2, float c3);

// Colour by operator code (8 g, 9 G, 10 k, 11 K, 12 rg, 13 RG, 14 sc, 15 SC); any other
// code is 3006.
ErrorCode SetColorByMode(DocumentContext& ctx, int32_t mode, float c1, float c2, float c3, float c4);

}  // namespace docforge
