// Helpers shared by the files of the layer; not part of its interface.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "win/errors.h"

namespace win::detail {

// A caller's path with '\' turned into '/'.
inline std::string PosixPath(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// Copies text with its terminator into a caller's buffer of `capacity` bytes or units.
// Returns the length on success; otherwise the size needed (terminator included) and
// sets kErrorInsufficientBuffer, leaving buffer untouched.
template <typename Char>
size_t CopyOut(std::basic_string_view<Char> text, Char* buffer, size_t capacity) {
  if (!buffer || text.size() + 1 > capacity) {
    SetLastError(kErrorInsufficientBuffer);
    return text.size() + 1;
  }
  std::memcpy(buffer, text.data(), text.size() * sizeof(Char));
  buffer[text.size()] = Char(0);
  return text.size();
}

// Copies text cut to capacity - 1 and always terminated; returns the length copied.
template <typename Char>
size_t CopyTruncated(std::basic_string_view<Char> text, Char* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return 0;
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(buffer, text.data(), n * sizeof(Char));
  buffer[n] = Char(0);
  return n;
}

// Whether two entries, as stat gives them, are one file.
inline bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// An environment value, or empty when unset.
inline std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace win::detail
