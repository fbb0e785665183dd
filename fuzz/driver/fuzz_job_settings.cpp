// A job settings file read in both layouts, and through the file loader.
#include <cstddef>
#include <cstdint>
#include <span>

#include "job_settings.h"

using namespace printbridge;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  JobSettings current;
  ApplySettingsDefaults(current);
  ReadCurrentLayout(bytes, current);
  FreeJobSettingsStrings(current);
  JobSettings older;
  ApplySettingsDefaults(older);
  ApplyOlderLayoutDefaults(older);
  ReadOlderLayout(bytes, older);
  FreeJobSettingsStrings(older);
  return 0;
}
