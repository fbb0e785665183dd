// Chained storage for UTF-16 texts that annotations, links and outlines keep: data
// handed out stays at a fixed address until the chain is freed as a whole.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/error_codes.h"

namespace docforge {

class UCharTable {
 public:
  static constexpr size_t kBlockUnits = 4096;
  static constexpr size_t kFillLimit = 2048;

  // Zeroed room for `units` units: from the newest block while used + units stays below
  // 2048, else from the start of a new block; a request beyond a block gets a block of
  // its own. 3019 when allocation fails.
  ErrorCode Alloc(size_t units, char16_t** out);
  void Free();
  size_t block_count() const { return blocks_.size(); }

 private:
  struct Block {
    std::unique_ptr<char16_t[]> units;
    size_t used = 0;
  };
  std::vector<Block> blocks_;  // the newest last
};

}  // namespace docforge
