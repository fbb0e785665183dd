// CFS_FontFile: the binary reader of the font classes over the file layer. Every
// failed read, seek, tell or close throws FS_ERR_READ (an FS_ERROR value); only opening
// reports failure by its result. In byte mode multi-byte values are big-endian (the
// sfnt side); in word mode they are read in host order and swapped when asked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "fontwell/fs_error.h"

struct rk_file;

namespace zuf {

// Why the last failed call of a font file reader on this thread failed: the system's error
// number and the file, or error 0 when the file ended early or could not be told apart from
// damaged bytes. A font object takes it into its error record with FS_ERR_READ, so that a
// file the system could not open or read is told from a damaged one.
struct FontFileFault {
  int error = 0;
  std::string path;
};
FontFileFault LastFontFileFault();
// Memory ran out while a face was read: recorded as this thread's fault (ENOMEM), so the
// face's failure says so instead of taking the face for a damaged one. Gives FS_ERR_READ.
int MemoryFault();

class CFS_FontFile {
 public:
  CFS_FontFile() = default;
  // Opens `path` with mode "rb"; a failed open leaves the reader closed.
  explicit CFS_FontFile(const char* path);
  CFS_FontFile(const CFS_FontFile&) = delete;
  CFS_FontFile& operator=(const CFS_FontFile&) = delete;
  // Closes without throwing: a failing close in a destructor is swallowed.
  ~CFS_FontFile();

  bool Open(const char* path, const char* mode = "rb");
  // Closes an open file; a failing close throws FS_ERR_READ after the handle is cleared.
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  void SetByteMode(bool on) { byteMode_ = on; }
  void SetSwap(bool on) { swap_ = on; }

  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU24();  // byte mode only; 0 in word mode
  uint32_t ReadU32();
  int16_t ReadS16() { return static_cast<int16_t>(ReadU16()); }
  // Reads count elements of `size` bytes; anything short throws.
  void ReadBytes(void* buffer, std::size_t size, std::size_t count);
  // origin 0 start, 1 current, 2 end.
  void Seek(int64_t offset, int origin = 0);
  int64_t Tell();
  // The file's size in bytes (the position is kept).
  int64_t Length();

  // Two or four bytes in memory as a value, reversed when the swap flag is set.
  uint16_t ToU16(const uint8_t* bytes) const;
  uint32_t ToU32(const uint8_t* bytes) const;

 private:
  [[noreturn]] void Fail();

  rk_file* file_ = nullptr;
  std::string path_;
  int openError_ = 0;
  bool byteMode_ = false;
  bool swap_ = false;
};

}  // namespace zuf
