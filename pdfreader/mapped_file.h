// A source file's bytes for the reader: mapped read-only, so only the parts the reader
// touches are brought in and the system may drop them again, instead of a private copy
// of the whole file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace FOLIANT {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // 0, or 1000 when the path names no readable regular file. The path is taken as
  // given when it exists; otherwise backslashes are read as folder separators.
  int Open(const std::string& path);
  std::string_view bytes() const { return {static_cast<const char*>(base_), size_}; }
  // Tells the system the mapped pages may be dropped; they are read again on use.
  void ReleaseResidentPages() const;

 private:
  void* base_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  std::string fallback_;  // an empty file, which cannot be mapped
};

}  // namespace FOLIANT
