// The TrueType subset writer: directory, copied tables, and the rebuilt glyf and loca.
#include "programs/truetype/truetype_subset.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "programs/truetype/glyph_check.h"

namespace zuf {

// The eleven tags a subset keeps. WriteDirectory filters the source directory through this list,
// so a tag missing here never reaches the output, whatever the source face holds.
const char* const kSubsetTables[11] = {"OS/2", "cvt ", "fpgm", "glyf", "head", "hhea",
                                       "hmtx", "loca", "maxp", "post", "prep"};

namespace {

using namespace subset_layout;
// A glyph header is numberOfContours plus the four bounding-box values, two bytes each. A
// non-empty glyph shorter than this is rejected, and the composite test reads its first field.
constexpr std::size_t kGlyphHeaderSize = 10;

// Compares four raw bytes of the tag against each kept tag, so tag must point at four readable
// bytes. For example, "glyf" matches and "GSUB" does not.
bool IsSubsetTable(const uint8_t* tag) {
  for (const char* t : kSubsetTables)
    if (std::memcmp(t, tag, 4) == 0) return true;
  return false;
}

// Appends one position entry, growing the array 12 entries at a time.
int AddPosition(FS_GLYF_POS_INFO* pos, const FS_GLYF_POS& entry) {
  // The array grows only when full, so count never exceeds capacity: 0, then 12, then 24. If
  // realloc fails, the old array stays with pos and the entry is not added.
  if (pos->count == pos->capacity) {
    std::size_t grown = static_cast<std::size_t>(pos->capacity) + 12;
    void* p = std::realloc(pos->entries, grown * sizeof(FS_GLYF_POS));
    if (!p) return kBlockFailed;
    pos->entries = static_cast<FS_GLYF_POS*>(p);
    pos->capacity = static_cast<int>(grown);
  }
  pos->entries[pos->count++] = entry;
  return 0;
}

// A linear search that returns the first character listed for the glyph. When several characters
// share a glyph, only the first is reported. It returns 0 when there is no map, no entries array
// or no match.
uint16_t CharacterOf(const FS_GLYPH_CHAR_MAP* map, uint16_t glyph) {
  if (!map || !map->entries) return 0;
  for (int i = 0; i < map->count; ++i)
    if (map->entries[i].glyph == glyph) return map->entries[i].character;
  return 0;
}

// True when the component graph of the composites has a cycle.
bool HasCycle(const std::map<uint16_t, std::vector<uint16_t>>& composites) {
  // A three-colour depth-first search. kOnPath marks glyphs on the current stack and kDone marks
  // fully explored ones. Glyphs never seen read as kNew because map operator[] value-initialises
  // them.
  enum State : uint8_t { kNew, kOnPath, kDone };
  std::map<uint16_t, State> state;
  // Only composites are roots. A root already finished by an earlier walk is skipped, so each
  // glyph is explored once across all walks.
  for (const auto& [root, unused] : composites) {
    if (state[root] == kDone) continue;
    // Depth-first walk with an explicit stack of (glyph, next component).
    std::vector<std::pair<uint16_t, std::size_t>> stack{{root, 0}};
    state[root] = kOnPath;
    while (!stack.empty()) {
      // A reference to the top entry. next is advanced in place, so coming back to this entry
      // resumes with its following component.
      auto& [glyph, next] = stack.back();
      auto it = composites.find(glyph);
      // A glyph that is not a key (simple, or dropped as damaged) has no children and is finished
      // at once, as is a composite whose components are used up.
      if (it == composites.end() || next >= it->second.size()) {
        state[glyph] = kDone;
        stack.pop_back();
        continue;
      }
      uint16_t child = it->second[next++];
      State& cs = state[child];
      // Meeting a glyph still on the path is a back edge: with 5 using 7 and 7 using 5, the walk
      // from 5 finds 5 marked kOnPath. A kDone child was already explored without finding a cycle,
      // so it is not entered again.
      if (cs == kOnPath) return true;
      if (cs == kNew) {
        cs = kOnPath;
        stack.emplace_back(child, 0);
      }
    }
  }
  return false;
}

// The nesting depth below each composite (1 for one made of simple glyphs); the
// component graph has no cycle.
std::map<uint16_t, int> CompositeDepths(const std::map<uint16_t, std::vector<uint16_t>>& composites) {
  // A post-order walk. Each composite gets 1 plus the deepest depth among its composite children,
  // and simple children count as 0 because they have no entry.
  std::map<uint16_t, int> depth;
  for (const auto& [root, unused] : composites) {
    if (depth.count(root)) continue;
    std::vector<std::pair<uint16_t, std::size_t>> stack{{root, 0}};
    while (!stack.empty()) {
      auto& [glyph, next] = stack.back();
      // at() cannot throw here, because only keys of composites are ever pushed: the roots and the
      // children that pass the count check below.
      const std::vector<uint16_t>& children = composites.at(glyph);
      if (next < children.size()) {
        uint16_t child = children[next++];
        // A child is pushed only while its depth is unknown. On a cyclic graph this would push
        // forever, which is why Collect calls HasCycle first.
        if (composites.count(child) && !depth.count(child)) stack.emplace_back(child, 0);
        continue;
      }
      // Example: if B uses only simple glyphs, B gets 1. If A uses B and a simple glyph, A gets 2.
      int deepest = 0;
      for (uint16_t child : children) {
        auto it = depth.find(child);
        if (it != depth.end()) deepest = std::max(deepest, it->second);
      }
      depth[glyph] = deepest + 1;
      stack.pop_back();
    }
  }
  return depth;
}

}  // namespace

bool ReadCompositeComponents(const uint8_t* glyph, std::size_t length,
                             std::vector<uint16_t>& components) {
  return WalkComponentRecords(glyph, length, components);
}

// Scans 16-byte steps from the end of the offset table for an entry whose first four bytes equal
// tag. Callers read the table offset at entry+8 and the length at entry+12. The third entry, for
// example, sits at 12 + 2*16 = 44.
long TrueTypeSubsetWriter::FindEntry(const FS_CMemBlock* block, const char* tag) const {
  if (block->length < kOffsetTableSize) return -1;
  uint32_t n = (block->length - kOffsetTableSize) / kEntrySize;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t at = kOffsetTableSize + i * kEntrySize;
    if (std::memcmp(block->data + at, tag, 4) == 0) return static_cast<long>(at);
  }
  return -1;
}

