// Windows bitmaps: file header, info header (core, 40-byte or later), colour table and
// uncompressed or bit-field rows of 1, 4, 8, 16, 24 or 32 bits, bottom-up or top-down.
// The rows are read from the open file as they are delivered, never the whole file.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "raster_data.h"

namespace zugs {
namespace {

constexpr uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

bool BmpFail(RasterData& out, int location, int system = 0) {
  out.error = {"BmpReader", location, system};
  return false;
}

// Scales the masked field of `pixel` to 0..255.
uint8_t MaskedChannel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = __builtin_ctz(mask);
  uint32_t max = mask >> shift;
  return static_cast<uint8_t>((((pixel & mask) >> shift) * 255 + max / 2) / max);
}

// `n` bytes of the file from `at`, read from the file itself (pread), never through the
// stream's buffer and position; false when it holds fewer.
// errno is the system's error of a read that failed, 0 for a file that ends early.
bool ReadAt(FILE* file, uint64_t at, uint8_t* to, size_t n) {
  const int fd = fileno(file);
  while (n > 0) {
    const ssize_t got = pread(fd, to, n, off_t(at));
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) errno = 0;
    if (got <= 0) return false;
    to += got, at += uint64_t(got), n -= size_t(got);
  }
  return true;
}

// How the rows of a file are laid out and turned into samples.
struct BmpLayout {
  int64_t width = 0, height = 0;
  bool top_down = false;
  uint16_t bpp = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  uint64_t data_offset = 0;
  size_t src_row = 0, row_bytes = 0;
  size_t entries = 0;  // colour-table entries of an indexed file
};

// One row as it is stored to samples (and alpha, where given).
void DecodeRow(const BmpLayout& l, const uint8_t* src, uint8_t* dst, uint8_t* alpha) {
  if (l.bpp <= 8) {
    std::copy(src, src + l.row_bytes, dst);
    // Indexes past the table read as its last entry.
    const int bpp = l.bpp;
    if (l.entries && l.entries < (size_t{1} << bpp)) {
      for (int64_t x = 0; x < l.width; ++x) {
        int shift = 8 - bpp - int((x * bpp) % 8);
        size_t byte = size_t(x) * bpp / 8;
        uint32_t index = (dst[byte] >> shift) & ((1u << bpp) - 1);
        if (index >= l.entries) {
          dst[byte] = uint8_t((dst[byte] & ~(((1u << bpp) - 1) << shift)) | ((l.entries - 1) << shift));
        }
      }
    }
    return;
  }
  // Bytes in blue, green, red (and alpha) order need no scaling.
  if (l.bpp == 32 && l.masks[0] == 0xFF0000 && l.masks[1] == 0xFF00 && l.masks[2] == 0xFF &&
      (l.masks[3] == 0 || l.masks[3] == 0xFF000000u)) {
    for (int64_t x = 0; x < l.width; ++x) {
      const uint8_t* p = src + x * 4;
      dst[x * 3] = p[2], dst[x * 3 + 1] = p[1], dst[x * 3 + 2] = p[0];
      if (alpha) alpha[x] = l.masks[3] ? p[3] : 0;
    }
    return;
  }
  for (int64_t x = 0; x < l.width; ++x) {
    uint8_t* px = dst + x * 3;
    if (l.bpp == 24) {
      px[0] = src[x * 3 + 2], px[1] = src[x * 3 + 1], px[2] = src[x * 3];
      continue;
    }
    uint32_t pixel = l.bpp == 16 ? uint32_t(src[x * 2] | src[x * 2 + 1] << 8)
                                 : uint32_t(src[x * 4]) | uint32_t(src[x * 4 + 1]) << 8 |
                                       uint32_t(src[x * 4 + 2]) << 16 | uint32_t(src[x * 4 + 3]) << 24;
    for (int c = 0; c < 3; ++c) px[c] = MaskedChannel(pixel, l.masks[c]);
    if (alpha) alpha[x] = MaskedChannel(pixel, l.masks[3]);
  }
}

class BmpRows : public RowReader {
 public:
  // The block is allocated here, while the file is opened, never as rows are delivered.
  BmpRows(File file, const BmpLayout& layout)
      : file_(std::move(file)),
        layout_(layout),
        block_rows_(std::min<uint64_t>(uint64_t(std::max<int64_t>(1, layout.height)),
                                       std::max<size_t>(1, kBlockBytes / std::max<size_t>(1, layout.src_row)))),
        block_(size_t(block_rows_) * layout.src_row) {}
  bool Read(int y, uint8_t* samples, uint8_t* alpha) override {
    if (y < 0 || y >= layout_.height) return false;
    const uint64_t stored = uint64_t(layout_.top_down ? y : layout_.height - 1 - y);
    if (stored < first_ || stored >= first_ + count_) {
      if (!ReadBlock(stored)) {
        system_error = errno;
        return false;
      }
    }
    DecodeRow(layout_, block_.data() + (stored - first_) * layout_.src_row, samples, alpha);
    return true;
  }
  // Whether any alpha value is below 255 and any above 0, read row by row.
  bool ScanAlpha(bool& any_alpha, bool& any_visible) {
    std::vector<uint8_t> samples(layout_.row_bytes), alpha(size_t(layout_.width));
    for (int64_t y = 0; y < layout_.height; ++y) {
      if (!Read(int(y), samples.data(), alpha.data())) return false;
      for (uint8_t a : alpha) {
        any_alpha = any_alpha || a != 255;
        any_visible = any_visible || a != 0;
      }
      if (any_alpha && any_visible) break;
    }
    return true;
  }

