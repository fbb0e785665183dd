/*
 * Sizes and packs cross-reference stream rows: each field is made as narrow as its largest value
 * allows, then every entry is written as type, offset and generation bytes in big-endian order.
 */
#include "core/object_streams/xref_stream.h"

#include <algorithm>

namespace docforge {
namespace {

int BytesFor(std::uint64_t largest) {
  // Example: a largest offset of 70000 is at least 65536 but below 16777216, so the field is 3
  // bytes.
  if (largest >= (1u << 24)) return 4;
  if (largest >= (1u << 16)) return 3;
  if (largest >= (1u << 8)) return 2;
  return 1;
}

}  // namespace

int XrefOffsetWidth(const std::vector<XrefEntry>& entries) {
  std::uint64_t largest = 0;
  for (const XrefEntry& e : entries) largest = std::max(largest, e.offset);
  return BytesFor(largest);
}

int XrefGenerationWidth(const std::vector<XrefEntry>& entries) {
  std::uint64_t largest = 0;
  // The loop starts at index 1, so object 0's generation never widens the field.
  for (std::size_t i = 1; i < entries.size(); ++i) largest = std::max<std::uint64_t>(largest, entries[i].generation);
  return BytesFor(largest);
}

std::vector<std::uint8_t> BuildXrefStreamData(const std::vector<XrefEntry>& entries, int width,
                                              int generation_width) {
  std::vector<std::uint8_t> rows;
  rows.reserve(entries.size() * std::size_t(width + 1 + generation_width));
  // With a 2-byte field the limit is 65535, so object 0's generation is clamped to fit whatever
  // width was chosen.
  const std::uint64_t generation_limit = (std::uint64_t{1} << (8 * generation_width)) - 1;
  for (const XrefEntry& e : entries) {
    rows.push_back(static_cast<std::uint8_t>(e.type));
    // The shift starts at the top byte, so the bytes come out most significant first: 70000 in 3
    // bytes gives 0x01 0x11 0x70.
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
      rows.push_back(static_cast<std::uint8_t>(e.offset >> shift));
    }
    const std::uint64_t generation = std::min<std::uint64_t>(e.generation, generation_limit);
    for (int shift = 8 * (generation_width - 1); shift >= 0; shift -= 8) {
      rows.push_back(static_cast<std::uint8_t>(generation >> shift));
    }
  }
  return rows;
}

}  // namespace docforge
