// The font database's per-folder cache file, read back at start. The input is the file
// without its closing checksum, which the target adds, so that mutations reach the
// fields rather than stopping at the sum; a file that reads back must write out the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "database/face_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const uint64_t sum = zuf::FaceCacheChecksum(bytes);
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(sum >> (8 * i)));
  zuf::FaceCacheFolder folder;
  if (zuf::DecodeFaceCacheFolder(bytes, folder) && zuf::EncodeFaceCacheFolder(folder) != bytes) std::abort();
  return 0;
}
