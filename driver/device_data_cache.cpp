// The device data cache: a most-recently-used list with reference counts. An entry is
// freed only while nobody holds it, and the list keeps at most kDeviceDataCacheLimit
// entries once a new one is in.
#include "device_data_cache.h"

#include <algorithm>
#include <list>
#include <mutex>

#include "win/text.h"

namespace printbridge {

namespace {

struct Entry {
  int references = 0;
  std::shared_ptr<const DeviceData> block;
  std::u16string key;  // folded to lower case
};

struct Cache {
  std::mutex lock;
  std::list<Entry> entries;
};

// The lock itself lives as long as the cache, like the critical section it stands for.
std::unique_ptr<Cache>& cache() {
  static std::unique_ptr<Cache> instance;
  return instance;
}
std::mutex& cache_guard() {
  static std::mutex guard;
  return guard;
}

std::u16string fold(const std::u16string& s) {
  std::u16string out = s;
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return out;
}

// Frees unreferenced entries from the least recently used end until `limit` remain.
void trim(std::list<Entry>& entries, size_t limit) {
  for (auto it = entries.end(); entries.size() > limit && it != entries.begin();) {
    --it;
    if (it->references == 0) it = entries.erase(it);
  }
}

}  // namespace

void CreateDeviceDataCache() {
  std::lock_guard<std::mutex> g(cache_guard());
  if (!cache()) cache() = std::make_unique<Cache>();
}

void DestroyDeviceDataCache() {
  std::lock_guard<std::mutex> g(cache_guard());
  if (!cache()) return;
  {
    std::lock_guard<std::mutex> l(cache()->lock);
    cache()->entries.clear();
  }
  cache().reset();
}

std::shared_ptr<const DeviceData> AcquireDeviceData(const std::u16string& name) {
  std::lock_guard<std::mutex> g(cache_guard());
  if (!cache()) return nullptr;
  std::lock_guard<std::mutex> l(cache()->lock);
  auto& entries = cache()->entries;
  const std::u16string key = fold(name);
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->key == key) {
      entries.splice(entries.begin(), entries, it);
      ++entries.front().references;
      return entries.front().block;
    }
  std::shared_ptr<const DeviceData> block = ReadDeviceDataFile(win::ToUtf8(name));
  if (!block) return nullptr;
  // Room for the new entry first, so the list never holds more than the limit.
  trim(entries, kDeviceDataCacheLimit - 1);
  entries.push_front(Entry{1, block, key});
  return block;
}

bool ReleaseDeviceData(const DeviceData* block) {
  std::lock_guard<std::mutex> g(cache_guard());
  if (!cache() || !block) return false;
  std::lock_guard<std::mutex> l(cache()->lock);
  for (Entry& e : cache()->entries)
    if (e.block.get() == block) {
      if (e.references > 0) --e.references;
      return true;
    }
  return false;
}

size_t DeviceDataCacheSize() {
  std::lock_guard<std::mutex> g(cache_guard());
  if (!cache()) return 0;
  std::lock_guard<std::mutex> l(cache()->lock);
  return cache()->entries.size();
}

}  // namespace printbridge
