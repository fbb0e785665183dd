/*
 * Writes the start of a text object; the base text subsystem resets the text point to the origin
 * and the text matrix to identity.
 */
#include "core/document_services.h"

#include "core/document_context.h"
#include "core/serializer.h"

namespace docforge {

ErrorCode WriteBeginText(DocumentContext& ctx, void (*reset)(GraphicsStateRecord&)) {
  ContentTarget* target = ctx.current_target();
  if (!target || (ctx.flags & kTextObjectBegin)) return kOk;
  // The flag is held while BT is written so a call made meanwhile returns at once; it is cleared
  // even when writing failed.
  ctx.flags |= kTextObjectBegin;
  ErrorCode rc = PutNewline(ctx);
  if (rc == kOk) rc = PutKeyword(ctx, "BT", KeywordMode::kSeparated);
  target->insertion = InsertionState::kInText;
  if (GraphicsStateRecord* gs = target->current()) reset(*gs);
  ctx.flags &= ~kTextObjectBegin;
  return rc;
}

ErrorCode TextServices::BeginTextObject(DocumentContext& ctx) {
  return WriteBeginText(ctx, [](GraphicsStateRecord& gs) {
    gs.text.point = {0, 0};
    gs.text.matrix = {1, 0, 0, 1, 0, 0};
  });
}

}  // namespace docforge
