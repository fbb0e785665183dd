// Little-endian reads from a byte block with their bounds checked: a read past the end
// gives nothing, never memory outside the block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace printbridge {

inline std::optional<uint16_t> get_u16le(std::span<const uint8_t> bytes, size_t at) {
  if (at > bytes.size() || bytes.size() - at < 2) return std::nullopt;
  return uint16_t(bytes[at] | (bytes[at + 1] << 8));
}

inline std::optional<uint32_t> get_u32le(std::span<const uint8_t> bytes, size_t at) {
  if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
  return uint32_t(bytes[at]) | (uint32_t(bytes[at + 1]) << 8) | (uint32_t(bytes[at + 2]) << 16) |
         (uint32_t(bytes[at + 3]) << 24);
}

// Reads in sequence from a position; the first failed read makes every later one fail.
class ByteCursor {
 public:
  explicit ByteCursor(std::span<const uint8_t> bytes, size_t at = 0) : bytes_(bytes), at_(at) {}

  std::optional<uint32_t> u32() { return take(get_u32le(bytes_, at_), 4); }
  std::optional<uint16_t> u16() { return take(get_u16le(bytes_, at_), 2); }
  std::optional<uint8_t> u8() {
    if (failed_ || at_ >= bytes_.size()) return fail<uint8_t>();
    return bytes_[at_++];
  }
  // count UTF-16 units; fails without moving when they are not all there.
  std::optional<std::u16string> utf16(uint32_t count) {
    if (failed_ || at_ > bytes_.size() || (bytes_.size() - at_) / 2 < count)
      return fail<std::u16string>();
    std::u16string s(count, u'\0');
    for (uint32_t i = 0; i < count; ++i)
      s[i] = char16_t(bytes_[at_ + 2 * i] | (bytes_[at_ + 2 * i + 1] << 8));
    at_ += size_t(count) * 2;
    return s;
  }
  size_t position() const { return at_; }
  size_t remaining() const { return at_ <= bytes_.size() ? bytes_.size() - at_ : 0; }
  bool failed() const { return failed_; }

 private:
  template <typename T>
  std::optional<T> take(std::optional<T> v, size_t n) {
    if (failed_ || !v) return fail<T>();
    at_ += n;
    return v;
  }
  template <typename T>
  std::optional<T> fail() {
    failed_ = true;
    return std::nullopt;
  }

  std::span<const uint8_t> bytes_;
  size_t at_;
  bool failed_ = false;
};

}  // namespace printbridge
