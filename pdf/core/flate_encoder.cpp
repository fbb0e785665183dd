#include "core/flate_encoder.h"

#include <zlib.h>

#include <climits>
#include <new>

namespace docforge {

int FlateCompress(const uint8_t* data, size_t count, std::vector<uint8_t>* out) {
  if (count > UINT_MAX) return kEncoderZlibFailed;
  z_stream zs{};
  if (deflateInit(&zs, 9) != Z_OK) return kEncoderZlibFailed;
  uint8_t block[256];
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(count);
  int result = kEncoderOk;
  try {
    int rc;
    do {
      zs.next_out = block;
      zs.avail_out = sizeof block;
      rc = deflate(&zs, Z_FINISH);
      if (rc == Z_STREAM_ERROR) {
        result = kEncoderZlibFailed;
        break;
      }
      out->insert(out->end(), block, block + (sizeof block - zs.avail_out));
    } while (rc != Z_STREAM_END);
  } catch (const std::bad_alloc&) {
    result = kEncoderNoMemory;
  }
  if (deflateEnd(&zs) != Z_OK && result == kEncoderOk) result = kEncoderZlibFailed;
  return result;
}

}  // namespace docforge
