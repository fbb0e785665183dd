// The growable byte block of the embedding writers and the release helpers of the
// records whose arrays the font objects allocate for their callers.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fontwell/font_records.h"
#include "fontwell/mem_block.h"
#include "programs/font_file.h"

namespace zuf {

namespace {
constexpr uint64_t kBlockStep = 16384;
}

int AppendBlock(FS_CMemBlock* block, const void* bytes, uint32_t n) {
  if (n > block->capacity - block->length) {
    // The capacity at least doubles, so that a block built from many small pieces (a
    // program of every glyph) is copied a few times, not once a step.
    uint64_t capacity = (uint64_t(block->length) + n) / kBlockStep * kBlockStep + kBlockStep;
    capacity = std::max<uint64_t>(capacity, std::min<uint64_t>(2 * uint64_t(block->capacity), UINT32_MAX));
    if (capacity > UINT32_MAX) return 1;
    auto* data = static_cast<uint8_t*>(std::calloc(capacity, 1));
    // Memory that ran out is the system's reason, as a failed read's is: the caller is not
    // told the face is at fault.
    if (!data) return MemoryFault(), 1;
    if (block->data) {
      std::memcpy(data, block->data, block->length);
      std::free(block->data);
    }
    block->data = data;
    block->capacity = static_cast<uint32_t>(capacity);
  }
  if (n) std::memcpy(block->data + block->length, bytes, n);
  block->length += n;
  block->size = block->length;
  return 0;
}

void FreeBlock(FS_CMemBlock* block) {
  std::free(block->data);
  *block = FS_CMemBlock{};
}

void FreeGlyfPosInfo(FS_GLYF_POS_INFO* info) {
  std::free(info->entries);
  *info = FS_GLYF_POS_INFO{};
}

void FreeType1GlyfInfo(FS_TYPE1_GLYF_INFO* info) {
  if (info->contours)
    for (int32_t i = 0; i < info->contourCount; ++i) std::free(info->contours[i].segments);
  std::free(info->contours);
  *info = FS_TYPE1_GLYF_INFO{};
}

}  // namespace zuf
