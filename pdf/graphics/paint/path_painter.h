// Painting and clipping: the recorded path is written with its painting or clipping
// operator in one go. An empty path writes nothing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/error_codes.h"
#include "core/content_target.h"

namespace docforge {

struct DocumentContext;

// Each segment with its operator; codes outside 300..306 are skipped.
ErrorCode EmitPath(DocumentContext& ctx, const std::vector<PathPoint>& path);
// pl_Paint: modes 400..409; another mode is 3008 before anything is written. Fills are
// written with a solid dash, the previous dash restored afterwards.
ErrorCode PaintPath(DocumentContext& ctx, int32_t mode);
// pl_PathClip with PDF coordinates: the closed polygon of `points` (x, y pairs), or the
// recorded path when there are none; 501 even-odd, else nonzero; then "n".
ErrorCode ClipPath(DocumentContext& ctx, std::span<const float> points, int32_t mode);

}  // namespace docforge
