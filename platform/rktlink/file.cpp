// The file half of the layer: C stdio underneath, 64-bit positions, '\' accepted as a
// path separator, temporary files from mkstemp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "rktlink.h"
#include "win/private_folder.h"

// A file opened only for reading keeps its own block of the file and position: font
// readers seek before nearly every small read, and stdio asks the kernel for its position
// on every seek, even one inside the block it holds.
struct rk_file {
  static constexpr size_t kBlock = 4096;
  FILE* fp = nullptr;
  bool readOnly = false;
  // A file opened only for writing keeps count of its position, which a PDF writer asks
  // for at every object, so that stdio does not ask the kernel each time; -1 once a short
  // write or a seek leaves it unknown, when stdio is asked again.
  bool writeOnly = false;
  int64_t writePos = -1;
  int64_t pos = 0;       // the reader's position (read-only files)
  int64_t blockPos = 0;  // where `block` starts in the file
  size_t blockLen = 0;   // bytes of the file in `block`
  unsigned char block[kBlock] = {};
};

namespace {

// Reads up to `n` bytes at the reader's position of a read-only file; the number read.
size_t ReadAt(rk_file* file, unsigned char* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    const int64_t at = file->pos;
    if (at >= file->blockPos && at < file->blockPos + static_cast<int64_t>(file->blockLen)) {
      const size_t offset = static_cast<size_t>(at - file->blockPos);
      const size_t take = std::min(n - done, file->blockLen - offset);
      std::memcpy(out + done, file->block + offset, take);
      done += take;
      file->pos += static_cast<int64_t>(take);
      continue;
    }
    if (fseeko(file->fp, static_cast<off_t>(at), SEEK_SET) != 0) break;
    const size_t left = n - done;
    if (left >= rk_file::kBlock) {
      // A large read goes straight to the caller's buffer.
      const size_t got = std::fread(out + done, 1, left, file->fp);
      done += got;
      file->pos += static_cast<int64_t>(got);
      break;
    }
    file->blockLen = 0;
    file->blockPos = at;
    file->blockLen = std::fread(file->block, 1, rk_file::kBlock, file->fp);
    if (file->blockLen == 0) break;
  }
  return done;
}

std::string NativePath(const char* path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// A write-only file's known position moves on by `n` bytes; a negative `n` (a short or
// failed write) leaves it unknown.
void Advance(rk_file* file, int64_t n) {
  if (!file->writeOnly || file->writePos < 0) return;
  file->writePos = n < 0 ? -1 : file->writePos + n;
}

bool ReadBytes(rk_file* file, unsigned char* bytes, size_t n) {
  if (!file) return false;
  return (file->readOnly ? ReadAt(file, bytes, n) : std::fread(bytes, 1, n, file->fp)) == n;
}

// Opens `path` as fopen would with `mode`, through the gate every file named passes:
// never waiting on a FIFO or device, only a regular file (anything else fails with EINVAL, a
// folder with EISDIR), never another user's link or a file others may have put there.
FILE* OpenRegularFile(const std::string& path, const char* mode) {
  return win::OpenNamedStream(path, mode, nullptr);
}

}  // namespace

