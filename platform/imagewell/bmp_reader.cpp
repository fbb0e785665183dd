// Windows bitmaps: file header, info header (core, 40-byte or later), colour table and
// uncompressed or bit-field rows of 1, 4, 8, 16, 24 or 32 bits, bottom-up or top-down.
#include <cstdlib>

#include "raster_data.h"

namespace zugs {
namespace {

constexpr uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

bool Fail(RasterData& out, int location) {
  out.error = {"BmpReader", location};
  return false;
}

// Scales the masked field of `pixel` to 0..255.
uint8_t MaskedChannel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = __builtin_ctz(mask);
  uint32_t max = mask >> shift;
  return static_cast<uint8_t>((((pixel & mask) >> shift) * 255 + max / 2) / max);
}

}  // namespace

uint32_t GetU32le(const std::vector<uint8_t>& b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

uint16_t GetU16le(const std::vector<uint8_t>& b, size_t at) {
  if (at + 2 > b.size()) return 0;
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

bool ReadBmp(const std::vector<uint8_t>& file, RasterData& out) {
  if (file.size() < 26 || file[0] != 'B' || file[1] != 'M') return Fail(out, 1);
  uint32_t data_offset = GetU32le(file, 10);
  uint32_t header_size = GetU32le(file, 14);
  int64_t width, height;
  uint16_t bpp;
  uint32_t compression = kRgb, colors_used = 0;
  size_t entry_size = 4;
  if (header_size == 12) {
    width = GetU16le(file, 18);
    height = int16_t(GetU16le(file, 20));
    bpp = GetU16le(file, 24);
    entry_size = 3;
  } else if (header_size >= 40) {
    width = int32_t(GetU32le(file, 18));
    height = int32_t(GetU32le(file, 22));
    bpp = GetU16le(file, 28);
    compression = GetU32le(file, 30);
    colors_used = GetU32le(file, 46);
  } else {
    return Fail(out, 2);
  }
  bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return Fail(out, 3);
  if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
    return Fail(out, 4);  // run-length and embedded JPEG/PNG bitmaps are not read

  // Bit-field masks follow a 40-byte header or sit inside a later one.
  uint32_t masks[4] = {0, 0, 0, 0};
  if (bpp == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  if (bpp == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  if (compression != kRgb) {
    if (bpp != 16 && bpp != 32) return Fail(out, 5);
    for (int i = 0; i < 3; ++i) masks[i] = GetU32le(file, 14 + 40 + 4 * i);
    if (compression == kAlphaBitFields || header_size >= 56) masks[3] = GetU32le(file, 14 + 52);
  } else if (bpp == 32 && header_size >= 108) {
    masks[3] = GetU32le(file, 14 + 52);  // a V4/V5 header names its alpha channel
  }

  out.type = GT_BMP;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  size_t table_at = 14 + header_size + (compression == kBitFields && header_size == 40 ? 12 : 0) +
                    (compression == kAlphaBitFields && header_size == 40 ? 16 : 0);
  if (bpp == 1 || bpp == 4 || bpp == 8) {
    size_t entries = colors_used ? colors_used : size_t{1} << bpp;
    if (entries > (size_t{1} << bpp)) entries = size_t{1} << bpp;
    if (table_at + entries * entry_size > file.size()) return Fail(out, 6);
    out.palette.resize(entries * 3);
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t* e = &file[table_at + i * entry_size];
      out.palette[i * 3] = e[2];
      out.palette[i * 3 + 1] = e[1];
      out.palette[i * 3 + 2] = e[0];
    }
    out.bits = bpp;
    out.model = ColorModel::kIndexed;
    // A black-and-white table makes a one-bit gray image.
    if (bpp == 1 && entries == 2) {
      const auto& p = out.palette;
      bool black_white = p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255 && p[4] == 255 && p[5] == 255;
      bool white_black = p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 0 && p[4] == 0 && p[5] == 0;
      if (black_white || white_black) {
        out.model = ColorModel::kGray;
        out.zero_is_white = white_black;
        out.palette.clear();
      }
    }
  } else if (bpp == 16 || bpp == 24 || bpp == 32) {
    out.bits = 8;
    out.model = ColorModel::kRGB;
  } else {
    return Fail(out, 7);
  }

  size_t src_row = ((size_t(width) * bpp + 31) / 32) * 4;
  if (data_offset > file.size() || src_row * height > file.size() - data_offset) return Fail(out, 8);
  size_t row_bytes = out.RowBytes();
  out.samples.resize(row_bytes * height);
  bool alpha = masks[3] != 0;
  if (alpha) {
    out.alpha.resize(size_t(width) * height);
    out.alpha_bits = 8;
  }
  bool any_alpha = false, any_visible = false;
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* src = &file[data_offset + src_row * (top_down ? y : height - 1 - y)];
    uint8_t* dst = &out.samples[row_bytes * y];
    if (bpp <= 8) {
      std::copy(src, src + row_bytes, dst);
      // Indexes past the table read as its last entry.
      size_t entries = out.palette.size() / 3;
      if (entries && entries < (size_t{1} << bpp)) {
        for (int64_t x = 0; x < width; ++x) {
          int shift = 8 - bpp - int((x * bpp) % 8);
          size_t byte = size_t(x) * bpp / 8;
          uint32_t index = (dst[byte] >> shift) & ((1u << bpp) - 1);
          if (index >= entries) {
            dst[byte] = uint8_t((dst[byte] & ~(((1u << bpp) - 1) << shift)) | ((entries - 1) << shift));
          }
        }
      }
      continue;
    }
    for (int64_t x = 0; x < width; ++x) {
      uint8_t* px = dst + x * 3;
      if (bpp == 24) {
        px[0] = src[x * 3 + 2], px[1] = src[x * 3 + 1], px[2] = src[x * 3];
        continue;
      }
      uint32_t pixel = bpp == 16 ? uint32_t(src[x * 2] | src[x * 2 + 1] << 8)
                                 : uint32_t(src[x * 4]) | uint32_t(src[x * 4 + 1]) << 8 |
                                       uint32_t(src[x * 4 + 2]) << 16 | uint32_t(src[x * 4 + 3]) << 24;
      for (int c = 0; c < 3; ++c) px[c] = MaskedChannel(pixel, masks[c]);
      if (alpha) {
        uint8_t a = MaskedChannel(pixel, masks[3]);
        out.alpha[size_t(y) * width + x] = a;
        any_alpha = any_alpha || a != 255;
        any_visible = any_visible || a != 0;
      }
    }
  }
  // An alpha channel that is opaque everywhere is no transparency, and one that is zero
  // everywhere is a writer that left the byte unused.
  if (alpha && (!any_alpha || !any_visible)) {
    out.alpha.clear();
    out.alpha_bits = 0;
  }
  return true;
}

}  // namespace zugs
