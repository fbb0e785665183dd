// Packed rows of samples read and written in place, one value per component, for the
// steps that work on pixels: palette expansion and down-sampling. Working on the rows as
// they are keeps an image from being held a second time in wider samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "imagewell.h"

namespace zugs {

// Rows of `bits` per sample (each row starting on a byte; 16-bit big-endian).
struct PackedRows {
  const uint8_t* data = nullptr;
  int width = 0, height = 0, channels = 0, bits = 8;

  size_t RowBytes() const { return (size_t(width) * channels * bits + 7) / 8; }
  const uint8_t* Row(int y) const { return data + RowBytes() * size_t(y); }
  uint16_t at(int x, int y, int c) const;
};

// Sample `i` of a packed row.
uint16_t ReadSample(const uint8_t* row, size_t i, int bits);
// Stores sample `i` of a packed row whose bits there are still zero.
void WriteSample(uint8_t* row, size_t i, int bits, uint16_t value);

// Packed rows of width x height in the bits of `in`; values run from 0 to `max`. Indexes
// and one-bit samples are never mixed: the caller passes GSQV_SUBSAMPLE for them.
std::vector<uint8_t> Resample(const PackedRows& in, int width, int height, GSQV_SAMPLINGTYPE type, int max);

// Reads row y (top row 0) of a plane into a buffer of its row bytes; false when it cannot.
using RowFetch = std::function<bool(int y, uint8_t* row)>;
// The same for a plane of in_width x in_height whose rows are fetched as the output
// reaches them: only the few rows one output row is made of are held at a time. Empty
// when a row cannot be fetched.
std::vector<uint8_t> Resample(const RowFetch& fetch, int in_width, int in_height, int channels, int bits, int width,
                              int height, GSQV_SAMPLINGTYPE type, int max);

}  // namespace zugs
