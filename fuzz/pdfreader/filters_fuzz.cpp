// The stream filters: the first two bytes choose a chain and its predictor parameters,
// the rest is the encoded data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "stream_filters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  FOLIANT::FilterSpec spec;
  const int chain = data[0];
  for (int i = 0; i < 2; ++i) {
    FOLIANT::FilterStep step;
    // Three bits a step: 7 is RunLength, the rest Flate, LZW, ASCIIHex and ASCII85 twice.
    const int field = (chain >> (3 * i)) & 7;
    step.code = field == 7 ? FOLIANT::kFilterRunLength : 1 + field % 4;
    if (i == 1 && (chain & 0x40) == 0) break;
    step.params.predictor = (data[1] & 0x80) ? 10 + data[1] % 6 : (data[1] & 0x40 ? 2 : 1);
    step.params.colors = 1 + (data[1] >> 2) % 4;
    step.params.bits_per_component = 1 << (data[1] % 5);
    step.params.columns = 1 + data[1] % 17;
    spec.push_back(step);
  }
  std::string out;
  FOLIANT::DecodeFilterChain(spec, std::string_view(reinterpret_cast<const char*>(data + 2), size - 2), out,
                             1 << 22);
  return 0;
}
