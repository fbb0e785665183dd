#include "bmp_file.h"

#include <algorithm>
#include <cerrno>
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

// A BMP file read where its parts lie: a regular file by seeking, anything else (a pipe)
// read whole first.
class BmpSource {
 public:
  explicit BmpSource(const std::string& path) : in_(path, std::ios::binary) {
    std::error_code error;
    if (in_ && std::filesystem::is_regular_file(path, error)) {
      size_ = uint64_t(std::filesystem::file_size(path, error));
      good_ = !error;
    } else if (in_) {
      whole_.assign(std::istreambuf_iterator<char>(in_), std::istreambuf_iterator<char>());
      size_ = whole_.size();
      good_ = !in_.bad();
    }
  }
  bool good() const { return good_; }
  uint64_t size() const { return size_; }
  // `n` bytes from `at`; false when the file holds fewer.
  bool ReadAt(uint64_t at, char* to, uint64_t n) {
    if (at > size_ || size_ - at < n) return false;
    if (!whole_.empty() || size_ == 0) {
      std::copy_n(whole_.data() + at, n, to);
      return true;
    }
    in_.clear();
    in_.seekg(std::streamoff(at));
    return in_.read(to, std::streamsize(n)) && uint64_t(in_.gcount()) == n;
  }

 private:
  std::ifstream in_;
  std::vector<char> whole_;
  uint64_t size_ = 0;
  bool good_ = false;
};

}  // namespace

BmpImage::~BmpImage() {
  if (bitmap) EngDeleteSurface(bitmap);
  if (palette) EngDeletePalette(palette);
}

// The rows are read from the file straight into the bitmap, so a large source is held
// once, not also as a copy of its file.
bool ReadBmpFile(const std::string& path, BmpImage& out, std::string& error) {
  // A file the system could not open or read is named with the system's reason, never as
  // a file that is no BMP.
  const auto unreadable = [&](int system_error) {
    error = "cannot read " + path + (system_error ? std::string(": ") + std::strerror(system_error) : std::string());
    return false;
  };
  errno = 0;
  BmpSource in(path);
  if (!in.good()) {
    const int open_error = errno;
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
      error = "no such file: " + path;
      return false;
    }
    return unreadable(open_error);
  }
  const uint64_t file_size = in.size();
  std::vector<uint8_t> b(54);
  errno = 0;
  if (!in.ReadAt(0, reinterpret_cast<char*>(b.data()), b.size()) && errno != 0) return unreadable(errno);
  if (b[0] != 'B' || b[1] != 'M') {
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
  if (data_at > file_size || file_size - data_at < stride * rows) {
    error = "short BMP file: " + path;
    return false;
  }
  std::vector<uint32_t> colours;
  if (bits <= 8) {
    // The colour table lies between the information header and the rows.
    const uint64_t table = 14 + uint64_t(header);
    const uint32_t used = u32(b, 46) ? u32(b, 46) : (1u << bits);
    const uint64_t entries = table + 4 > data_at ? 0 : std::min<uint64_t>(used, (data_at - table) / 4);
    std::vector<uint8_t> bytes(size_t(entries * 4));
    if (!bytes.empty() && !in.ReadAt(table, reinterpret_cast<char*>(bytes.data()), bytes.size())) {
      error = "short BMP file: " + path;
      return false;
    }
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) colours.push_back(u32(bytes, i) & 0xFFFFFF);
  }
  out.bitmap = EngCreateBitmap(SIZEL{width, int32_t(rows)}, int64_t(stride), format,
                               height < 0 ? BMF_TOPDOWN : 0, nullptr);
  if (!out.bitmap) {
    error = "cannot make a bitmap for " + path;
    return false;
  }
  SURFOBJ* so = EngLockSurface(out.bitmap);
  errno = 0;
  const bool read = in.ReadAt(data_at, static_cast<char*>(so->pvBits), stride * rows);
  const int read_error = errno;
  EngUnlockSurface(so);
  if (!read) return unreadable(read_error);
  if (bits <= 8) out.palette = EngCreatePalette(PAL_INDEXED, uint32_t(colours.size()), colours.data(), 0, 0, 0);
  return true;
}

}  // namespace printjob
