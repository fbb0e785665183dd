// CCITT fax coding of 1-bit images (CCITTFaxDecode): one-dimensional Modified Huffman
// (ITU-T T.4) and two-dimensional Group 4 (ITU-T T.6).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/encoders/byte_buffer.h"
#include "core/encoders/encoder_params.h"

namespace docforge {

// Encodes `params.rows` rows of `params.columns` pixels, one bit each, most significant
// bit first, every row starting on a byte boundary; a 1 bit is white, a 0 bit black
// (BlackIs1 false). K = 0 codes each row as white and black runs without EOL codes;
// any other K codes Group 4 against an all-white first reference line and ends with
// EOFB. With byteAlign every coded row is padded to a byte boundary. Bytes missing at
// the end of `samples` count as white. Returns an EncoderResult.
int CcittFaxEncode(std::span<const std::uint8_t> samples, const EncoderParams& params,
                   ByteBuffer& out);

// The columns at which the colour of a row changes, counting from an imaginary white
// pixel before the first one (so a row starting black has a change at 0).
void FindRowChanges(const std::uint8_t* row, int columns, std::vector<int>& changes);

}  // namespace docforge
