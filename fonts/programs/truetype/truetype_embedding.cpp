// CFS_Truetype: the embedding operations, which hand the face to the subset writer.
#include <string_view>

#include "programs/truetype/truetype_font.h"
#include "programs/truetype/truetype_subset.h"

namespace zuf {

namespace {

struct EmbeddingSite {
  const char* message;
  int readIndex;       // a file error
  int malformedIndex;  // malformed source data
};
constexpr EmbeddingSite kEmbInfo{"CFS_Truetype::GetFontEmbInfo", 160, 163};
constexpr EmbeddingSite kEmbAndPos{"CFS_Truetype::GetFontEmbAndPosInfo", 161, 164};
constexpr EmbeddingSite kEmbAndPos4G{"CFS_Truetype::GetFontEmbAndPosInfo4GIndex", 162, 165};

}  // namespace

int CFS_Truetype::WriteSubset(const uint16_t* glyphs, int count, FS_CMemBlock* out,
                              const FS_GLYPH_CHAR_MAP* charMap, FS_GLYF_POS_INFO* pos) {
  const EmbeddingSite& site = pos ? (charMap ? kEmbAndPos : kEmbAndPos4G) : kEmbInfo;
  if (pos) *pos = FS_GLYF_POS_INFO{};
  // A CFF face has no glyf and loca for this writer.
  if (tables_->isCff && !ServesCffOutlines())
    return SetError(site.message, site.malformedIndex, FS_ERR_MALFORMED);
  CFS_FontFile reader;
  reader.SetByteMode(true);
  reader.Open(filePath_.GetNarrow());
  TrueTypeSubsetWriter writer;
  int rc = 0;
  try {
    rc = writer.WriteDirectory(out, reader, faceOffset_);
    for (const char* tag : kSubsetTables) {
      if (rc) break;
      if (std::string_view(tag) != "glyf") rc = writer.CopyTable(out, reader, tag, SubsetBaseOffset());
    }
    if (!rc) {
      for (int i = 0; i < count; ++i) writer.AddGlyph(glyphs[i]);
      if (!pos)
        rc = writer.WriteGlyphs(out, reader, SubsetBaseOffset());
      else if (charMap)
        rc = writer.WriteGlyphsWithChars(out, reader, charMap, pos, SubsetBaseOffset());
      else
        rc = writer.WriteGlyphsWithPositions(out, reader, pos, SubsetBaseOffset());
    }
  } catch (FS_ERROR code) {
    return SetError(site.message, site.readIndex, code);
  } catch (const std::bad_alloc&) {
    return SetError(site.message, site.readIndex, MemoryFault());
  }
  if (rc == FS_ERR_MALFORMED) return SetError(site.message, site.malformedIndex, rc);
  // A block that could not grow is memory that ran out, the system's reason, never the
  // face's fault.
  if (rc == subset_layout::kBlockFailed) rc = MemoryFault();
  if (rc) return SetError(site.message, site.readIndex, rc);
  return 0;
}

int CFS_Truetype::GetWholeProgram(FS_CMemBlock* out) {
  constexpr const char* kMessage = "CFS_Truetype::GetWholeProgram";
  // A collection's face, or one in a resource fork, shares its file: it is no program
  // alone. CFF outlines are no TrueType program.
  if (faceOffset_ != 0 || SubsetBaseOffset() != 0 || tables_->isCff) return SetError(kMessage, 39, FS_ERR_NOT_OFFERED);
  CFS_FontFile reader;
  reader.SetByteMode(true);
  if (!reader.Open(filePath_.GetNarrow())) return SetError(kMessage, 160, FS_ERR_READ);
  try {
    // The file is read as it is now: its table directory must still lie inside it.
    TableDirectory directory;
    if (ReadTableDirectory(reader, 0, directory) != 0) return SetError(kMessage, 163, FS_ERR_MALFORMED);
    const int64_t length = reader.Length();
    if (length <= 0 || length > int64_t(UINT32_MAX)) return SetError(kMessage, 163, FS_ERR_MALFORMED);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    reader.Seek(0);
    reader.ReadBytes(bytes.data(), 1, bytes.size());
    if (AppendBlock(out, bytes.data(), static_cast<uint32_t>(bytes.size()))) return SetError(kMessage, 160, FS_ERR_READ);
  } catch (FS_ERROR code) {
    return SetError(kMessage, 160, code);
  } catch (const std::bad_alloc&) {
    return SetError(kMessage, 160, MemoryFault());
  }
  return 0;
}

int CFS_Truetype::GetFontEmbInfo(const uint16_t* glyphs, int count, FS_CMemBlock* out) {
  return WriteSubset(glyphs, count, out, nullptr, nullptr);
}

int CFS_Truetype::GetFontEmbAndPosInfo(const uint16_t* glyphs, int count, FS_CMemBlock* out,
                                       const FS_GLYPH_CHAR_MAP* charMap, FS_GLYF_POS_INFO* pos) {
  static const FS_GLYPH_CHAR_MAP kNoCharacters{nullptr, 0};
  return WriteSubset(glyphs, count, out, charMap ? charMap : &kNoCharacters, pos);
}

int CFS_Truetype::GetFontEmbAndPosInfo4GIndex(const uint16_t* glyphs, int count,
                                              FS_CMemBlock* out, FS_GLYF_POS_INFO* pos) {
  return WriteSubset(glyphs, count, out, nullptr, pos);
}

}  // namespace zuf
