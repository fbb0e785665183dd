// The PDF run-length format (RunLengthDecode).
#pragma once

#include <cstdint>
#include <span>

#include "core/encoders/byte_buffer.h"

namespace docforge {

// Appends the run-length encoding of `input` and the end marker 128 to `out`: a length
// byte 0..127 and that many plus one literal bytes, or a length byte 129..255 and one
// byte repeated 257 - length times. A repeat begins at the second equal byte and holds
// at most 128 bytes; a literal run holds at most 128. Returns an EncoderResult.
int RunLengthEncode(std::span<const std::uint8_t> input, ByteBuffer& out);

}  // namespace docforge
