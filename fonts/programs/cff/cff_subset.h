// The subset of a CID-keyed CFF program for embedding: a complete CFF font with
// .notdef and the listed glyphs. Header, Name INDEX, String INDEX and Global Subrs are
// copied; the Top DICT gets five-byte offsets of the new charset (format 2, the output
// glyphs' CIDs in output order), FDSelect (format 0), CharStrings (each charstring
// copied unchanged) and FDArray; every Font DICT's Private DICT is copied with its local
// Subrs placed right behind it, wherever the source kept them.
#pragma once
#include <cstdint>
#include <vector>

#include "programs/cff/cff_program.h"

namespace zuf {

// Writes the subset of `glyphs` (source glyph ids; 0, repeats and order do not matter:
// the output holds .notdef and then the distinct glyphs in ascending order). 0; 18 for
// a program that is not CID-keyed, a glyph outside the font or outside the charset, or
// a Font DICT or Private DICT that cannot be followed.
int WriteCidCffSubset(const CffProgram& program, const uint16_t* glyphs, int count,
                      std::vector<uint8_t>& out);

}  // namespace zuf
