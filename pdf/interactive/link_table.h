// The link records of a page or of the document, in chained blocks of 50 slots. A block
// serves 49 links; the next link opens a new block.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "interactive/annot_record.h"

namespace docforge {

class LinkTable {
 public:
  static constexpr size_t kBlockSlots = 50;

  // A fresh slot; null when a new block cannot be allocated. Slots stay where they are
  // until Clear.
  LinkRecord* Take();
  size_t BlockCount() const { return blocks_.size(); }
  void Clear() { blocks_.clear(); }

 private:
  struct Block {
    std::array<LinkRecord, kBlockSlots> slots;
    uint16_t count = 0;
  };
  std::vector<std::unique_ptr<Block>> blocks_;
};

}  // namespace docforge
