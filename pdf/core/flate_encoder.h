// One-shot Flate (zlib) compression of a block held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/encoders/encoder_params.h"

namespace docforge {

// Appends the zlib stream of `count` bytes (deflate level 9, default window) to `out`,
// collecting the compressed bytes through a 256-byte block.
int FlateCompress(const uint8_t* data, size_t count, std::vector<uint8_t>* out);

}  // namespace docforge
