// pl_* exports of form XObjects.
#include "core/handle.h"
#include "core/page_geometry.h"
#include "graphics/forms/form_xobject.h"

using namespace docforge;

extern "C" {

// Admit may refuse the call for its class before the context is fetched, and its nonzero code is
// returned as is; RunExport then runs the body.
DOCFORGE_API int pl_BgnForm(PL_HANDLE handle, float llx, float lly, float urx, float ury) {
  if (int refused = Admit(handle, CallClass::kBeginForm)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return BeginForm(ctx, llx, lly, urx, ury); });
}

DOCFORGE_API int pl_EndForm(PL_HANDLE handle, int32_t* formNumber) {
  if (int refused = Admit(handle, CallClass::kEndForm)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return EndForm(ctx, formNumber); });
}

// When kYAxisDown is set, only y is flipped, inside RunExport and before PutForm; x, width and
// height pass through unchanged.
DOCFORGE_API int pl_PutForm(PL_HANDLE handle, int32_t formNumber, float x, float y, float width, float height) {
  if (int refused = Admit(handle, CallClass::kDraw)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (ctx.flags & kYAxisDown) FlipY(ctx, &y);
    return PutForm(ctx, formNumber, x, y, width, height);
  });
}

}  // extern "C"
