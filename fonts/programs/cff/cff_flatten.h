// Accented glyphs drawn as plain outlines. A CID-keyed CFF font has no glyph names, so
// the accented-glyph form of endchar, which names its base and accent by Standard
// Encoding codes, cannot be followed there; such a glyph is written instead as one
// charstring holding the base's outline and the accent's, moved to its place, without
// hints and without subroutine calls.
#pragma once
#include <cstdint>
#include <vector>

#include "programs/cff/cff_charstring.h"

namespace zuf {

// The charstrings of an accented glyph and of its base and accent, each as a table
// position and length, and the subroutines they may call.
struct CffSeacParts {
  uint32_t compositePos = 0, compositeLength = 0;
  uint32_t basePos = 0, baseLength = 0;
  uint32_t accentPos = 0, accentLength = 0;
};

// Writes the flattened charstring: the composite's width (when it gives one), the base's
// outline, the accent's moved by the composite's (adx, ady), endchar. 0, or 18 when one
// of the three cannot be run (as MarkCffSubrs refuses, and for arithmetic operators), the
// composite is not an accented glyph, or the base or accent is one itself.
int FlattenCffSeac(const CffSubrSources& sources, const CffSeacParts& parts, std::vector<uint8_t>& out);

}  // namespace zuf