int TrueTypeSubsetWriter::WriteDirectory(FS_CMemBlock* block, CFS_FontFile& reader,
                                         uint32_t faceOffset) {
  // The 12-byte header is copied as is. Its numTables at byte 4 still counts the source entries
  // until it is rewritten at the end.
  reader.Seek(faceOffset);
  uint8_t head[kOffsetTableSize];
  reader.ReadBytes(head, 1, sizeof head);
  if (AppendBlock(block, head, sizeof head)) return kBlockFailed;
  uint16_t numTables = GetU16BE(head + 4);
  for (uint16_t i = 0; i < numTables; ++i) {
    uint8_t entry[kEntrySize];
    reader.ReadBytes(entry, 1, 4);
    // A dropped entry: only its tag was read, so the position moves past its remaining 12 bytes.
    if (!IsSubsetTable(entry)) {
      reader.Seek(12, 1);
      continue;
    }
    // A kept entry is copied whole, so its offset still points into the source face until
    // CopyTable rewrites it.
    reader.ReadBytes(entry + 4, 1, 12);
    if (AppendBlock(block, entry, sizeof entry)) return kBlockFailed;
  }
  // The block holds only the offset table and the directory so far.
  PutU16BE(block->data + 4, static_cast<uint16_t>((block->length - kOffsetTableSize) / kEntrySize));
  return 0;
}

