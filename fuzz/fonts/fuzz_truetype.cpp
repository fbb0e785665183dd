// A TrueType file or collection: every face's load as the font database does it, then
// the queries the PDF library makes of it: glyph lookup (with GSUB and the vertical
// forms, and of variation sequences), widths, metrics, outlines and subsets, of the
// glyphs the text reaches and of glyph ids given directly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fontwell/gsub.h"
#include "fontwell/mem_block.h"
#include "programs/truetype/truetype_font.h"
#include "support/fuzz_file.h"

using namespace zuf;

namespace {

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void Query(CFS_Truetype& font) {
  const char16_t text[] = u"Ab \u3042\u0628\uFFFF";
  const int count = sizeof text / sizeof text[0] - 1;
  uint16_t glyphs[count] = {}, widths[count] = {}, missing = 0;
  for (bool vertical : {false, true}) font.GetTrueTypeGlyphIndex(text, count, false, &missing, vertical, glyphs);
  // Characters of every plane, alone and with variation selectors.
  for (uint32_t c : {0x20u, 0x41u, 0x3042u, 0x20B9Fu, 0x10FFFFu})
    for (uint32_t selector : {0u, 0xFE00u, 0xE0100u}) {
      uint16_t glyph = 0;
      font.GetSequenceGlyphIndex(c, selector, selector == 0xE0100u, &glyph);
    }
  font.GetCharWidthMP(text, count, false, &missing, -1000, widths, false);
  font.GetCharWidthMP(text, count, false, &missing, 12, widths, true);
  float width = 0;
  font.GetTextWidth(text, count, false, &missing, 1000, &width, false);
  font.GetGlyphWidth(glyphs, count, 1000, widths);
  if (const GSUB* gsub = font.GetGsub()) gsub->findFeature("vert");
  font.GetArabicUnicode(glyphs[4]);
  FS_OUTLINETEXTMETRIC metrics{};
  font.GetOutlineTextMetrics(&metrics, sizeof metrics);
  FS_FONTSIGNATURE signature{};
  font.GetTrueTypeFontSignature(&signature);
  font.IsFixedWidthFont();
  uint16_t defaultWidth = 0;
  font.GetTrueTypeDefaultCharWidth(1000, &defaultWidth);
  for (int g : {0, 1, int(glyphs[0]), int(glyphs[1])}) {
    PfbBoundaryBox box{};
    PfbGlyphMetrics m{};
    FS_TYPE1_GLYF_INFO info{};
    font.GetCharFontInfo4GIndex(g, box, m, info);
    FreeType1GlyfInfo(&info);
  }
  FS_CMemBlock block{};
  font.GetFontEmbInfo(glyphs, count, &block);
  FreeBlock(&block);
  FS_GLYF_POS_INFO pos{};
  font.GetFontEmbAndPosInfo4GIndex(glyphs, count, &block, &pos);
  FreeBlock(&block);
  FreeGlyfPosInfo(&pos);
  // Glyph ids as a caller gives them, no cmap between: the subset writer meets every
  // glyph of the face's start and end itself, damaged ones included.
  std::vector<uint16_t> ids;
  const int total = font.GetGlyphCount();
  for (int g = 0; g < total && g < 48; ++g) ids.push_back(static_cast<uint16_t>(g));
  for (int g = total - 1; g >= 48 && g >= total - 16; --g) ids.push_back(static_cast<uint16_t>(g));
  font.GetFontEmbAndPosInfo(ids.data(), static_cast<int>(ids.size()), &block, nullptr, &pos);
  FreeBlock(&block);
  FreeGlyfPosInfo(&pos);
  // The same ids asked one by one, with the damage of their outlines and the character
  // the cmap gives them; an id beyond the face is never one it draws.
  for (uint16_t g : ids) {
    font.QueryGlyphIdExists(g);
    font.GlyphDamaged(g, true);
    uint32_t c = 0;
    font.GetGlyphUnicode(g, &c);
  }
  for (uint32_t c : {0x41u, 0x3042u, 0x1F600u}) font.GlyphDamaged(c, false);
  font.GetWholeProgram(&block);
  FreeBlock(&block);
  if (total > 0 && total <= 0xFFFF && font.QueryGlyphIdExists(static_cast<uint16_t>(total)) != FS_ERR_MISSING_GLYPH)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzzsupport::WriteInput(data, size, ".ttf");
  std::vector<uint32_t> faces = {0};
  if (size >= 12 && data[0] == 't' && data[1] == 't' && data[2] == 'c' && data[3] == 'f') {
    faces.clear();
    uint32_t n = U32(data + 8);
    for (uint32_t i = 0; i < n && i < 4 && 12 + 4 * (i + 1) <= size; ++i) faces.push_back(U32(data + 12 + 4 * i));
  }
  for (uint32_t offset : faces) {
    CFS_Truetype font;
    font.AllocTables();
    if (font.OpenFontFile(path.c_str()) != 0) continue;
    font.SetFaceOffset(offset);
    FS_FACEINFO info{};
    info.fontType = FS_RECORD_TRUETYPE;
    int rc = font.GetFontInfo(&info);
    if (rc == 0) Query(font);
    font.CloseFontFile();
  }
  return 0;
}
