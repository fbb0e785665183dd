// The Macintosh names of an sfnt name table (platform 1), as resource-fork fonts carry
// them: decoded from the script's encoding (Mac Roman for script 0, the CJK code pages
// for scripts 1, 2, 3 and 25), with the language bits of their records.
#pragma once
#include "programs/sfnt/sfnt_tables.h"

namespace zuf {

// Fills the family, local family, full and PostScript names and the language mask.
void ReadMacNameTable(CFS_FontFile& file, const TableEntry& name, NameRecords& names);

// Bit of the language mask of a Macintosh language code; -1 when it has none.
int MacLanguageBit(uint16_t language);

// The name's bytes in the script's encoding as UTF-16; empty when they cannot be
// converted.
std::u16string DecodeMacName(uint16_t script, const std::vector<uint8_t>& bytes);

}  // namespace zuf
