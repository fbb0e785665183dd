// The document's memory for text-box layouts: texts and their lines are carved from
// large zero-filled chunks and all freed together when the document ends, so laying out
// many small strings costs no allocation each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace docforge {

class AnnotMemPool {
 public:
  static constexpr size_t kChunkSize = 20480;

  // `size` zeroed bytes that stay valid until the pool is destroyed. A request that a
  // chunk cannot hold gets a block of its own, so no block reaches past its chunk.
  // Throws std::bad_alloc when memory runs out.
  void* Allocate(size_t size);
  // A NUL-terminated copy of `text` in the pool.
  char16_t* CopyText(std::u16string_view text);

  size_t chunk_count() const { return chunks_.size(); }
  size_t large_block_count() const { return large_blocks_.size(); }

 private:
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
  std::vector<std::unique_ptr<uint8_t[]>> large_blocks_;
  size_t offset_ = kChunkSize;  // no chunk yet: the first request makes one
};

}  // namespace docforge
