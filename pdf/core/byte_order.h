// 16- and 32-bit values in an explicit byte order: mode 1 is big-endian, any other
// value little-endian.
#pragma once

#include <cstdint>

namespace docforge {

// Only exactly 1 selects big-endian.
inline constexpr int kBigEndian = 1;

inline uint16_t GetU16(int mode, const uint8_t* p) {
  // Example: bytes {0x12, 0x34} read as 0x1234 in mode 1 and as 0x3412 in any other mode.
  return mode == kBigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}
inline void PutU16(int mode, uint16_t v, uint8_t* p) {
  uint8_t hi = uint8_t(v >> 8), lo = uint8_t(v);
  p[0] = mode == kBigEndian ? hi : lo;
  p[1] = mode == kBigEndian ? lo : hi;
}
inline uint32_t GetU32(int mode, const uint8_t* p) {
  // Each byte is widened to uint32_t before shifting, so p[0] << 24 never overflows a signed int.
  if (mode == kBigEndian) return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
inline void PutU32(int mode, uint32_t v, uint8_t* p) {
  for (int i = 0; i < 4; ++i) {
    // Big-endian shifts run 24, 16, 8, 0, putting the top byte at p[0]. The other order runs 0 to
    // 24.
    int shift = mode == kBigEndian ? 24 - 8 * i : 8 * i;
    p[i] = uint8_t(v >> shift);
  }
}

}  // namespace docforge
