// The font reader over the file layer; every failure becomes FS_ERR_READ.
#include "programs/font_file.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "rktlink.h"

namespace zuf {

CFS_FontFile::CFS_FontFile(const char* path) { Open(path, "rb"); }

CFS_FontFile::~CFS_FontFile() {
  if (file_) rk_close(file_);  // a failing close cannot be reported from here
}

namespace {

// Each thread's last fault, held for the process: a thread-local in a library loaded by
// name allocates at a thread's first use (and registers its destructor), and the loader
// and glibc end the process when that fails. A thread's entry goes when a call succeeds.
struct FontFileFaults {
  std::mutex mutex;
  std::map<std::thread::id, FontFileFault> by_thread;
};

FontFileFaults& TheFaults() {
  static FontFileFaults faults;
  return faults;
}

void RecordFault(int error, const std::string& path) {
  FontFileFaults& faults = TheFaults();
  std::lock_guard<std::mutex> guard(faults.mutex);
  if (error == 0) faults.by_thread.erase(std::this_thread::get_id());
  else faults.by_thread[std::this_thread::get_id()] = FontFileFault{error, path};
}

}  // namespace

FontFileFault LastFontFileFault() {
  FontFileFaults& faults = TheFaults();
  std::lock_guard<std::mutex> guard(faults.mutex);
  const auto found = faults.by_thread.find(std::this_thread::get_id());
  return found == faults.by_thread.end() ? FontFileFault() : found->second;
}

int MemoryFault() {
  RecordFault(ENOMEM, "");
  return FS_ERR_READ;
}

// Every call below clears errno first: the file layer leaves it alone at the end of the
// file, which is the bytes' fault, not the system's.
void CFS_FontFile::Fail() {
  RecordFault(file_ ? errno : openError_, path_);
  throw FS_ERR_READ;
}

bool CFS_FontFile::Open(const char* path, const char* mode) {
  if (file_) rk_close(file_);
  path_ = path ? path : "";
  errno = 0;
  file_ = rk_open(path, mode);
  // A reader that could not open keeps the reason for every call made on it after; a file
  // gone since the fonts were listed is a missing font, and handled as one.
  openError_ = file_ || errno == ENOENT ? 0 : errno;
  RecordFault(openError_, path_);
  return file_ != nullptr;
}

void CFS_FontFile::Close() {
  if (!file_) return;
  rk_file* f = file_;
  file_ = nullptr;
  errno = 0;
  if (rk_close(f) != 0) {
    RecordFault(errno, path_);
    throw FS_ERR_READ;
  }
}

uint8_t CFS_FontFile::ReadU8() {
  uint8_t v = 0;
  errno = 0;
  if (rk_read_u8(file_, &v) != 1) Fail();
  return v;
}

uint16_t CFS_FontFile::ReadU16() {
  uint16_t v = 0;
  errno = 0;
  if (rk_read_u16(file_, &v, byteMode_ ? 1 : 0) != 1) Fail();
  if (!byteMode_ && swap_) v = static_cast<uint16_t>((v >> 8) | (v << 8));
  return v;
}

uint32_t CFS_FontFile::ReadU24() {
  if (!byteMode_) return 0;
  uint32_t v = ReadU8();
  v = (v << 8) | ReadU8();
  return (v << 8) | ReadU8();
}

uint32_t CFS_FontFile::ReadU32() {
  uint32_t v = 0;
  errno = 0;
  if (rk_read_u32(file_, &v, byteMode_ ? 1 : 0) != 1) Fail();
  if (!byteMode_ && swap_) v = __builtin_bswap32(v);
  return v;
}

void CFS_FontFile::ReadBytes(void* buffer, std::size_t size, std::size_t count) {
  if (size == 0 || count == 0) return;
  errno = 0;
  if (rk_read(buffer, size, count, file_) != count) Fail();
}

void CFS_FontFile::Seek(int64_t offset, int origin) {
  static const int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  errno = 0;
  if (origin < 0 || origin > 2 || rk_seek(file_, offset, kOrigins[origin]) != 0) Fail();
}

int64_t CFS_FontFile::Tell() {
  errno = 0;
  int64_t pos = rk_tell(file_);
  if (pos < 0) Fail();
  return pos;
}

int64_t CFS_FontFile::Length() {
  errno = 0;
  int64_t len = rk_length(file_);
  if (len < 0) Fail();
  return len;
}

uint16_t CFS_FontFile::ToU16(const uint8_t* b) const {
  uint16_t v = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return swap_ ? static_cast<uint16_t>((v >> 8) | (v << 8)) : v;
}

uint32_t CFS_FontFile::ToU32(const uint8_t* b) const {
  uint32_t v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return swap_ ? __builtin_bswap32(v) : v;
}

}  // namespace zuf
