// Parsed records of the sfnt tables the font classes need, and their readers. The
// readers read big-endian values through CFS_FontFile (which throws FS_ERR_READ on a
// short file); the font class checks that a table exists before calling them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "programs/font_file.h"

namespace zuf {

struct TableEntry {
  char tag[8];  // four bytes and zeros
  uint32_t offset;
  uint32_t length;
  uint32_t tagNumber;  // the four bytes as one big-endian number, what lookups compare
};

// A 4-character tag as the number its four bytes make, big-endian.
constexpr uint32_t TagNumber(const char* tag) {
  return uint32_t(uint8_t(tag[0])) << 24 | uint32_t(uint8_t(tag[1])) << 16 | uint32_t(uint8_t(tag[2])) << 8 |
         uint32_t(uint8_t(tag[3]));
}

struct TableDirectory {
  std::vector<TableEntry> entries;
  // The table of a 4-character tag; null when absent. Glyph queries look tables up for
  // every glyph, so the tag is compared as one number.
  const TableEntry* Find(const char* tag) const { return Find(TagNumber(tag)); }
  const TableEntry* Find(uint32_t tagNumber) const {
    for (const TableEntry& e : entries)
      if (e.tagNumber == tagNumber) return &e;
    return nullptr;
  }
  // Its offset, 0 when there is no such table.
  uint32_t Offset(const char* tag) const;
};

// Reads the table directory at faceOffset. 0; 3 when the signature is not 0x00010000,
// "true" or "OTTO". A directory or table that lies past the file's end throws FS_ERR_READ,
// as a short read does. `isCff` tells whether the signature was "OTTO".
int ReadTableDirectory(CFS_FontFile& file, uint32_t faceOffset, TableDirectory& dir,
                       bool* isCff = nullptr);

struct HeadTable {
  uint32_t version, fontRevision, checkSumAdjustment, magicNumber;
  uint16_t flags, unitsPerEm;
  uint32_t created[2], modified[2];
  int16_t xMin, yMin, xMax, yMax;
  uint16_t macStyle, lowestRecPPEM, fontDirectionHint, indexToLocFormat, glyphDataFormat;
};

struct HheaTable {
  uint32_t version;
  int32_t ascender, descender, lineGap, advanceWidthMax, minLeftSideBearing,
      minRightSideBearing, xMaxExtent;
  uint16_t caretSlopeRise, caretSlopeRun, caretOffset, reserved[4], metricDataFormat,
      numberOfHMetrics;
};

struct Os2Table {
  uint16_t version, xAvgCharWidth, usWeightClass, usWidthClass, fsType;
  int16_t subscript[4], superscript[4];
  int16_t yStrikeoutSize, yStrikeoutPosition, sFamilyClass;
  uint8_t panose[10];
  uint32_t ulUnicodeRange[4];
  uint8_t achVendID[4];
  uint16_t fsSelection, usFirstCharIndex, usLastCharIndex;
  int16_t sTypoAscender, sTypoDescender, sTypoLineGap;
  uint16_t usWinAscent, usWinDescent;
  uint32_t ulCodePageRange[2];
  int16_t sxHeight, sCapHeight;
  uint16_t usDefaultChar, usBreakChar, usMaxContext;
};

struct PostTable {
  uint32_t version;
  int32_t italicAngle;  // 16.16
  int32_t underlinePosition, underlineThickness;
  uint32_t isFixedPitch, minMemType42, maxMemType42, minMemType1, maxMemType1;
};

struct MaxpTable {
  uint32_t version;
  uint16_t numGlyphs;
};

struct HmtxTable {
  uint32_t cellHeight = 0;  // usWinAscent + usWinDescent
  std::vector<int32_t> advances;
};

// Characters first..last of a cmap subtable, mapping to glyph, glyph + 1, ... or, when
// `constant`, all to glyph.
struct CmapGroup {
  uint32_t first, last, glyph;
  bool constant;
};

// The subtable that maps Unicode text, whatever its format, as runs of characters in
// ascending order that never map to glyph 0.
struct CmapSubtable {
  uint16_t format = 0;
  std::vector<CmapGroup> groups;
};

// The format 14 subtable: which character and variation selector pairs show the
// character's own glyph (default sequences) and which show a glyph of their own.
struct VariationSequences {
  struct DefaultRange {
    uint32_t selector, first, last;
  };
  struct OwnGlyph {
    uint32_t selector, character;
    uint16_t glyph;
  };
  std::vector<DefaultRange> defaults;  // ascending by selector, then first
  std::vector<OwnGlyph> glyphs;        // ascending by selector, then character
};

struct MortTable {
  std::vector<std::pair<uint16_t, uint16_t>> pairs;  // from glyph, to glyph
};

void ReadHeadTable(CFS_FontFile& file, uint32_t offset, HeadTable& head);
void ReadHheaTable(CFS_FontFile& file, uint32_t offset, HheaTable& hhea);
void ReadOs2Table(CFS_FontFile& file, uint32_t offset, Os2Table& os2);
void ReadPostTable(CFS_FontFile& file, uint32_t offset, PostTable& post);
void ReadMaxpTable(CFS_FontFile& file, uint32_t offset, MaxpTable& maxp);
void ReadHmtxTable(CFS_FontFile& file, uint32_t offset, uint16_t numberOfHMetrics,
                   HmtxTable& hmtx);
// 0 for a table that is absent (length 0) or read; 1 when it is malformed.
int ReadMortTable(CFS_FontFile& file, const TableEntry& entry, MortTable& mort);

// Reads the subtable that maps Unicode text: in order of preference (3,10), the Unicode
// platform's full-repertoire records, (3,1), its other records, (3,0), Mac Roman (1,0)
// with its codes turned into characters; with platform 0 only the Unicode platform's
// records. Formats 0, 2, 4, 6, 10, 12 and 13 are read; a
// record whose subtable has another format or lies outside the table gives way to the
// next. 0; 14 when no record serves. Runs that overlap earlier ones or lie outside the
// subtable are left out.
int ReadCmapSubtable(CFS_FontFile& file, const TableEntry& cmap, CmapSubtable& sub, int platform = 3);

// Reads the (0,5) format 14 subtable into `sequences`; a cmap without one, or one that
// does not fit the table, leaves it empty. Records out of order are left out.
void ReadVariationSequences(CFS_FontFile& file, const TableEntry& cmap, VariationSequences& sequences);
// What the pair (c, selector) shows: 0 and its own glyph; 1 the character's own glyph
// (a default sequence); -1 when the face does not list the pair.
int VariationGlyph(const VariationSequences& sequences, uint32_t c, uint32_t selector, uint16_t& glyph);

// Glyph of character c: 0 and the glyph, or -1 when unmapped (glyph 0). `symbol`
// applies the symbol-font shift into U+F000..U+F0FF.
int CmapGlyphIndex(const CmapSubtable& sub, bool symbol, uint32_t c, uint16_t& glyph);
// True when the subtable maps c.
bool CmapMaps(const CmapSubtable* sub, bool symbol, uint32_t c);
// The lowest character that the subtable maps to `glyph` (of any plane, through a format
// 12 or 13 subtable as through the others); 0 when none does.
uint32_t CmapCharacterOf(const CmapSubtable& sub, uint16_t glyph);
// True when the subtable maps some character to a glyph from 1 to count - 1.
bool CmapReachesGlyphs(const CmapSubtable& sub, uint32_t count);

// Names from the Windows records of the name table (platform 3, encodings 0 and 1).
struct NameRecords {
  std::u16string family, localFamily, fullName, postScriptName;
  std::u16string typographicFamily;  // name id 16, language 0x0409
  bool symbol = false;        // a (3,0) record exists
  uint32_t languageMask = 0;  // bits of the records' languages
};
void ReadNameTable(CFS_FontFile& file, const TableEntry& name, NameRecords& names);
// One record of the name table (encoding: the script on the Macintosh platform).
struct NameRecord {
  uint16_t platform, encoding, language, nameId, length, offset;
};
// The name table's records; `stringOffset` receives the offset of its strings.
std::vector<NameRecord> ReadNameRecords(CFS_FontFile& file, const TableEntry& name, uint16_t& stringOffset);
// A record's string bytes; false (nothing read) when they lie outside the table.
bool ReadNameBytes(CFS_FontFile& file, const TableEntry& name, uint16_t stringOffset, const NameRecord& record,
                   std::vector<uint8_t>& bytes);
// Bit of the language mask of a Windows language id; -1 when it has none.
int LanguageBit(uint16_t languageId);

}  // namespace zuf
