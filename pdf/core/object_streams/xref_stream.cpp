#include "core/object_streams/xref_stream.h"

namespace docforge {

int XrefOffsetWidth(const std::vector<XrefEntry>& entries) {
  std::uint64_t largest = 0;
  for (const XrefEntry& e : entries) largest = std::max(largest, e.offset);
  if (largest >= (1u << 24)) return 4;
  if (largest >= (1u << 16)) return 3;
  if (largest >= (1u << 8)) return 2;
  return 1;
}

std::vector<std::uint8_t> BuildXrefStreamData(const std::vector<XrefEntry>& entries, int width) {
  std::vector<std::uint8_t> rows;
  rows.reserve(entries.size() * std::size_t(width + 2));
  for (const XrefEntry& e : entries) {
    rows.push_back(static_cast<std::uint8_t>(e.type));
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
      rows.push_back(static_cast<std::uint8_t>(e.offset >> shift));
    }
    rows.push_back(static_cast<std::uint8_t>(e.generation));
  }
  return rows;
}

}  // namespace docforge
