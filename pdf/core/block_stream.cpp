/*
 * Keeps one position shared by Append and Read. Append leaves the position at the new end, so a
 * caller rewinds without truncating before reading back. Init frees first, so calling it again
 * drops the contents. The length never exceeds the capacity, and Free returns everything to zero.
 */
#include "core/block_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace docforge {

template <typename Unit>
ErrorCode BasicBlockStream<Unit>::Init(int32_t capacity) {
  Free();
  // A capacity below 1 leaves no buffer, and the first Append allocates one.
  if (capacity < 1) return kOk;
  data_.reset(new (std::nothrow) Unit[static_cast<size_t>(capacity)]());
  if (!data_) return kMemoryNotEnough;
  capacity_ = capacity;
  return kOk;
}

template <typename Unit>
void BasicBlockStream<Unit>::Free() {
  data_.reset();
  capacity_ = position_ = length_ = 0;
}

template <typename Unit>
void BasicBlockStream<Unit>::Rewind(bool truncate) {
  position_ = 0;
  if (truncate) length_ = 0;
}

template <typename Unit>
int32_t BasicBlockStream<Unit>::Read(Unit* out, int32_t count) {
  // After Seek moves past the length, length - position is negative, so nothing is read and the
  // result is 0.
  int32_t n = std::min(count, length_ - position_);
  if (n <= 0) return 0;
  std::memcpy(out, data_.get() + position_, static_cast<size_t>(n) * sizeof(Unit));
  position_ += n;
  return n;
}

template <typename Unit>
ErrorCode BasicBlockStream<Unit>::Append(const Unit* units, int32_t count) {
  if (count <= 0) return kOk;
  // Writing starts at the position, not the length: an Append after Rewind overwrites, and it
  // drops whatever lay beyond.
  if (count > capacity_ - position_) {
    // Computed in 64 bits so an overflow is caught below. Example: capacity 0 with count 6000
    // grows to 0 + (1 + 1) * 5120 = 10240.
    int64_t grown = int64_t{capacity_} + (int64_t{count} / kBlockStreamStep + 1) * kBlockStreamStep;
    if (grown > std::numeric_limits<int32_t>::max()) return kMemoryNotEnough;
    std::unique_ptr<Unit[]> bigger(new (std::nothrow) Unit[static_cast<size_t>(grown)]());
    if (!bigger) return kMemoryNotEnough;
    // The whole old capacity is copied, including units past the length.
    if (data_) std::memcpy(bigger.get(), data_.get(), static_cast<size_t>(capacity_) * sizeof(Unit));
    data_ = std::move(bigger);
    capacity_ = static_cast<int32_t>(grown);
  }
  std::memcpy(data_.get() + position_, units, static_cast<size_t>(count) * sizeof(Unit));
  position_ += count;
  length_ = position_;
  return kOk;
}

template <typename Unit>
void BasicBlockStream<Unit>::Seek(int mode, int32_t position) {
  if (mode == 0) {
    // Clamping is against the capacity, so the position may land beyond the length.
    position_ = std::clamp(position, 0, capacity_);
  } else {
    position_ = length_ = 0;
  }
}

// These two instantiations match the extern declarations in the header. No other Unit type is
// built.
template class BasicBlockStream<uint8_t>;
template class BasicBlockStream<char16_t>;

}  // namespace docforge
