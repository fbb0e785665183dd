#include "core/content_stream.h"

#include <vector>

#include "core/content_pipeline.h"
#include "core/document_context.h"
#include "core/object_writer.h"
#include "core/output_sink.h"
#include "core/serializer.h"

namespace docforge {

void OpenPageContent(DocumentContext& ctx) {
  ctx.page.content.clear();
  ctx.page.content_open = true;
  ctx.page.glyph_placed_text = false;
}

ErrorCode ClosePageContent(DocumentContext& ctx) {
  PageState& page = ctx.page;
  if (!page.content_open) return kOk;
  // Content that cannot be written is reported, but the page's content still ends.
  ErrorCode pending = kOk;
  GraphicsStateRecord* gs = OutputGraphicsState(ctx);
  if (gs && !(gs->flags & kTextFlushUnderWay) && ctx.current_target())
    pending = ctx.graphics->FlushPendingContent(ctx);
  ContentTarget& target = ctx.current_target() ? *ctx.current_target() : page.target;
  if (pending == kOk &&
      (target.insertion == InsertionState::kInText || target.insertion == InsertionState::kInInlineImage)) {
    const char* end = target.insertion == InsertionState::kInText ? "ET" : "EI";
    pending = PutKeyword(ctx, end, KeywordMode::kSeparatedLine);
  }
  // A state saved and never restored is restored here: readers take q without Q as a
  // damaged stream.
  for (size_t open = target.states.size(); pending == kOk && open > 1; --open)
    pending = PutKeyword(ctx, "Q", KeywordMode::kSeparatedLine);
  target.insertion = InsertionState::kPageLevel;
  page.content_open = false;
  ctx.column = 0;
  if (page.content.empty()) return pending;

  // The stream is encoded beside the caller and written at a later close (content_pipeline.h).
  std::vector<uint8_t> data = std::move(page.content);
  page.content = {};
  const bool glyph_placed = page.glyph_placed_text;
  page.glyph_placed_text = false;
  ObjectRef stream{NewObjectNumber(ctx), 0};
  if (ErrorCode rc = QueuePageContent(ctx, stream.number, std::move(data), glyph_placed)) return rc;
  page.contents.push_back(stream);
  return pending;
}

}  // namespace docforge
