// The stack of content targets (the current one on top) and each target's stack of
// graphics-state records: the bookkeeping the page tree and the graphics layer share.
// Writing the q and Q that these records mirror is the graphics layer's.
#pragma once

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

}  // namespace docforge
