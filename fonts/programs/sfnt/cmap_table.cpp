// The cmap table: choosing the subtable that maps Unicode text, reading it in any of the
// formats 0, 2, 4, 6, 10, 12 and 13 into runs of characters, glyph lookup, and the
// variation sequences of format 14.
#include <unicode/ucnv.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "programs/sfnt/sfnt_tables.h"

namespace zuf {

namespace {

constexpr uint32_t kLastCharacter = 0x10FFFF;
constexpr uint32_t kLastGlyph = 0xFFFF;

// The subtable's bytes with bounds-checked big-endian reads: a field past the end reads
// as zero and marks the subtable short.
class SubtableBytes {
 public:
  explicit SubtableBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::size_t size() const { return bytes_.size(); }
  bool Holds(std::size_t at, std::size_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }
  uint16_t U16(std::size_t at) const {
    return Holds(at, 2) ? static_cast<uint16_t>(bytes_[at] << 8 | bytes_[at + 1]) : 0;
  }
  uint32_t U32(std::size_t at) const { return uint32_t{U16(at)} << 16 | U16(at + 2); }
  uint32_t U24(std::size_t at) const { return uint32_t{U8(at)} << 16 | U16(at + 1); }
  uint8_t U8(std::size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }

 private:
  std::vector<uint8_t> bytes_;
};

// Appends characters first..last mapping to glyph, glyph + 1, ... (or all to `glyph` when
// `constant`) to runs kept in ascending order: characters at or below the last run's end,
// glyphs past 0xFFFF and a leading glyph 0 are left out, and a run that continues the
// previous one joins it.
void AddRun(std::vector<CmapGroup>& groups, uint32_t first, uint32_t last, uint32_t glyph, bool constant) {
  if (last > kLastCharacter) last = kLastCharacter;
  if (!groups.empty() && first <= groups.back().last) {
    if (groups.back().last >= last) return;
    if (!constant) glyph += groups.back().last + 1 - first;
    first = groups.back().last + 1;
  }
  if (first > last || glyph > kLastGlyph) return;
  if (glyph == 0) {
    if (constant || first == last) return;
    ++first;
    glyph = 1;
  }
  if (!constant && last - first > kLastGlyph - glyph) last = first + (kLastGlyph - glyph);
  if (!groups.empty()) {
    CmapGroup& prev = groups.back();
    if (!constant && !prev.constant && prev.last + 1 == first && prev.glyph + (prev.last - prev.first) + 1 == glyph) {
      prev.last = last;
      return;
    }
  }
  groups.push_back(CmapGroup{first, last, glyph, constant});
}

void ReadFormat0(const SubtableBytes& b, std::vector<CmapGroup>& groups) {
  if (!b.Holds(6, 256)) return;
  for (uint32_t c = 0; c < 256; ++c) AddRun(groups, c, c, b.U8(6 + c), false);
}

// High bytes with subheader 0 are one-byte codes; the others lead two-byte codes whose
// second byte indexes their subheader's range. The codes are sorted before they are kept.
void ReadFormat2(const SubtableBytes& b, std::vector<CmapGroup>& groups) {
  constexpr std::size_t kKeys = 6, kSubHeaders = kKeys + 512;
  if (!b.Holds(kKeys, 512)) return;
  std::vector<std::pair<uint32_t, uint32_t>> codes;  // code, glyph
  auto subheader = [&](uint32_t high, uint32_t code, uint32_t low) {
    const std::size_t at = kSubHeaders + std::size_t{b.U16(kKeys + 2 * high) / 8u} * 8u;
    if (!b.Holds(at, 8)) return;
    const uint32_t firstCode = b.U16(at), entryCount = b.U16(at + 2);
    const uint16_t delta = b.U16(at + 4);
    const std::size_t rangeAt = at + 6 + b.U16(at + 6);
    if (low < firstCode || low - firstCode >= entryCount) return;
    const std::size_t glyphAt = rangeAt + 2u * (low - firstCode);
    if (!b.Holds(glyphAt, 2)) return;
    uint32_t g = b.U16(glyphAt);
    if (g != 0) g = (g + delta) & 0xFFFF;
    codes.emplace_back(code, g);
  };
  for (uint32_t high = 0; high < 256; ++high) {
    if (b.U16(kKeys + 2 * high) == 0) {
      subheader(high, high, high);
      continue;
    }
    for (uint32_t low = 0; low < 256; ++low) subheader(high, high << 8 | low, low);
  }
  std::stable_sort(codes.begin(), codes.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (const auto& [code, glyph] : codes) AddRun(groups, code, code, glyph, false);
}

// Segments must ascend without overlapping; one that does not is left out, which bounds
// the work by the 65,536 two-byte characters.
void ReadFormat4(const SubtableBytes& b, std::vector<CmapGroup>& groups) {
  const std::size_t segCount = b.U16(6) / 2u;
  const std::size_t ends = 14, starts = ends + 2 * segCount + 2, deltas = starts + 2 * segCount,
                    ranges = deltas + 2 * segCount;
  if (!b.Holds(ends, 8 * segCount + 2)) return;
  uint32_t previousEnd = 0;
  for (std::size_t i = 0; i < segCount; ++i) {
    const uint32_t end = b.U16(ends + 2 * i), start = b.U16(starts + 2 * i);
    const uint16_t delta = b.U16(deltas + 2 * i), rangeOffset = b.U16(ranges + 2 * i);
    if (start > end || (i > 0 && start <= previousEnd)) continue;
    previousEnd = end;
    if (rangeOffset == 0) {
      // Glyphs follow the characters until they wrap past 0xFFFF to 0.
      const uint32_t glyph = (start + delta) & 0xFFFF;
      const uint32_t beforeWrap = 0x10000 - glyph;
      const uint32_t firstEnd = end - start < beforeWrap ? end : start + beforeWrap - 1;
      AddRun(groups, start, firstEnd, glyph, false);
      if (firstEnd < end) AddRun(groups, firstEnd + 1, end, 0, false);
      continue;
    }
    for (uint32_t c = start; c <= end; ++c) {
      const std::size_t at = ranges + 2 * i + rangeOffset + 2u * (c - start);
      if (!b.Holds(at, 2)) break;
      uint32_t g = b.U16(at);
      if (g != 0) g = (g + delta) & 0xFFFF;
      AddRun(groups, c, c, g, false);
    }
  }
}

void ReadTrimmedArray(const SubtableBytes& b, uint32_t first, uint32_t count, std::size_t at,
                      std::vector<CmapGroup>& groups) {
  if (!b.Holds(at, 2 * std::size_t{count}) || first > kLastCharacter || count > kLastCharacter + 1 - first) return;
  for (uint32_t i = 0; i < count; ++i) AddRun(groups, first + i, first + i, b.U16(at + 2 * std::size_t{i}), false);
}

// Formats 12 and 13: groups of (first, last, glyph); in 13 the glyph serves the whole group.
void ReadGroups(const SubtableBytes& b, bool constant, std::vector<CmapGroup>& groups) {
  const uint32_t count = b.U32(12);
  if (!b.Holds(16, 12 * std::size_t{count})) return;
  for (uint32_t i = 0; i < count; ++i) {
    const std::size_t at = 16 + 12 * std::size_t{i};
    const uint32_t first = b.U32(at), last = b.U32(at + 4), glyph = b.U32(at + 8);
    if (first <= last) AddRun(groups, first, last, glyph, constant);
  }
}

// Reads the subtable at `offset` of the table; false when its format is not one read here
// or its length does not fit the table.
bool ReadSubtable(CFS_FontFile& file, const TableEntry& cmap, uint32_t offset, CmapSubtable& sub) {
  if (offset >= cmap.length || cmap.length - offset < 8) return false;
  file.Seek(int64_t(cmap.offset) + offset);
  const uint16_t format = file.ReadU16();
  const uint16_t second = file.ReadU16();
  const uint32_t length = format >= 8 && format != 14 ? file.ReadU32() : second;
  if (length < 8 || length > cmap.length - offset) return false;
  switch (format) {
    case 0: case 2: case 4: case 6: case 10: case 12: case 13: break;
    default: return false;
  }
  std::vector<uint8_t> bytes(length);
  file.Seek(int64_t(cmap.offset) + offset);
  file.ReadBytes(bytes.data(), 1, length);
  const SubtableBytes b(std::move(bytes));
  sub.format = format;
  sub.groups.clear();
  switch (format) {
    case 0: ReadFormat0(b, sub.groups); break;
    case 2: ReadFormat2(b, sub.groups); break;
    case 4: ReadFormat4(b, sub.groups); break;
    case 6: ReadTrimmedArray(b, b.U16(6), b.U16(8), 10, sub.groups); break;
    case 10: ReadTrimmedArray(b, b.U32(12), b.U32(16), 20, sub.groups); break;
    default: ReadGroups(b, format == 13, sub.groups); break;
  }
  return true;
}

// Turns runs of Mac Roman codes into runs of the characters those codes stand for; codes
// past one byte are dropped.
void MacRomanToUnicode(std::vector<CmapGroup>& groups) {
  std::vector<std::pair<uint32_t, uint32_t>> codes;  // character, glyph
  for (const CmapGroup& g : groups)
    for (uint32_t c = g.first; c <= g.last && c < 256; ++c) {
      const char byte = static_cast<char>(c);
      char16_t unit = 0;
      UErrorCode status = U_ZERO_ERROR;
      if (ucnv_convert("UTF-16LE", "macintosh", reinterpret_cast<char*>(&unit), 2, &byte, 1, &status) != 2 ||
          U_FAILURE(status))
        continue;
      codes.emplace_back(unit, g.constant ? g.glyph : g.glyph + (c - g.first));
    }
  std::stable_sort(codes.begin(), codes.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  groups.clear();
  for (const auto& [c, glyph] : codes) AddRun(groups, c, c, glyph, false);
}

// Preference of an encoding record for Unicode text, lower first; 0 when not wanted.
// `platform` 0 takes only the Unicode platform's records; Mac Roman (1,0) comes last.
int RecordRank(uint16_t platform, uint16_t encoding, int wanted) {
  if (platform == 0 && encoding != 5) return encoding >= 4 ? 2 : 4;  // 5: variation sequences
  if (wanted != 0 && platform == 1 && encoding == 0) return 6;
  if (wanted == 0 || platform != 3) return 0;
  switch (encoding) {
    case 10: return 1;
    case 1: return 3;
    case 0: return 5;
    default: return 0;
  }
}

// Reads the selector records of a format 14 subtable. Every range and mapping kept takes
// at least four bytes of the subtable, so tables shared by several records cannot make
// the work or the lists outgrow it.
void ReadFormat14(const SubtableBytes& b, VariationSequences& out) {
  const uint32_t records = b.U32(6);
  if (!b.Holds(10, 11 * std::size_t{records})) return;
  std::size_t budget = b.size() / 4;
  // The table at `offset` of 4-byte default ranges (first character, count of further
  // ones) or 5-byte mappings (character, glyph); entries out of order are left out.
  auto read_table = [&](uint32_t offset, std::size_t entry, auto keep) {
    const uint32_t count = offset != 0 ? b.U32(offset) : 0;
    if (count == 0 || count > budget || !b.Holds(std::size_t{offset} + 4, entry * count)) return;
    budget -= count;
    uint32_t next = 0;
    for (uint32_t k = 0; k < count; ++k) {
      const std::size_t at = std::size_t{offset} + 4 + entry * k;
      const uint32_t first = b.U24(at), last = entry == 4 ? first + b.U8(at + 3) : first;
      if (first < next || last > kLastCharacter) continue;
      keep(at, first, last);
      next = last + 1;
    }
  };
  uint32_t previousSelector = 0;
  for (uint32_t i = 0; i < records; ++i) {
    const std::size_t at = 10 + 11 * std::size_t{i};
    const uint32_t selector = b.U24(at);
    if (i > 0 && selector <= previousSelector) continue;
    previousSelector = selector;
    read_table(b.U32(at + 3), 4, [&](std::size_t, uint32_t first, uint32_t last) {
      out.defaults.push_back({selector, first, last});
    });
    read_table(b.U32(at + 7), 5, [&](std::size_t m, uint32_t character, uint32_t) {
      out.glyphs.push_back({selector, character, b.U16(m + 3)});
    });
  }
}

}  // namespace

void ReadVariationSequences(CFS_FontFile& file, const TableEntry& cmap, VariationSequences& sequences) {
  sequences = VariationSequences{};
  if (cmap.length < 4) return;
  file.Seek(int64_t(cmap.offset) + 2);
  const uint16_t numTables = file.ReadU16();
  if (std::size_t{numTables} * 8 > cmap.length - 4) return;
  for (uint16_t i = 0; i < numTables; ++i) {
    file.Seek(int64_t(cmap.offset) + 4 + 8 * int64_t{i});
    const uint16_t platform = file.ReadU16(), encoding = file.ReadU16();
    const uint32_t offset = file.ReadU32();
    if (platform != 0 || encoding != 5 || offset >= cmap.length || cmap.length - offset < 10) continue;
    file.Seek(int64_t(cmap.offset) + offset);
    if (file.ReadU16() != 14) continue;
    const uint32_t length = file.ReadU32();
    if (length < 10 || length > cmap.length - offset) continue;
    std::vector<uint8_t> bytes(length);
    file.Seek(int64_t(cmap.offset) + offset);
    file.ReadBytes(bytes.data(), 1, length);
    ReadFormat14(SubtableBytes(std::move(bytes)), sequences);
    return;
  }
}

int VariationGlyph(const VariationSequences& sequences, uint32_t c, uint32_t selector, uint16_t& glyph) {
  glyph = 0;
  const auto& own = sequences.glyphs;
  auto g = std::lower_bound(own.begin(), own.end(), std::make_pair(selector, c), [](const auto& m, const auto& key) {
    return std::make_pair(m.selector, m.character) < key;
  });
  if (g != own.end() && g->selector == selector && g->character == c) {
    glyph = g->glyph;
    return 0;
  }
  const auto& ranges = sequences.defaults;
  auto r = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(selector, c),
                            [](const auto& key, const auto& d) { return key < std::make_pair(d.selector, d.first); });
  if (r != ranges.begin() && (r - 1)->selector == selector && c <= (r - 1)->last) return 1;
  return -1;
}

int ReadCmapSubtable(CFS_FontFile& file, const TableEntry& cmap, CmapSubtable& sub, int platform) {
  sub = CmapSubtable{};
  if (cmap.length < 4) return 14;
  file.Seek(int64_t(cmap.offset) + 2);
  const uint16_t numTables = file.ReadU16();
  if (std::size_t{numTables} * 8 > cmap.length - 4) return 14;
  struct Candidate {
    int rank;
    uint16_t index;
    uint32_t offset;
    bool macRoman;
  };
  std::vector<Candidate> candidates;
  for (uint16_t i = 0; i < numTables; ++i) {
    const uint16_t recordPlatform = file.ReadU16();
    const uint16_t encoding = file.ReadU16();
    const uint32_t offset = file.ReadU32();
    if (int rank = RecordRank(recordPlatform, encoding, platform))
      candidates.push_back({rank, i, offset, recordPlatform == 1});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });
  for (const Candidate& c : candidates) {
    if (!ReadSubtable(file, cmap, c.offset, sub)) continue;
    if (c.macRoman) MacRomanToUnicode(sub.groups);
    return 0;
  }
  sub = CmapSubtable{};
  return 14;
}

int CmapGlyphIndex(const CmapSubtable& sub, bool symbol, uint32_t c, uint16_t& glyph) {
  glyph = 0;
  if (sub.groups.empty()) return -1;
  // Symbol fonts map their characters into U+F000..U+F0FF.
  if (symbol && c < 0x1000 && sub.groups.front().first >= 0x1000) c += 0xF000;
  auto it = std::lower_bound(sub.groups.begin(), sub.groups.end(), c,
                             [](const CmapGroup& g, uint32_t value) { return g.last < value; });
  if (it == sub.groups.end() || c < it->first) return -1;
  glyph = static_cast<uint16_t>(it->constant ? it->glyph : it->glyph + (c - it->first));
  return glyph == 0 ? -1 : 0;
}

uint32_t CmapCharacterOf(const CmapSubtable& sub, uint16_t glyph) {
  if (glyph == 0) return 0;
  // Runs are in ascending order of their characters: the first run that reaches the
  // glyph holds its lowest character.
  for (const CmapGroup& g : sub.groups) {
    if (g.constant) {
      if (g.glyph == glyph) return g.first;
    } else if (glyph >= g.glyph && glyph - g.glyph <= g.last - g.first) {
      return g.first + (glyph - g.glyph);
    }
  }
  return 0;
}

bool CmapReachesGlyphs(const CmapSubtable& sub, uint32_t count) {
  for (const CmapGroup& g : sub.groups) {
    // A run's glyphs are 16-bit: one that wraps past 65535 reaches glyph 1 on its way.
    const uint32_t first = g.glyph, last = g.constant ? first : first + (g.last - g.first);
    if (last > 0xFFFF || (last >= 1 && first < count)) return true;
  }
  return false;
}

bool CmapMaps(const CmapSubtable* sub, bool symbol, uint32_t c) {
  uint16_t glyph = 0;
  return sub && CmapGlyphIndex(*sub, symbol, c, glyph) == 0;
}

}  // namespace zuf
