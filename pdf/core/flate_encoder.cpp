#include "core/flate_encoder.h"

#include <libdeflate.h>
#include <zlib.h>

#include <memory>
#include <new>
#include <stdexcept>

namespace docforge {

namespace {

// libdeflate's level 9: smaller than zlib's level 9 on content, font, image and
// cross-reference streams, in about two thirds of its time or less.
constexpr int kLibdeflateLevel = 9;

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One compressor a thread, kept for the thread's life: making one allocates its tables,
// which would cost more than compressing a short stream. One that could not be made is
// asked for again by the next stream.
libdeflate_compressor* ThreadCompressor() {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor;
  if (!compressor) compressor.reset(libdeflate_alloc_compressor(kLibdeflateLevel));
  return compressor.get();
}

// zlib at level 9 for a short block; its state is kept for the thread and reset for each
// block, which gives the same bytes as a new one without allocating its tables again.
class ShortBlockDeflater {
 public:
  ~ShortBlockDeflater() {
    if (ready_) deflateEnd(&zs_);
  }
  // The zlib stream of the block into `out` (resized to it); false when zlib fails.
  bool Compress(const uint8_t* data, size_t count, std::vector<uint8_t>& out) {
    if (ready_ && deflateReset(&zs_) != Z_OK) {
      deflateEnd(&zs_);
      ready_ = false;
    }
    if (!ready_) {
      zs_ = z_stream{};
      if (deflateInit(&zs_, 9) != Z_OK) return false;
      ready_ = true;
    }
    out.resize(deflateBound(&zs_, static_cast<uLong>(count)));
    zs_.next_in = const_cast<Bytef*>(data);
    zs_.avail_in = static_cast<uInt>(count);
    zs_.next_out = out.data();
    zs_.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs_, Z_FINISH) != Z_STREAM_END) return false;
    out.resize(out.size() - zs_.avail_out);
    return true;
  }

 private:
  z_stream zs_{};
  bool ready_ = false;
};

}  // namespace

int FlateCompress(const uint8_t* data, size_t count, std::vector<uint8_t>* out) {
  libdeflate_compressor* compressor = ThreadCompressor();
  if (!compressor) return kEncoderNoMemory;
  const size_t start = out->size();
  try {
    out->resize(start + libdeflate_zlib_compress_bound(compressor, count));
    const size_t written =
        libdeflate_zlib_compress(compressor, data, count, out->data() + start, out->size() - start);
    // The bound always fits, so nothing written means the compressor failed.
    if (written == 0) {
      out->resize(start);
      return kEncoderZlibFailed;
    }
    out->resize(start + written);
    if (count <= kFlateBothUpTo) {
      thread_local ShortBlockDeflater zlib;
      thread_local std::vector<uint8_t> other;
      // Should zlib fail, libdeflate's stream stands.
      if (zlib.Compress(data, count, other) && other.size() < written) {
        out->resize(start);
        out->insert(out->end(), other.begin(), other.end());
      }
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
