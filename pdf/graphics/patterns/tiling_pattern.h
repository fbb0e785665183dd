// Tiling patterns: the cell drawn between BeginTilingPattern and EndTilingPattern into a
// content target of its own, written as a pattern stream when it ends.
#pragma once

#include <cstdint>

#include "core/error_codes.h"
#include "docforge.h"

namespace docforge {

struct DocumentContext;

// Ends the open content stream and routes output into the new cell; params->target is
// set to the cell.
ErrorCode BeginTilingPattern(DocumentContext& ctx, TilingParams* params);
// 3027 when params->target is not the cell being drawn (also while a form or pattern
// begun inside it is still open). Writes the pattern, clears params->target and gives
// the pattern's id.
ErrorCode EndTilingPattern(DocumentContext& ctx, TilingParams* params, int32_t* id);

// Whether the current content lies inside a tiling cell being drawn.
bool InsideTilingPattern(DocumentContext& ctx);

}  // namespace docforge
