/*
 * Keeps bytes in one malloc-family block that Append grows, Rewind empties without freeing and
 * Free releases. Swap exchanges all four fields, which is how the move operations in the header
 * hand the memory over.
 */
#include "core/encoders/byte_buffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace docforge {

bool ByteBuffer::Append(const std::uint8_t* bytes, std::size_t n) {
  if (n == 0) return true;
  // Sizes are 32-bit; refuse what the growth rule below could not express.
  constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max() / 5;
  // Length and n are added in 64 bits, so the sum itself cannot wrap before the comparison.
  if (std::uint64_t(length_) + n >= kLimit) return false;
  if (data_ == nullptr) {
    const std::size_t size = (n / 32 + 1) * 32;
    auto* block = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (block == nullptr) return false;
    data_ = block;
    capacity_ = static_cast<std::uint32_t>(size);
    length_ = 0;
  } else if (n >= capacity_ - length_) {
    // This branch is also taken when n exactly fills the free space. Example: length 30 in a
    // 32-byte block with n 5 gives (35 / 1024 + 1) * 5120 = 5120 bytes. A failed realloc leaves
    // data_ and capacity_ untouched.
    const std::size_t size = ((length_ + n) / 1024 + 1) * 5120;
    auto* block = static_cast<std::uint8_t*>(std::realloc(data_, size));
    if (block == nullptr) return false;
    data_ = block;
    capacity_ = static_cast<std::uint32_t>(size);
  }
  std::memcpy(data_ + length_, bytes, n);
  length_ += static_cast<std::uint32_t>(n);
  return true;
}

void ByteBuffer::Rewind(bool resetReadPosition) {
  length_ = 0;
  if (resetReadPosition) readPosition_ = 0;
}

void ByteBuffer::Swap(ByteBuffer& other) noexcept {
  std::swap(capacity_, other.capacity_);
  std::swap(length_, other.length_);
  std::swap(readPosition_, other.readPosition_);
  std::swap(data_, other.data_);
}

void ByteBuffer::Free() {
  std::free(data_);
  data_ = nullptr;
  capacity_ = length_ = readPosition_ = 0;
}

}  // namespace docforge
