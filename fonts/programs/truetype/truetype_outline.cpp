// CFS_Truetype: glyph outlines through the FreeType parser, opened on the face this
// object reads (a collection's face is found by its offset, not by its family name).
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "programs/outline/ctype1_parser.h"
#include "programs/truetype/truetype_font.h"

namespace zuf {

namespace {

// Index of the collection face whose table directory starts at faceOffset; -1 when the
// file is not a collection or holds no such face. Throws FS_ERR_READ when the system could
// not open or read the file.
int CollectionFaceIndex(const char* path, uint32_t faceOffset) {
  CFS_FontFile f;
  f.SetByteMode(true);
  if (!f.Open(path)) {
    if (LastFontFileFault().error != 0) throw FS_ERR_READ;
    return -1;
  }
  try {
    uint8_t tag[4];
    f.ReadBytes(tag, 1, 4);
    if (std::memcmp(tag, "ttcf", 4) != 0) return -1;
    f.ReadU32();  // version
    uint32_t faces = f.ReadU32();
    for (uint32_t i = 0; i < faces && i < 0x10000; ++i)
      if (f.ReadU32() == faceOffset) return static_cast<int>(i);
  } catch (FS_ERROR) {
    if (LastFontFileFault().error != 0) throw;
  }
  return -1;
}

}  // namespace

int CFS_Truetype::FillOutline(uint16_t glyph, bool vertical, PfbBoundaryBox& box,
                              PfbGlyphMetrics& metrics, FS_TYPE1_GLYF_INFO& info) {
  info = FS_TYPE1_GLYF_INFO{};
  if (parser_->LoadGlyph(glyph, vertical) != 0) {
    // Nothing of another glyph may be reported for a glyph that did not load.
    box = PfbBoundaryBox{};
    metrics = PfbGlyphMetrics{};
    if (parser_->SystemError() == 0) return SetError("CFS_Truetype::GetCharFontInfo", 157, FS_ERR_FAILED);
    // The file, not the glyph, failed: the parser is opened again next time.
    const int rc = SetError("CFS_Truetype::GetCharFontInfo", 157, FS_ERR_READ);
    parser_.reset();
    parserTried_ = false;
    return rc;
  }
  parser_->GetFontBBox(box.xMin, box.yMin, box.xMax, box.yMax);
  parser_->GetGlyphMetrics(metrics);
  if (parser_->FillGlyfInfo(info) != 0) {
    FreeType1GlyfInfo(&info);
    return FS_ERR_FAILED;
  }
  return 0;
}

int CFS_Truetype::GetCharFontInfo(char16_t c, PfbBoundaryBox& box, PfbGlyphMetrics& metrics,
                                  FS_TYPE1_GLYF_INFO& info, bool vertical) {
  if (int rc = EnsureParser()) return rc;
  uint16_t glyph = static_cast<uint16_t>(parser_->GetCharIndex(c));
  if (glyph == 0 && symbol_) GetCMapGlyphIndex(c, &glyph, vertical);
  return FillOutline(glyph, vertical, box, metrics, info);
}

int CFS_Truetype::GetCharFontInfo4GIndex(int glyph, PfbBoundaryBox& box, PfbGlyphMetrics& metrics,
                                         FS_TYPE1_GLYF_INFO& info) {
  if (int rc = EnsureParser()) return rc;
  return FillOutline(static_cast<uint16_t>(glyph), false, box, metrics, info);
}

int CFS_Truetype::EnsureParser() {
  if (!parser_ && !parserTried_) {
    std::unique_ptr<CType1Parser> parser;
    // A file the system could not open or read is no face FreeType cannot open: the call
    // fails with the reason, and the parser is asked for again next time.
    try {
      parser = OpenOutlineParser();
    } catch (FS_ERROR code) {
      return SetError("CFS_Truetype::EnsureParser", 157, code);
    }
    if (parser && parser->SystemError() != 0) return SetError("CFS_Truetype::EnsureParser", 157, FS_ERR_READ);
    parserTried_ = true;
    if (parser && parser->HasFace()) parser_ = std::move(parser);
  }
  return parser_ ? 0 : FS_ERR_FAILED;
}

std::unique_ptr<CType1Parser> CFS_Truetype::OpenOutlineParser() {
  const char* path = filePath_.GetNarrow();
  if (!path) return nullptr;
  int index = faceOffset_ ? CollectionFaceIndex(path, faceOffset_) : 0;
  if (tables_ && !tables_->isCff && tables_->directory.Find("glyf")) {
    const std::vector<TableEntry>& entries = tables_->directory.entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (std::memcmp(entries[i].tag, "CBLC", 4) == 0) return OpenWithoutColourBitmaps(path, i, index);
  }
  return std::make_unique<CType1Parser>(path, familyName_.GetNarrow(), index);
}

// FreeType takes a face with colour bitmaps (CBLC) for a face without outlines and never
// reads its glyf table, though the face's glyphs may have outlines under their bitmaps: it
// reads the face from a copy of the file whose CBLC entry (`entry` of the directory) has
// another tag, so that the outlines are the ones read.
std::unique_ptr<CType1Parser> CFS_Truetype::OpenWithoutColourBitmaps(const char* path, std::size_t entry,
                                                                     int faceIndex) {
  CFS_FontFile f;
  f.SetByteMode(true);
  if (!f.Open(path)) {
    if (LastFontFileFault().error != 0) throw FS_ERR_READ;
    return nullptr;
  }
  try {
    const int64_t length = f.Length();
    const uint64_t tag_at = uint64_t(faceOffset_) + 12 + 16 * uint64_t(entry);
    if (length <= 0 || tag_at + 4 > uint64_t(length)) return nullptr;
    std::vector<uint8_t> file(static_cast<std::size_t>(length));
    f.Seek(0);
    f.ReadBytes(file.data(), 1, file.size());
    std::memcpy(file.data() + tag_at, "cblc", 4);
    return std::make_unique<CType1Parser>(std::move(file), faceIndex < 0 ? 0 : faceIndex);
  } catch (FS_ERROR) {
    if (LastFontFileFault().error != 0) throw;
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace zuf
