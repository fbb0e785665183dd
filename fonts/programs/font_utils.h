// Small helpers shared by the font classes and the font database.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace zuf {

// In-place ascending sort of values[first..last] (inclusive bounds).
void SortInts(int32_t* values, int first, int last);
// A zero-filled malloc'ed buffer of new_size bytes holding the first old_length bytes
// of old (which is freed); null when memory runs out (old is then kept).
void* GrowBuffer(void* old, std::size_t old_length, std::size_t new_size);
// The last occurrence of c in text (also its final byte); null when absent.
const char* FindLastChar(const char* text, char c);

struct SplitPath {
  std::string drive, directory, name, extension;
};
// Splits a path at '\' when it holds one, else at '/': drive ("C:" or a leading
// separator), directory (up to the last separator), name and extension (from the last
// full stop that follows at least one character).
SplitPath SplitFilePath(const std::string& path);

}  // namespace zuf
