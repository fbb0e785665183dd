// The subset of a CID-keyed CFF program for embedding: a complete CFF font with
// .notdef and the listed glyphs. Header, Name INDEX and String INDEX are copied; the Top
// DICT gets five-byte offsets of the new charset (format 2, the output glyphs' CIDs in
// output order), FDSelect (format 0), CharStrings (each charstring copied unchanged) and
// FDArray. Only the Font DICTs the kept glyphs use are written, each with its Private
// DICT and local Subrs right behind it. Of the global and local subroutines only those
// the kept charstrings reach are kept, each at its own number so that no charstring
// changes; the numbers between them hold empty subroutines.
#pragma once
#include <cstdint>
#include <vector>

#include "programs/cff/cff_program.h"

namespace zuf {

// Writes the subset of `glyphs` (source glyph ids; 0, repeats and order do not matter:
// the output holds .notdef and then the distinct glyphs in ascending order). 0; 18 for
// a program that is not CID-keyed, a glyph outside the font or outside the charset, a
// Font DICT or Private DICT that cannot be followed, or a kept glyph's charstring that
// the subroutine walk refuses.
int WriteCidCffSubset(const CffProgram& program, const uint16_t* glyphs, int count,
                      std::vector<uint8_t>& out);

}  // namespace zuf
