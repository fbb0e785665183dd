// FS_CMemBlock: the growable byte block into which the embedding writers assemble a
// font program. The caller provides a zeroed record; the bytes (malloc'ed) belong to
// whoever filled it and are released with FreeBlock.
#pragma once
#include <cstdint>

#include "fontwell/export.h"

namespace zuf {

struct FS_CMemBlock {
  uint32_t capacity;  // bytes allocated
  uint32_t length;    // bytes used
  uint32_t size;      // a copy of length, set after every append
  uint8_t* data;
};

// Appends n bytes, growing the capacity to ((length + n) / 16384 + 1) * 16384 when
// they do not fit. 0 on success; 1 when memory runs out (the block is then unchanged).
FONTWELL_API int AppendBlock(FS_CMemBlock* block, const void* bytes, uint32_t n);
// Frees the bytes and zeroes all four fields.
FONTWELL_API void FreeBlock(FS_CMemBlock* block);

}  // namespace zuf
