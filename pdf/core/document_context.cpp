/*
 * Builds a document's context with its three subsystems and finds the graphics state that output
 * goes to.
 */
#include "core/document_context.h"

namespace docforge {

DocumentContext::DocumentContext()
    : text(MakeTextServices()),
      interactive(MakeInteractiveServices()),
      graphics(MakeGraphicsServices()) {}

DocumentContext::~DocumentContext() = default;

GraphicsStateRecord* OutputGraphicsState(DocumentContext& ctx) {
  if (ContentTarget* target = ctx.current_target()) {
    if (GraphicsStateRecord* gs = target->current()) return gs;
  }
  // Once any page was created, the page target serves, even after that page closed.
  if (ctx.page_started) return ctx.page.target.current();
  return nullptr;
}

}  // namespace docforge
