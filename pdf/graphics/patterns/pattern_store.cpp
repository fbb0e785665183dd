/*
 * Keeps the document's pattern records, where an id is the record's 1-based position in the store.
 * Every pattern created or used is also listed once in the current content target's resources.
 * Shading patterns with the same shading and matrix share one record through FindOrAddRecord,
 * while every tiling pattern is appended as a new record.
 */
#include "graphics/patterns/pattern_store.h"

#include <algorithm>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/serializer.h"
#include "graphics/patterns/shading_store.h"
#include "graphics/patterns/store_lookup.h"
#include "graphics/resources/graphics_store.h"

namespace docforge {
namespace {

std::vector<int32_t>* TargetList(DocumentContext& ctx) {
  ContentTarget* target = ctx.current_target();
  return target ? &target->resources.patterns : nullptr;
}

bool SameShadingPattern(const PatternRecord& a, const PatternRecord& b) {
  // A tiling pattern never matches. A pattern without a matrix has an empty vector, so it differs
  // from one given an explicit identity.
  return !a.tiling && !b.tiling && a.shading == b.shading && a.matrix == b.matrix;
}

}  // namespace

ErrorCode GetPattern(DocumentContext& ctx, int32_t id, PatternRecord** record) {
  auto& records = Store(ctx).patterns.records;
  // An id outside 1..size records kEmptyPattern and leaves `record` unset.
  if (id < 1 || static_cast<size_t>(id) > records.size()) return RecordCodeError(ctx, kEmptyPattern);
  *record = &records[id - 1];
  return kOk;
}

ErrorCode CreateShadingPattern(DocumentContext& ctx, const ShadingPatternParams& p, int32_t* id) {
  // The pattern's matrix takes the shading's coordinates to the page.
  const int32_t decimals =
      p.matrixFlag ? LengthDecimals({p.matrix[0], p.matrix[1], p.matrix[2], p.matrix[3], 0, 0}) : kLengthDecimals;
  if (ErrorCode rc = UseShading(ctx, p.shading, kShadingInPattern, decimals)) return rc;
  PatternRecord record;
  record.shading = p.shading;
  if (p.matrixFlag) record.matrix.assign(p.matrix, p.matrix + 6);
  *id = FindOrAddRecord(ctx, Store(ctx).patterns.records, TargetList(ctx), std::move(record), SameShadingPattern);
  return kOk;
}

int32_t AddTilingPattern(DocumentContext& ctx, ObjectRef object, bool uncoloured) {
  auto& records = Store(ctx).patterns.records;
  PatternRecord record;
  record.object = object;
  record.tiling = true;
  record.uncoloured = uncoloured;
  records.push_back(std::move(record));
  // The id is the new size; for example, a third record gets 3.
  int32_t id = static_cast<int32_t>(records.size());
  ListOnce(TargetList(ctx), id);
  return id;
}

ErrorCode UsePattern(DocumentContext& ctx, int32_t id, PatternRecord** record) {
  if (ErrorCode rc = GetPattern(ctx, id, record)) return rc;
  (*record)->used = true;
  ListOnce(TargetList(ctx), id);
  return kOk;
}

}  // namespace docforge
