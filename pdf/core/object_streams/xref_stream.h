// The rows of a cross-reference stream.
#pragma once

#include <cstdint>
#include <vector>

#include "core/object_writer.h"

namespace docforge {

// The width in bytes (1 to 4) of the middle field: the smallest that holds every entry's
// offset or object-stream number.
int XrefOffsetWidth(const std::vector<XrefEntry>& entries);

// One row per entry in object-number order: the type (1 byte), the offset or object-stream
// number (big-endian, `width` bytes) and the low byte of the generation or index.
std::vector<std::uint8_t> BuildXrefStreamData(const std::vector<XrefEntry>& entries, int width);

}  // namespace docforge
