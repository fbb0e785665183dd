// Baseline JPEG (DCTDecode) through libjpeg.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/encoders/byte_buffer.h"
#include "core/encoders/encoder_params.h"

namespace docforge {

// Appends the baseline JPEG of `params.rows` rows of `params.columns` pixels of 8-bit
// samples at `params.quality`: 3 components are RGB, 4 CMYK, 1 gray. Returns
// kEncoderJpegFailed for an empty image, a component count other than 1, 3 or 4, samples
// shorter than the image or a failure inside libjpeg.
int DctEncode(std::span<const std::uint8_t> samples, const EncoderParams& params, ByteBuffer& out);

// The same JPEG written a strip of rows at a time, so that an image too large to hold
// whole is never held: Start with the parameters, Write every row in order, Finish.
// Each returns kEncoderOk or kEncoderJpegFailed (what DctEncode refuses, rows past the
// image, a Finish before the last row, a failure inside libjpeg); after a failure every
// call fails.
class DctStripWriter {
 public:
  DctStripWriter();
  ~DctStripWriter();
  DctStripWriter(const DctStripWriter&) = delete;
  DctStripWriter& operator=(const DctStripWriter&) = delete;
  int Start(const EncoderParams& params);
  // `rows` rows of params.columns x params.components samples each.
  int Write(const std::uint8_t* samples, int rows);
  // Appends the JPEG to `out`.
  int Finish(ByteBuffer& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace docforge
