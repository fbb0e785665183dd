#include "core/content_stream.h"

#include "core/document_context.h"
#include "core/object_writer.h"
#include "core/output_sink.h"
#include "core/serializer.h"

namespace docforge {

void MarkContentStreamClosed(DocumentContext& ctx) {
  ContentTarget* target = ctx.current_target();
  if (!target || !target->current()) return;
  target->current()->stream_state = ContentStreamState::kReopenOnWrite;
  ctx.page.target.insertion = InsertionState::kPageLevel;
}

ErrorCode OpenContentStream(DocumentContext& ctx) {
  if (!OutputGraphicsState(ctx)) return kOk;
  PageState& page = ctx.page;
  page.content_request.number = NewObjectNumber(ctx);
  page.content_request.generation = 0;
  ctx.request = page.content_request;
  if (ErrorCode rc = BeginObject(ctx)) return rc;
  StreamRecord& record = page.content_stream;
  record.Clear();
  record.Reset();
  ctx.flags |= kContentStreamOpen | kObjectOpen;
  if (ctx.compression_mode == 1) {
    record.filters.push_back(StreamFilter::kFlate);
    if (ctx.ascii_filter) record.filters.push_back(StreamFilter::kASCII85);
  }
  if (ErrorCode rc = BeginStream(ctx, record)) return rc;
  if (ctx.compression_mode == 1) {
    if (ErrorCode rc = DeflateBegin(ctx)) return rc;
  }
  if (EncryptionOn(ctx)) return BeginEncryptBuffer(ctx);
  return kOk;
}

ErrorCode CloseContentStream(DocumentContext& ctx, bool final) {
  GraphicsStateRecord* gs = OutputGraphicsState(ctx);
  if (!gs || gs->stream_state == ContentStreamState::kClosedForGood) return kOk;
  if (gs->stream_state == ContentStreamState::kReopenOnWrite || !(ctx.flags & kContentStreamOpen)) {
    if (gs->stream_state != ContentStreamState::kNoOwnStream)
      gs->stream_state = final ? ContentStreamState::kClosedForGood : ContentStreamState::kOpen;
    return kOk;
  }
  // Content that cannot be written is reported, but the stream still ends: an open
  // stream would swallow every object written after it.
  ErrorCode pending = kOk;
  if (!(gs->flags & kTextFlushUnderWay) && ctx.current_target()) pending = ctx.graphics->FlushPendingContent(ctx);
  ContentTarget& target = ctx.current_target() ? *ctx.current_target() : ctx.page.target;
  if (pending == kOk &&
      (target.insertion == InsertionState::kInText || target.insertion == InsertionState::kInInlineImage)) {
    const char* end = target.insertion == InsertionState::kInText ? "ET" : "EI";
    pending = PutKeyword(ctx, end, KeywordMode::kSeparatedLine);
  }
  target.insertion = InsertionState::kPageLevel;

  // Encryption and the /Length object use the content stream's own number, whichever
  // request (the stream's, or the object that split it) is current.
  PageState& page = ctx.page;
  uint32_t saved_number = ctx.request.number, saved_generation = ctx.request.generation;
  ctx.request.number = page.content_request.number;
  ctx.request.generation = page.content_request.generation;
  ErrorCode rc = kOk;
  if (ctx.flags & kFlateActive) rc = DeflateEnd(ctx);
  if (rc == kOk && (ctx.flags & kEncryptCollect)) rc = EncryptBuffered(ctx, EncryptedForm::kRaw);
  if (rc == kOk) rc = EndStream(ctx, page.content_stream);
  ctx.request.number = saved_number;
  ctx.request.generation = saved_generation;
  if (rc != kOk) return rc;

  ctx.flags &= ~(kContentStreamOpen | kObjectOpen);
  page.contents.push_back({page.content_request.number, page.content_request.generation});
  if (final) {
    if (GraphicsStateRecord* now = OutputGraphicsState(ctx)) now->stream_state = ContentStreamState::kClosedForGood;
  }
  // The objects that waited for the stream are written now.
  ErrorCode drained = WriteObject(ctx, kKindDrainRequests, 0, nullptr, 0);
  return pending != kOk ? pending : drained;
}

}  // namespace docforge
