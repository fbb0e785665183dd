// The one routine every produced byte passes through, and the streaming Flate
// compressor of the stream being written.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

inline constexpr size_t kDeflateBlock = 256;

// zlib state with 256-byte input and output blocks: compressed output reaches the file in
// blocks of 256 bytes plus one final partial block.
struct DeflateState {
  z_stream zs{};
  uint8_t in[kDeflateBlock]{};
  int32_t in_fill = 0;
  uint8_t out[kDeflateBlock]{};
  bool initialised = false;
  ~DeflateState();
};

// Routes bytes: into the current capture buffer, into the body of an object-stream
// member, into a content stream that must be re-opened first, through the compressor,
// into the encryption buffer, or into the file.
ErrorCode OutWrite(DocumentContext& ctx, const void* bytes, size_t count);
// Into the encryption buffer while collecting for encryption, else into the file.
ErrorCode RawWrite(DocumentContext& ctx, const void* bytes, size_t count);
// Formatted dictionary text, straight to the file (or the object-stream member),
// bypassing the compressor, the encryption buffer and the column count. Formats must not
// use floating-point conversions: PDF numbers never depend on the C locale.
ErrorCode OutPrintf(DocumentContext& ctx, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

ErrorCode DeflateBegin(DocumentContext& ctx);
ErrorCode DeflateWrite(DocumentContext& ctx, const uint8_t* bytes, size_t count);
ErrorCode DeflateEnd(DocumentContext& ctx);
// One block of compressed output: ASCII85-encoded first when the ASCII filter is on.
ErrorCode WriteDeflatedChunk(DocumentContext& ctx, const uint8_t* bytes, size_t count, bool last);

}  // namespace docforge
