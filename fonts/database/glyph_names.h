// The Unicode-to-glyph-name table of the Adobe Glyph List, generated at build time.
#pragma once
#include <cstdint>

namespace zuf {

struct GlyphNameEntry {
  uint16_t unicode;
  const char* name;
};

// Sorted by glyph name; a last entry with the value 0xFFFF ends it.
extern const GlyphNameEntry kGlyphNameTable[];
// Entries before the end marker.
extern const int kGlyphNameCount;

}  // namespace zuf
