/*
 * Builds BMP files in memory, little-endian through the u16 and u32 helpers, and writes each one
 * with a single fwrite. WriteTwoByTwoBmp writes a fixed 24-bit image. WriteBmp lays out the
 * headers, a palette for 8 bits or fewer, and rows padded to four bytes, filling the pixels from a
 * callback.
 */
#include "bmp_fixture.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace pptest {

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  // fclose runs even after a short write; either failure gives false.
  return std::fclose(f) == 0 && written;
}

}  // namespace

bool WriteTwoByTwoBmp(const std::string& path) {
  std::vector<uint8_t> b;
  auto u16 = [&b](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  b.push_back('B'), b.push_back('M');
  // The file is 54 header bytes plus 16 pixel bytes, and the pixels start at offset 54.
  u32(54 + 16), u32(0), u32(54);
  u32(40), u32(2), u32(2), u16(1), u16(24), u32(0), u32(16), u32(2835), u32(2835), u32(0), u32(0);
  // Each row is two pixels of blue, green and red bytes, padded with two zeros to 8 bytes.
  const uint8_t rows[2][8] = {{0, 0, 255, 0, 255, 0, 0, 0}, {255, 0, 0, 255, 255, 255, 0, 0}};
  for (const auto& row : rows) b.insert(b.end(), row, row + 8);
  return WriteFile(path, b);
}

bool WriteBmp(const std::string& path, int width, int height, int bits, const std::vector<uint32_t>& palette,
              const std::function<uint32_t(int x, int y)>& value) {
  // Each row rounds its bits up to whole 32-bit words: width 3 at 24 bits is 72 bits, and
  // (72+31)/32*4 = 12 bytes.
  const size_t row = (size_t(width) * size_t(bits) + 31) / 32 * 4;
  const size_t table = bits <= 8 ? palette.size() * 4 : 0;
  std::vector<uint8_t> b;
  auto u16 = [&b](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  b.push_back('B'), b.push_back('M');
  u32(uint32_t(54 + table + row * size_t(height))), u32(0), u32(uint32_t(54 + table));
  u32(40), u32(uint32_t(width)), u32(uint32_t(height)), u16(1), u16(uint32_t(bits)), u32(0),
      u32(uint32_t(row * size_t(height))), u32(2835), u32(2835), u32(bits <= 8 ? uint32_t(palette.size()) : 0),
      u32(0);
  if (bits <= 8)
    for (uint32_t rgb : palette) u32(rgb & 0xFFFFFF);  // blue, green, red, 0
  for (int y = height - 1; y >= 0; --y) {
    std::vector<uint8_t> line(row, 0);
    for (int x = 0; x < width; ++x) {
      const uint32_t v = value(x, y);
      if (bits <= 8) {
        const size_t bit = size_t(x) * size_t(bits);
        // Indices fill each byte from its high bits. At 4 bits, x = 3 is bit 12, so byte 1 with
        // shift 8-4-4 = 0, the low nibble.
        line[bit / 8] = uint8_t(line[bit / 8] | (v & ((1u << bits) - 1)) << (8 - bits - bit % 8));
      } else {
        uint8_t* p = &line[size_t(x) * size_t(bits) / 8];
        // Stored blue first, the low byte of 0xRRGGBB; 32-bit pixels get 0xFF as their fourth
        // byte.
        p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16);
        if (bits == 32) p[3] = 0xFF;
      }
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  return WriteFile(path, b);
}

}  // namespace pptest
