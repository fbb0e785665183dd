// The cross-reference chain reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xref_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FOLIANT::XrefResult result;
  FOLIANT::ReadXref(std::string_view(reinterpret_cast<const char*>(data), size), 0, size * 1100 + 4096, result);
  return 0;
}
