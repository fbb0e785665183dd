// The AFM reader on arbitrary text, header only and whole.
#include <cstddef>
#include <cstdint>

#include "programs/type1/afm_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zuf::AfmTables header, whole;
  zuf::ParseAfmText(data, size, true, header);
  zuf::ParseAfmText(data, size, false, whole);
  return 0;
}