int TrueTypeSubsetWriter::CopyTable(FS_CMemBlock* block, CFS_FontFile& reader, const char* tag,
                                    uint32_t baseOffset) {
  // The entry's offset is read as a source offset relative to baseOffset and then replaced by a
  // block offset, so each tag may be copied only once.
  long entry = FindEntry(block, tag);
  if (entry < 0) return 0;
  uint32_t offset = GetU32BE(block->data + entry + 8);
  uint32_t length = GetU32BE(block->data + entry + 12);
  // The sum is taken in 64 bits so that baseOffset + offset + length cannot wrap around in 32-bit
  // arithmetic.
  if (int64_t(baseOffset) + offset + length > reader.Length()) return kMalformed;
  std::vector<uint8_t> bytes(length);
  reader.Seek(int64_t(baseOffset) + offset);
  reader.ReadBytes(bytes.data(), 1, length);
  // The table lands at the current end of the block with no padding. Only the offset field
  // changes; the length stays as in the source.
  PutU32BE(block->data + entry + 8, block->length);
  return AppendBlock(block, bytes.data(), length) ? kBlockFailed : 0;
}

// A binary search insert keeps requested_ sorted and unique. Adding 5 to [3, 9] gives [3, 5, 9],
// and adding 9 again does nothing.
void TrueTypeSubsetWriter::AddGlyph(uint16_t glyph) {
  auto it = std::lower_bound(requested_.begin(), requested_.end(), glyph);
  if (it == requested_.end() || *it != glyph) requested_.insert(it, glyph);
}

// The three entry points differ only in what they report: no positions here, positions only in the
// next, and positions with characters in the third.
int TrueTypeSubsetWriter::WriteGlyphs(FS_CMemBlock* block, CFS_FontFile& reader,
                                      uint32_t baseOffset) {
  return Collect(block, reader, baseOffset, nullptr, nullptr);
}

int TrueTypeSubsetWriter::WriteGlyphsWithPositions(FS_CMemBlock* block, CFS_FontFile& reader,
                                                   FS_GLYF_POS_INFO* pos, uint32_t baseOffset) {
  return Collect(block, reader, baseOffset, nullptr, pos);
}

int TrueTypeSubsetWriter::WriteGlyphsWithChars(FS_CMemBlock* block, CFS_FontFile& reader,
                                               const FS_GLYPH_CHAR_MAP* charMap,
                                               FS_GLYF_POS_INFO* pos, uint32_t baseOffset) {
  return Collect(block, reader, baseOffset, charMap, pos);
}

