// The q/Q written into the current target with the graphics-state records that mirror
// them, and the capture buffers of forms and patterns. The stacks themselves are kept by
// the writer core (core/content_target_stack.h).
#pragma once

#include <functional>

#include "core/content_target_stack.h"
#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

// "q" and a copy of the current record; 3016 without a content target.
ErrorCode PushGraphicsState(DocumentContext& ctx);
// "Q" and the record below becomes current, its text state copied back to the context;
// 3027 when no matching push is left.
ErrorCode PopGraphicsState(DocumentContext& ctx);

// Flushes pending text, then collects output into `buffer` until EndContentCapture.
ErrorCode BeginContentCapture(DocumentContext& ctx, CaptureBuffer* buffer);
ErrorCode EndContentCapture(DocumentContext& ctx);

// Runs `write` with the output going to the file: while a form or pattern is being
// captured, the capture is suspended around it and resumed with the same buffer and
// target, so objects written during a definition leave the definition's content put.
ErrorCode WriteOutsideCapture(DocumentContext& ctx, const std::function<ErrorCode()>& write);

}  // namespace docforge
