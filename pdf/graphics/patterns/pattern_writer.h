// Patterns in the file: the /Pattern entry of a /Resources dictionary and, at close,
// the shading patterns that were selected.
#pragma once

#include "core/error_codes.h"
#include "core/content_target.h"

namespace docforge {

struct DocumentContext;

// Tiling patterns (written when they end) and used shading patterns, as /PAT<id>.
ErrorCode WritePatternEntries(DocumentContext& ctx, const ResourceSet& resources);
ErrorCode WriteShadingPatterns(DocumentContext& ctx);

}  // namespace docforge
