#include "interactive/annot_mem_pool.h"

#include <algorithm>

namespace docforge {
namespace {

// Texts are read as char16_t, so every block starts on a boundary any type accepts.
constexpr size_t kAlignment = alignof(std::max_align_t);

size_t AlignUp(size_t n) { return (n + kAlignment - 1) / kAlignment * kAlignment; }

}  // namespace

void* AnnotMemPool::Allocate(size_t size) {
  if (size > kChunkSize) {
    large_blocks_.push_back(std::make_unique<uint8_t[]>(size));
    return large_blocks_.back().get();
  }
  size_t start = AlignUp(offset_);
  if (chunks_.empty() || start > kChunkSize || kChunkSize - start < size) {
    chunks_.push_back(std::make_unique<uint8_t[]>(kChunkSize));
    start = 0;
  }
  offset_ = start + size;
  return chunks_.back().get() + start;
}

char16_t* AnnotMemPool::CopyText(std::u16string_view text) {
  auto* units = static_cast<char16_t*>(Allocate((text.size() + 1) * sizeof(char16_t)));
  std::copy(text.begin(), text.end(), units);
  return units;
}

}  // namespace docforge
