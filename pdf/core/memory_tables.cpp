/*
 * Hands out zeroed UTF-16 room from a chain of blocks that is only grown or dropped whole, so
 * pointers handed out earlier stay valid.
 */
#include "core/memory_tables.h"

#include <algorithm>
#include <new>

namespace docforge {

ErrorCode UCharTable::Alloc(size_t units, char16_t** out) {
  *out = nullptr;
  // With 2000 units used, a 48-unit request reaches 2048, which is not below the limit, so it
  // opens a fresh block.
  if (blocks_.empty() || blocks_.back().used + units >= kFillLimit) {
    size_t size = std::max(units, kBlockUnits);
    Block block{std::unique_ptr<char16_t[]>(new (std::nothrow) char16_t[size]()), 0};
    if (!block.units) return kMemoryNotEnough;
    try {
      blocks_.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
      return kMemoryNotEnough;
    }
  }
  Block& b = blocks_.back();
  *out = b.units.get() + b.used;
  b.used += units;
  return kOk;
}

void UCharTable::Free() { blocks_.clear(); }

}  // namespace docforge
