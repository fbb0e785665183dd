// The process-wide cache of device data blocks, keyed by the data file's name without
// regard to case, most recently used first, behind one lock. It exists from
// DrvEnableDriver to DrvDisableDriver.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "device_data.h"

namespace printbridge {

constexpr size_t kDeviceDataCacheLimit = 16;

// Creates the empty cache and its lock (again after a destroy).
void CreateDeviceDataCache();
// Frees every cached block, then the lock.
void DestroyDeviceDataCache();
// The block for a data file with one more reference (reading the file on a miss), or
// null when the file cannot be read or the cache does not exist.
std::shared_ptr<const DeviceData> AcquireDeviceData(const std::u16string& data_file_name);
// Drops one reference; false when the block is not in the cache.
bool ReleaseDeviceData(const DeviceData* block);
// Number of entries (for tests).
size_t DeviceDataCacheSize();

}  // namespace printbridge
