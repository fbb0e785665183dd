// Glyph-index to Unicode tables, one array per font family name.
#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "outpicker.h"

// Maps a font key to an array indexed by glyph handle. PutGlyphTable builds each array once and
// never replaces it.
struct GlyphUnicodeTable {
  std::map<std::u16string, std::vector<char16_t>> entries;  // ordered unit by unit
};

namespace {

// The value of a glyph that no run covers.
constexpr char16_t kNoCharacter = 0xFFFD;
// Font glyph indices are 16-bit; a larger claim is not given an array of its size.
constexpr size_t kMaxEntries = size_t(1) << 20;

// Each run gives its j-th handle the value wcLow + j, and a later run overwrites an earlier one.
// Handles at or past the array's end are dropped, and uncovered slots keep U+FFFD. Example: wcLow
// 0x41 with handles {5, 9, 2} sets values[5]='A', values[9]='B', values[2]='C'.
std::vector<char16_t> BuildEntry(uint32_t maxGlyph, const OutpickerGlyphSet& set) {
  // The larger index plus one is computed in size_t, so a maxGlyph of UINT32_MAX does not wrap to
  // a size of 0.
  size_t size = size_t(std::max(maxGlyph, set.glyphsSupported)) + 1;
  std::vector<char16_t> values(std::min(size, kMaxEntries), kNoCharacter);
  for (uint32_t r = 0; set.runs && r < set.runCount; ++r) {
    const OutpickerGlyphRun& run = set.runs[r];
    if (!run.glyphHandles) continue;
    for (uint16_t j = 0; j < run.glyphCount; ++j) {
      uint32_t handle = run.glyphHandles[j];
      if (handle < values.size()) values[handle] = char16_t(run.wcLow + j);
    }
  }
  return values;
}

}  // namespace

// Yields null instead of throwing when allocation fails. The caller owns the table and releases it
// with EndGlyphTable.
extern "C" GlyphUnicodeTable* InitGlyphTable(void) { return new (std::nothrow) GlyphUnicodeTable; }

extern "C" int CheckGlyphTable(GlyphUnicodeTable* table, const char16_t* fontKey) {
  if (!table || !fontKey) return 1;
  try {
    // Gives 0 only when the key is present. Null arguments, an absent key, or a throw while
    // building the key all give 1.
    return table->entries.count(fontKey) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

extern "C" int PutGlyphTable(GlyphUnicodeTable* table, const char16_t* fontKey, uint32_t maxGlyph,
                             const OutpickerGlyphSet* glyphSet) {
  if (!table || !fontKey || !glyphSet) return 1;
  try {
    std::u16string key(fontKey);
    // A key already present keeps its first array, and the call still reports success.
    if (table->entries.count(key)) return 0;
    table->entries.emplace(std::move(key), BuildEntry(maxGlyph, *glyphSet));
    return 0;
  } catch (...) {
    return 1;
  }
}

// Writes exactly count units into out, which must hold that many. A glyph past the array yields
// U+FFFD. An unknown key or bad arguments give 0 and write nothing.
extern "C" int GetUnicodeString(GlyphUnicodeTable* table, const char16_t* fontKey, int count,
                                const uint32_t* glyphs, char16_t* out) {
  if (!table || !fontKey || count <= 0 || !glyphs || !out) return 0;
  try {
    auto found = table->entries.find(fontKey);
    if (found == table->entries.end()) return 0;
    const std::vector<char16_t>& values = found->second;
    for (int i = 0; i < count; ++i)
      out[i] = glyphs[i] < values.size() ? values[glyphs[i]] : kNoCharacter;
    return count;
  } catch (...) {
    return 0;
  }
}

extern "C" int EndGlyphTable(GlyphUnicodeTable* table) {
  // Deleting a null table does nothing, and the result is always 0.
  delete table;
  return 0;
}
