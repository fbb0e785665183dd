// The rows of a cross-reference stream.
#pragma once

#include <cstdint>
#include <vector>

#include "core/object_writer.h"

namespace docforge {

// The width in bytes (1 to 4) of the middle field: the smallest that holds every entry's
// offset or object-stream number.
int XrefOffsetWidth(const std::vector<XrefEntry>& entries);

// The width in bytes (1 to 4) of the last field: the smallest that holds every entry's
// generation or index. The head of the free list (object 0, generation 65535 by
// convention) is left out: it is never reused, so its value is written as the field's
// largest.
int XrefGenerationWidth(const std::vector<XrefEntry>& entries);

// One row per entry in object-number order: the type (1 byte), the offset or object-stream
// number (big-endian, `width` bytes) and the generation or index (big-endian,
// `generation_width` bytes; a value beyond it becomes the largest the field holds).
std::vector<std::uint8_t> BuildXrefStreamData(const std::vector<XrefEntry>& entries, int width,
                                              int generation_width);

}  // namespace docforge
