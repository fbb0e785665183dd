// Baseline JPEG (DCTDecode) through libjpeg.
#pragma once

#include <cstdint>
#include <span>

#include "core/encoders/byte_buffer.h"
#include "core/encoders/encoder_params.h"

namespace docforge {

// Appends the baseline JPEG of `params.rows` rows of `params.columns` pixels of 8-bit
// samples at `params.quality`: 3 components are RGB, 4 CMYK, 1 gray. Returns
// kEncoderJpegFailed for an empty image, a component count other than 1, 3 or 4, samples
// shorter than the image or a failure inside libjpeg.
int DctEncode(std::span<const std::uint8_t> samples, const EncoderParams& params, ByteBuffer& out);

}  // namespace docforge
