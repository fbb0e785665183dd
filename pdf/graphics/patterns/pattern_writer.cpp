/*
 * Writes the document's pattern objects and the /Pattern entry of a /Resources dictionary.
 * WritePatternEntries names a listed pattern as /PAT<id> only if it is a tiling pattern or a
 * selected shading pattern. At close, WriteShadingPatterns hands each selected shading pattern to
 * WriteObject as a PatternType 2 object; its writer looks the record up by id only when it runs.
 * That object refers to the pattern's shading object.
 */
#include "graphics/patterns/pattern_writer.h"

#include <string>

#include "core/document_context.h"
#include "core/object_writer.h"
#include "core/output_sink.h"
#include "core/serializer.h"
#include "graphics/color/color_space_writer.h"
#include "graphics/patterns/pattern_store.h"
#include "graphics/patterns/shading_store.h"
#include "graphics/patterns/shading_writer.h"
#include "graphics/resources/graphics_store.h"

namespace docforge {
namespace {

constexpr int32_t kKindShadingPattern = 1701;

// A tiling pattern already has its object when it ends, but WriteShadingPatterns skips an
// unselected shading pattern, so naming one would refer to an object that is never written.
bool Written(const PatternRecord& p) { return p.tiling || p.used; }

ErrorCode WriteShadingPattern(DocumentContext& ctx, int32_t id) {
  PatternRecord* pattern = nullptr;
  ShadingRecord* shading = nullptr;
  if (ErrorCode rc = GetPattern(ctx, id, &pattern)) return rc;
  if (ErrorCode rc = GetShading(ctx, pattern->shading, &shading)) return rc;
  std::string d = "<< /Type /Pattern\n/PatternType 2\n/Shading " + ReferenceText(shading->object) + "\n";
  // An empty matrix, or one within 0.01 of the identity, is left out so the default applies; for
  // example {1,0,0,1,0.005,0} writes no /Matrix.
  if (!pattern->matrix.empty() && !NearIdentity(pattern->matrix)) d += "/Matrix [" + MatrixText(pattern->matrix) + "]\n";
  ctx.column = 0;
  return OutPrintf(ctx, "%s>>\n", d.c_str());
}

}  // namespace

ErrorCode WritePatternEntries(DocumentContext& ctx, const ResourceSet& resources) {
  const auto& records = Store(ctx).patterns.records;
  std::string text;
  for (int32_t id : resources.patterns) {
    // Ids are index + 1, so pattern 3 is records[2].
    const PatternRecord& p = records[id - 1];
    if (Written(p)) text += "/PAT" + std::to_string(id) + " " + ReferenceText(p.object) + "\n";
  }
  // When no listed pattern is written, for example when a target lists only unselected shading
  // patterns, no /Pattern key appears at all.
  if (text.empty()) return kOk;
  ctx.column = 0;
  return OutPrintf(ctx, "/Pattern <<\n%s>>\n", text.c_str());
}

ErrorCode WriteShadingPatterns(DocumentContext& ctx) {
  const auto& records = Store(ctx).patterns.records;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].tiling || !records[i].used) continue;
    int32_t id = static_cast<int32_t>(i) + 1;
    if (ErrorCode rc = WriteObject(ctx, kKindShadingPattern, records[i].object.number,
                                   [id](DocumentContext& c) { return WriteShadingPattern(c, id); }))
      return rc;
  }
  return kOk;
}

}  // namespace docforge
