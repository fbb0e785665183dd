// One-shot Flate compression of a block held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/encoders/encoder_params.h"

namespace docforge {

// Appends the zlib stream of `count` bytes to `out`. A block held whole is compressed by
// libdeflate, which gives an ordinary zlib stream (any zlib reader inflates it) at least
// as small as zlib's level 9 in a fraction of its time; a block of at most
// kFlateBothUpTo bytes is compressed by zlib at level 9 as well and the smaller stream
// kept, since on short text libdeflate can come out a byte or two longer.
int FlateCompress(const uint8_t* data, size_t count, std::vector<uint8_t>* out);

inline constexpr size_t kFlateBothUpTo = 8192;

}  // namespace docforge
