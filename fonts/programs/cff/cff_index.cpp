// CFF INDEX reading and writing.
#include "programs/cff/cff_index.h"

#include "fontwell/fs_error.h"

namespace zuf {

// Resets the output first, so after a failure `index` holds only `start` and the fields read
// before the check that failed.
int ReadCffIndex(const uint8_t* table, std::size_t size, uint32_t pos, CffIndex& index) {
  index = CffIndex{};
  index.start = pos;
  if (pos > size || size - pos < 2) return FS_ERR_MALFORMED;
  index.count = static_cast<uint16_t>(table[pos] << 8 | table[pos + 1]);
  if (index.count == 0) {
    // An empty INDEX is just its two count bytes, with no offSize, no offsets and no data.
    index.end = index.dataStart = pos + 2;
    index.offsets.assign(1, 1);
    return 0;
  }
  if (size - pos < 3) return FS_ERR_MALFORMED;
  index.offSize = table[pos + 2];
  if (index.offSize < 1 || index.offSize > 4) return FS_ERR_MALFORMED;
  // Uses a 64-bit product so that count + 1 offsets of up to 4 bytes cannot overflow the
  // comparison with the bytes left.
  uint64_t offsetBytes = uint64_t(index.count + 1) * index.offSize;
  if (size - pos - 3 < offsetBytes) return FS_ERR_MALFORMED;
  index.offsets.resize(index.count + 1u);
  const uint8_t* p = table + pos + 3;
  uint32_t previous = 1;
  for (uint32_t i = 0; i <= index.count; ++i) {
    uint32_t v = 0;
    for (uint8_t b = 0; b < index.offSize; ++b) v = v << 8 | *p++;
    // Offsets are 1-based, must start at 1 and must never decrease, so every element length is the
    // difference of neighbouring offsets and is never negative.
    if ((i == 0 && v != 1) || v < previous) return FS_ERR_MALFORMED;
    index.offsets[i] = previous = v;
  }
  index.dataStart = static_cast<uint32_t>(pos + 3 + offsetBytes);
  // Offset 1 is the first data byte. With offsets 1, 4, 6 the data is 5 bytes and ends at
  // dataStart + 5.
  uint64_t end = uint64_t(index.dataStart) + index.offsets.back() - 1;
  if (end > size) return FS_ERR_MALFORMED;
  index.end = static_cast<uint32_t>(end);
  return 0;
}

// Returns the fewest bytes that can hold the last offset, which is the largest one.
uint8_t CffOffSizeFor(uint64_t lastOffset) {
  if (lastOffset <= 0xFF) return 1;
  if (lastOffset <= 0xFFFF) return 2;
  if (lastOffset <= 0xFFFFFF) return 3;
  return 4;
}

int WriteCffIndex(std::vector<uint8_t>& out,
                  const std::vector<std::pair<const uint8_t*, std::size_t>>& elements) {
  if (elements.size() > 0xFFFF) return FS_ERR_MALFORMED;
  uint16_t count = static_cast<uint16_t>(elements.size());
  out.push_back(static_cast<uint8_t>(count >> 8));
  out.push_back(static_cast<uint8_t>(count));
  if (count == 0) return 0;
  // Starts at 1 because offsets are 1-based. Elements of 3 and 2 bytes give offsets 1, 4, 6, so
  // offSize is 1.
  uint64_t total = 1;
  for (const auto& e : elements) total += e.second;
  if (total > 0xFFFFFFFFu) return FS_ERR_MALFORMED;
  uint8_t offSize = CffOffSizeFor(total);
  out.push_back(offSize);
  uint64_t offset = 1;
  auto putOffset = [&](uint64_t v) {
    for (int b = offSize - 1; b >= 0; --b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
  };
  putOffset(offset);
  for (const auto& e : elements) putOffset(offset += e.second);
  for (const auto& e : elements) out.insert(out.end(), e.first, e.first + e.second);
  return 0;
}

}  // namespace zuf
