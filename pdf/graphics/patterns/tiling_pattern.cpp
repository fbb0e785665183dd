#include "graphics/patterns/tiling_pattern.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/object_writer.h"
#include "core/output_sink.h"
#include "core/page_tree.h"
#include "core/serializer.h"
#include "graphics/color/color_space_writer.h"
#include "graphics/forms/form_xobject.h"
#include "graphics/graphics_state_stack.h"
#include "graphics/patterns/pattern_store.h"
#include "graphics/patterns/shading_writer.h"
#include "graphics/resources/graphics_store.h"

namespace docforge {
namespace {

constexpr int32_t kKindTilingPattern = 17;

ErrorCode WriteTilingPattern(DocumentContext& ctx, const TilingParams& p, const ContentTarget& cell) {
  ctx.column = 0;
  if (ErrorCode rc = OutPrintf(ctx, "<<\n/Type /Pattern\n/Resources ")) return rc;
  if (ErrorCode rc = WriteResources(ctx, cell.resources)) return rc;
  // The box and steps are lengths of the cell's space, which the matrix takes to the page.
  const int decimals = cell.states.empty() ? kLengthDecimals : cell.states.front().decimals;
  std::string d = "/PatternType 1\n/PaintType " + std::to_string(p.paintType) + "\n/TilingType " +
                  std::to_string(p.tilingType) + "\n/BBox [";
  for (float v : p.bbox) d += FormatLength(v, decimals) + " ";
  d += "]\n/XStep " + FormatLength(p.xStep, decimals) + "\n/YStep " + FormatLength(p.yStep, decimals) + "\n";
  std::vector<float> matrix(p.matrix, p.matrix + 6);
  if (p.matrixFlag && !NearIdentity(matrix)) d += "/Matrix [" + MatrixText(matrix) + "]\n";
  ctx.column = 0;
  if (ErrorCode rc = OutPrintf(ctx, "%s", d.c_str())) return rc;
  const auto& data = cell.capture.data;
  return WriteStreamObject(ctx, data.data(), data.size(), ContentFilters(ctx));
}

}  // namespace

ErrorCode BeginTilingPattern(DocumentContext& ctx, TilingParams* params) {
  auto cell = std::make_unique<ContentTarget>();
  cell->kind = TargetKind::kCell;
  std::copy(params->bbox, params->bbox + 4, cell->bbox.begin());
  if (ErrorCode rc = OpenDefinition(ctx, *cell, false)) return rc;
  // The cell's lengths are written at the decimals its matrix to the page asks for.
  if (params->matrixFlag) {
    GraphicsStateRecord& start = *cell->current();
    start.ctm = {params->matrix[0], params->matrix[1], params->matrix[2], params->matrix[3], 0, 0};
    start.decimals = LengthDecimals(start.ctm);
  }
  params->target = cell.get();
  Store(ctx).patterns.open_cells.push_back(std::move(cell));
  return kOk;
}

ErrorCode EndTilingPattern(DocumentContext& ctx, TilingParams* params, int32_t* id) {
  auto& cells = Store(ctx).patterns.open_cells;
  // Only the cell on top of the target stack may end: the caller's pointer is checked
  // against the library's own cells, never followed.
  auto found = std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return c.get() == params->target; });
  if (!params->target || found == cells.end() || ctx.current_target() != found->get())
    return RecordCodeError(ctx, kEmptyPointer);
  // The definition is unwound before its cell leaves the store; a failed end discards
  // the cell.
  ErrorCode closed = CloseDefinition(ctx);
  // The writer may run later, from the request stack, so it shares the cell.
  std::shared_ptr<const ContentTarget> cell = std::move(*found);
  cells.erase(found);
  params->target = nullptr;
  if (closed) return closed;
  ObjectRef object{NewObjectNumber(ctx), 0};
  TilingParams p = *params;
  // A cell ended inside a form or another cell goes to the file, never into the
  // enclosing definition's content.
  ErrorCode written = WriteOutsideCapture(ctx, [&] {
    return WriteObject(ctx, kKindTilingPattern, object.number,
                       [p, cell](DocumentContext& c) { return WriteTilingPattern(c, p, *cell); });
  });
  if (written) return written;
  *id = AddTilingPattern(ctx, object, params->paintType == 2);
  return kOk;
}

bool InsideTilingPattern(DocumentContext& ctx) {
  for (const auto& cell : Store(ctx).patterns.open_cells) {
    if (std::find(ctx.targets.begin(), ctx.targets.end(), cell.get()) != ctx.targets.end()) return true;
  }
  return false;
}

}  // namespace docforge
