// The two exports: a CMap's record by (name, set) and a code's CID in a CMap.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "cmap_tables.h"
#include "cmapstore.h"

namespace cmapstore {
namespace {

using NameKey = std::pair<std::string, int32_t>;
using CmapNameMap = std::map<NameKey, int32_t>;

// Built on first use; the function-local static makes the first calls of several
// threads safe and destroys the map at process exit.
const CmapNameMap& NameMap() {
  static const CmapNameMap map = [] {
    CmapNameMap built;
    for (const CmapNameEntry& entry : kCmapNames) {
      built.emplace(NameKey(entry.name, entry.setMask), entry.id);  // the first id wins
    }
    return built;
  }();
  return map;
}

bool IsKnownId(int32_t id) { return id >= 0 && id < kCmapCount; }

// The range of `run` that holds `code`, or null.
const CidRange* FindRange(const CidRangeIndex& run, uint32_t code) {
  const CidRange* first = run.first;
  const CidRange* last = first + run.byteLength / sizeof(CidRange);
  const CidRange* after = std::upper_bound(
      first, last, code, [](uint32_t value, const CidRange& range) { return value < range.codeLo; });
  if (after == first) return nullptr;
  const CidRange* candidate = after - 1;
  return code <= candidate->codeHi ? candidate : nullptr;
}

}  // namespace
}  // namespace cmapstore

extern "C" CMAPSTORE_API int32_t pr_FindCmap(const char* name, int32_t set_mask, CmapInfo* info) {
  using namespace cmapstore;
  if (name == nullptr || info == nullptr) return 1;
  const CmapNameMap& map = NameMap();
  auto found = map.find(NameKey(name, set_mask));
  if (found == map.end()) return 1;
  std::memcpy(info, &kCmapInfo[found->second], sizeof(CmapInfo));
  return 0;
}

extern "C" CMAPSTORE_API int32_t pr_FindCid(int32_t id, int32_t code) {
  using namespace cmapstore;
  const uint32_t value = static_cast<uint32_t>(code);
  // Parent chains are short; the bound only keeps a faulty table from looping.
  for (int depth = 0; IsKnownId(id) && depth < kCmapCount; ++depth) {
    if (const CidRange* range = FindRange(kCidRangeIndex[id], value)) {
      return static_cast<int32_t>(range->cidOfLo + (value - range->codeLo));
    }
    const int32_t parent = kCmapNames[id].usecmapId;
    if (parent == 0) return 0;
    id = parent;
  }
  return 0;
}
