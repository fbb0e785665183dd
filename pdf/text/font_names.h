// Fixed name tables of the text side (predefined CMap names by block, language and kind;
// the standard 14 fonts) and the shaping of a face name into a PDF BaseFont.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace docforge {

// Blocks: 0 horizontal, 1 vertical, 2 horizontal proportional, 3 vertical proportional;
// kind 0 native, 1 Unicode, 2 Identity. Null for a block above 3 or an index outside.
const char* LookupCMapName(int32_t block, int32_t language, int32_t kind);
// The name equals the (language, kind) entry of any block.
bool MatchesCMapName(std::string_view name, int32_t language, int32_t kind);
// Exact, case-sensitive match with the standard 14 names (and "Times").
bool IsStandard14Font(std::string_view ps_name);

// ",Bold", ",Italic" or ",BoldItalic" after a name made from a family name.
void AppendStyleSuffix(std::string& name, int32_t weight, bool italic);
// A family name in the letters every PostScript name may hold: ASCII letters, digits and
// '-' as they stand, any other character as "uXXXX" (its UTF-16 unit), spaces dropped;
// "Font" for a name that leaves nothing.
std::string AsciiFontName(std::u16string_view family);
// Spaces and a leading "@" dropped; the remaining bytes are escaped when the name is
// written (PutName), so no byte can break the name.
std::string SanitizePdfFontName(std::string_view name);

}  // namespace docforge