int TrueTypeSubsetWriter::Collect(FS_CMemBlock* block, CFS_FontFile& reader, uint32_t baseOffset,
                                  const FS_GLYPH_CHAR_MAP* charMap, FS_GLYF_POS_INFO* pos) {
  // glyphs_ is emptied at the start and at the end of each call. requested_ is kept across calls.
  glyphs_.clear();
  long headEntry = FindEntry(block, "head"), maxpEntry = FindEntry(block, "maxp");
  long locaEntry = FindEntry(block, "loca"), glyfEntry = FindEntry(block, "glyf");
  // head, maxp and loca must already be copied. The glyf entry must still hold its source offset,
  // because it is read relative to baseOffset in the reader.
  if (headEntry < 0 || maxpEntry < 0 || locaEntry < 0 || glyfEntry < 0) return kMalformed;
  auto tableAt = [&](long entry) { return GetU32BE(block->data + entry + 8); };
  auto tableLength = [&](long entry) { return GetU32BE(block->data + entry + 12); };
  // head, maxp and loca must already be copied into the block.
  for (long e : {headEntry, maxpEntry, locaEntry})
    if (uint64_t(tableAt(e)) + tableLength(e) > block->length) return kMalformed;
  if (tableLength(headEntry) < 54 || tableLength(maxpEntry) < 6) return kMalformed;
  // head byte 51 is the low byte of indexToLocFormat. A nonzero value selects 32-bit loca offsets,
  // and zero selects 16-bit half offsets.
  bool longLoca = (block->data[tableAt(headEntry) + 51] & 0xFF) != 0;
  uint32_t numGlyphs = GetU16BE(block->data + tableAt(maxpEntry) + 4);
  uint32_t locaAt = tableAt(locaEntry);
  // loca needs numGlyphs + 1 entries. For example, 100 glyphs in the short format need 202 bytes.
  if (uint64_t(numGlyphs + 1) * (longLoca ? 4 : 2) > tableLength(locaEntry)) return kMalformed;
  uint32_t glyfSource = tableAt(glyfEntry), glyfLength = tableLength(glyfEntry);
  // loca may point anywhere inside glyf, so glyf itself must lie inside the file.
  if (int64_t(baseOffset) + glyfSource + glyfLength > reader.Length()) return kMalformed;
  if (requested_.size() > numGlyphs) return kMalformed;
  for (uint16_t g : requested_)
    if (g >= numGlyphs) return kMalformed;

  // The short format stores offset/2, hence the doubling: a stored 0x0040 means byte 128 of glyf.
  auto locaOf = [&](uint32_t j) -> uint32_t {
    const uint8_t* p = block->data + locaAt;
    return longLoca ? GetU32BE(p + 4 * j) : 2u * GetU16BE(p + 2 * j);
  };
  // Reads glyph g's bytes from the source; 0 or an error code.
  auto collect = [&](uint16_t g) -> int {
    uint32_t start = locaOf(g), end = locaOf(g + 1u);
    // With start <= end <= glyfLength, every read stays inside glyf, which the earlier check
    // placed inside the file. start == end is an empty glyph.
    if (end < start || end > glyfLength) return kMalformed;
    std::vector<uint8_t> bytes;
    try {
      bytes.resize(end - start);
    } catch (const std::bad_alloc&) {
      // An allocation failure from a huge loca span is reported as out of memory instead of
      // escaping as an exception.
      return MemoryFault();
    }
    if (!bytes.empty()) {
      if (bytes.size() < kGlyphHeaderSize) return kMalformed;
      reader.Seek(int64_t(baseOffset) + glyfSource + start);
      reader.ReadBytes(bytes.data(), 1, bytes.size());
    }
    // Empty glyphs are stored too. The keys of glyphs_ are the set of kept ids, whatever their
    // length.
    glyphs_[g] = std::move(bytes);
    return 0;
  };
  // A glyph readers could not load goes into the subset empty.
  auto drop = [&](uint16_t g) { glyphs_[g].clear(); };
  // A numberOfContours of -1 marks a composite.
  auto isComposite = [](const std::vector<uint8_t>& bytes) {
    return bytes.size() >= kGlyphHeaderSize && static_cast<int16_t>(GetU16BE(bytes.data())) == -1;
  };

  // Glyph 0 is always kept; an empty one stays empty.
  if (int rc = collect(0)) return rc;
  // Glyph 0's shape is checked here only when it is simple. A composite glyph 0 is handled by the
  // walk below only if it was requested.
  if (!isComposite(glyphs_[0]) && CheckGlyphData(glyphs_[0].data(), glyphs_[0].size(), numGlyphs) == GlyphShape::kDamaged)
    drop(0);
  std::map<uint16_t, std::vector<uint16_t>> composites;
  // inSet keeps any glyph from being queued twice. walk grows while it is being read, so it is
  // indexed rather than iterated, since push_back may reallocate.
  std::vector<bool> inSet(numGlyphs, false);
  std::vector<uint16_t> walk(requested_);
  for (uint16_t g : walk) inSet[g] = true;
  for (std::size_t i = 0; i < walk.size(); ++i) {
    uint16_t g = walk[i];
    // Glyph 0, and any glyph already collected, is not read again.
    if (!glyphs_.count(g))
      if (int rc = collect(g)) return rc;
    const std::vector<uint8_t>& bytes = glyphs_[g];
    if (!isComposite(bytes)) {
      if (CheckGlyphData(bytes.data(), bytes.size(), numGlyphs) == GlyphShape::kDamaged) drop(g);
      continue;
    }
    std::vector<uint16_t> components;
    // Components are checked before the damage test, so an unreadable list or an out-of-range
    // component id fails the whole subset rather than dropping one glyph.
    if (!ReadCompositeComponents(bytes.data(), bytes.size(), components)) return kMalformed;
    for (uint16_t c : components)
      if (c >= numGlyphs) return kMalformed;
    // A dropped composite gets no entry in composites, and its components are not queued through
    // it.
    if (CheckGlyphData(bytes.data(), bytes.size(), numGlyphs) == GlyphShape::kDamaged) {
      drop(g);
      continue;
    }
    composites[g] = components;
    for (uint16_t c : components) {
      if (!inSet[c]) {
        inSet[c] = true;
        walk.push_back(c);  // its own components are walked in turn
      }
    }
  }

  // A composite that reaches itself would send every renderer in circles.
  if (HasCycle(composites)) return kMalformed;
  // A composite nested deeper than kMaxComponentDepth is emptied. Its components stay in the
  // subset.
  for (const auto& [g, depth] : CompositeDepths(composites))
    if (depth > kMaxComponentDepth) drop(g);
  // Readers take an empty glyf table for a missing one, so a subset of empty glyphs gets
  // a .notdef of no contours: a header with a zero box and no instructions.
  if (std::all_of(glyphs_.begin(), glyphs_.end(), [](const auto& g) { return g.second.empty(); }))
    glyphs_[0].assign(kGlyphHeaderSize + 2, 0);

  // The rebuilt glyf goes at the current end of the block, and this offset becomes its new
  // directory offset.
  uint32_t glyfStart = block->length;
  std::vector<uint32_t> newLoca(numGlyphs + 1);
  uint32_t running = 0;
  auto next = glyphs_.begin();
  // Walks every id with an iterator over the sorted map, and ids not kept get a zero length. With
  // glyphs 0 (12 bytes) and 3 (40 bytes) kept and numGlyphs 5, loca becomes 0, 12, 12, 12, 52, 52.
  for (uint32_t j = 0; j <= numGlyphs; ++j) {
    newLoca[j] = running;
    if (next == glyphs_.end() || next->first != j) continue;
    const std::vector<uint8_t>& bytes = next->second;
    uint32_t before = block->length;
    if (AppendBlock(block, bytes.data(), static_cast<uint32_t>(bytes.size()))) return kBlockFailed;
    // Each entry holds the glyph id, its character (0 without a map), and the start and end byte
    // offsets of its bytes in the block.
    if (pos && AddPosition(pos, FS_GLYF_POS{j, CharacterOf(charMap, static_cast<uint16_t>(j)),
                                            before, block->length}))
      return kBlockFailed;
    running += static_cast<uint32_t>(bytes.size());
    ++next;
  }
  // loca is rewritten in place with the same entry size, so its table length is unchanged. The
  // short format stores half of each offset.
  uint8_t* loca = block->data + locaAt;
  for (uint32_t j = 0; j <= numGlyphs; ++j) {
    if (longLoca)
      PutU32BE(loca + 4 * j, newLoca[j]);
    else
      PutU16BE(loca + 2 * j, static_cast<uint16_t>(newLoca[j] / 2));
  }
  PutU32BE(block->data + glyfEntry + 8, glyfStart);
  PutU32BE(block->data + glyfEntry + 12, running);
  // Map iteration is in key order, so kept is ascending, as FinishSubsetTables expects.
  std::vector<uint16_t> kept;
  for (const auto& [g, bytes] : glyphs_) kept.push_back(g);
  glyphs_.clear();
  return FinishSubsetTables(block, kept, pos);
}

}  // namespace zuf
