// The one routine every produced byte passes through, and the streaming Flate
// compressor of the stream being written.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;
struct CaptureBuffer;

inline constexpr size_t kDeflateBlock = 256;

// zlib state with 256-byte input and output blocks, for a stream written piece by piece:
// compressed output reaches the file in blocks of 256 bytes plus one final partial block.
// `whole` holds the compressed form of a stream held whole, kept between streams.
struct DeflateState {
  z_stream zs{};
  uint8_t in[kDeflateBlock]{};
  int32_t in_fill = 0;
  uint8_t out[kDeflateBlock]{};
  bool initialised = false;
  std::vector<uint8_t> whole;
  ~DeflateState();
};

// Routes bytes: into the current capture buffer, into the body of an object-stream
// member, into the open page's collected content, or (inside an object, or in the
// document's header and tail) through the compressor and the encryption buffer into the
// file. Output with nowhere to go is refused with 3016.
ErrorCode OutWrite(DocumentContext& ctx, const void* bytes, size_t count);
// Into the encryption buffer while collecting for encryption, else into the file.
ErrorCode RawWrite(DocumentContext& ctx, const void* bytes, size_t count);
// The only way into the file: only an object the object writer has open, or the
// document's header and tail, may write there (else 3016).
ErrorCode FileOut(DocumentContext& ctx, const void* bytes, size_t count);
// Runs `write` as part of the document's header or tail, which stand outside every object.
ErrorCode WriteDocumentFrame(DocumentContext& ctx, const std::function<ErrorCode()>& write);
// Collects output into `buffer` from now on (with the capture flag); it takes what is
// written at the level it was begun at, outside or inside the object being written.
void PushCapture(DocumentContext& ctx, CaptureBuffer* buffer);
// Formatted dictionary text, routed as OutWrite routes bytes but bypassing the
// compressor, the encryption buffer and the column count. Formats must not use
// floating-point conversions: PDF numbers never depend on the C locale.
ErrorCode OutPrintf(DocumentContext& ctx, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// A stream held whole, Flate-compressed in one pass (flate_encoder.h) and routed as the
// streaming compressor's output is: in blocks of 256 bytes and one final partial block.
ErrorCode WriteDeflatedWhole(DocumentContext& ctx, const uint8_t* bytes, size_t count);
// The streaming compressor (zlib at level 9), for a stream that is not held whole.
ErrorCode DeflateBegin(DocumentContext& ctx);
ErrorCode DeflateWrite(DocumentContext& ctx, const uint8_t* bytes, size_t count);
ErrorCode DeflateEnd(DocumentContext& ctx);
// One block of compressed output: ASCII85-encoded first when the ASCII filter is on.
ErrorCode WriteDeflatedChunk(DocumentContext& ctx, const uint8_t* bytes, size_t count, bool last);
// Appends to `text` the ASCII85 form that block-by-block writing gives a whole compressed
// stream: each block of 256 bytes ended by a line feed, the last by the end-of-data mark.
void Ascii85DeflatedBlocks(const uint8_t* packed, size_t count, std::string* text);

}  // namespace docforge
