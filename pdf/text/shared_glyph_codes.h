// Codes of glyphs shown for more than one character. The first character shown with a
// glyph keeps the glyph id as its code; each further character gets a code of its own
// above the face's glyph ids, which the descendant's /CIDToGIDMap sends back to the
// glyph, so that the ToUnicode CMap gives every character back as shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "fontwell.h"
#include "text/font_record.h"

namespace docforge {

struct DocumentContext;

// The code that shows `glyph` for `unit` in the glyph-id form `record` (TrueType or CFF
// outlines); the glyph id itself for the first character, and whenever no code is left.
uint32_t GlyphCodeFor(FontRecord& record, zuf::CFS_FontInfo& info, uint16_t glyph, char16_t unit);

// The code that shows `glyph` for a caller's cluster `text` in a glyph-id form of glyph or
// cluster text (TrueType outlines): the glyph id for the first text shown with the glyph,
// a further code for each other text. Records each code's text in `code_texts`.
uint32_t ClusterCodeFor(FontRecord& record, zuf::CFS_FontInfo& info, uint16_t glyph, const std::u16string& text);

// The glyph ids the record's codes show: further codes map to their glyph.
std::vector<uint16_t> GlyphsOfCodes(const FontRecord& record);

// The /CIDToGIDMap bytes of the record (two bytes a CID up to the highest code; codes
// not shown map to 0); empty when every code is its glyph id.
std::vector<uint8_t> CidToGidMapBytes(const FontRecord& record);
// Fills the descendant's /CIDToGIDMap stream when the record has further codes.
ErrorCode BuildCidToGidMap(DocumentContext& ctx, FontRecord& record);

}  // namespace docforge
