// Both LZW decoders on any bytes; the first byte picks the GIF minimum code size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lzwkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  std::string out;
  DecodePdfData(&in, &out);
  if (size > 0) {
    std::string gif(in, 1), decoded;
    DecodeGifData(&gif, &decoded, data[0] % 10);
  }
  return 0;
}
