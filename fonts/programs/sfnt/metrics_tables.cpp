// Readers of the fixed-layout sfnt tables: head, hhea, OS/2, post, maxp and hmtx.
#include "programs/sfnt/sfnt_tables.h"

namespace zuf {

// Fields are read in the table's byte order, and each read advances the file position, so
// reordering these lines shifts every later field. A short file throws FS_ERR_READ from the
// reader. Each date is kept as two 32-bit halves.
void ReadHeadTable(CFS_FontFile& f, uint32_t offset, HeadTable& h) {
  f.Seek(offset);
  h.version = f.ReadU32();
  h.fontRevision = f.ReadU32();
  h.checkSumAdjustment = f.ReadU32();
  h.magicNumber = f.ReadU32();
  h.flags = f.ReadU16();
  h.unitsPerEm = f.ReadU16();
  for (uint32_t& w : h.created) w = f.ReadU32();
  for (uint32_t& w : h.modified) w = f.ReadU32();
  h.xMin = f.ReadS16();
  h.yMin = f.ReadS16();
  h.xMax = f.ReadS16();
  h.yMax = f.ReadS16();
  h.macStyle = f.ReadU16();
  h.lowestRecPPEM = f.ReadU16();
  h.fontDirectionHint = f.ReadU16();
  h.indexToLocFormat = f.ReadU16();
  h.glyphDataFormat = f.ReadU16();
}

// Signed metrics are widened into int32_t fields. numberOfHMetrics, the last field, is the count
// ReadHmtxTable needs.
void ReadHheaTable(CFS_FontFile& f, uint32_t offset, HheaTable& h) {
  f.Seek(offset);
  h.version = f.ReadU32();
  h.ascender = f.ReadS16();
  h.descender = f.ReadS16();
  h.lineGap = f.ReadS16();
  h.advanceWidthMax = f.ReadS16();
  h.minLeftSideBearing = f.ReadS16();
  h.minRightSideBearing = f.ReadS16();
  h.xMaxExtent = f.ReadS16();
  h.caretSlopeRise = f.ReadU16();
  h.caretSlopeRun = f.ReadU16();
  h.caretOffset = f.ReadU16();
  for (uint16_t& r : h.reserved) r = f.ReadU16();
  h.metricDataFormat = f.ReadU16();
  h.numberOfHMetrics = f.ReadU16();
}

void ReadOs2Table(CFS_FontFile& f, uint32_t offset, Os2Table& o) {
  f.Seek(offset);
  o.version = f.ReadU16();
  o.xAvgCharWidth = f.ReadU16();
  o.usWeightClass = f.ReadU16();
  o.usWidthClass = f.ReadU16();
  o.fsType = f.ReadU16();
  for (int16_t& v : o.subscript) v = f.ReadS16();
  for (int16_t& v : o.superscript) v = f.ReadS16();
  o.yStrikeoutSize = f.ReadS16();
  o.yStrikeoutPosition = f.ReadS16();
  o.sFamilyClass = f.ReadS16();
  // panose and achVendID are raw byte runs, read without byte swapping.
  f.ReadBytes(o.panose, 1, 10);
  for (uint32_t& r : o.ulUnicodeRange) r = f.ReadU32();
  f.ReadBytes(o.achVendID, 1, 4);
  o.fsSelection = f.ReadU16();
  o.usFirstCharIndex = f.ReadU16();
  o.usLastCharIndex = f.ReadU16();
  o.sTypoAscender = f.ReadS16();
  o.sTypoDescender = f.ReadS16();
  o.sTypoLineGap = f.ReadS16();
  o.usWinAscent = f.ReadU16();
  o.usWinDescent = f.ReadU16();
  // Only version 1 and later carry the two code-page words after usWinDescent, so a version-0
  // table is not read past the fields it holds.
  if (o.version >= 1) {
    o.ulCodePageRange[0] = f.ReadU32();
    o.ulCodePageRange[1] = f.ReadU32();
  } else {
    // A version-0 table predates the code-page words: Latin 1 is assumed.
    o.ulCodePageRange[0] = 1;
    o.ulCodePageRange[1] = 0;
  }
  // Version 2 adds five more fields; older versions get zeros, so callers always see defined
  // values.
  if (o.version >= 2) {
    o.sxHeight = f.ReadS16();
    o.sCapHeight = f.ReadS16();
    o.usDefaultChar = f.ReadU16();
    o.usBreakChar = f.ReadU16();
    o.usMaxContext = f.ReadU16();
  } else {
    o.sxHeight = o.sCapHeight = 0;
    o.usDefaultChar = o.usBreakChar = o.usMaxContext = 0;
  }
}

void ReadPostTable(CFS_FontFile& f, uint32_t offset, PostTable& p) {
  f.Seek(offset);
  p.version = f.ReadU32();
  // The 16.16 fixed angle is kept as signed bits: 0xFFF40000 becomes -786432, which is -12.0
  // degrees.
  p.italicAngle = static_cast<int32_t>(f.ReadU32());
  p.underlinePosition = f.ReadS16();
  p.underlineThickness = f.ReadS16();
  p.isFixedPitch = f.ReadU32();
  p.minMemType42 = f.ReadU32();
  p.maxMemType42 = f.ReadU32();
  p.minMemType1 = f.ReadU32();
  p.maxMemType1 = f.ReadU32();
}

// Only the version and glyph count are read; the rest of maxp is left unread.
void ReadMaxpTable(CFS_FontFile& f, uint32_t offset, MaxpTable& m) {
  f.Seek(offset);
  m.version = f.ReadU32();
  m.numGlyphs = f.ReadU16();
}

// Each long metric is an advance followed by a left side bearing, and only the advances are kept.
// The vector has numberOfHMetrics entries, none for 0, and glyphs past that count are not stored
// here. cellHeight is left untouched.
void ReadHmtxTable(CFS_FontFile& f, uint32_t offset, uint16_t numberOfHMetrics, HmtxTable& h) {
  f.Seek(offset);
  h.advances.assign(numberOfHMetrics, 0);
  for (int32_t& a : h.advances) {
    a = f.ReadU16();
    f.Seek(2, 1);  // left side bearing
  }
}

int ReadMortTable(CFS_FontFile& f, const TableEntry& e, MortTable& mort) {
  mort.pairs.clear();
  // A table shorter than its 76-byte header, or one whose remainder is not whole 4-byte pairs,
  // returns 1 with pairs empty; length 0 is included. For example, length 84 gives (84 - 76) / 4 =
  // 2 pairs.
  if (e.length < 76 || (e.length - 76) % 4 != 0) return 1;
  // Widening to 64 bits keeps offset + 76 from wrapping.
  f.Seek(int64_t(e.offset) + 76);
  mort.pairs.resize((e.length - 76) / 4);
  for (auto& p : mort.pairs) {
    p.first = f.ReadU16();
    p.second = f.ReadU16();
  }
  return 0;
}

}  // namespace zuf
