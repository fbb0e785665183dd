// pl_PushState and pl_PopState: "q" and "Q" on the current content target.
#include "core/handle.h"
#include "graphics/graphics_state_stack.h"

using namespace docforge;

extern "C" {

DOCFORGE_API int pl_PushState(PL_HANDLE handle) {
  if (int refused = Admit(handle, CallClass::kDraw)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return PushGraphicsState(ctx); });
}

DOCFORGE_API int pl_PopState(PL_HANDLE handle) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  if (IsNullHandle(ctx)) return kEmptyPointer;
  // A pop without its push is answered, not recorded: q and Q stay balanced and the
  // document holds nothing wrong, so its close must not fail for it.
  const ContentTarget* target = ctx.current_target();
  if (target && target->states.size() == 1) return kEmptyPointer;
  return RunExport(ctx, [&] { return PopGraphicsState(ctx); });
}

}  // extern "C"