extern "C" {

rk_file* rk_open(const char* path, const char* mode) {
  if (!path || !mode || !*path) return nullptr;
  std::string native;
  try {
    native = NativePath(path);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return nullptr;
  }
  FILE* fp = OpenRegularFile(native, mode);
  if (!fp) return nullptr;
  rk_file* file = new (std::nothrow) rk_file;
  if (!file) {
    // A file made exclusively (a document's .part) goes with the handle that could not be
    // made, as the gate removes one it could not open as a stream.
    if (std::strchr(mode, 'x')) unlink(native.c_str());
    std::fclose(fp);
    errno = ENOMEM;
    return nullptr;
  }
  file->fp = fp;
  file->readOnly = mode[0] == 'r' && !std::strchr(mode, '+');
  // "w" truncates: the position starts at 0.
  file->writeOnly = mode[0] == 'w' && !std::strchr(mode, '+');
  if (file->writeOnly) file->writePos = 0;
  return file;
}

int rk_close(rk_file* file) {
  if (!file) return -1;
  int rc = std::fclose(file->fp);
  const int error = errno;  // why the close failed, for the caller
  delete file;
  errno = error;
  return rc == 0 ? 0 : -1;
}

size_t rk_read(void* buffer, size_t size, size_t count, rk_file* file) {
  if (!file || !buffer || size == 0) return 0;
  if (!file->readOnly) return std::fread(buffer, size, count, file->fp);
  if (count > SIZE_MAX / size) return 0;
  return ReadAt(file, static_cast<unsigned char*>(buffer), size * count) / size;
}

size_t rk_write(const void* buffer, size_t size, size_t count, rk_file* file) {
  if (!file || size == 0) return 0;
  if (!buffer) return 0;
  const size_t written = std::fwrite(buffer, size, count, file->fp);
  Advance(file, written == count && count <= SIZE_MAX / size ? int64_t(size * count) : -1);
  return written;
}

int rk_seek(rk_file* file, int64_t offset, int origin) {
  if (!file) return -1;
  if (!file->readOnly) {
    const bool moved = fseeko(file->fp, static_cast<off_t>(offset), origin) == 0;
    if (file->writeOnly) file->writePos = moved ? static_cast<int64_t>(ftello(file->fp)) : -1;
    return moved ? 0 : -1;
  }
  int64_t base = 0;
  if (origin == SEEK_CUR) {
    base = file->pos;
  } else if (origin == SEEK_END) {
    if (fseeko(file->fp, 0, SEEK_END) != 0) return -1;
    base = static_cast<int64_t>(ftello(file->fp));
    if (base < 0) return -1;
  } else if (origin != SEEK_SET) {
    return -1;
  }
  // The same positions stdio accepts: none before the start, none past what off_t holds.
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return -1;
  file->pos = base + offset;
  return 0;
}

int64_t rk_tell(rk_file* file) {
  if (!file) return -1;
  if (file->readOnly) return file->pos;
  if (file->writeOnly && file->writePos >= 0) return file->writePos;
  return static_cast<int64_t>(ftello(file->fp));
}

int64_t rk_length(rk_file* file) {
  if (!file) return -1;
  if (file->readOnly) {
    // The reader's position is its own; stdio's may be left anywhere.
    if (fseeko(file->fp, 0, SEEK_END) != 0) return -1;
    return static_cast<int64_t>(ftello(file->fp));
  }
  off_t here = ftello(file->fp);
  if (here < 0 || fseeko(file->fp, 0, SEEK_END) != 0) return -1;
  off_t end = ftello(file->fp);
  if (fseeko(file->fp, here, SEEK_SET) != 0) {
    file->writePos = -1;
    return -1;
  }
  return static_cast<int64_t>(end);
}

int rk_read_u8(rk_file* file, uint8_t* value) {
  unsigned char b[1];
  if (!value || !ReadBytes(file, b, 1)) return 0;
  *value = b[0];
  return 1;
}

int rk_read_u16(rk_file* file, uint16_t* value, int big_endian) {
  unsigned char b[2];
  if (!value || !ReadBytes(file, b, 2)) return 0;
  *value = big_endian ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]);
  return 1;
}

int rk_read_u32(rk_file* file, uint32_t* value, int big_endian) {
  unsigned char b[4];
  if (!value || !ReadBytes(file, b, 4)) return 0;
  if (big_endian)
    *value = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  else
    *value = uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
  return 1;
}

int rk_vprintf(rk_file* file, const char* format, va_list args) {
  if (!file || !format) return -1;
  const int n = std::vfprintf(file->fp, format, args);
  Advance(file, n);
  return n;
}

int rk_printf(rk_file* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = rk_vprintf(file, format, args);
  va_end(args);
  return n;
}

int rk_temp_name(char* buffer, size_t capacity, const char* prefix) {
  if (!buffer || capacity == 0) return -1;
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/" + (prefix ? prefix : "rk") +
                     "XXXXXX";
  if (name.size() + 1 > capacity) return -1;
  int fd = mkstemp(name.data());
  if (fd < 0) return -1;
  close(fd);
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return 0;
}

int rk_remove(const char* path) {
  if (!path) return -1;
  return std::remove(NativePath(path).c_str()) == 0 ? 0 : -1;
}

}  // extern "C"
