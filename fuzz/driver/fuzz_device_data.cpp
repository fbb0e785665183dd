// A device data file parsed and brought into range.
#include <cstddef>
#include <cstdint>
#include <span>

#include "device_data.h"

using namespace printbridge;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (auto parsed = ParseDeviceData(std::span<const uint8_t>(data, size))) ValidateDeviceData(*parsed);
  return 0;
}
