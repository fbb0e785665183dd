// The stack of content targets (the current one on top), each target's stack of
// graphics-state records mirroring the q/Q written, and the capture buffers of forms and
// patterns.
#pragma once

#include <functional>

#include "core/error_codes.h"
#include "core/content_target.h"

namespace docforge {

struct DocumentContext;

void PushContentTarget(DocumentContext& ctx, ContentTarget* target);
void PopContentTarget(DocumentContext& ctx);
// Removes `target` wherever it stands in the stack.
void RemoveContentTarget(DocumentContext& ctx, ContentTarget* target);

// Pushes the creation-value record when the target has none.
void InitTargetGraphicsState(ContentTarget& target);
// Pushes a copy of the top record (a fresh one for an empty stack).
void PushGraphicsStateCopy(ContentTarget& target);
void DropGraphicsState(ContentTarget& target);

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
