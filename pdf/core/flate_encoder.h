// One-shot Flate compression of a block held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/encoders/encoder_params.h"

namespace docforge {

// Which compressor makes a block's zlib stream. Each gives an ordinary zlib stream, which
// any zlib reader inflates alike.
enum class FlateBy {
  // libdeflate's level 9 in one pass: on page content written a line at a time, font
  // programs, CMaps, object and cross-reference streams shorter than zlib's level 9 over a
  // document (one stream in five or ten a few bytes longer), in half its time or less. A
  // block of at most kFlateBothUpTo bytes is compressed by zlib at level 9 as well and the
  // shorter stream kept, since on short text libdeflate can come out a byte or two longer;
  // so is a longer block that libdeflate leaves at more than half its size, since on dense
  // data (some font programs) it can too.
  kOnePass,
  // libdeflate's level 8, with the same zlib retry on short and dense blocks as kOnePass:
  // for page content placed glyph by glyph when its document's trial pages find it within
  // kShorterWorthPercent of the shortest (content_pipeline.h). On 1,000 pages of English
  // prose through the driver (39.5 MB of content) it is 1.16% longer than zlib's level 9
  // and takes 0.47x its time (level 9: +0.35%, 0.66x; level 7: +4.2%, 0.22x).
  kGlyphPlaced,
  // zlib at level 9, for the kinds it compresses shorter: image samples with noise in
  // them, as photographs have, and text placed glyph by glyph where it is shorter by more
  // than its time is worth (content_pipeline.h).
  kZlib,
};

inline constexpr size_t kFlateBothUpTo = 8192;

// Appends the zlib stream of `count` bytes to `out`.
int FlateCompress(const uint8_t* data, size_t count, std::vector<uint8_t>* out, FlateBy by = FlateBy::kOnePass);

}  // namespace docforge
