// One entry for every stream encoding the library offers.
#pragma once

#include <cstdint>
#include <span>

#include "core/encoders/byte_buffer.h"
#include "core/encoders/encoder_params.h"

namespace docforge {

// Encodes `in` into `out` as `params->code` asks: Flate, ASCII85 (ending with "~>" and a
// line feed when `ascii85Mode` is 2, else with a line feed only), RunLength, CCITT fax,
// DCT or JPX. The reserved code 10 gives kEncoderReservedCode; any other code, and a
// null parameter block, writes nothing and succeeds. Returns an EncoderResult; memory
// exhaustion anywhere is kEncoderNoMemory.
int EncodeStream(const ByteBuffer& in, ByteBuffer& out, const EncoderParams* params,
                 int ascii85Mode);
// The same for bytes held elsewhere, which are read where they lie.
int EncodeStream(std::span<const std::uint8_t> in, ByteBuffer& out, const EncoderParams* params,
                 int ascii85Mode);

}  // namespace docforge
