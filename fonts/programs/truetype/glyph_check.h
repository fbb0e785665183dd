// Checks one glyph of a glyf table as font readers load it, so that a glyph they would
// refuse is never copied into an embedded program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zuf {

enum class GlyphShape { kEmpty, kSimple, kComposite, kDamaged };

// Composites nested deeper than this are refused by readers that bound their recursion.
constexpr int kMaxComponentDepth = 32;

// The shape of a glyph's bytes: a simple glyph's contour end points increase and stay
// within its points, its instructions, flags and coordinates fit its bytes; a composite
// counts -1 contours, its component records and instructions fit and every component id
// is below numGlyphs (the ids go into `components` when given). kDamaged when a reader
// could not load it.
// Walks a composite glyph's component records, putting their glyph ids into
// `components`; `end` gets the offset after the last record and `instructions` whether a
// record says instructions follow. False when a record runs past the glyph's bytes.
bool WalkComponentRecords(const uint8_t* glyph, std::size_t length, std::vector<uint16_t>& components,
                          std::size_t* end = nullptr, bool* instructions = nullptr);

GlyphShape CheckGlyphData(const uint8_t* glyph, std::size_t length, uint32_t numGlyphs,
                          std::vector<uint16_t>* components = nullptr);

}  // namespace zuf