 private:
  // Rows are delivered from the top, so a block holds the row asked for and those that
  // come after it: the rows above it in the file of a bottom-up bitmap, below it in a
  // top-down one; a read costs one call for a block rather than one a row.
  bool ReadBlock(uint64_t stored) {
    const uint64_t height = uint64_t(layout_.height), rows = block_rows_;
    const uint64_t first =
        layout_.top_down ? std::min(stored, height - rows) : (stored + 1 >= rows ? stored + 1 - rows : 0);
    count_ = 0;
    if (!ReadAt(file_.get(), layout_.data_offset + layout_.src_row * first, block_.data(), block_.size())) return false;
    first_ = first;
    count_ = rows;
    return true;
  }

  static constexpr size_t kBlockBytes = 65536;
  File file_;
  BmpLayout layout_;
  uint64_t block_rows_;
  std::vector<uint8_t> block_;  // rows first_ to first_ + count_ - 1 as stored
  uint64_t first_ = 0, count_ = 0;
};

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

bool ReadBmp(File input, uint64_t file_size, RasterData& out) {
  // Every header field lies in the first 70 bytes; fields past the file's end read 0.
  std::vector<uint8_t> file(size_t(std::min<uint64_t>(file_size, 128)));
  if (!ReadAt(input.get(), 0, file.data(), file.size())) return BmpFail(out, 1, errno);
  if (file.size() < 26 || file[0] != 'B' || file[1] != 'M') return BmpFail(out, 1);
  BmpLayout l;
  l.data_offset = GetU32le(file, 10);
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
    return BmpFail(out, 2);
  }
  bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return BmpFail(out, 3);
  if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
    return BmpFail(out, 4);  // run-length and embedded JPEG/PNG bitmaps are not read

  // Bit-field masks follow a 40-byte header or sit inside a later one.
  uint32_t* masks = l.masks;
  if (bpp == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  if (bpp == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  if (compression != kRgb) {
    if (bpp != 16 && bpp != 32) return BmpFail(out, 5);
    for (int i = 0; i < 3; ++i) masks[i] = GetU32le(file, 14 + 40 + 4 * i);
    if (compression == kAlphaBitFields || header_size >= 56) masks[3] = GetU32le(file, 14 + 52);
  } else if (bpp == 32 && header_size >= 108) {
    masks[3] = GetU32le(file, 14 + 52);  // a V4/V5 header names its alpha channel
  }

  out.type = GT_BMP;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  uint64_t table_at = 14 + uint64_t(header_size) + (compression == kBitFields && header_size == 40 ? 12 : 0) +
                      (compression == kAlphaBitFields && header_size == 40 ? 16 : 0);
  if (bpp == 1 || bpp == 4 || bpp == 8) {
    size_t entries = colors_used ? colors_used : size_t{1} << bpp;
    if (entries > (size_t{1} << bpp)) entries = size_t{1} << bpp;
    if (table_at + entries * entry_size > file_size) return BmpFail(out, 6);
    std::vector<uint8_t> table(entries * entry_size);
    if (!ReadAt(input.get(), table_at, table.data(), table.size())) return BmpFail(out, 6, errno);
    out.palette.resize(entries * 3);
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t* e = &table[i * entry_size];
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
    return BmpFail(out, 7);
  }

  l.width = width;
  l.height = height;
  l.top_down = top_down;
  l.bpp = bpp;
  l.src_row = ((size_t(width) * bpp + 31) / 32) * 4;
  l.row_bytes = out.RowBytes();
  l.entries = out.palette.size() / 3;
  if (l.data_offset > file_size || l.src_row * height > file_size - l.data_offset) return BmpFail(out, 8);
  auto rows = std::make_shared<BmpRows>(std::move(input), l);
  // An alpha channel that is opaque everywhere is no transparency, and one that is zero
  // everywhere is a writer that left the byte unused.
  if (masks[3] != 0 && bpp > 8) {
    bool any_alpha = false, any_visible = false;
    if (!rows->ScanAlpha(any_alpha, any_visible)) return BmpFail(out, 8);
    if (any_alpha && any_visible) out.alpha_bits = 8;
  }
  out.rows = std::move(rows);
  return true;
}

}  // namespace zugs
