// Builds the GSUB object model from the table at `offset`. A short file raises
// FS_ERR_READ; unsupported lookup types and formats leave null subtable entries.
#pragma once
#include <cstdint>

#include "fontwell/gsub.h"
#include "programs/font_file.h"

namespace zuf {

bool ReadGsubTable(CFS_FontFile& file, uint32_t offset, GSUB& gsub);

}  // namespace zuf
