// Selecting a pattern as the fill or stroke colour: "/PAT<id> scn" (or SCN), preceded by
// the colour of an uncoloured tiling pattern; skipped when the side already holds it.
#pragma once

#include <cstdint>

#include "core/error_codes.h"
#include "docforge.h"

namespace docforge {

struct DocumentContext;

// operator_code 16 scn or 17 SCN (else 3006). Nothing is done without a content target.
// 3059 for an unknown pattern, 3052 when the side's colour space is no Pattern space (or,
// for an uncoloured pattern, one without a base space), 3048 for an uncoloured pattern
// without `color`.
ErrorCode SelectPattern(DocumentContext& ctx, int32_t id, int32_t operator_code, const ColorValues* color);

}  // namespace docforge
