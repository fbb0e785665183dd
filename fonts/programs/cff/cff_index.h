// CFF INDEX structures over a CFF table held in memory: reading with every count,
// offset size and offset checked against the bytes present, and writing with the
// smallest offset size that holds the data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zuf {

struct CffIndex {
  uint32_t start = 0;  // table position of the count
  uint32_t end = 0;    // first table position after the INDEX
  uint16_t count = 0;
  uint8_t offSize = 0;
  uint32_t dataStart = 0;          // table position of the first data byte
  std::vector<uint32_t> offsets;   // count + 1 entries, the first is 1

  // Table position and length of element i (i < count).
  uint32_t ElementPos(uint32_t i) const { return dataStart + offsets[i] - 1; }
  uint32_t ElementLength(uint32_t i) const { return offsets[i + 1] - offsets[i]; }
};

// Reads the INDEX at table position pos. 0, or 18 when it does not fit in the table,
// its offset size is not 1..4, or its offsets do not start at 1 and ascend.
int ReadCffIndex(const uint8_t* table, std::size_t size, uint32_t pos, CffIndex& index);

// Appends an INDEX of the given elements (pointer and length each). 0, or 18 when it
// holds more than 65535 elements or more data than four-byte offsets can address.
int WriteCffIndex(std::vector<uint8_t>& out,
                  const std::vector<std::pair<const uint8_t*, std::size_t>>& elements);

// Smallest offset size (1..4) whose offsets reach `lastOffset`.
uint8_t CffOffSizeFor(uint64_t lastOffset);

}  // namespace zuf
