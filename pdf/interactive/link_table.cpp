/*
 * Hands out link slots from heap-allocated blocks; a slot's address stays fixed because growing
 * the vector moves only the owning pointers.
 */
#include "interactive/link_table.h"

#include <new>

namespace docforge {

LinkRecord* LinkTable::Take() {
  // A block is replaced once count + 1 reaches kBlockSlots, so each block hands out 49 slots.
  if (blocks_.empty() || size_t(blocks_.back()->count) + 1 >= kBlockSlots) {
    std::unique_ptr<Block> block(new (std::nothrow) Block);
    if (!block) return nullptr;
    blocks_.push_back(std::move(block));
  }
  Block& last = *blocks_.back();
  return &last.slots[last.count++];
}

}  // namespace docforge
