#include "core/flate_encoder.h"

#include <libdeflate.h>
#include <zlib.h>

#include <climits>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <type_traits>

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
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

// zlib at level 9 for a block held whole; its state is kept with its set of compressors
// and reset for each block, which gives the same bytes as a new one without allocating
// its tables again.
class WholeBlockDeflater {
 public:
  WholeBlockDeflater() = default;
  WholeBlockDeflater(const WholeBlockDeflater&) = delete;
  WholeBlockDeflater& operator=(const WholeBlockDeflater&) = delete;
  ~WholeBlockDeflater() {
    if (ready_) deflateEnd(&zs_);
  }
  // Appends the zlib stream of the block to `out`: kEncoderOk, else (with `out` as it was)
  // kEncoderNoMemory when zlib could not get its state, kEncoderZlibFailed for any other
  // failure.
  int Compress(const uint8_t* data, size_t count, std::vector<uint8_t>& out) {
    if (count > UINT_MAX / 2) return kEncoderZlibFailed;
    if (ready_ && deflateReset(&zs_) != Z_OK) {
      deflateEnd(&zs_);
      ready_ = false;
    }
    if (!ready_) {
      zs_ = z_stream{};
      if (const int rc = deflateInit(&zs_, 9); rc != Z_OK)
        return rc == Z_MEM_ERROR ? kEncoderNoMemory : kEncoderZlibFailed;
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
    return done ? kEncoderOk : kEncoderZlibFailed;
  }

 private:
  z_stream zs_{};
  bool ready_ = false;
};

// What one stream is compressed with: making a compressor allocates its tables, which
// would cost more than compressing a short stream, so a set outlives its stream. A
// compressor that could not be made is asked for again by the next stream.
struct Compressors {
  Compressor level9, level8;
  WholeBlockDeflater zlib;
  std::vector<uint8_t> short_stream;  // zlib's stream of a block libdeflate compressed too

  libdeflate_compressor* For(FlateBy by) {
    const bool glyph_placed = by == FlateBy::kGlyphPlaced;
    Compressor& compressor = glyph_placed ? level8 : level9;
    if (!compressor) compressor.reset(libdeflate_alloc_compressor(glyph_placed ? kGlyphPlacedLevel : kLibdeflateLevel));
    return compressor.get();
  }
};

// The sets not in use, kept for the process: a set is lent to one stream at a time, so
// the threads that compress share them. Not thread-local: a thread's first use of one
// allocates its storage and registers its destructor, and glibc ends the process when
// either allocation fails. Nothing here needs a destructor, so nothing is registered; the
// sets kept are still reachable at exit.
class SpareCompressors {
 public:
  // A set for one stream: a spare one, else a new one (std::bad_alloc when it cannot be made).
  std::unique_ptr<Compressors> Lend() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (count_ > 0) return std::unique_ptr<Compressors>(spare_[--count_]);
    }
    return std::make_unique<Compressors>();
  }
  // Keeps the set for the next stream; one beyond the kKept sets is freed.
  void Return(std::unique_ptr<Compressors> set) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (count_ < kKept) spare_[count_++] = set.release();
  }

 private:
  static constexpr size_t kKept = 16;
  std::mutex mutex_;
  Compressors* spare_[kKept] = {};
  size_t count_ = 0;
};
static_assert(std::is_trivially_destructible_v<SpareCompressors>);

constinit SpareCompressors spare_compressors;

// A set lent to one stream, returned when the stream is done.
class LentCompressors {
 public:
  LentCompressors() : set_(spare_compressors.Lend()) {}
  ~LentCompressors() { spare_compressors.Return(std::move(set_)); }
  LentCompressors(const LentCompressors&) = delete;
  LentCompressors& operator=(const LentCompressors&) = delete;
  Compressors* operator->() const { return set_.get(); }

 private:
  std::unique_ptr<Compressors> set_;
};

}  // namespace

int FlateCompress(const uint8_t* data, size_t count, std::vector<uint8_t>* out, FlateBy by) {
  const size_t start = out->size();
  try {
    const LentCompressors set;
    if (by == FlateBy::kZlib) return set->zlib.Compress(data, count, *out);
    libdeflate_compressor* compressor = set->For(by);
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
    std::vector<uint8_t>& short_stream = set->short_stream;
    short_stream.clear();
    // Beyond kFlateBothUpTo, zlib compresses a block too when libdeflate leaves more than
    // half of it: on such dense data (font programs, colour profiles) the two are within a
    // fraction of a percent, either may win, and zlib is quick.
    const bool dense = written > count / 2;
    if ((count <= kFlateBothUpTo || dense) && set->zlib.Compress(data, count, short_stream) == kEncoderOk &&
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
