// The CID-keyed CFF subset writer.
#include "programs/cff/cff_subset.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "fontwell/fs_error.h"
#include "programs/cff/cff_charstring.h"

namespace zuf {

namespace {

using Elements = std::vector<std::pair<const uint8_t*, std::size_t>>;

void AppendRange(std::vector<uint8_t>& out, const std::vector<uint8_t>& table, uint32_t begin, uint32_t end) {
  out.insert(out.end(), table.begin() + begin, table.begin() + end);
}

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// The Top DICT with the four offsets as five-byte placeholders, their positions noted
// (charset, CharStrings, FDSelect, FDArray). A Private entry has no place in a
// CID-keyed Top DICT and an Encoding none in a CID-keyed font: both are dropped.
struct TopDictOut {
  std::vector<uint8_t> bytes;
  static constexpr std::size_t kAbsent = SIZE_MAX;
  std::size_t charset = kAbsent, charStrings = kAbsent, fdSelect = kAbsent, fdArray = kAbsent;
};

int RewriteTopDict(const CffProgram& program, TopDictOut& top) {
  const CffIndex& index = program.TopDictIndex();
  const uint8_t* dict = program.Bytes().data() + index.ElementPos(0);
  std::vector<CffDictEntry> entries;
  if (int rc = ParseCffDict(dict, index.ElementLength(0), entries)) return rc;
  for (const CffDictEntry& e : entries) {
    std::size_t* slot = nullptr;
    switch (e.op) {
      case kCffCharset: slot = &top.charset; break;
      case kCffCharStrings: slot = &top.charStrings; break;
      case kCffFdSelect: slot = &top.fdSelect; break;
      case kCffFdArray: slot = &top.fdArray; break;
      case kCffPrivate:
      case kCffEncoding: continue;
      default: break;
    }
    if (slot) {
      *slot = top.bytes.size();
      PutCffLongInt(top.bytes, 0);
      PutCffOperator(top.bytes, e.op);
    } else {
      top.bytes.insert(top.bytes.end(), dict + e.begin, dict + e.end);
    }
  }
  return 0;
}

// One Font DICT with its Private DICT and local Subrs, ready to be placed.
struct FontDictOut {
  std::vector<uint8_t> fontDict;     // the Private entry is appended by FinishFontDict
  std::size_t privateOffsetPos = 0;  // of the Private offset's placeholder in fontDict
  std::vector<uint8_t> privateDict;  // a Subrs entry (when present) is a placeholder
  std::size_t subrsPos = TopDictOut::kAbsent;
  CffIndex local;                    // the source's local Subrs, when subrsPos is set
  CffSubrUse localUse;               // of the kept glyphs
  std::vector<uint8_t> subrs;        // the written local Subrs INDEX
};

int RewriteFontDict(const CffProgram& program, uint32_t fd, FontDictOut& out) {
  const std::vector<uint8_t>& table = program.Bytes();
  const CffIndex& fdArray = program.FdArrayIndex();
  const uint8_t* dict = table.data() + fdArray.ElementPos(fd);
  std::vector<CffDictEntry> entries;
  if (int rc = ParseCffDict(dict, fdArray.ElementLength(fd), entries)) return rc;
  int32_t privateSize = -1, privateOffset = -1;
  for (const CffDictEntry& e : entries) {
    if (e.op != kCffPrivate) {
      out.fontDict.insert(out.fontDict.end(), dict + e.begin, dict + e.end);
      continue;
    }
    if (e.operands.size() != 2 || e.hasReal) return FS_ERR_MALFORMED;
    privateSize = e.operands[0];
    privateOffset = e.operands[1];
  }
  if (privateSize < 0 || privateOffset < 0 || static_cast<uint64_t>(privateOffset) + privateSize > table.size())
    return FS_ERR_MALFORMED;
  const uint8_t* priv = table.data() + privateOffset;
  std::vector<CffDictEntry> privateEntries;
  if (int rc = ParseCffDict(priv, static_cast<std::size_t>(privateSize), privateEntries)) return rc;
  int32_t subrs = -1;
  for (const CffDictEntry& e : privateEntries) {
    if (e.op != kCffSubrs) {
      out.privateDict.insert(out.privateDict.end(), priv + e.begin, priv + e.end);
      continue;
    }
    if (e.operands.size() != 1 || e.hasReal || out.subrsPos != TopDictOut::kAbsent) return FS_ERR_MALFORMED;
    subrs = e.operands[0];
    out.subrsPos = out.privateDict.size();
    PutCffLongInt(out.privateDict, 0);
    PutCffOperator(out.privateDict, kCffSubrs);
  }
  if (subrs >= 0) {
    // Subrs are relative to the Private DICT; in the output they follow it directly.
    uint64_t at = static_cast<uint64_t>(privateOffset) + static_cast<uint32_t>(subrs);
    if (at >= table.size()) return FS_ERR_MALFORMED;
    if (int rc = ReadCffIndex(table.data(), table.size(), static_cast<uint32_t>(at), out.local)) return rc;
    out.localUse.used.assign(out.local.count, 0);
  }
  return 0;
}

// The subroutines of `index` a subset keeps: every reached one at its own number, so
// the charstrings calling them stay byte for byte the source's; the others in between
// are left empty, and the INDEX ends after the last reached one (or where its bias
// would change).
Elements KeptSubrs(const std::vector<uint8_t>& table, const CffIndex& index, const CffSubrUse& use) {
  uint32_t kept = use.KeptCount(index.count);
  Elements elements;
  elements.reserve(kept);
  for (uint32_t i = 0; i < kept; ++i) {
    if (use.all || use.used[i])
      elements.emplace_back(table.data() + index.ElementPos(i), index.ElementLength(i));
    else
      elements.emplace_back(table.data(), 0);
  }
  return elements;
}

// Writes the kept local Subrs and completes the Private DICT and the Font DICT's
// Private entry; a Private DICT whose glyphs call no local subroutine loses its Subrs.
int FinishFontDict(const std::vector<uint8_t>& table, FontDictOut& out) {
  if (out.subrsPos != TopDictOut::kAbsent) {
    Elements kept = KeptSubrs(table, out.local, out.localUse);
    if (kept.empty()) {
      auto at = out.privateDict.begin() + static_cast<std::ptrdiff_t>(out.subrsPos);
      out.privateDict.erase(at, at + 6);  // the five-byte operand and the operator
    } else {
      if (int rc = WriteCffIndex(out.subrs, kept)) return rc;
      PatchCffLongInt(out.privateDict, out.subrsPos, static_cast<int32_t>(out.privateDict.size()));
    }
  }
  PutCffLongInt(out.fontDict, static_cast<int32_t>(out.privateDict.size()));
  out.privateOffsetPos = out.fontDict.size();
  PutCffLongInt(out.fontDict, 0);
  PutCffOperator(out.fontDict, kCffPrivate);
  return 0;
}

}  // namespace

int WriteCidCffSubset(const CffProgram& program, const uint16_t* glyphs, int count, std::vector<uint8_t>& out) {
  if (!program.Top().cidKeyed || count < 0 || (count > 0 && !glyphs)) return FS_ERR_MALFORMED;
  const std::vector<uint8_t>& table = program.Bytes();
  // Output glyph k is source glyph map[k]; output glyph 0 is .notdef.
  std::vector<uint16_t> map(glyphs, glyphs + count);
  map.push_back(0);
  std::sort(map.begin(), map.end());
  map.erase(std::unique(map.begin(), map.end()), map.end());
  if (map.size() > 0xFFFF || map.back() >= program.GlyphCount()) return FS_ERR_MALFORMED;

  TopDictOut top;
  if (int rc = RewriteTopDict(program, top)) return rc;
  // A CID-keyed Top DICT without one of the four offsets cannot be rewritten.
  for (std::size_t pos : {top.charset, top.charStrings, top.fdSelect, top.fdArray})
    if (pos == TopDictOut::kAbsent) return FS_ERR_MALFORMED;

  // Only the Font DICTs the kept glyphs use are written, in their source order.
  const uint32_t fdCount = program.FdArrayIndex().count;
  std::vector<int> newFd(fdCount, -1);
  for (uint16_t g : map) {
    if (program.GlyphToFd(g) >= fdCount) return FS_ERR_MALFORMED;
    newFd[program.GlyphToFd(g)] = 0;
  }
  std::vector<FontDictOut> fonts;
  for (uint32_t fd = 0; fd < fdCount; ++fd) {
    if (newFd[fd] < 0) continue;
    newFd[fd] = static_cast<int>(fonts.size());
    fonts.emplace_back();
    if (int rc = RewriteFontDict(program, fd, fonts.back())) return rc;
  }

  // The subroutines the kept glyphs reach, global and of each kept Font DICT.
  const CffIndex& source = program.CharStringsIndex();
  CffSubrUse globalUse;
  globalUse.used.assign(program.GlobalSubrIndex().count, 0);
  for (uint16_t g : map) {
    FontDictOut& font = fonts[static_cast<std::size_t>(newFd[program.GlyphToFd(g)])];
    CffSubrSources sources{table.data(), table.size(), &program.GlobalSubrIndex(),
                           font.subrsPos != TopDictOut::kAbsent ? &font.local : nullptr};
    if (int rc = MarkCffSubrs(sources, source.ElementPos(g), source.ElementLength(g), globalUse, font.localUse))
      return rc;
  }
  for (FontDictOut& f : fonts)
    if (int rc = FinishFontDict(table, f)) return rc;

  out.clear();
  out.insert(out.end(), {1, 0, 4, 4});
  AppendRange(out, table, program.NameIndex().start, program.NameIndex().end);
  if (int rc = WriteCffIndex(out, Elements{{top.bytes.data(), top.bytes.size()}})) return rc;
  std::size_t topDictPos = out.size() - top.bytes.size();
  AppendRange(out, table, program.StringIndex().start, program.StringIndex().end);
  if (int rc = WriteCffIndex(out, KeptSubrs(table, program.GlobalSubrIndex(), globalUse))) return rc;

  // Charset, format 2: ranges of consecutive CIDs in output order.
  std::size_t charsetPos = out.size();
  out.push_back(2);
  for (std::size_t k = 1; k < map.size();) {
    uint32_t first = program.GlyphToSid(map[k]);
    if (first == 0) return FS_ERR_MALFORMED;  // the glyph is not covered by the charset
    std::size_t run = 1;
    while (k + run < map.size() && program.GlyphToSid(map[k + run]) == first + run && run <= 0xFFFF) ++run;
    PutU16(out, first);
    PutU16(out, static_cast<uint32_t>(run - 1));
    k += run;
  }
  // FDSelect, format 0: one index into the written FDArray per output glyph.
  std::size_t fdSelectPos = out.size();
  out.push_back(0);
  for (uint16_t g : map) out.push_back(static_cast<uint8_t>(newFd[program.GlyphToFd(g)]));
  // CharStrings, each copied unchanged.
  std::size_t charStringsPos = out.size();
  Elements charStrings;
  charStrings.reserve(map.size());
  for (uint16_t g : map) charStrings.emplace_back(table.data() + source.ElementPos(g), source.ElementLength(g));
  if (int rc = WriteCffIndex(out, charStrings)) return rc;
  // FDArray, then each Private DICT followed by its Subrs.
  std::size_t fdArrayPos = out.size();
  Elements fontDicts;
  for (const FontDictOut& f : fonts) fontDicts.emplace_back(f.fontDict.data(), f.fontDict.size());
  if (int rc = WriteCffIndex(out, fontDicts)) return rc;
  // Positions of the Font DICTs inside the written INDEX, to patch their Private offsets.
  std::size_t fontDictData = out.size();
  for (const FontDictOut& f : fonts) fontDictData -= f.fontDict.size();
  for (FontDictOut& f : fonts) {
    if (out.size() > 0x7FFFFFFF) return FS_ERR_MALFORMED;
    PatchCffLongInt(out, fontDictData + f.privateOffsetPos, static_cast<int32_t>(out.size()));
    fontDictData += f.fontDict.size();
    out.insert(out.end(), f.privateDict.begin(), f.privateDict.end());
    out.insert(out.end(), f.subrs.begin(), f.subrs.end());
  }
  if (out.size() > 0x7FFFFFFF) return FS_ERR_MALFORMED;
  PatchCffLongInt(out, topDictPos + top.charset, static_cast<int32_t>(charsetPos));
  PatchCffLongInt(out, topDictPos + top.charStrings, static_cast<int32_t>(charStringsPos));
  PatchCffLongInt(out, topDictPos + top.fdSelect, static_cast<int32_t>(fdSelectPos));
  PatchCffLongInt(out, topDictPos + top.fdArray, static_cast<int32_t>(fdArrayPos));
  return 0;
}

}  // namespace zuf
