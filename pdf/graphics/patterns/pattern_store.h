// The document's patterns, shading patterns (type 2) and tiling patterns (type 1) under
// one numbering; the tiling patterns whose cell is being drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/error_codes.h"
#include "docforge.h"
#include "core/content_target.h"

namespace docforge {

struct DocumentContext;

struct PatternRecord {
  int32_t shading = 0;        // 0 for a tiling pattern
  std::vector<float> matrix;  // six values, or empty
  ObjectRef object;
  bool tiling = false;
  bool uncoloured = false;  // a tiling pattern of paint type 2
  bool used = false;        // selected by scn or SCN
};

struct PatternStore {
  std::vector<PatternRecord> records;  // id = index + 1
  // Targets of tiling patterns begun and not yet ended.
  std::vector<std::unique_ptr<ContentTarget>> open_cells;
};

// 3059 (recorded) for an id outside 1..count.
ErrorCode GetPattern(DocumentContext& ctx, int32_t id, PatternRecord** record);
// Uses the shading for a pattern (3058 for an unknown one) and gives the id of an equal
// or a new shading pattern, listed in the current target's resources.
ErrorCode CreateShadingPattern(DocumentContext& ctx, const ShadingPatternParams& params, int32_t* id);
// Appends a written tiling pattern and lists it in the current target's resources.
int32_t AddTilingPattern(DocumentContext& ctx, ObjectRef object, bool uncoloured);
// Marks the pattern used and lists it in the current target's resources (3059).
ErrorCode UsePattern(DocumentContext& ctx, int32_t id, PatternRecord** record);

}  // namespace docforge
