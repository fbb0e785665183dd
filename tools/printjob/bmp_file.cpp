#include "bmp_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace printjob {

namespace {

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
         (uint32_t(b[at + 3]) << 24);
}
uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

uint32_t format_for(uint16_t bits) {
  switch (bits) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 24: return BMF_24BPP;
    case 32: return BMF_32BPP;
    default: return 0;
  }
}

}  // namespace

BmpImage::~BmpImage() {
  if (bitmap) EngDeleteSurface(bitmap);
  if (palette) EngDeletePalette(palette);
}

bool ReadBmpFile(const std::string& path, BmpImage& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code ignored;
    error = (std::filesystem::exists(path, ignored) ? "cannot read " : "no such file: ") + path;
    return false;
  }
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
    error = "not a BMP file: " + path;
    return false;
  }
  const uint32_t data_at = u32(b, 10), header = u32(b, 14);
  const int32_t width = int32_t(u32(b, 18)), height = int32_t(u32(b, 22));
  const uint16_t bits = u16(b, 28);
  const uint32_t compression = u32(b, 30);
  const uint32_t format = format_for(bits);
  if (header < 40 || width <= 0 || height == 0 || width > 30000 || height > 30000 ||
      height < -30000 || compression != 0 || format == 0) {
    error = "unsupported BMP file: " + path;
    return false;
  }
  const uint32_t rows = uint32_t(height < 0 ? -height : height);
  const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
  if (data_at > b.size() || b.size() - data_at < stride * rows) {
    error = "short BMP file: " + path;
    return false;
  }
  out.bitmap = EngCreateBitmap(SIZEL{width, int32_t(rows)}, int64_t(stride), format,
                               height < 0 ? BMF_TOPDOWN : 0, nullptr);
  if (!out.bitmap) {
    error = "cannot make a bitmap for " + path;
    return false;
  }
  SURFOBJ* so = EngLockSurface(out.bitmap);
  std::memcpy(so->pvBits, b.data() + data_at, stride * rows);
  EngUnlockSurface(so);
  if (bits <= 8) {
    std::vector<uint32_t> colours;
    const size_t table = 14 + header;
    const uint32_t used = u32(b, 46) ? u32(b, 46) : (1u << bits);
    for (uint32_t i = 0; i < used && table + 4 * i + 4 <= data_at; ++i)
      colours.push_back(u32(b, table + 4 * i) & 0xFFFFFF);
    out.palette = EngCreatePalette(PAL_INDEXED, uint32_t(colours.size()), colours.data(), 0, 0, 0);
  }
  return true;
}

}  // namespace printjob
