// What the stream encoders are asked to do and what they answer.
#pragma once

#include <cstdint>

namespace docforge {

// The encoding a caller asks EncodeStream for.
enum class EncoderCode : std::int32_t {
  kNone = 0,
  kFlate = 1,
  kAsciiHex = 3,  // listed for completeness; no filter name exists for it
  kAscii85 = 4,
  kRunLength = 5,
  kCcittFax = 6,
  kDct = 7,
  kJpx = 9,
  kReserved = 10,
};

// The caller's parameter block: fourteen words, zero-filled; only the first seven are read.
struct EncoderParams {
  EncoderCode code = EncoderCode::kNone;
  std::int32_t columns = 0;     // CCITT: pixels per row; DCT, JPX: width in pixels
  std::int32_t rows = 0;        // CCITT: rows; DCT, JPX: height in pixels
  std::int32_t quality = 0;     // DCT, JPX: 0..100
  std::int32_t components = 0;  // DCT: 1, 3 or 4; JPX: 1 or 3
  std::int32_t k = 0;           // CCITT: 0 one-dimensional, otherwise Group 4
  std::int32_t byteAlign = 0;   // CCITT: each coded row ends on a byte boundary
  std::int32_t unused[7] = {};
};

// Results of the stream encoders. The callers turn every failure into the compression
// error.
enum EncoderResult : int {
  kEncoderOk = 0,
  kEncoderNoMemory = 2,
  kEncoderReservedCode = 5,
  kEncoderJpegFailed = 6,
  kEncoderJpxFailed = 7,
  kEncoderZlibFailed = 8,
};

}  // namespace docforge
