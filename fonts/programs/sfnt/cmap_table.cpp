// The Windows (3,1)/(3,0) format-4 cmap subtable: reading and glyph lookup.
#include "programs/sfnt/sfnt_tables.h"

namespace zuf {

namespace {

uint16_t Word(const std::vector<uint8_t>& bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

}  // namespace

int ReadCmapSubtable(CFS_FontFile& file, const TableEntry& cmap, CmapSubtable& sub, int platform) {
  sub = CmapSubtable{};
  file.Seek(int64_t(cmap.offset) + 2);
  uint16_t numTables = file.ReadU16();
  uint32_t subOffset = 0;
  bool found = false;
  for (uint16_t i = 0; i < numTables && !found; ++i) {
    uint16_t recordPlatform = file.ReadU16();
    uint16_t encoding = file.ReadU16();
    bool wanted = platform == 0 ? recordPlatform == 0
                                : recordPlatform == 3 && (encoding == 1 || encoding == 0);
    if (wanted) {
      subOffset = file.ReadU32();
      found = true;
    } else {
      file.Seek(4, 1);
    }
  }
  if (!found) return 14;
  file.Seek(int64_t(cmap.offset) + subOffset);
  sub.format = file.ReadU16();
  sub.length = file.ReadU16();
  if (sub.format != 4 || sub.length < 16) return 0;  // maps nothing
  std::vector<uint8_t> bytes(sub.length);
  file.ReadBytes(bytes.data() + 4, 1, sub.length - 4u);
  sub.language = Word(bytes, 4);
  uint16_t segCount = Word(bytes, 6) / 2;
  // The four segment arrays and the pad word must fit inside the subtable.
  if (16u + 8u * segCount > sub.length) return 0;
  sub.segCount = segCount;
  sub.searchRange = Word(bytes, 8);
  sub.entrySelector = Word(bytes, 10);
  sub.rangeShift = Word(bytes, 12);
  std::size_t at = 14;
  auto readArray = [&](std::vector<uint16_t>& out, std::size_t n) {
    out.resize(n);
    for (uint16_t& v : out) {
      v = Word(bytes, at);
      at += 2;
    }
  };
  readArray(sub.endCount, segCount);
  sub.reservedPad = Word(bytes, at);
  at += 2;
  readArray(sub.startCount, segCount);
  readArray(sub.idDelta, segCount);
  readArray(sub.rangeAndGlyphs, (sub.length - at) / 2);
  return 0;
}

int CmapGlyphIndex(const CmapSubtable& sub, bool symbol, uint32_t c, uint16_t& glyph) {
  glyph = 0;
  if (sub.segCount == 0) return -1;
  // Symbol fonts map their characters into U+F000..U+F0FF.
  if (symbol && c < 0x1000 && sub.startCount[0] >= 0x1000) c += 0xF000;
  std::size_t i = 0;
  while (i < sub.segCount && c > sub.endCount[i]) ++i;
  if (i == sub.segCount || c < sub.startCount[i]) return -1;
  uint32_t g = c;
  if (uint16_t rangeOffset = sub.rangeAndGlyphs[i]) {
    std::size_t index = rangeOffset / 2 + (c - sub.startCount[i]) + i;
    if (index >= sub.rangeAndGlyphs.size()) return -1;
    g = sub.rangeAndGlyphs[index];
    if (g == 0) return -1;
  }
  glyph = static_cast<uint16_t>((sub.idDelta[i] + g) & 0xFFFF);
  // A segment that lands on .notdef (the closing 0xFFFF segment) maps nothing.
  return glyph == 0 ? -1 : 0;
}

bool CmapMaps(const CmapSubtable* sub, bool symbol, uint32_t c) {
  uint16_t glyph = 0;
  return sub && CmapGlyphIndex(*sub, symbol, c, glyph) == 0;
}

}  // namespace zuf
