#include "graphics/patterns/pattern_store.h"

#include <algorithm>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/object_writer.h"
#include "graphics/patterns/shading_store.h"
#include "graphics/resources/graphics_store.h"

namespace docforge {
namespace {

void ListInTarget(DocumentContext& ctx, int32_t id) {
  ContentTarget* target = ctx.current_target();
  if (!target) return;
  auto& list = target->resources.patterns;
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

bool SameShadingPattern(const PatternRecord& a, const PatternRecord& b) {
  return !a.tiling && !b.tiling && a.shading == b.shading && a.matrix == b.matrix;
}

}  // namespace

ErrorCode GetPattern(DocumentContext& ctx, int32_t id, PatternRecord** record) {
  auto& records = Store(ctx).patterns.records;
  if (id < 1 || static_cast<size_t>(id) > records.size()) return RecordCodeError(ctx, kEmptyPattern);
  *record = &records[id - 1];
  return kOk;
}

ErrorCode CreateShadingPattern(DocumentContext& ctx, const ShadingPatternParams& p, int32_t* id) {
  if (ErrorCode rc = UseShading(ctx, p.shading, kShadingInPattern)) return rc;
  PatternRecord record;
  record.shading = p.shading;
  if (p.matrixFlag) record.matrix.assign(p.matrix, p.matrix + 6);
  auto& records = Store(ctx).patterns.records;
  if (ContentTarget* target = ctx.current_target()) {
    for (int32_t listed : target->resources.patterns) {
      if (SameShadingPattern(records[listed - 1], record)) {
        *id = listed;
        return kOk;
      }
    }
  }
  auto found = std::find_if(records.begin(), records.end(),
                            [&](const PatternRecord& r) { return SameShadingPattern(r, record); });
  if (found == records.end()) {
    record.object = {NewObjectNumber(ctx), 0};
    records.push_back(std::move(record));
    found = records.end() - 1;
  }
  *id = static_cast<int32_t>(found - records.begin()) + 1;
  ListInTarget(ctx, *id);
  return kOk;
}

int32_t AddTilingPattern(DocumentContext& ctx, ObjectRef object, bool uncoloured) {
  auto& records = Store(ctx).patterns.records;
  PatternRecord record;
  record.object = object;
  record.tiling = true;
  record.uncoloured = uncoloured;
  records.push_back(std::move(record));
  int32_t id = static_cast<int32_t>(records.size());
  ListInTarget(ctx, id);
  return id;
}

ErrorCode UsePattern(DocumentContext& ctx, int32_t id, PatternRecord** record) {
  if (ErrorCode rc = GetPattern(ctx, id, record)) return rc;
  (*record)->used = true;
  ListInTarget(ctx, id);
  return kOk;
}

}  // namespace docforge
