// The growable byte block the stream encoders read from and write to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace docforge {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer() { Free(); }
  ByteBuffer(ByteBuffer&& other) noexcept { Swap(other); }
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
      Free();
      Swap(other);
    }
    return *this;
  }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // Appends n bytes; false when memory runs out (the buffer is then unchanged). The
  // first block holds ((n / 32) + 1) * 32 bytes; later growth takes
  // (((length + n) / 1024) + 1) * 5120 bytes, so long outputs reallocate rarely.
  bool Append(const std::uint8_t* bytes, std::size_t n);
  bool Append(std::span<const std::uint8_t> bytes) { return Append(bytes.data(), bytes.size()); }

  // Empties the buffer, keeping its memory; with `resetReadPosition` also rewinds reading.
  void Rewind(bool resetReadPosition);
  // Exchanges the contents of two buffers.
  void Swap(ByteBuffer& other) noexcept;
  // Releases the memory; the buffer is then empty.
  void Free();

  const std::uint8_t* data() const { return data_; }
  std::uint32_t length() const { return length_; }
  std::uint32_t capacity() const { return capacity_; }
  std::uint32_t readPosition() const { return readPosition_; }
  std::span<const std::uint8_t> bytes() const { return {data_, length_}; }

 private:
  std::uint32_t capacity_ = 0;
  std::uint32_t length_ = 0;
  std::uint32_t readPosition_ = 0;
  std::uint8_t* data_ = nullptr;
};

}  // namespace docforge
