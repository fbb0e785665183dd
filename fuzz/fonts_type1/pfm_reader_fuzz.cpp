// The PFM reader on arbitrary bytes, header only and with the extent table.
#include <cstddef>
#include <cstdint>

#include "programs/type1/pfm_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zuf::PfmMetrics header, whole;
  zuf::ParsePfm(data, size, true, header);
  zuf::ParsePfm(data, size, false, whole);
  return 0;
}
