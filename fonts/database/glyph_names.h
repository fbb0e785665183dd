// The Unicode-to-glyph-name table of the Adobe Glyph List, generated at build time.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zuf {

struct GlyphNameEntry {
  uint16_t unicode;
  const char* name;
};

// Sorted by glyph name; a last entry with the value 0xFFFF ends it.
extern const GlyphNameEntry kGlyphNameTable[];
// Entries before the end marker.
extern const int kGlyphNameCount;
// The ITC Zapf Dingbats glyph list, the same way.
extern const GlyphNameEntry kDingbatNameTable[];
extern const int kDingbatNameCount;

// The UTF-16 text a glyph name stands for by the Adobe glyph list's rules (ligatures
// joined by underscores, "uniXXXX", "uXXXX" to "uXXXXXX", listed names, the part after a
// period ignored); empty when it stands for none. For the names of a symbolic face
// (`dingbats`), a name the list lacks is looked up in the ITC Zapf Dingbats list.
std::u16string GlyphNameText(std::string_view name, bool dingbats = false);

// The name under which a glyph is written into a /Differences array and the subset that
// draws it: readers take an underscore for a ligature of the names it joins, so a name
// whose parts before its period do not each stand for text ("g_23") has its underscores
// written as hyphens; any other name as it is.
std::string WrittenGlyphName(std::string_view name);

// The name under which a simple font's code draws glyph 0, the face's .notdef, for a
// character the face lacks: the subset holds a copy of .notdef by this name, since not
// every reader draws a /Differences entry that names .notdef itself. The name stands for
// no text; a face with a glyph of its own by this name draws that glyph.
inline constexpr char kMissingGlyphName[] = "notdef.missing";

}  // namespace zuf
