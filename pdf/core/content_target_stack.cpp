/*
 * Keeps the document's stack of content targets, the current one last, and each target's stack of
 * graphics-state records; popping an empty stack does nothing, so an unbalanced pop leaves the
 * stack as it is.
 */
#include "core/content_target_stack.h"

#include <algorithm>

#include "core/document_context.h"

namespace docforge {

void PushContentTarget(DocumentContext& ctx, ContentTarget* target) { ctx.targets.push_back(target); }

void PopContentTarget(DocumentContext& ctx) {
  if (!ctx.targets.empty()) ctx.targets.pop_back();
}

void RemoveContentTarget(DocumentContext& ctx, ContentTarget* target) {
  // Every entry equal to `target` goes, so a target pushed twice leaves none behind.
  std::erase(ctx.targets, target);
}

void InitTargetGraphicsState(ContentTarget& target) {
  if (!target.current()) target.states.emplace_back();
}

void PushGraphicsStateCopy(ContentTarget& target) {
  if (target.states.empty()) {
    target.states.emplace_back();
  } else {
    GraphicsStateRecord copy = target.states.back();
    target.states.push_back(std::move(copy));
  }
}

void DropGraphicsState(ContentTarget& target) {
  if (!target.states.empty()) target.states.pop_back();
}

}  // namespace docforge
