// Samples one value per component, for the steps that work on pixels: bit-depth
// reduction, palette expansion and down-sampling.
#pragma once

#include <cstdint>
#include <vector>

#include "imagewell.h"

namespace zugs {

struct SamplePlane {
  int width = 0, height = 0, channels = 0;
  std::vector<uint16_t> values;  // row by row, pixel by pixel, channel by channel

  uint16_t at(int x, int y, int c) const { return values[(size_t(y) * width + x) * channels + c]; }
};

// From packed rows of `bits` per sample (each row starting on a byte; 16-bit big-endian).
SamplePlane Unpack(const uint8_t* packed, int width, int height, int channels, int bits);
// To packed rows.
std::vector<uint8_t> Pack(const SamplePlane& plane, int bits);
// A plane of width x height; values run from 0 to `max`. Indexes and one-bit samples are
// never mixed: the caller passes GSQV_SUBSAMPLE for them.
SamplePlane Resample(const SamplePlane& in, int width, int height, GSQV_SAMPLINGTYPE type, int max);

}  // namespace zugs
