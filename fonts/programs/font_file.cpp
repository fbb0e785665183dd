// The font reader over the file layer; every failure becomes FS_ERR_READ.
#include "programs/font_file.h"

#include <cstdio>

#include "rktlink.h"

namespace zuf {

CFS_FontFile::CFS_FontFile(const char* path) { Open(path, "rb"); }

CFS_FontFile::~CFS_FontFile() {
  if (file_) rk_close(file_);  // a failing close cannot be reported from here
}

void CFS_FontFile::Fail() { throw FS_ERR_READ; }

bool CFS_FontFile::Open(const char* path, const char* mode) {
  if (file_) rk_close(file_);
  file_ = rk_open(path, mode);
  return file_ != nullptr;
}

void CFS_FontFile::Close() {
  if (!file_) return;
  rk_file* f = file_;
  file_ = nullptr;
  if (rk_close(f) != 0) Fail();
}

uint8_t CFS_FontFile::ReadU8() {
  uint8_t v = 0;
  if (rk_read_u8(file_, &v) != 1) Fail();
  return v;
}

uint16_t CFS_FontFile::ReadU16() {
  uint16_t v = 0;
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
  if (rk_read_u32(file_, &v, byteMode_ ? 1 : 0) != 1) Fail();
  if (!byteMode_ && swap_) v = __builtin_bswap32(v);
  return v;
}

void CFS_FontFile::ReadBytes(void* buffer, std::size_t size, std::size_t count) {
  if (size == 0 || count == 0) return;
  if (rk_read(buffer, size, count, file_) != count) Fail();
}

void CFS_FontFile::Seek(int64_t offset, int origin) {
  static const int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2 || rk_seek(file_, offset, kOrigins[origin]) != 0) Fail();
}

int64_t CFS_FontFile::Tell() {
  int64_t pos = rk_tell(file_);
  if (pos < 0) Fail();
  return pos;
}

int64_t CFS_FontFile::Length() {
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
