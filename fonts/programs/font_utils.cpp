// Sorting, buffer growth and path splitting shared across fontwell.
#include "programs/font_utils.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace zuf {

void SortInts(int32_t* values, int first, int last) {
  // Quicksort with the middle element as pivot: recurse left, loop right.
  while (first < last) {
    int32_t pivot = values[first + (last - first) / 2];
    int i = first, j = last;
    while (i <= j) {
      while (values[i] < pivot) ++i;
      while (values[j] > pivot) --j;
      // After a swap both indices step past the pair, and the scans stop on the pivot's value at
      // worst, so they stay inside the range. The loop ends with j below i, with values[first..j]
      // at most the pivot and values[i..last] at least it.
      if (i <= j) std::swap(values[i++], values[j--]);
    }
    if (first < j) SortInts(values, first, j);
    first = i;
  }
}

void* GrowBuffer(void* old, std::size_t old_length, std::size_t new_size) {
  // A zero size still asks for one byte, so a null result can only mean memory ran out.
  void* grown = std::calloc(new_size ? new_size : 1, 1);
  if (!grown) return nullptr;
  if (old) {
    // Copies the shorter of the two lengths: shrinking drops the tail, and growing leaves the new
    // bytes zero.
    std::memcpy(grown, old, old_length < new_size ? old_length : new_size);
    std::free(old);
  }
  return grown;
}

const char* FindLastChar(const char* text, char c) { return text ? std::strrchr(text, c) : nullptr; }

SplitPath SplitFilePath(const std::string& path) {
  SplitPath parts;
  // Example: "C:\fonts\a.ttf" holds '\', so the drive is "C:", the directory "\fonts\", the name
  // "a" and the extension ".ttf".
  char sep = path.find('\\') != std::string::npos ? '\\' : '/';
  std::size_t pos = 0;
  if (!path.empty() && path[0] == sep) {
    parts.drive = path.substr(0, 1);
    pos = 1;
  } else if (path.size() >= 2 && path[1] == ':') {
    parts.drive = path.substr(0, 2);
    pos = 2;
  }
  std::size_t lastSep = path.rfind(sep);
  if (lastSep != std::string::npos && lastSep >= pos) {
    parts.directory = path.substr(pos, lastSep + 1 - pos);
    pos = lastSep + 1;
  }
  std::string rest = path.substr(pos);
  std::size_t dot = rest.rfind('.');
  // A rest with no dot, or whose only dot is its first character, goes whole into extension and
  // leaves name empty, so "readme" gives extension "readme".
  if (dot != std::string::npos && dot > 0) {
    parts.name = rest.substr(0, dot);
    parts.extension = rest.substr(dot);
  } else {
    parts.extension = rest;
  }
  return parts;
}

}  // namespace zuf
