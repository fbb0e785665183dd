// pl_* exports of colour.
#include "core/handle.h"
#include "graphics/paint/color_emitters.h"

using namespace docforge;

extern "C" {

DOCFORGE_API int pl_SetColor(PL_HANDLE handle, int32_t mode, float c1, float c2, float c3, float c4) {
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return SetColorByMode(ctx, mode, c1, c2, c3, c4); });
}

}  // extern "C"
