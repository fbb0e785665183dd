// Builds the GSUB object model from the table of `length` bytes at `offset`. A short
// file, a position or count outside the table, or a table whose references would cost
// far more than its size raises FS_ERR_READ; unsupported lookup types and formats leave null subtable entries.
#pragma once
#include <cstdint>

#include "fontwell/gsub.h"
#include "programs/font_file.h"

namespace zuf {

bool ReadGsubTable(CFS_FontFile& file, uint32_t offset, uint32_t length, GSUB& gsub);

}  // namespace zuf
