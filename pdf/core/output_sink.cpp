/*
 * Routes each produced byte to one sink, chosen from the context's flags on every write: a capture
 * buffer, an object-stream member's body, the open page's content, or the file. While kFlateActive
 * is set, bytes bound for the file go through the shared zlib state in 256-byte blocks, are
 * optionally ASCII85-encoded, and then reach the encryption buffer or the file. DeflateBegin,
 * DeflateWrite and DeflateEnd bracket one stream in that order. WriteDeflatedWhole compresses in
 * one pass but splits its output into the same blocks.
 */
#include "core/output_sink.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/ascii85_encoder.h"
#include "core/document_context.h"
#include "core/error_report.h"
#include "core/flate_encoder.h"

namespace docforge {

DeflateState::~DeflateState() {
  if (initialised) deflateEnd(&zs);
}

namespace {

enum class Sink { kCapture, kObjectStreamMember, kFile, kPageContent, kNowhere };

// Where output goes now. A capture takes what is written at its own level (outside every
// object, or inside the object it was begun in); an object's output goes into that
// object; what is drawn on the open page joins the page's collected content; the header
// and the tail go to the file. Anything else has nowhere it may go.
Sink CurrentSink(const DocumentContext& ctx) {
  const bool in_object = ctx.flags & kObjectOpen;
  // The top capture takes bytes only at the level it was begun at: one begun outside any object
  // lets an object opened later write on to its member or the file.
  if ((ctx.flags & kCaptureOutput) && !ctx.capture_stack.empty() &&
      ctx.capture_stack.back()->inside_object == in_object)
    return Sink::kCapture;
  if (ctx.flags & kObjectStreamMember) return Sink::kObjectStreamMember;
  if (in_object || (ctx.flags & kDocumentFrame)) return Sink::kFile;
  if (ctx.page_open && ctx.page.content_open) return Sink::kPageContent;
  return Sink::kNowhere;
}

// Output for every sink but the file.
ErrorCode Collect(DocumentContext& ctx, Sink sink, const uint8_t* p, size_t count) {
  std::vector<uint8_t>* to = nullptr;
  switch (sink) {
    case Sink::kCapture: to = &ctx.capture_stack.back()->data; break;
    case Sink::kObjectStreamMember: to = ctx.object_stream_member; break;
    case Sink::kPageContent: to = &ctx.page.content; break;
    case Sink::kNowhere: return RecordCodeError(ctx, kEmptyPageParameters);
    case Sink::kFile: return kOk;
  }
  if (!to) return kOk;
  try {
    to->insert(to->end(), p, p + count);
  } catch (const std::bad_alloc&) {
    return kMemoryNotEnough;
  }
  return kOk;
}

}  // namespace

void PushCapture(DocumentContext& ctx, CaptureBuffer* buffer) {
  buffer->resume_column = ctx.column;
  buffer->inside_object = ctx.flags & kObjectOpen;
  ctx.capture_stack.push_back(buffer);
}

ErrorCode OutWrite(DocumentContext& ctx, const void* bytes, size_t count) {
  // An empty write returns before a sink is chosen, so it succeeds even where output has nowhere
  // to go.
  if (count == 0) return kOk;
  auto* p = static_cast<const uint8_t*>(bytes);
  Sink sink = CurrentSink(ctx);
  // Collected output is never compressed here, even while kFlateActive is set; only bytes bound
  // for the file reach the compressor.
  if (sink != Sink::kFile) return Collect(ctx, sink, p, count);
  if (ctx.flags & kFlateActive) return DeflateWrite(ctx, p, count);
  return RawWrite(ctx, p, count);
}

ErrorCode RawWrite(DocumentContext& ctx, const void* bytes, size_t count) {
  if (ctx.flags & kEncryptCollect) {
    // Append takes an int32_t count, so a larger write is refused as out of memory instead of
    // being truncated.
    if (count > size_t{INT32_MAX}) return kMemoryNotEnough;
    return ctx.encrypt_buffer.Append(static_cast<const uint8_t*>(bytes), static_cast<int32_t>(count));
  }
  return FileOut(ctx, bytes, count);
}

ErrorCode FileOut(DocumentContext& ctx, const void* bytes, size_t count) {
  // The check is repeated here because RawWrite and the compressor's chunks reach the file without
  // passing through CurrentSink.
  if (!(ctx.flags & (kObjectOpen | kDocumentFrame))) return RecordCodeError(ctx, kEmptyPageParameters);
  return FileWrite(ctx, bytes, 1, count, ctx.output.get());
}

ErrorCode WriteDocumentFrame(DocumentContext& ctx, const std::function<ErrorCode()>& write) {
  const uint32_t saved = ctx.flags & kDocumentFrame;
  ctx.flags |= kDocumentFrame;
  ErrorCode rc = write();
  // Only the frame bit is put back: a nested frame leaves the outer one set, and any other flags
  // that write() changed are kept.
  ctx.flags = (ctx.flags & ~kDocumentFrame) | saved;
  return rc;
}

ErrorCode OutPrintf(DocumentContext& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char small[256];
  va_list copy;
  // vsnprintf consumes a va_list, so the first attempt uses a copy and args stays intact for a
  // second pass.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  std::string text;
  if (n < 0) {
    va_end(args);
    return kFileWriteError;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else {
    // n leaves out the terminator: for 300 characters the string grows to 301 for the second pass
    // and is then cut back to 300.
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
  }
  va_end(args);
  Sink sink = CurrentSink(ctx);
  if (sink != Sink::kFile) return Collect(ctx, sink, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // FileOut, not RawWrite: dictionary text skips the compressor and the encryption buffer.
  return FileOut(ctx, text.data(), text.size());
}

ErrorCode WriteDeflatedWhole(DocumentContext& ctx, const uint8_t* bytes, size_t count) {
  // Output that is collected rather than filed takes the streaming route, which collects
  // it as it always did.
  if (CurrentSink(ctx) != Sink::kFile) {
    if (ErrorCode rc = DeflateBegin(ctx)) return rc;
    ErrorCode rc = OutWrite(ctx, bytes, count);
    ErrorCode end = DeflateEnd(ctx);
    return rc != kOk ? rc : end;
  }
  std::vector<uint8_t>& packed = ctx.deflate.whole;
  packed.clear();
  if (int rc = FlateCompress(bytes, count, &packed))
    return RecordCodeError(ctx, rc == kEncoderNoMemory ? kMemoryNotEnough : kFlateCompression);
  if (!ctx.ascii_filter) return RawWrite(ctx, packed.data(), packed.size());
  std::string text;
  // Splitting into the streaming route's blocks gives both routes the same ASCII85 line breaks.
  Ascii85DeflatedBlocks(packed.data(), packed.size(), &text);
  return RawWrite(ctx, text.data(), text.size());
}

ErrorCode DeflateBegin(DocumentContext& ctx) {
  DeflateState& d = ctx.deflate;
  // One compressor serves every stream of the document: resetting it gives the same
  // bytes as a new one without allocating and freeing its quarter-megabyte of tables.
  if (d.initialised && deflateReset(&d.zs) != Z_OK) {
    // A failed reset leaves the state unusable, so it is ended and initialised anew just below.
    deflateEnd(&d.zs);
    d.initialised = false;
  }
  if (!d.initialised) {
    d.zs = z_stream{};
    if (deflateInit(&d.zs, 9) != Z_OK) return RecordCodeError(ctx, kFlateCompression);
    d.initialised = true;
  }
  d.zs.next_out = d.out;
  d.zs.avail_out = kDeflateBlock;
  d.in_fill = 0;
  ctx.flags |= kFlateActive;
  return kOk;
}

namespace {

// Runs deflate over the state's pending input with `flush`, handing every full output
// block on; with Z_FINISH it runs until zlib reports the end of the stream.
ErrorCode RunDeflate(DocumentContext& ctx, int flush) {
  DeflateState& d = ctx.deflate;
  for (;;) {
    int rc = deflate(&d.zs, flush);
    if (rc == Z_STREAM_ERROR) return RecordCodeError(ctx, kFlateCompression);
    // A full window is handed on as a non-final block and reset before deflate runs again, which
    // keeps every non-final block at 256 bytes.
    if (d.zs.avail_out == 0) {
      if (ErrorCode e = WriteDeflatedChunk(ctx, d.out, kDeflateBlock, false)) return e;
      d.zs.next_out = d.out;
      d.zs.avail_out = kDeflateBlock;
      continue;
    }
    // Without Z_FINISH, a stop with room left in the window means all input was taken; with it,
    // only Z_STREAM_END ends the loop.
    if (flush == Z_FINISH ? rc == Z_STREAM_END : d.zs.avail_in == 0) return kOk;
  }
}

ErrorCode CompressInputBlock(DocumentContext& ctx) {
  DeflateState& d = ctx.deflate;
  d.zs.next_in = d.in;
  d.zs.avail_in = static_cast<uInt>(d.in_fill);
  // It is safe to clear the fill first because, on success, RunDeflate returns only after zlib has
  // taken all of d.in.
  d.in_fill = 0;
  return RunDeflate(ctx, Z_NO_FLUSH);
}

}  // namespace

ErrorCode DeflateWrite(DocumentContext& ctx, const uint8_t* bytes, size_t count) {
  DeflateState& d = ctx.deflate;
  while (count > 0) {
    // With 200 bytes buffered and 100 given, 56 fill the block, which is compressed, and the other
    // 44 start the next; a partial block waits for DeflateEnd.
    size_t n = std::min(count, kDeflateBlock - static_cast<size_t>(d.in_fill));
    std::memcpy(d.in + d.in_fill, bytes, n);
    d.in_fill += static_cast<int32_t>(n);
    bytes += n;
    count -= n;
    if (d.in_fill == static_cast<int32_t>(kDeflateBlock)) {
      if (ErrorCode e = CompressInputBlock(ctx)) return e;
    }
  }
  return kOk;
}

ErrorCode DeflateEnd(DocumentContext& ctx) {
  DeflateState& d = ctx.deflate;
  ErrorCode rc = kOk;
  if (d.in_fill > 0) rc = CompressInputBlock(ctx);
  if (rc == kOk) {
    d.zs.next_in = d.in;
    d.zs.avail_in = 0;
    rc = RunDeflate(ctx, Z_FINISH);
  }
  if (rc == kOk) rc = WriteDeflatedChunk(ctx, d.out, kDeflateBlock - d.zs.avail_out, true);
  if (rc != kOk) {
    // The zlib state is ended after a failure, so the next DeflateBegin initialises a fresh one
    // instead of resetting it.
    deflateEnd(&d.zs);
    d.initialised = false;
    return rc;
  }
  ctx.flags &= ~kFlateActive;
  return kOk;
}

void Ascii85DeflatedBlocks(const uint8_t* packed, size_t count, std::string* text) {
  size_t at = 0;
  // 600 bytes give two 256-byte blocks ending in line feeds, then a final 88-byte block; exactly
  // 512 give two blocks and an empty final block holding only the end-of-data mark.
  for (; count - at >= kDeflateBlock; at += kDeflateBlock)
    Ascii85Encode(packed + at, kDeflateBlock, Ascii85End::kLineFeed, text);
  Ascii85Encode(packed + at, count - at, Ascii85End::kEndOfData, text);
}

ErrorCode WriteDeflatedChunk(DocumentContext& ctx, const uint8_t* bytes, size_t count, bool last) {
  // RawWrite, not OutWrite: the chunk is already compressed output and must not be routed or
  // compressed again.
  if (!ctx.ascii_filter) return RawWrite(ctx, bytes, count);
  std::string text;
  Ascii85Encode(bytes, count, last ? Ascii85End::kEndOfData : Ascii85End::kLineFeed, &text);
  return RawWrite(ctx, text.data(), text.size());
}

}  // namespace docforge
