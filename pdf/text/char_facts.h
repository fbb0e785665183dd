// What a face answered for each character a document showed: glyph, widths and
// presence, kept per font-service handle so that a run asks fontwell once per character
// and face instead of on every measurement and encoding of it.
#pragma once

#include <array>
#include <cstdint>

#include "text/unit_table.h"

namespace docforge {

struct CharFacts {
  enum : uint8_t {
    kGlyph = 1,             // `glyph` holds the character's glyph
    kWidth = 2,             // `width[0]`: the advance across
    kVerticalWidth = 4,     // `width[1]`: the advance down a column
    kPresent = 8,           // the face has a glyph for it
    kGlyphWidth = 16,       // `glyph_width`: the advance of the unit taken as a glyph
    kType1Code = 32,        // `type1_code` in `type1_group`: where a Type 1 face has it
    kVerticalGlyph = 64,    // `vertical_glyph` holds the character's glyph in a column
  };
  uint8_t known = 0;
  uint16_t glyph = 0;
  uint16_t vertical_glyph = 0;
  std::array<uint16_t, 2> width{};
  uint16_t glyph_width = 0;
  uint8_t type1_code = 0;
  uint8_t type1_group = 0;
};

// The facts of every UTF-16 unit. Only answers that were not failures are kept: a
// failure is asked again, so it is reported as it was.
using CharFactsTable = UnitTable<CharFacts>;

}  // namespace docforge
