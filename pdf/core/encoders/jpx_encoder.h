// JPEG 2000 (JPXDecode) through OpenJPEG: a JP2 file of 8-bit gray or RGB samples.
#pragma once

#include <cstdint>
#include <span>

#include "core/encoders/byte_buffer.h"
#include "core/encoders/encoder_params.h"

namespace docforge {

// The target size as a fraction of the raw samples for a quality 0..100: 85..99 give
// 0.1, falling in steps to 0.001 below 15; 100 (and anything outside 0..99) gives 1.0,
// which is coded losslessly.
double JpxRateForQuality(int quality);

// Appends the JP2 file of `params.rows` rows of `params.columns` pixels with
// `params.components` (1 gray or 3 RGB) 8-bit samples each, at the rate of
// `params.quality`. Returns kEncoderJpxFailed for other component counts, a quality
// outside 0..100, an empty image, samples shorter than the image or a failure inside
// OpenJPEG.
int JpxEncode(std::span<const std::uint8_t> samples, const EncoderParams& params, ByteBuffer& out);

}  // namespace docforge
