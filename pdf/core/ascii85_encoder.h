// ASCII85 encoding of stream data (the ASCII85Decode filter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace docforge {

enum class Ascii85End {
  kLineFeed,      // a line feed only; more data of the same sequence may follow
  kEndOfData,     // "~>" and a line feed: the end of the sequence
};

// Appends the encoding of `count` bytes to `out`: each 4-byte group as five characters
// (or "z" for four zero bytes), a line feed once 65 or more characters stand on a line,
// a final partial group of k bytes as k + 1 characters, then the chosen ending.
// Chunks of a multiple of 4 bytes encoded one after another form one sequence.
void Ascii85Encode(const uint8_t* data, size_t count, Ascii85End end, std::string* out);

}  // namespace docforge
