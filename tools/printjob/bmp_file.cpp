#include "bmp_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "win/private_folder.h"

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

// A BMP file read where its parts lie: a regular file by reading at offsets, the user's
// own pipe (a FIFO of theirs, a shell's /dev/fd) read from its start as far as the parts
// asked reach, never further, so a writer that never stops costs no more than the largest
// bitmap the headers allow. Both pass the gate every named file passes, which opens without
// waiting and takes a FIFO only as the descriptor it opened, the user's own, reached through
// no other user's link; anything else of another user's is refused, never followed or
// waited on.
class BmpSource {
 public:
  explicit BmpSource(const std::string& path) {
    fd_ = win::OpenNamedFileWith(path, O_RDONLY, 0, win::kOwnFifo, &why_);
    struct stat held {};
    if (fd_ < 0 || fstat(fd_, &held) != 0) return;
    pipe_ = S_ISFIFO(held.st_mode);
    size_ = pipe_ ? 0 : uint64_t(held.st_size);
    good_ = true;
  }
  ~BmpSource() {
    if (fd_ >= 0) close(fd_);
  }
  BmpSource(const BmpSource&) = delete;
  BmpSource& operator=(const BmpSource&) = delete;
  bool good() const { return good_; }
  // Why the gate refused the name; empty when it did not.
  const std::string& why() const { return why_; }
  // Whether the file holds `end` bytes; a pipe is read that far. False with errno the
  // system's reason when it cannot be read, else errno 0.
  bool Holds(uint64_t end) {
    errno = 0;
    if (!pipe_) return end <= size_;
    try {
      while (whole_.size() < end) {
        // A FIFO opened before its writer reads as ended until one comes: poll waits for
        // the writer's bytes or its close, as the open itself did not.
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, -1) < 0) {
          if (errno == EINTR) continue;
          return false;
        }
        char chunk[65536];
        const ssize_t got = read(fd_, chunk, size_t(std::min<uint64_t>(sizeof chunk, end - whole_.size())));
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) errno = 0;  // the writer is done
        if (got <= 0) return false;
        whole_.insert(whole_.end(), chunk, chunk + got);
      }
    } catch (const std::bad_alloc&) {
      errno = ENOMEM;
      return false;
    }
    return true;
  }
  // `n` bytes from `at`; false when the file holds fewer (errno 0) or cannot be read (errno
  // the system's reason).
  bool ReadAt(uint64_t at, char* to, uint64_t n) {
    if (at > UINT64_MAX - n || !Holds(at + n)) return false;
    if (pipe_) {
      std::copy_n(whole_.data() + at, n, to);
      return true;
    }
    while (n > 0) {
      const ssize_t got = pread(fd_, to, size_t(n), off_t(at));
      if (got < 0 && errno == EINTR) continue;
      if (got == 0) errno = 0;  // cut short since it was measured
      if (got <= 0) return false;
      to += got;
      at += uint64_t(got);
      n -= uint64_t(got);
    }
    return true;
  }

 private:
  int fd_ = -1;
  bool pipe_ = false;
  std::vector<char> whole_;
  std::string why_;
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
    if (open_error == ENOENT) {
      error = "no such file: " + path;
      return false;
    }
    if (!in.why().empty()) {
      error = "cannot read " + in.why();
      return false;
    }
    return unreadable(open_error);
  }
  // A part the file does not hold is a short file; one the system could not read, its reason.
  const auto read = [&](uint64_t at, void* to, uint64_t n) {
    if (in.ReadAt(at, static_cast<char*>(to), n)) return true;
    if (errno) return unreadable(errno);
    error = "short BMP file: " + path;
    return false;
  };
  std::vector<uint8_t> b(54);
  // A file shorter than the headers is no BMP file.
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
  if (!in.Holds(uint64_t(data_at) + stride * rows)) {
    if (errno) return unreadable(errno);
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
    if (!bytes.empty() && !read(table, bytes.data(), bytes.size())) return false;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) colours.push_back(u32(bytes, i) & 0xFFFFFF);
  }
  out.bitmap = EngCreateBitmap(SIZEL{width, int32_t(rows)}, int64_t(stride), format,
                               height < 0 ? BMF_TOPDOWN : 0, nullptr);
  if (!out.bitmap) {
    error = "cannot make a bitmap for " + path;
    return false;
  }
  SURFOBJ* so = EngLockSurface(out.bitmap);
  const bool whole = read(data_at, so->pvBits, stride * rows);
  EngUnlockSurface(so);
  if (!whole) return false;
  if (bits <= 8) {
    out.palette = EngCreatePalette(PAL_INDEXED, uint32_t(colours.size()), colours.data(), 0, 0, 0);
    // The engine makes no palette only when memory ran out.
    if (!out.palette) throw std::bad_alloc();
  }
  return true;
}

}  // namespace printjob
