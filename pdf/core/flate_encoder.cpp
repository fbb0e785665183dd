#include "core/flate_encoder.h"

#include <libdeflate.h>
#include <zlib.h>

#include <climits>
#include <memory>
#include <new>
#include <stdexcept>

namespace docforge {

namespace {

// libdeflate's level 9: shorter than zlib's level 9 over the kinds FlateBy::kOnePass
// names, in about half its time. Its lower levels are faster but not short enough there:
// level 8 is longer than zlib's level 9 on some pages of text a line a call. On content
// placed glyph by glyph every level up to 9 is longer than zlib's, and level 8 is what
// FlateBy::kGlyphPlaced takes where that is worth its speed (content_pipeline.h); level 7
// is some 4% longer again. Levels 10 to 12 are some 7-9% shorter on page content, but take
// 1.6 to 6 times zlib's time.
constexpr int kLibdeflateLevel = 9;
constexpr int kGlyphPlacedLevel = 8;

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One compressor a level a thread, kept for the thread's life: making one allocates its
// tables, which would cost more than compressing a short stream. One that could not be
// made is asked for again by the next stream.
libdeflate_compressor* ThreadCompressor(FlateBy by) {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> level9, level8;
  const bool glyph_placed = by == FlateBy::kGlyphPlaced;
  std::unique_ptr<libdeflate_compressor, CompressorFree>& compressor = glyph_placed ? level8 : level9;
  if (!compressor) compressor.reset(libdeflate_alloc_compressor(glyph_placed ? kGlyphPlacedLevel : kLibdeflateLevel));
  return compressor.get();
}

// zlib at level 9 for a block held whole; its state is kept for the thread and reset for
// each block, which gives the same bytes as a new one without allocating its tables again.
class WholeBlockDeflater {
 public:
  ~WholeBlockDeflater() {
    if (ready_) deflateEnd(&zs_);
  }
  // Appends the zlib stream of the block to `out`; false (with `out` as it was) when zlib
  // fails.
  bool Compress(const uint8_t* data, size_t count, std::vector<uint8_t>& out) {
    if (count > UINT_MAX / 2) return false;
    if (ready_ && deflateReset(&zs_) != Z_OK) {
      deflateEnd(&zs_);
      ready_ = false;
    }
    if (!ready_) {
      zs_ = z_stream{};
      if (deflateInit(&zs_, 9) != Z_OK) return false;
      ready_ = true;
    }
    const size_t start = out.size();
    out.resize(start + deflateBound(&zs_, static_cast<uLong>(count)));
    zs_.next_in = const_cast<Bytef*>(data);
    zs_.avail_in = static_cast<uInt>(count);
    zs_.next_out = out.data() + start;
    zs_.avail_out = static_cast<uInt>(out.size() - start);
    const bool done = deflate(&zs_, Z_FINISH) == Z_STREAM_END;
    out.resize(done ? out.size() - zs_.avail_out : start);
    return done;
  }

 private:
  z_stream zs_{};
  bool ready_ = false;
};

thread_local WholeBlockDeflater zlib_deflater;

}  // namespace

int FlateCompress(const uint8_t* data, size_t count, std::vector<uint8_t>* out, FlateBy by) {
  const size_t start = out->size();
  try {
    if (by == FlateBy::kZlib) return zlib_deflater.Compress(data, count, *out) ? kEncoderOk : kEncoderZlibFailed;
    libdeflate_compressor* compressor = ThreadCompressor(by);
    if (!compressor) return kEncoderNoMemory;
    out->resize(start + libdeflate_zlib_compress_bound(compressor, count));
    const size_t written =
        libdeflate_zlib_compress(compressor, data, count, out->data() + start, out->size() - start);
    // The bound always fits, so nothing written means the compressor failed.
    if (written == 0) {
      out->resize(start);
      return kEncoderZlibFailed;
    }
    out->resize(start + written);
    // Should zlib fail on a short block, libdeflate's stream stands.
    thread_local std::vector<uint8_t> short_stream;
    short_stream.clear();
    // Beyond kFlateBothUpTo, zlib compresses a block too when libdeflate leaves more than
    // half of it: on such dense data (font programs, colour profiles) the two are within a
    // fraction of a percent, either may win, and zlib is quick.
    const bool dense = written > count / 2;
    if ((count <= kFlateBothUpTo || dense) && zlib_deflater.Compress(data, count, short_stream) &&
        short_stream.size() < written) {
      out->resize(start);
      out->insert(out->end(), short_stream.begin(), short_stream.end());
    }
  } catch (const std::bad_alloc&) {
    out->resize(start);
    return kEncoderNoMemory;
  } catch (const std::length_error&) {
    out->resize(start);
    return kEncoderNoMemory;
  }
  return kEncoderOk;
}

}  // namespace docforge
