// TrueTypeSubsetWriter: writes a reduced sfnt for embedding. The offset table and the
// directory entries of eleven tables are copied from the source face, the tables follow
// back to back, and `glyf` is rebuilt last with only the requested glyphs, the glyphs
// their composites reference, and glyph 0; `loca` is rewritten to match (every other
// glyph gets a zero length). When every kept glyph is empty, glyph 0 is written as a
// glyph of no contours, since readers take an empty `glyf` for a missing one. FinishSubsetTables then cuts the glyph-indexed tables at
// the highest glyph kept and computes every checksum for the bytes written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "fontwell/font_records.h"
#include "fontwell/mem_block.h"
#include "programs/font_file.h"

namespace zuf {

// Results of the subset writer and the sizes of the sfnt header it writes.
namespace subset_layout {
constexpr int kMalformed = 18;
constexpr int kBlockFailed = 1;
constexpr uint32_t kEntrySize = 16;        // one table directory entry
constexpr uint32_t kOffsetTableSize = 12;  // the sfnt header before the directory
}  // namespace subset_layout

// The tables an embedded subset keeps, in the order they are written.
extern const char* const kSubsetTables[11];

class TrueTypeSubsetWriter {
 public:
  // Offset table and the kept directory entries of the face at faceOffset. 0, or 1
  // when the block cannot grow.
  int WriteDirectory(FS_CMemBlock* block, CFS_FontFile& reader, uint32_t faceOffset);
  // Appends the source table of a kept directory entry and points the entry at it; a
  // tag absent from the directory is skipped. 0, 1 (block), 18 (table out of the file).
  int CopyTable(FS_CMemBlock* block, CFS_FontFile& reader, const char* tag, uint32_t baseOffset);
  // Adds a requested glyph id (sorted, without duplicates).
  void AddGlyph(uint16_t glyph);
  // Collects the requested glyphs with their composite closure and writes glyf/loca; a
  // glyph whose outline data readers could not load is written empty. 0; 18 for
  // malformed data (missing loca/glyf/maxp/head, glyph ids out of range, offsets beyond
  // glyf, unreadable component lists, component cycles); 19 out of memory; 1 when the
  // block or the position array cannot grow.
  int WriteGlyphs(FS_CMemBlock* block, CFS_FontFile& reader, uint32_t baseOffset);
  int WriteGlyphsWithPositions(FS_CMemBlock* block, CFS_FontFile& reader, FS_GLYF_POS_INFO* pos,
                               uint32_t baseOffset);
  int WriteGlyphsWithChars(FS_CMemBlock* block, CFS_FontFile& reader,
                           const FS_GLYPH_CHAR_MAP* charMap, FS_GLYF_POS_INFO* pos,
                           uint32_t baseOffset);

  const std::vector<uint16_t>& RequestedGlyphs() const { return requested_; }

 private:
  // Byte position in the block of a kept directory entry; -1 when absent.
  long FindEntry(const FS_CMemBlock* block, const char* tag) const;
  int Collect(FS_CMemBlock* block, CFS_FontFile& reader, uint32_t baseOffset,
              const FS_GLYPH_CHAR_MAP* charMap, FS_GLYF_POS_INFO* pos);

  std::vector<uint16_t> requested_;
  std::map<uint16_t, std::vector<uint8_t>> glyphs_;  // collected glyph bytes by id
};

// Cuts `loca` and `hmtx` after the highest glyph of `kept` (ascending glyph ids; maxp
// numGlyphs and hhea numberOfHMetrics to match) and zeroes the metrics of the glyphs
// between that are not kept, writes `post` as format 3.0, lays the tables out again
// sorted and 4-byte aligned, and sets every table checksum and head's
// checkSumAdjustment; glyph positions in `pos` (may be null) follow glyf. 0; 18
// malformed; 1 block.
int FinishSubsetTables(FS_CMemBlock* block, const std::vector<uint16_t>& kept, FS_GLYF_POS_INFO* pos);
// The sfnt checksum of a table: big-endian 32-bit words summed, the tail zero-padded.
uint32_t SfntChecksum(const uint8_t* data, std::size_t length);

// Component glyph ids of a composite glyph's bytes (after its 10-byte header). False
// when the component records run past the end of the glyph.
bool ReadCompositeComponents(const uint8_t* glyph, std::size_t length,
                             std::vector<uint16_t>& components);

// Big-endian helpers of the sfnt writers.
inline uint16_t GetU16BE(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t GetU32BE(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void PutU16BE(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void PutU32BE(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace zuf
