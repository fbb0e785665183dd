// pl_* exports of shadings and patterns.
#include "core/handle.h"
#include "graphics/content_gate.h"
#include "graphics/paint/state_operators.h"
#include "graphics/patterns/pattern_selection.h"
#include "graphics/patterns/pattern_store.h"
#include "graphics/patterns/shading_store.h"
#include "graphics/patterns/tiling_pattern.h"

using namespace docforge;

extern "C" {

// Admit refuses the call with a nonzero code before the context is touched. kAnywhere lets
// creation happen outside drawing, and RunExport runs the body and returns its code.
DOCFORGE_API int pl_CreateShading(PL_HANDLE handle, const ShadingParams* params, int32_t* id) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    // Null pointers are recorded as kEmptyPointer before anything is stored.
    if (!params || !id) return RecordCodeError(ctx, kEmptyPointer);
    return CreateShading(ctx, *params, id);
  });
}

DOCFORGE_API int pl_Shading(PL_HANDLE handle, int32_t id) {
  if (int refused = Admit(handle, CallClass::kDraw)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    // UseShading marks the shading as painted, with the user-space decimals, before "sh" is
    // written. If it fails, nothing reaches the content.
    if (ErrorCode rc = UseShading(ctx, id, kShadingPainted, UserDecimals(ctx))) return rc;
    return EmitShading(ctx, id);
  });
}

DOCFORGE_API int pl_CreatePattern2(PL_HANDLE handle, const ShadingPatternParams* params, int32_t* id) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (!params || !id) return RecordCodeError(ctx, kEmptyPointer);
    return CreateShadingPattern(ctx, *params, id);
  });
}

DOCFORGE_API int pl_BgnPattern1(PL_HANDLE handle, TilingParams* params) {
  // Begin and end use their own call classes, kBeginCell and kEndCell, so Admit can hold the two
  // to their order.
  if (int refused = Admit(handle, CallClass::kBeginCell)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (!params) return RecordCodeError(ctx, kEmptyPointer);
    return BeginTilingPattern(ctx, params);
  });
}

DOCFORGE_API int pl_EndPattern1(PL_HANDLE handle, TilingParams* params, int32_t* id) {
  if (int refused = Admit(handle, CallClass::kEndCell)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (!params || !id) return RecordCodeError(ctx, kEmptyPointer);
    return EndTilingPattern(ctx, params, id);
  });
}

DOCFORGE_API int pl_SetPattern(PL_HANDLE handle, int32_t id, int32_t operatorCode, const ColorValues* color) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  // `color` is passed on unchecked; SelectPattern requires it only for an uncoloured pattern.
  return RunExport(ctx, [&] { return SelectPattern(ctx, id, operatorCode, color); });
}

}  // extern "C"
