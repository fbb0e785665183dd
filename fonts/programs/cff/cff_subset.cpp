// The CFF subset writer: CID-keyed with the program's CIDs or given ones, and name-keyed.
#include "programs/cff/cff_subset.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "database/glyph_names.h"
#include "fontwell/fs_error.h"
#include "programs/cff/cff_charstring.h"
#include "programs/cff/cff_flatten.h"
#include "programs/tables/standard_tables.h"

namespace zuf {

namespace {

using Elements = std::vector<std::pair<const uint8_t*, std::size_t>>;

constexpr std::size_t kAbsent = SIZE_MAX;

// Walks a glyph's charstring with the subroutines it may call, marking nothing.
int WalkGlyph(const CffProgram& program, uint32_t glyph, CffSeac* seac) {
  CffIndex locals;
  bool present = false;
  if (int rc = program.GlyphLocalSubrs(glyph, locals, present)) return rc;
  const CffIndex& charStrings = program.CharStringsIndex();
  CffSubrSources sources{program.Bytes().data(), program.Bytes().size(), &program.GlobalSubrIndex(),
                         present ? &locals : nullptr};
  CffSubrUse global, local;
  return MarkCffSubrs(sources, charStrings.ElementPos(glyph), charStrings.ElementLength(glyph), global, local, seac);
}

// The three outputs: CID-keyed keeping the source's CIDs, CID-keyed with given CIDs,
// name-keyed.
enum class Form { kSourceCids, kGivenCids, kNameKeyed };

void AppendRange(std::vector<uint8_t>& out, const std::vector<uint8_t>& table, uint32_t begin, uint32_t end) {
  out.insert(out.end(), table.begin() + begin, table.begin() + end);
}

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// The shortest DICT integer form of a value.
void PutCffInt(std::vector<uint8_t>& out, int32_t v) {
  if (v >= -107 && v <= 107) {
    out.push_back(static_cast<uint8_t>(v + 139));
  } else if (v >= 108 && v <= 1131) {
    out.push_back(static_cast<uint8_t>((v - 108) / 256 + 247));
    out.push_back(static_cast<uint8_t>((v - 108) % 256));
  } else if (v >= -1131 && v <= -108) {
    out.push_back(static_cast<uint8_t>((-v - 108) / 256 + 251));
    out.push_back(static_cast<uint8_t>((-v - 108) % 256));
  } else if (v >= -32768 && v <= 32767) {
    out.push_back(28);
    PutU16(out, static_cast<uint16_t>(v));
  } else {
    PutCffLongInt(out, v);
  }
}

// The subset's String INDEX: the source strings its DICTs and charset name, renumbered in
// the order they are first asked for, and the strings it adds.
class StringRemap {
 public:
  explicit StringRemap(const CffProgram& program) : program_(program) {}
  // The new id of a source string id; -1 for an id the source does not hold.
  int32_t Map(int32_t sid) {
    if (sid >= 0 && sid < kCffStandardStringCount) return sid;
    const CffIndex& strings = program_.StringIndex();
    if (sid < 0 || static_cast<uint32_t>(sid - kCffStandardStringCount) >= strings.count) return -1;
    uint32_t i = static_cast<uint32_t>(sid - kCffStandardStringCount);
    auto [it, fresh] = ids_.try_emplace(sid, kCffStandardStringCount + static_cast<int32_t>(elements_.size()));
    if (fresh) elements_.emplace_back(program_.Bytes().data() + strings.ElementPos(i), strings.ElementLength(i));
    return it->second;
  }
  // The id of a string the subset adds.
  int32_t Add(const char* text) {
    elements_.emplace_back(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    return kCffStandardStringCount + static_cast<int32_t>(elements_.size() - 1);
  }
  // The new id of a glyph's name, given by its source string id: the source string, or
  // the name readers take as it is meant where they would misparse the source's.
  int32_t MapGlyphName(int32_t sid) {
    const CffIndex& strings = program_.StringIndex();
    if (sid < kCffStandardStringCount || static_cast<uint32_t>(sid - kCffStandardStringCount) >= strings.count)
      return Map(sid);
    const uint32_t i = static_cast<uint32_t>(sid - kCffStandardStringCount);
    const std::string source(reinterpret_cast<const char*>(program_.Bytes().data() + strings.ElementPos(i)),
                             strings.ElementLength(i));
    std::string written = WrittenGlyphName(source);
    if (written == source) return Map(sid);
    auto known = renamed_.find(written);
    if (known != renamed_.end()) return known->second;
    const std::string& kept = owned_.emplace_back(std::move(written));
    elements_.emplace_back(reinterpret_cast<const uint8_t*>(kept.data()), kept.size());
    const int32_t id = kCffStandardStringCount + static_cast<int32_t>(elements_.size() - 1);
    renamed_.emplace(kept, id);
    return id;
  }
  const Elements& Written() const { return elements_; }

 private:
  const CffProgram& program_;
  std::map<int32_t, int32_t> ids_;
  std::map<std::string, int32_t> renamed_;
  std::deque<std::string> owned_;  // the renamed strings the elements point into
  Elements elements_;
};

// Copies one DICT entry, a string id renumbered.
int CopyDictEntry(const uint8_t* dict, const CffDictEntry& e, StringRemap& strings, std::vector<uint8_t>& out) {
  if (!IsCffStringOperator(e.op)) {
    out.insert(out.end(), dict + e.begin, dict + e.end);
    return 0;
  }
  if (e.operands.size() != 1 || e.hasReal) return FS_ERR_MALFORMED;
  int32_t sid = strings.Map(e.operands[0]);
  if (sid < 0) return FS_ERR_MALFORMED;
  PutCffInt(out, sid);
  PutCffOperator(out, e.op);
  return 0;
}

// The Top DICT with the offsets as five-byte placeholders, their positions noted. The
// ROS leads a CID-keyed one; the source's Encoding is dropped (a CID-keyed font has
// none, a name-keyed subset uses the Standard Encoding or the codes it is given); the
// Private entry of a name-keyed output is appended once its Private DICT is known.
struct TopDictOut {
  std::vector<uint8_t> bytes;
  std::size_t charset = kAbsent, charStrings = kAbsent, fdSelect = kAbsent, fdArray = kAbsent;
  std::size_t encoding = kAbsent, privateEntry = kAbsent;
};

int RewriteTopDict(const CffProgram& program, Form form, uint32_t cidCount, bool encoded, StringRemap& strings,
                   TopDictOut& top) {
  const CffIndex& index = program.TopDictIndex();
  const uint8_t* dict = program.Bytes().data() + index.ElementPos(0);
  std::vector<CffDictEntry> entries;
  if (int rc = ParseCffDict(dict, index.ElementLength(0), entries)) return rc;
  if (form == Form::kGivenCids) {
    int32_t registry = strings.Add("Adobe");
    int32_t ordering = strings.Add("Identity");
    for (int32_t v : {registry, ordering, 0}) PutCffInt(top.bytes, v);
    PutCffOperator(top.bytes, kCffRos);
  } else if (form == Form::kSourceCids) {
    auto ros = std::find_if(entries.begin(), entries.end(), [](const CffDictEntry& e) { return e.op == kCffRos; });
    if (ros == entries.end() || ros->operands.size() != 3 || ros->hasReal) return FS_ERR_MALFORMED;
    int32_t registry = strings.Map(ros->operands[0]), ordering = strings.Map(ros->operands[1]);
    if (registry < 0 || ordering < 0) return FS_ERR_MALFORMED;
    for (int32_t v : {registry, ordering, ros->operands[2]}) PutCffInt(top.bytes, v);
    PutCffOperator(top.bytes, kCffRos);
  }
  for (const CffDictEntry& e : entries) {
    switch (e.op) {
      case kCffRos:
      case kCffEncoding:
      case kCffPrivate:
      case kCffCharset:
      case kCffCharStrings:
      case kCffFdSelect:
      case kCffFdArray:
        continue;
      case kCffCidCount:
        if (form == Form::kGivenCids) continue;
        break;
      default:
        break;
    }
    if (int rc = CopyDictEntry(dict, e, strings, top.bytes)) return rc;
  }
  if (form == Form::kGivenCids) {
    PutCffInt(top.bytes, static_cast<int32_t>(cidCount));
    PutCffOperator(top.bytes, kCffCidCount);
  }
  auto placeholder = [&top](std::size_t& slot, int op) {
    slot = top.bytes.size();
    PutCffLongInt(top.bytes, 0);
    PutCffOperator(top.bytes, op);
  };
  placeholder(top.charset, kCffCharset);
  if (encoded) placeholder(top.encoding, kCffEncoding);
  placeholder(top.charStrings, kCffCharStrings);
  if (form != Form::kNameKeyed) {
    placeholder(top.fdSelect, kCffFdSelect);
    placeholder(top.fdArray, kCffFdArray);
  }
  return 0;
}

// One Font DICT with its Private DICT and local Subrs, ready to be placed.
struct FontDictOut {
  std::vector<uint8_t> fontDict;     // the Private entry is appended by FinishFontDict
  std::size_t privateOffsetPos = 0;  // of the Private offset's placeholder in fontDict
  std::vector<uint8_t> privateDict;  // a Subrs entry (when present) is a placeholder
  std::size_t subrsPos = kAbsent;
  CffIndex local;                    // the source's local Subrs, when subrsPos is set
  CffSubrUse localUse;               // of the kept glyphs
  std::vector<uint8_t> subrs;        // the written local Subrs INDEX
};

// Reads the Private DICT at [offset, offset + size) of the table and its local Subrs.
int ReadPrivateDict(const CffProgram& program, int32_t privateSize, int32_t privateOffset, FontDictOut& out) {
  const std::vector<uint8_t>& table = program.Bytes();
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
    if (e.operands.size() != 1 || e.hasReal || out.subrsPos != kAbsent) return FS_ERR_MALFORMED;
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

int RewriteFontDict(const CffProgram& program, uint32_t fd, StringRemap& strings, FontDictOut& out) {
  const CffIndex& fdArray = program.FdArrayIndex();
  const uint8_t* dict = program.Bytes().data() + fdArray.ElementPos(fd);
  std::vector<CffDictEntry> entries;
  if (int rc = ParseCffDict(dict, fdArray.ElementLength(fd), entries)) return rc;
  int32_t privateSize = -1, privateOffset = -1;
  for (const CffDictEntry& e : entries) {
    if (e.op != kCffPrivate) {
      if (int rc = CopyDictEntry(dict, e, strings, out.fontDict)) return rc;
      continue;
    }
    if (e.operands.size() != 2 || e.hasReal) return FS_ERR_MALFORMED;
    privateSize = e.operands[0];
    privateOffset = e.operands[1];
  }
  return ReadPrivateDict(program, privateSize, privateOffset, out);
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
  if (out.subrsPos != kAbsent) {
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

// The charset of the output glyphs: CIDs as format 2 ranges, or glyph names (string ids)
// as format 0.
int WriteCharset(const CffProgram& program, Form form, const std::vector<CffCidGlyph>& order, StringRemap& strings,
                 std::vector<uint8_t>& out) {
  if (form == Form::kNameKeyed) {
    out.push_back(0);
    for (std::size_t k = 1; k < order.size(); ++k) {
      uint16_t source = program.GlyphToSid(order[k].glyph);
      // .notdef kept a second time is the glyph of the characters the face lacks.
      int32_t sid = order[k].glyph == 0 ? strings.Add(kMissingGlyphName)
                    : source == 0       ? -1
                                        : strings.MapGlyphName(source);
      if (sid < 0) return FS_ERR_MALFORMED;  // no name, or one the String INDEX lacks
      PutU16(out, static_cast<uint32_t>(sid));
    }
    return 0;
  }
  out.push_back(2);
  for (std::size_t k = 1; k < order.size();) {
    uint32_t first = order[k].cid;
    if (first == 0) return FS_ERR_MALFORMED;  // the glyph is not covered by the charset
    std::size_t run = 1;
    while (k + run < order.size() && order[k + run].cid == first + run && run <= 0xFFFF) ++run;
    PutU16(out, first);
    PutU16(out, static_cast<uint32_t>(run - 1));
    k += run;
  }
  return 0;
}

// The built-in encoding of a name-keyed subset, format 0: each output glyph with a code
// takes its lowest one, so that readers that map codes through the program's own
// encoding find every glyph shown, and FreeType, which builds no character map from a
// Standard Encoding that reaches no glyph, has one. A glyph without a code before the
// last one with a code (an accent a reference brings in) takes a code no glyph uses.
// A further code of a glyph stays with the font dictionary's encoding: supplements
// would say it, but not every reader reads them.
void WriteEncoding(const std::vector<CffCidGlyph>& order, const std::vector<CffCodeGlyph>& codes,
                   std::vector<uint8_t>& out) {
  std::map<uint16_t, std::size_t> position;  // source glyph -> output glyph
  for (std::size_t k = 1; k < order.size(); ++k) position.emplace(order[k].glyph, k);
  std::map<std::size_t, uint8_t> lowest;     // output glyph -> its lowest code
  bool used[256] = {};
  for (const CffCodeGlyph& c : codes) {
    if (used[c.code]) continue;  // a code given twice keeps its first glyph
    used[c.code] = true;
    auto at = position.find(c.glyph);
    if (at == position.end()) continue;
    auto [it, fresh] = lowest.emplace(at->second, c.code);
    if (!fresh && c.code < it->second) it->second = c.code;
  }
  const std::size_t count = lowest.empty() ? 0 : lowest.rbegin()->first;
  std::vector<uint8_t> list;
  int spare = 1;  // some readers skip code 0 in a format 0 encoding
  for (std::size_t k = 1; k <= count; ++k) {
    auto it = lowest.find(k);
    if (it != lowest.end()) {
      list.push_back(it->second);
      continue;
    }
    while (spare < 256 && used[spare]) ++spare;
    if (spare == 256) break;  // every code is taken: the glyphs after stay without one
    used[spare] = true;
    list.push_back(static_cast<uint8_t>(spare));
  }
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(list.size()));
  out.insert(out.end(), list.begin(), list.end());
}

// The charstrings a subset writes in place of the source's: an empty glyph for one that
// cannot be drawn, the flattened outline of an accented glyph in a CID-keyed form. For a
// name-keyed form, the bases and accents of its accented glyphs join `order`.
using Replacements = std::map<uint16_t, std::vector<uint8_t>>;
int CheckKeptGlyphs(const CffProgram& program, Form form, std::vector<CffCidGlyph>& order, Replacements& replaced) {
  const CffIndex& charStrings = program.CharStringsIndex();
  std::vector<CffCidGlyph> parts;
  for (const CffCidGlyph& g : order) {
    if (replaced.count(g.glyph)) continue;
    CffGlyphCheck check = CheckCffGlyph(program, g.glyph);
    if (check.state == CffGlyphCheck::kReadable) continue;
    if (check.state == CffGlyphCheck::kAccented && form == Form::kNameKeyed) {
      parts.push_back({0, check.base});
      parts.push_back({0, check.accent});
      continue;
    }
    std::vector<uint8_t>& charString = replaced[g.glyph];
    if (check.state == CffGlyphCheck::kAccented) {
      CffIndex locals;
      bool present = false;
      CffSeacParts seac{charStrings.ElementPos(g.glyph), charStrings.ElementLength(g.glyph),
                        charStrings.ElementPos(check.base), charStrings.ElementLength(check.base),
                        charStrings.ElementPos(check.accent), charStrings.ElementLength(check.accent)};
      if (program.GlyphLocalSubrs(g.glyph, locals, present) == 0) {
        CffSubrSources sources{program.Bytes().data(), program.Bytes().size(), &program.GlobalSubrIndex(),
                               present ? &locals : nullptr};
        if (FlattenCffSeac(sources, seac, charString) == 0) continue;
      }
    }
    charString.assign(1, 14);  // endchar: an empty glyph of the default width
  }
  if (parts.empty()) return 0;
  order.insert(order.end(), parts.begin(), parts.end());
  auto byGlyph = [](const CffCidGlyph& a, const CffCidGlyph& b) { return a.glyph < b.glyph; };
  auto same = [](const CffCidGlyph& a, const CffCidGlyph& b) { return a.glyph == b.glyph; };
  std::sort(order.begin() + 1, order.end(), byGlyph);
  order.erase(std::unique(order.begin() + 1, order.end(), same), order.end());
  return order.size() > 0xFFFF ? FS_ERR_MALFORMED : 0;
}

// Writes the subset whose output glyph k draws source glyph order[k].glyph (with CID
// order[k].cid in a CID-keyed form); order[0] is .notdef.
int WriteSubset(const CffProgram& program, Form form, std::vector<CffCidGlyph> order, std::vector<uint8_t>& out,
                const std::vector<CffCodeGlyph>* codes = nullptr) {
  const std::vector<uint8_t>& table = program.Bytes();
  if (order.size() > 0xFFFF) return FS_ERR_MALFORMED;
  for (const CffCidGlyph& g : order)
    if (g.glyph >= program.GlyphCount()) return FS_ERR_MALFORMED;
  Replacements replaced;
  if (int rc = CheckKeptGlyphs(program, form, order, replaced)) return rc;
  StringRemap strings(program);
  TopDictOut top;
  if (int rc = RewriteTopDict(program, form, static_cast<uint32_t>(order.back().cid) + 1, codes != nullptr, strings,
                              top))
    return rc;

  // Only the Font DICTs the kept glyphs use are written, in their source order; a
  // name-keyed source has one, its Top DICT's Private DICT.
  const bool cidSource = program.Top().cidKeyed;
  const uint32_t fdCount = cidSource ? program.FdArrayIndex().count : 1;
  std::vector<int> newFd(fdCount, -1);
  for (const CffCidGlyph& g : order) {
    if (program.GlyphToFd(g.glyph) >= fdCount) return FS_ERR_MALFORMED;
    newFd[program.GlyphToFd(g.glyph)] = 0;
  }
  std::vector<FontDictOut> fonts;
  for (uint32_t fd = 0; fd < fdCount; ++fd) {
    if (newFd[fd] < 0) continue;
    newFd[fd] = static_cast<int>(fonts.size());
    fonts.emplace_back();
    int rc = cidSource ? RewriteFontDict(program, fd, strings, fonts.back())
                       : ReadPrivateDict(program, program.Top().privateSize, program.Top().privateOffset, fonts.back());
    if (rc) return rc;
  }
  std::vector<uint8_t> charset;
  if (int rc = WriteCharset(program, form, order, strings, charset)) return rc;
  std::vector<uint8_t> encoding;
  if (codes) WriteEncoding(order, *codes, encoding);

  // The subroutines the kept glyphs reach, global and of each kept Font DICT.
  const CffIndex& source = program.CharStringsIndex();
  CffSubrUse globalUse;
  globalUse.used.assign(program.GlobalSubrIndex().count, 0);
  for (const CffCidGlyph& g : order) {
    if (replaced.count(g.glyph)) continue;
    FontDictOut& font = fonts[static_cast<std::size_t>(newFd[program.GlyphToFd(g.glyph)])];
    CffSubrSources sources{table.data(), table.size(), &program.GlobalSubrIndex(),
                           font.subrsPos != kAbsent ? &font.local : nullptr};
    if (int rc = MarkCffSubrs(sources, source.ElementPos(g.glyph), source.ElementLength(g.glyph), globalUse,
                              font.localUse))
      return rc;
  }
  for (FontDictOut& f : fonts)
    if (int rc = FinishFontDict(table, f)) return rc;
  if (form == Form::kNameKeyed) {
    // The Private entry closes the Top DICT.
    top.privateEntry = top.bytes.size();
    top.bytes.insert(top.bytes.end(), fonts[0].fontDict.begin(), fonts[0].fontDict.end());
  }

  out.clear();
  out.insert(out.end(), {1, 0, 4, 4});
  AppendRange(out, table, program.NameIndex().start, program.NameIndex().end);
  if (int rc = WriteCffIndex(out, Elements{{top.bytes.data(), top.bytes.size()}})) return rc;
  std::size_t topDictPos = out.size() - top.bytes.size();
  if (int rc = WriteCffIndex(out, strings.Written())) return rc;
  if (int rc = WriteCffIndex(out, KeptSubrs(table, program.GlobalSubrIndex(), globalUse))) return rc;
  std::size_t charsetPos = out.size();
  out.insert(out.end(), charset.begin(), charset.end());
  std::size_t encodingPos = out.size();
  out.insert(out.end(), encoding.begin(), encoding.end());
  std::size_t fdSelectPos = out.size();
  if (form != Form::kNameKeyed) {
    // FDSelect, format 0: one index into the written FDArray per output glyph.
    out.push_back(0);
    for (const CffCidGlyph& g : order) out.push_back(static_cast<uint8_t>(newFd[program.GlyphToFd(g.glyph)]));
  }
  // CharStrings, each copied unchanged but those replaced.
  std::size_t charStringsPos = out.size();
  Elements charStrings;
  charStrings.reserve(order.size());
  for (const CffCidGlyph& g : order) {
    auto own = replaced.find(g.glyph);
    if (own != replaced.end())
      charStrings.emplace_back(own->second.data(), own->second.size());
    else
      charStrings.emplace_back(table.data() + source.ElementPos(g.glyph), source.ElementLength(g.glyph));
  }
  if (int rc = WriteCffIndex(out, charStrings)) return rc;
  std::size_t fdArrayPos = out.size();
  // Where each Font DICT's Private offset placeholder lies in the output.
  std::vector<std::size_t> privateOffsetAt;
  if (form == Form::kNameKeyed) {
    privateOffsetAt.push_back(topDictPos + top.privateEntry + fonts[0].privateOffsetPos);
  } else {
    Elements fontDicts;
    for (const FontDictOut& f : fonts) fontDicts.emplace_back(f.fontDict.data(), f.fontDict.size());
    if (int rc = WriteCffIndex(out, fontDicts)) return rc;
    std::size_t fontDictData = out.size();
    for (const FontDictOut& f : fonts) fontDictData -= f.fontDict.size();
    for (const FontDictOut& f : fonts) {
      privateOffsetAt.push_back(fontDictData + f.privateOffsetPos);
      fontDictData += f.fontDict.size();
    }
  }
  // Each Private DICT followed by its Subrs.
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (out.size() > 0x7FFFFFFF) return FS_ERR_MALFORMED;
    PatchCffLongInt(out, privateOffsetAt[i], static_cast<int32_t>(out.size()));
    out.insert(out.end(), fonts[i].privateDict.begin(), fonts[i].privateDict.end());
    out.insert(out.end(), fonts[i].subrs.begin(), fonts[i].subrs.end());
  }
  if (out.size() > 0x7FFFFFFF) return FS_ERR_MALFORMED;
  PatchCffLongInt(out, topDictPos + top.charset, static_cast<int32_t>(charsetPos));
  if (top.encoding != kAbsent) PatchCffLongInt(out, topDictPos + top.encoding, static_cast<int32_t>(encodingPos));
  PatchCffLongInt(out, topDictPos + top.charStrings, static_cast<int32_t>(charStringsPos));
  if (form != Form::kNameKeyed) {
    PatchCffLongInt(out, topDictPos + top.fdSelect, static_cast<int32_t>(fdSelectPos));
    PatchCffLongInt(out, topDictPos + top.fdArray, static_cast<int32_t>(fdArrayPos));
  }
  return 0;
}

// .notdef and the distinct glyphs of the list in ascending order, each with its CID.
int GlyphOrder(const CffProgram& program, const uint16_t* glyphs, int count, std::vector<CffCidGlyph>& order) {
  if (count < 0 || (count > 0 && !glyphs)) return FS_ERR_MALFORMED;
  std::vector<uint16_t> map(glyphs, glyphs + count);
  map.push_back(0);
  std::sort(map.begin(), map.end());
  map.erase(std::unique(map.begin(), map.end()), map.end());
  if (map.back() >= program.GlyphCount()) return FS_ERR_MALFORMED;
  order.clear();
  for (uint16_t g : map) order.push_back({program.Top().cidKeyed ? program.GlyphToSid(g) : uint16_t{0}, g});
  return 0;
}

}  // namespace

CffGlyphCheck CheckCffGlyph(const CffProgram& program, uint32_t glyph) {
  CffGlyphCheck check;
  CffSeac seac;
  if (glyph >= program.GlyphCount() || WalkGlyph(program, glyph, &seac) != 0) return check;
  if (!seac.present) {
    check.state = CffGlyphCheck::kReadable;
    return check;
  }
  // Only a name-keyed program has the names the codes stand for.
  if (program.Top().cidKeyed) return check;
  uint16_t parts[2] = {};
  for (int k = 0; k < 2; ++k) {
    uint16_t sid = kStandardEncodingSids[k == 0 ? seac.base : seac.accent];
    parts[k] = sid ? program.GlyphOfSid(sid) : 0;
    CffSeac inner;
    if (parts[k] == 0 || WalkGlyph(program, parts[k], &inner) != 0 || inner.present) return check;
  }
  check = {CffGlyphCheck::kAccented, parts[0], parts[1]};
  return check;
}

int WriteCidCffSubset(const CffProgram& program, const uint16_t* glyphs, int count, std::vector<uint8_t>& out) {
  if (!program.Top().cidKeyed) return FS_ERR_MALFORMED;
  std::vector<CffCidGlyph> order;
  if (int rc = GlyphOrder(program, glyphs, count, order)) return rc;
  return WriteSubset(program, Form::kSourceCids, order, out);
}

int WriteNameCffSubset(const CffProgram& program, const uint16_t* glyphs, int count, std::vector<uint8_t>& out) {
  if (program.Top().cidKeyed) return FS_ERR_MALFORMED;
  std::vector<CffCidGlyph> order;
  if (int rc = GlyphOrder(program, glyphs, count, order)) return rc;
  return WriteSubset(program, Form::kNameKeyed, order, out);
}

int WriteEncodedNameCffSubset(const CffProgram& program, const CffCodeGlyph* codes, int count,
                              std::vector<uint8_t>& out) {
  if (program.Top().cidKeyed || count < 0 || (count > 0 && !codes)) return FS_ERR_MALFORMED;
  std::vector<CffCodeGlyph> given(codes, codes + count);
  std::vector<uint16_t> glyphs;
  for (const CffCodeGlyph& c : given) glyphs.push_back(c.glyph);
  std::vector<CffCidGlyph> order;
  if (int rc = GlyphOrder(program, glyphs.data(), count, order)) return rc;
  // Codes of .notdef reach a copy of it by a name of its own, which the encoding can give.
  if (std::any_of(given.begin(), given.end(), [](const CffCodeGlyph& c) { return c.glyph == 0; }))
    order.insert(order.begin() + 1, CffCidGlyph{0, 0});
  return WriteSubset(program, Form::kNameKeyed, order, out, &given);
}

int WriteCffSubsetWithCids(const CffProgram& program, const CffCidGlyph* entries, int count,
                           std::vector<uint8_t>& out) {
  if (count < 0 || (count > 0 && !entries)) return FS_ERR_MALFORMED;
  std::vector<CffCidGlyph> order(entries, entries + count);
  order.push_back({0, 0});
  auto byCid = [](const CffCidGlyph& a, const CffCidGlyph& b) { return a.cid != b.cid ? a.cid < b.cid : a.glyph < b.glyph; };
  std::sort(order.begin(), order.end(), byCid);
  auto same = [](const CffCidGlyph& a, const CffCidGlyph& b) { return a.cid == b.cid && a.glyph == b.glyph; };
  order.erase(std::unique(order.begin(), order.end(), same), order.end());
  // One glyph per CID, and CID 0 is .notdef.
  if (order[0].glyph != 0) return FS_ERR_MALFORMED;
  for (std::size_t k = 1; k < order.size(); ++k)
    if (order[k].cid == order[k - 1].cid) return FS_ERR_MALFORMED;
  return WriteSubset(program, Form::kGivenCids, order, out);
}

}  // namespace zuf
