// The last step of a TrueType subset: the tables are cut to the highest glyph kept,
// `post` loses its glyph names, and the sfnt is laid out again with 4-byte aligned
// tables, a fresh search header and checksums computed for the bytes written.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "programs/truetype/truetype_subset.h"

namespace zuf {

namespace {

using namespace subset_layout;
constexpr uint32_t kPostHeaderSize = 32;
constexpr uint32_t kChecksumMagic = 0xB1B0AFBA;

struct Table {
  char tag[4];
  std::vector<uint8_t> bytes;
};

Table* Find(std::vector<Table>& tables, const char* tag) {
  for (Table& t : tables)
    if (std::memcmp(t.tag, tag, 4) == 0) return &t;
  return nullptr;
}

}  // namespace

uint32_t SfntChecksum(const uint8_t* data, std::size_t length) {
  uint32_t sum = 0;
  std::size_t whole = length / 4 * 4;
  for (std::size_t i = 0; i < whole; i += 4) sum += GetU32BE(data + i);
  if (whole < length) {
    uint8_t last[4] = {0, 0, 0, 0};
    std::memcpy(last, data + whole, length - whole);
    sum += GetU32BE(last);
  }
  return sum;
}

int FinishSubsetTables(FS_CMemBlock* block, const std::vector<uint16_t>& kept, FS_GLYF_POS_INFO* pos) {
  if (block->length < kOffsetTableSize || kept.empty()) return kMalformed;
  uint32_t keptGlyphs = uint32_t(kept.back()) + 1;
  uint16_t numTables = GetU16BE(block->data + 4);
  if (kOffsetTableSize + uint64_t(numTables) * kEntrySize > block->length) return kMalformed;
  std::vector<Table> tables;
  uint32_t glyfWas = 0;
  for (uint16_t i = 0; i < numTables; ++i) {
    const uint8_t* e = block->data + kOffsetTableSize + i * kEntrySize;
    uint32_t offset = GetU32BE(e + 8), length = GetU32BE(e + 12);
    if (uint64_t(offset) + length > block->length) return kMalformed;
    Table t;
    std::memcpy(t.tag, e, 4);
    t.bytes.assign(block->data + offset, block->data + offset + length);
    if (std::memcmp(e, "glyf", 4) == 0) glyfWas = offset;
    tables.push_back(std::move(t));
  }
  Table *head = Find(tables, "head"), *maxp = Find(tables, "maxp"), *loca = Find(tables, "loca");
  Table *hhea = Find(tables, "hhea"), *hmtx = Find(tables, "hmtx"), *post = Find(tables, "post");
  if (!head || !maxp || !loca || head->bytes.size() < 54 || maxp->bytes.size() < 6) return kMalformed;
  uint32_t numGlyphs = GetU16BE(maxp->bytes.data() + 4);
  if (keptGlyphs == 0 || keptGlyphs > numGlyphs) return kMalformed;
  bool longLoca = GetU16BE(head->bytes.data() + 50) != 0;
  uint64_t locaLength = uint64_t(keptGlyphs + 1) * (longLoca ? 4 : 2);
  if (locaLength > loca->bytes.size()) return kMalformed;
  loca->bytes.resize(locaLength);
  PutU16BE(maxp->bytes.data() + 4, static_cast<uint16_t>(keptGlyphs));
  // Advances past numberOfHMetrics repeat the last one, so only the left side bearings
  // of kept glyphs beyond it remain.
  if (hhea && hmtx) {
    if (hhea->bytes.size() < 36) return kMalformed;
    uint32_t metrics = GetU16BE(hhea->bytes.data() + 34);
    if (metrics == 0) return kMalformed;
    metrics = std::min(metrics, keptGlyphs);
    uint64_t hmtxLength = uint64_t(metrics) * 4 + uint64_t(keptGlyphs - metrics) * 2;
    if (hmtxLength > hmtx->bytes.size()) return kMalformed;
    hmtx->bytes.resize(hmtxLength);
    PutU16BE(hhea->bytes.data() + 34, static_cast<uint16_t>(metrics));
    // The metrics of glyphs left out are zeroed, as their outlines are, so that they
    // compress away; the last long metric stays, as later glyphs take its advance.
    std::vector<bool> keep(keptGlyphs, false);
    for (uint16_t g : kept) keep[g] = true;
    for (uint32_t g = 0; g < keptGlyphs; ++g) {
      if (keep[g] || g + 1 == metrics) continue;
      if (g < metrics)
        PutU32BE(hmtx->bytes.data() + 4 * g, 0);
      else
        PutU16BE(hmtx->bytes.data() + 4 * metrics + 2 * (g - metrics), 0);
    }
  }
  // Format 3.0 keeps the header's metrics and drops every glyph name.
  if (post) {
    post->bytes.resize(kPostHeaderSize, 0);
    PutU32BE(post->bytes.data(), 0x00030000);
  }
  PutU32BE(head->bytes.data() + 8, 0);

  std::vector<uint8_t> out(kOffsetTableSize + tables.size() * kEntrySize, 0);
  std::memcpy(out.data(), block->data, 4);  // the sfnt version
  uint16_t n = static_cast<uint16_t>(tables.size());
  uint16_t power = 1, selector = 0;
  while (power * 2u <= n) {
    power = static_cast<uint16_t>(power * 2);
    ++selector;
  }
  PutU16BE(out.data() + 4, n);
  PutU16BE(out.data() + 6, static_cast<uint16_t>(power * 16));
  PutU16BE(out.data() + 8, selector);
  PutU16BE(out.data() + 10, static_cast<uint16_t>(n * 16 - power * 16));
  // Directory entries sorted by tag, as readers search them.
  std::sort(tables.begin(), tables.end(),
            [](const Table& a, const Table& b) { return std::memcmp(a.tag, b.tag, 4) < 0; });
  uint32_t headAt = 0, glyfAt = 0;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const Table& t = tables[i];
    uint32_t at = static_cast<uint32_t>(out.size());
    if (std::memcmp(t.tag, "head", 4) == 0) headAt = at;
    if (std::memcmp(t.tag, "glyf", 4) == 0) glyfAt = at;
    uint8_t* e = out.data() + kOffsetTableSize + i * kEntrySize;
    std::memcpy(e, t.tag, 4);
    PutU32BE(e + 4, SfntChecksum(t.bytes.data(), t.bytes.size()));
    PutU32BE(e + 8, at);
    PutU32BE(e + 12, static_cast<uint32_t>(t.bytes.size()));
    out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    out.resize((out.size() + 3) / 4 * 4, 0);
  }
  PutU32BE(out.data() + headAt + 8, kChecksumMagic - SfntChecksum(out.data(), out.size()));
  if (out.size() > UINT32_MAX) return kBlockFailed;
  if (pos) {
    for (int i = 0; i < pos->count; ++i) {
      pos->entries[i].start = pos->entries[i].start - glyfWas + glyfAt;
      pos->entries[i].end = pos->entries[i].end - glyfWas + glyfAt;
    }
  }
  block->length = 0;
  block->size = 0;
  return AppendBlock(block, out.data(), static_cast<uint32_t>(out.size())) ? kBlockFailed : 0;
}

}  // namespace zuf
