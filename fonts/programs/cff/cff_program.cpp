// CffProgram: parsing of a "CFF " table.
#include "programs/cff/cff_program.h"

#include <utility>

#include "fontwell/fs_error.h"
#include "programs/tables/standard_tables.h"

namespace zuf {

namespace {

// Reads a big-endian 16-bit value; callers check beforehand that two bytes remain.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// A Top DICT or Private DICT offset operand must lie inside the table.
bool InTable(int32_t offset, std::size_t size) {
  // The -1 that marks an absent offset in CffTopDict fails here, so a missing CharStrings,
  // FDArray, FDSelect or charset offset is reported as malformed.
  return offset >= 0 && static_cast<std::size_t>(offset) < size;
}

}  // namespace

// The table is stored before any check, so members already read keep their values when a later
// step fails.
int CffProgram::Parse(std::vector<uint8_t> table) {
  table_ = std::move(table);
  const uint8_t* t = table_.data();
  std::size_t n = table_.size();
  // Header: major, minor, header size, offSize; the Name INDEX follows the header.
  if (n < 4 || t[0] != 1 || t[2] < 4) return FS_ERR_MALFORMED;
  // The Name, Top DICT, String and Global Subr INDEXes lie back to back: each one starts at the
  // previous one's end.
  if (int rc = ReadCffIndex(t, n, t[2], names_)) return rc;
  if (int rc = ReadCffIndex(t, n, names_.end, topDicts_)) return rc;
  if (int rc = ReadCffIndex(t, n, topDicts_.end, strings_)) return rc;
  if (int rc = ReadCffIndex(t, n, strings_.end, globalSubrs_)) return rc;
  // An OpenType CFF table holds one font: one name and one Top DICT.
  if (names_.count != 1 || topDicts_.count != 1) return FS_ERR_MALFORMED;
  // ParseTopDict reads only element 0, which the count check above guarantees.
  if (int rc = ParseTopDict()) return rc;
  if (!InTable(top_.charStrings, n)) return FS_ERR_MALFORMED;
  if (int rc = ReadCffIndex(t, n, static_cast<uint32_t>(top_.charStrings), charStrings_)) return rc;
  // A font needs at least glyph 0, the .notdef that the charset assumes.
  if (charStrings_.count == 0) return FS_ERR_MALFORMED;
  // The charset is parsed after CharStrings because the glyph count decides how many entries it
  // holds.
  if (int rc = ParseCharset()) return rc;
  // FDArray is read before FDSelect because ParseFdSelect checks every font index against
  // fdArray_.count.
  if (top_.cidKeyed) {
    if (!InTable(top_.fdArray, n)) return FS_ERR_MALFORMED;
    if (int rc = ReadCffIndex(t, n, static_cast<uint32_t>(top_.fdArray), fdArray_)) return rc;
    if (fdArray_.count == 0) return FS_ERR_MALFORMED;
    if (int rc = ParseFdSelect()) return rc;
  }
  return 0;
}

int CffProgram::ParseTopDict() {
  std::vector<CffDictEntry> entries;
  if (int rc = ParseCffDict(table_.data() + topDicts_.ElementPos(0), topDicts_.ElementLength(0), entries))
    return rc;
  for (const CffDictEntry& e : entries) {
    const std::vector<int32_t>& v = e.operands;
    // A missing operand yields -1, which InTable rejects later for the offset operators.
    auto first = [&v]() { return v.empty() ? -1 : v[0]; };
    switch (e.op) {
      // When an operator repeats, its last occurrence wins.
      case kCffRos:
        if (v.size() < 3) return FS_ERR_MALFORMED;
        top_.cidKeyed = true;
        top_.registrySid = v[0];
        top_.orderingSid = v[1];
        top_.supplement = v[2];
        break;
      case kCffEncoding: top_.encoding = first(); break;
      case kCffCharset: top_.charset = first(); break;
      case kCffCharStrings: top_.charStrings = first(); break;
      case kCffFdArray: top_.fdArray = first(); break;
      case kCffFdSelect: top_.fdSelect = first(); break;
      case kCffPrivate:
        if (v.size() < 2) return FS_ERR_MALFORMED;
        top_.privateSize = v[0];
        top_.privateOffset = v[1];
        break;
      default: break;
    }
  }
  return 0;
}

int CffProgram::ParseCharset() {
  uint32_t glyphs = charStrings_.count;
  charset_.assign(1, 0);  // glyph 0 is .notdef
  if (top_.charset >= 0 && top_.charset <= 2) {
    // The predefined charsets: ISOAdobe, Expert, ExpertSubset.
    const uint16_t* sids = top_.charset == 0 ? kIsoAdobeCharsetSids
                           : top_.charset == 1 ? kExpertCharsetSids : kExpertSubsetCharsetSids;
    uint32_t count = top_.charset == 0 ? kIsoAdobeCharsetCount
                     : top_.charset == 1 ? kExpertCharsetCount : kExpertSubsetCharsetCount;
    // The table's entry 0 is skipped because .notdef is already in charset_. The charset stops at
    // the smaller of the glyph count and the table size, and glyphs past it map to 0 through
    // GlyphToSid.
    for (uint32_t g = 1; g < glyphs && g < count; ++g) charset_.push_back(sids[g]);
    charsetFormat_ = -1;
    return 0;
  }
  const uint8_t* t = table_.data();
  std::size_t n = table_.size();
  if (!InTable(top_.charset, n)) return FS_ERR_MALFORMED;
  std::size_t pos = static_cast<std::size_t>(top_.charset);
  // InTable guarantees that pos < n, and after the increment pos <= n, so n - pos cannot wrap
  // below.
  charsetFormat_ = t[pos++];
  switch (charsetFormat_) {
    case 0:
      while (charset_.size() < glyphs) {
        // Format 0 holds one SID per glyph after .notdef; for example, 3 glyphs need 4 bytes after
        // the format byte.
        if (n - pos < 2) return FS_ERR_MALFORMED;
        charset_.push_back(U16(t + pos));
        pos += 2;
      }
      return 0;
    case 1:
    case 2: {
      std::size_t rangeSize = charsetFormat_ == 1 ? 3 : 4;
      while (charset_.size() < glyphs) {
        if (n - pos < rangeSize) return FS_ERR_MALFORMED;
        uint32_t sid = U16(t + pos);
        // Format 1 stores nLeft in one byte and format 2 in two. For example, sid 100 with left 2
        // yields SIDs 100, 101 and 102.
        uint32_t left = charsetFormat_ == 1 ? t[pos + 2] : U16(t + pos + 2);
        pos += rangeSize;
        // A range may run past the last glyph; the glyphs past it are not kept, so a
        // lying nLeft costs no memory.
        for (uint32_t i = 0; i <= left && charset_.size() < glyphs; ++i)
          charset_.push_back(static_cast<uint16_t>(sid + i));
      }
      return 0;
    }
    default:
      return FS_ERR_MALFORMED;
  }
}

int CffProgram::ParseFdSelect() {
  const uint8_t* t = table_.data();
  std::size_t n = table_.size();
  uint32_t glyphs = charStrings_.count;
  if (!InTable(top_.fdSelect, n)) return FS_ERR_MALFORMED;
  std::size_t pos = static_cast<std::size_t>(top_.fdSelect);
  uint8_t format = t[pos++];
  fdSelect_.clear();
  if (format == 0) {
    // Format 0 holds one font index byte per glyph.
    if (n - pos < glyphs) return FS_ERR_MALFORMED;
    fdSelect_.assign(t + pos, t + pos + glyphs);
  } else if (format == 3) {
    if (n - pos < 2) return FS_ERR_MALFORMED;
    uint16_t ranges = U16(t + pos);
    pos += 2;
    // Each range takes 3 bytes (a first glyph and a font index), and a 2-byte sentinel follows
    // them; for example, 2 ranges need 8 bytes.
    if (ranges == 0 || (n - pos) < std::size_t(ranges) * 3 + 2) return FS_ERR_MALFORMED;
    if (U16(t + pos) != 0) return FS_ERR_MALFORMED;  // the first range starts at glyph 0
    for (uint16_t r = 0; r < ranges; ++r) {
      const uint8_t* range = t + pos + std::size_t(r) * 3;
      // For the last range, range + 3 is the sentinel, so every range ends where the next one
      // starts.
      uint32_t first = U16(range), next = U16(range + 3);  // the last successor is the sentinel
      if (next < first) return FS_ERR_MALFORMED;
      for (uint32_t g = first; g < next && g < glyphs; ++g) fdSelect_.push_back(range[2]);
    }
    // Glyphs past the count are dropped above. A sentinel lower than the count leaves the map
    // short and fails here.
    if (fdSelect_.size() != glyphs) return FS_ERR_MALFORMED;
  } else {
    return FS_ERR_MALFORMED;
  }
  // Every entry must index an element that the FDArray really has.
  for (uint8_t fd : fdSelect_)
    if (fd >= fdArray_.count) return FS_ERR_MALFORMED;
  return 0;
}

uint16_t CffProgram::GlyphOfSid(uint16_t sid) const {
  // The scan starts at 1, so the result 0 can only mean that no glyph was found. For a repeated
  // SID, the lowest glyph wins.
  for (uint32_t g = 1; g < charset_.size(); ++g)
    if (charset_[g] == sid) return static_cast<uint16_t>(g);
  return 0;
}

int CffProgram::GlyphLocalSubrs(uint32_t glyph, CffIndex& subrs, bool& present) const {
  present = false;
  int32_t privateSize = top_.privateSize, privateOffset = top_.privateOffset;
  std::vector<CffDictEntry> entries;
  // For a CID-keyed font, the offset resets to -1. A Font DICT with no well-formed two-operand
  // Private entry then gives no local Subrs instead of falling back to the Top DICT's.
  if (top_.cidKeyed) {
    uint32_t fd = GlyphToFd(glyph);
    if (fd >= fdArray_.count) return FS_ERR_MALFORMED;
    if (int rc = ParseCffDict(table_.data() + fdArray_.ElementPos(fd), fdArray_.ElementLength(fd), entries))
      return rc;
    privateOffset = -1;
    for (const CffDictEntry& e : entries)
      if (e.op == kCffPrivate && e.operands.size() == 2) {
        privateSize = e.operands[0];
        privateOffset = e.operands[1];
      }
  }
  if (privateOffset < 0) return 0;  // no Private DICT: nothing to call
  // The sum is formed in 64 bits, so offset plus size cannot overflow.
  if (privateSize < 0 || uint64_t(privateOffset) + uint64_t(privateSize) > table_.size()) return FS_ERR_MALFORMED;
  if (int rc = ParseCffDict(table_.data() + privateOffset, static_cast<std::size_t>(privateSize), entries)) return rc;
  for (const CffDictEntry& e : entries) {
    if (e.op != kCffSubrs) continue;
    if (e.operands.size() != 1 || e.operands[0] < 0) return FS_ERR_MALFORMED;
    // The Subrs offset is relative to the Private DICT; for example, a Private DICT at 1000 with
    // Subrs 50 puts the INDEX at 1050.
    uint64_t at = uint64_t(privateOffset) + uint64_t(e.operands[0]);
    if (at >= table_.size()) return FS_ERR_MALFORMED;
    if (int rc = ReadCffIndex(table_.data(), table_.size(), static_cast<uint32_t>(at), subrs)) return rc;
    // When Subrs appears more than once, the last one read is returned.
    present = true;
  }
  return 0;
}

std::string CffProgram::StringOf(int32_t sid) const {
  if (sid < 0) return {};
  if (const char* standard = CffStandardString(sid)) return standard;
  // An id below kCffStandardStringCount that has no standard text wraps to a large value here, so
  // the next check returns empty.
  uint32_t i = static_cast<uint32_t>(sid - kCffStandardStringCount);
  if (i >= strings_.count) return {};
  const char* p = reinterpret_cast<const char*>(table_.data() + strings_.ElementPos(i));
  return std::string(p, strings_.ElementLength(i));
}

}  // namespace zuf
