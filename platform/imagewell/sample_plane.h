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

// A plane to resample: `channels` samples of `bits` a pixel, or, with a colour table
// (RGB triples), one index a pixel; with `alpha_bits`, an alpha sample a pixel beside it.
struct PlaneLayout {
  int width = 0, height = 0, channels = 1, bits = 8;
  const std::vector<uint8_t>* palette = nullptr;
  int alpha_bits = 0;
};

// What a resampling gives: packed rows of `channels` samples of `bits`, and the alpha in
// the bits it came in. `indexed`: the samples are indexes into the source's table.
struct Resampled {
  std::vector<uint8_t> samples, alpha;
  int channels = 1, bits = 8;
  bool indexed = false;
};

// Reads row y (top row 0) of a plane: its packed samples into `samples` and, where
// `alpha` is not null, its packed alpha; false when it cannot.
using RowFetch = std::function<bool(int y, uint8_t* samples, uint8_t* alpha)>;

// The plane at width x height. GSQV_SUBSAMPLE picks the source pixel at each target
// pixel's centre and keeps the source's samples (indexes stay indexes). Every other type
// mixes the pixels each target pixel covers (GSQV_AVERAGE: the mean weighted by the exact
// area covered; bilinear and bicubic: their kernels widened to the target pixel, so that
// none skips a source pixel), in samples that can hold the mixture: samples below 8 bits
// become 8-bit, and indexes the colours of their table (one gray channel where every
// entry is gray). Colours are weighted by their alpha, so that transparent pixels lend
// none of their colour to visible ones. Rows are fetched once each, in rising order, and
// only those one target row needs are held. False when a row cannot be fetched.
bool Resample(const RowFetch& fetch, const PlaneLayout& in, int width, int height, GSQV_SAMPLINGTYPE type,
              Resampled& out);

}  // namespace zugs
