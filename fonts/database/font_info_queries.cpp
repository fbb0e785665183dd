// CFS_FontInfo queries: each initialises the font system, checks for a font object and
// forwards to the font object; the handle keeps the buffers that embedding and outline
// queries hand back until the next query of the same kind.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "database/font_style.h"
#include "database/font_system.h"
#include "database/glyph_names.h"
#include "fontwell.h"
#include "programs/base_font.h"

namespace zuf {

namespace {

constexpr int kNoIndex = -1;  // the operation does not check for a font object
constexpr const char16_t kEmbInfo[] = u"CFS_FontInfo::FS_GetTrueTypeEmbInfo";

// Fixed texts of the initialisation codes 20..26.
constexpr const char16_t* kInitMessages[] = {
    u"Language Set Error!",        u"Font Init Node Sequence Error!", u"Weight Set Error in Init!",
    u"Alias Set Error in Init!",   u"Init File Not Found!",           u"Font File Not Found!",
    u"Font Folder Not Found!",
};

}  // namespace

// Every query starts here. A font system that cannot start records its failure without an index.
// Otherwise, a query that needs a font object and has none fails with FS_ERR_FAILED under its own
// index. Name queries pass kNoIndex and so answer from the handle's buffers even without a font.
bool CFS_FontInfo::Ready(int index, const char16_t* message, int* result) const {
  if (!CFS_FontSystem::Init()) {
    *result = InitFailure(message);
    return false;
  }
  if (index != kNoIndex && !font_) {
    *result = Fail(FS_ERR_FAILED, index, message);
    return false;
  }
  return true;
}

// ---- kept buffers ----

void CFS_FontInfo::KeepBlock(FS_CMemBlock* block) {
  // The handle takes ownership of whatever the block now points at and frees the block it kept
  // before; a block that already is the kept one is left alone, and a null data pointer simply
  // releases the old block.
  if (block->data == keptEmbedding_) return;
  std::free(keptEmbedding_);
  keptEmbedding_ = block->data;
}

void CFS_FontInfo::KeepPositions(FS_GLYF_POS_INFO* positions) {
  // Without a record nothing changes; otherwise the entries it holds, even when null, replace the
  // kept array, which is freed.
  if (!positions || positions->entries == keptPositions_) return;
  std::free(keptPositions_);
  keptPositions_ = positions->entries;
}

void CFS_FontInfo::KeepOutlines(FS_TYPE1_GLYF_INFO& info) {
  // Unlike positions, a record without contours leaves the kept outlines in place; new contours
  // replace them, and the old ones are freed through FreeType1GlyfInfo.
  if (!info.contours || info.contours == keptOutlines_.contours) return;
  FreeType1GlyfInfo(&keptOutlines_);
  keptOutlines_ = info;
}

namespace {

// A block or position array the handle still keeps is detached from the caller's
// record before a writer appends to it, so the writer never reallocates kept storage.
void Detach(FS_CMemBlock* block, const uint8_t* kept) {
  // Only a record that points at kept storage is cleared; any other is left as the caller passed
  // it.
  if (block && block->data && block->data == kept) *block = FS_CMemBlock{0, 0, 0, nullptr};
}
void Detach(FS_GLYF_POS_INFO* positions, const FS_GLYF_POS* kept) {
  if (positions && positions->entries && positions->entries == kept) *positions = FS_GLYF_POS_INFO{nullptr, 0, 0};
}

}  // namespace

// ---- glyphs and widths ----

int CFS_FontInfo::FS_GetTrueTypeGlyphIndex(const char16_t* text, int count, bool stopAtMissing,
                                           uint16_t* firstMissing, bool vertical, uint16_t* glyphs) {
  int rc;
  if (!Ready(63, u"CFS_FontInfo::FS_GetTrueTypeGlyphIndex", &rc)) return rc;
  return font_->GetTrueTypeGlyphIndex(text, count, stopAtMissing, firstMissing, vertical, glyphs);
}

int CFS_FontInfo::FS_GetTrueTypeGlyphIndex(const char16_t* text, int count, uint16_t* glyphs) {
  // Stops at the first missing character, does not report its position and looks up horizontal
  // glyphs.
  return FS_GetTrueTypeGlyphIndex(text, count, true, nullptr, false, glyphs);
}

int CFS_FontInfo::FS_GetSequenceGlyphIndex(uint32_t c, uint32_t selector, bool vertical, uint16_t* glyph) {
  int rc;
  if (!Ready(63, u"CFS_FontInfo::FS_GetSequenceGlyphIndex", &rc)) return rc;
  return font_->GetSequenceGlyphIndex(c, selector, vertical, glyph);
}

int CFS_FontInfo::FS_QueryGlyphIndexExists(uint16_t glyph) {
  int rc;
  if (!Ready(64, u"CFS_FontInfo::FS_QueryGlyphIndexExists", &rc)) return rc;
  return font_->QueryGlyphIdExists(glyph);
}

bool CFS_FontInfo::FS_GlyphDamaged(uint32_t c, bool by_glyph) {
  int rc;
  // When the handle is not ready the answer is false, with the failure recorded in the handle.
  if (!Ready(64, u"CFS_FontInfo::FS_GlyphDamaged", &rc)) return false;
  return font_->GlyphDamaged(c, by_glyph);
}

// No readiness check is made: without a font object the answer is false.
bool CFS_FontInfo::FS_HoldsJudgedFile() const { return font_ && font_->HoldsJudgedFile(); }

void CFS_FontInfo::FS_EndGlyphJudging() {
  if (font_) font_->EndGlyphJudging();
}

int CFS_FontInfo::FS_QueryGlyphExists(char16_t c) {
  int rc;
  if (!Ready(64, u"CFS_FontInfo::FS_QueryGlyphExists", &rc)) return rc;
  uint16_t firstMissing = 0;
  // The lookup depends on the font kind: a glyph index for TrueType and CID-keyed CFF, the
  // OpenType text check for plain CFF, and the Type 1 character code for every other kind.
  if (fontKind_ == FS_KIND_TRUETYPE || fontKind_ == FS_KIND_CID_CFF) {
    uint16_t glyph = 0;
    rc = FS_GetTrueTypeGlyphIndex(&c, 1, true, &firstMissing, false, &glyph);
  } else if (fontKind_ == FS_KIND_CFF) {
    rc = font_->QueryOtfTextExist(c);
  } else {
    uint8_t code = 0, group = 0;
    rc = font_->GetType1CharacterCode(&c, 1, true, &firstMissing, &code, &group);
  }
  // A lookup that succeeds is reported as -4; any other code is passed through as the lookup gave
  // it.
  return rc == 0 ? -4 : rc;
}

int CFS_FontInfo::FS_GetEudcFontName(char16_t c, char16_t* name, int& weight, bool& italic, int nameSize) {
  int rc;
  if (!Ready(70, u"CFS_FontInfo::FS_GetEudcFontName", &rc)) return rc;
  CFS_DualString family;
  rc = font_->GetEudcCharFontInfo(c, family, weight, italic);
  // The family name is copied even when the lookup fails, bounded by nameSize.
  CopyBounded(name, nameSize, family.view());
  return rc;
}

int CFS_FontInfo::FS_GetCharWidth(const char16_t* text, int count, bool stopAtMissing, uint16_t* firstMissing,
                                  int16_t size, uint16_t* widths, bool vertical) {
  int rc;
  if (!Ready(55, u"CFS_FontInfo::FS_GetCharWidth", &rc)) return rc;
  return font_->GetCharWidthMP(text, count, stopAtMissing, firstMissing, size, widths, vertical);
}

int CFS_FontInfo::FS_GetTextWidth(const char16_t* text, int count, bool stopAtMissing, uint16_t* firstMissing,
                                  int16_t size, float* width, bool vertical) {
  int rc;
  if (!Ready(56, u"CFS_FontInfo::FS_GetTextWidth", &rc)) return rc;
  return font_->GetTextWidth(text, count, stopAtMissing, firstMissing, size, width, vertical);
}

int CFS_FontInfo::FS_GetGlyphWidth(const uint16_t* glyphs, int count, int size, uint16_t* widths) {
  int rc;
  if (!Ready(133, u"CFS_FontInfo::FS_GetGlyphWidth", &rc)) return rc;
  return font_->GetGlyphWidth(glyphs, count, size, widths);
}

int CFS_FontInfo::FS_GetGlyphWidth(uint16_t glyph, uint16_t& width, int size) {
  // A single glyph goes through the array form with a count of 1.
  return FS_GetGlyphWidth(&glyph, 1, size, &width);
}

int CFS_FontInfo::FS_GetTrueTypeDefaultCharWidth(int16_t size, uint16_t* width) {
  int rc;
  if (!Ready(62, u"CFS_FontInfo::FS_GetTrueTypeDefaultCharWidth", &rc)) return rc;
  return font_->GetTrueTypeDefaultCharWidth(size, width);
}

int CFS_FontInfo::FS_GetOutlineTextMetrics(FS_OUTLINETEXTMETRIC* out, int size) {
  int rc;
  if (!Ready(57, u"CFS_FontInfo::FS_GetOutlineTextMetrics", &rc)) return rc;
  return font_->GetOutlineTextMetrics(out, size);
}

int CFS_FontInfo::FS_GetTrueTypeFontSignature(FS_FONTSIGNATURE* out) {
  int rc;
  if (!Ready(61, u"CFS_FontInfo::FS_GetTrueTypeFontSignature", &rc)) return rc;
  return font_->GetTrueTypeFontSignature(out);
}

int CFS_FontInfo::FS_QueryEmbedStatus(uint16_t& embeddingBits) {
  int rc;
  if (!Ready(51, u"CFS_FontInfo::FS_QueryEmbedStatus", &rc)) return rc;
  return font_->QueryEmbedStatus(embeddingBits);
}

// ---- embedding ----

int CFS_FontInfo::FS_GetTrueTypeEmbInfo(const uint16_t* glyphs, int count, FS_CMemBlock* out) {
  int rc;
  if (!Ready(75, kEmbInfo, &rc)) return rc;
  Detach(out, keptEmbedding_);
  // Plain CFF faces answer with their Latin embedding data; every other kind goes through
  // GetFontEmbInfo.
  rc = fontKind_ == FS_KIND_CFF ? font_->GetLatinEmbInfo(glyphs, count, out) : font_->GetFontEmbInfo(glyphs, count, out);
  // The block handed back stays owned by the handle until the next embedding query replaces it, or
  // until the handle is destroyed or assigned to.
  KeepBlock(out);
  return rc;
}

int CFS_FontInfo::FS_GetTrueTypeWholeEmbInfo(FS_CMemBlock* out) {
  int rc;
  if (!Ready(75, kEmbInfo, &rc)) return rc;
  Detach(out, keptEmbedding_);
  // Only TrueType faces give the whole program. When out held the kept block, it was detached
  // above, so even a refused call frees the previous block through KeepBlock.
  rc = fontKind_ == FS_KIND_TRUETYPE ? font_->GetWholeProgram(out) : FS_ERR_NOT_OFFERED;
  KeepBlock(out);
  return rc;
}

int CFS_FontInfo::FS_GetTrueTypeEmbAndPosInfo(const char16_t* text, int count, FS_CMemBlock* out,
                                              FS_GLYF_POS_INFO* positions) {
  int rc;
  if (!Ready(73, kEmbInfo, &rc)) return rc;
  try {
    // A count of zero or less gives an empty glyph array.
    std::vector<uint16_t> glyphs(static_cast<size_t>(count > 0 ? count : 0));
    // Characters are mapped first, and a failure here ends the call before any kept buffer is
    // touched.
    rc = FS_GetTrueTypeGlyphIndex(text, count, true, nullptr, false, glyphs.data());
    if (rc != 0) return rc;
    Detach(out, keptEmbedding_);
    if (fontKind_ == FS_KIND_CFF) {
      rc = font_->GetLatinEmbInfo(glyphs.data(), count, out);
      KeepBlock(out);
      return rc;
    }
    std::vector<FS_GLYPH_CHAR> entries(glyphs.size());
    // Each glyph is paired, by position, with the UTF-16 unit it came from; the map is passed
    // along with the positions record.
    for (size_t i = 0; i < glyphs.size(); ++i) entries[i] = FS_GLYPH_CHAR{glyphs[i], static_cast<uint16_t>(text[i])};
    FS_GLYPH_CHAR_MAP map{entries.data(), count};
    Detach(positions, keptPositions_);
    rc = font_->GetFontEmbAndPosInfo(glyphs.data(), count, out, &map, positions);
    KeepBlock(out);
    // Both the block and the position array are then kept until the next query of their kind.
    KeepPositions(positions);
    return rc;
  } catch (const std::bad_alloc&) {
    // A failed allocation of either array becomes the memory fault code.
    return MemoryFault();
  }
}

int CFS_FontInfo::FS_GetTrueTypeEmbAndPosInfo4GIndex(const uint16_t* glyphs, int count, FS_CMemBlock* out,
                                                     FS_GLYF_POS_INFO* positions) {
  int rc;
  if (!Ready(74, kEmbInfo, &rc)) return rc;
  Detach(out, keptEmbedding_);
  // CFF faces write no positions, so the caller's position record is left untouched.
  if (fontKind_ == FS_KIND_CFF) {
    rc = font_->GetLatinEmbInfo(glyphs, count, out);
    KeepBlock(out);
    return rc;
  }
  Detach(positions, keptPositions_);
  rc = font_->GetFontEmbAndPosInfo4GIndex(glyphs, count, out, positions);
  KeepBlock(out);
  KeepPositions(positions);
  return rc;
}

int CFS_FontInfo::FS_GetCidKeyedEmbInfo(const uint16_t* cids, const uint16_t* glyphs, int count,
                                        FS_CMemBlock* out) {
  int rc;
  if (!Ready(75, u"CFS_FontInfo::FS_GetCidKeyedEmbInfo", &rc)) return rc;
  Detach(out, keptEmbedding_);
  rc = font_->GetCidKeyedEmbInfo(cids, glyphs, count, out);
  // This follows the same detach-and-keep cycle as the TrueType queries and shares one kept block
  // with them, so any embedding query releases the block of the one before it.
  KeepBlock(out);
  return rc;
}

int CFS_FontInfo::FS_GetType1EmbInfo(uint8_t group, const uint8_t* codes, int count, FS_CMemBlock* out,
                                     int* length1, int* length2, int* length3) {
  int rc;
  if (!Ready(50, u"CFS_FontInfo::FS_GetType1EmbInfo", &rc)) return rc;
  Detach(out, keptEmbedding_);
  rc = font_->GetType1EmbInfo(group, codes, count, out, length1, length2, length3);
  KeepBlock(out);
  return rc;
}

// ---- Type 1 and CID ----

int CFS_FontInfo::FS_GetType1CharacterCode(const char16_t* text, int count, bool stopAtMissing,
                                           uint16_t* firstMissing, uint8_t* codes, uint8_t* groups) {
  int rc;
  if (!Ready(52, u"CFS_FontInfo::FS_GetType1CharacterCode", &rc)) return rc;
  return font_->GetType1CharacterCode(text, count, stopAtMissing, firstMissing, codes, groups);
}

int CFS_FontInfo::FS_GetType1CharacterCodeAssignMap(CFS_Type1CharCodeMap** out) {
  int rc;
  if (!Ready(53, u"CFS_FontInfo::FS_GetType1CharacterCodeAssignMap", &rc)) return rc;
  if (out) *out = font_->GetCharCodeMap();
  return 0;
}

int CFS_FontInfo::FS_Type1EncodingScheme(int16_t* kind, int16_t* scheme) {
  int rc;
  if (!Ready(54, u"CFS_FontInfo::FS_Type1EncodingScheme", &rc)) return rc;
  font_->Type1EncodingScheme(kind, scheme);
  return 0;
}

int CFS_FontInfo::FS_Type1PFBEncodingScheme(int16_t* scheme) {
  int rc;
  if (!Ready(75, u"CFS_FontInfo::FS_Type1PFBEncodingScheme", &rc)) return rc;
  font_->Type1PFBEncodingScheme(scheme);
  // Any scheme the font reports other than 8 is given as 4, e.g. 2 becomes 4.
  if (scheme && *scheme != 8) *scheme = 4;
  return 0;
}

int CFS_FontInfo::FS_GetCIDSystemInfo(const char** registry, const char** ordering, int* supplement) {
  int rc;
  if (!Ready(80, u"CFS_FontInfo::FS_GetCIDSystemInfo", &rc)) return rc;
  return font_->GetCIDSystemInfo(registry, ordering, supplement);
}

// ---- outlines ----

int CFS_FontInfo::FS_GetCharFontInfo(char16_t c, PfbBoundaryBox& box, PfbGlyphMetrics& metrics,
                                     FS_TYPE1_GLYF_INFO& info, bool) {
  int rc;
  if (!Ready(76, u"CFS_FontInfo::FS_GetCharFontInfo", &rc)) return rc;
  // Only what the font object writes now is adopted: arrays the caller's record still
  // points at belong to the handle already.
  info = FS_TYPE1_GLYF_INFO{nullptr, 0};
  rc = font_->GetCharFontInfo(c, box, metrics, info, false);
  // An outline the font object did not write leaves contours null, so the previously kept arrays
  // stay.
  KeepOutlines(info);
  return rc;
}

int CFS_FontInfo::FS_GetCharFontInfo4GIndex(int glyph, PfbBoundaryBox& box, PfbGlyphMetrics& metrics,
                                            FS_TYPE1_GLYF_INFO& info) {
  int rc;
  if (!Ready(77, u"CFS_FontInfo::FS_GetCharFontInfo4GIndex", &rc)) return rc;
  // Outlines by glyph index are offered for TrueType faces only.
  if (fontKind_ != FS_KIND_TRUETYPE) return Fail(FS_ERR_FAILED, 77, u"CFS_FontInfo::FS_GetCharFontInfo4GIndex");
  info = FS_TYPE1_GLYF_INFO{nullptr, 0};
  rc = font_->GetCharFontInfo4GIndex(glyph, box, metrics, info);
  KeepOutlines(info);
  return rc;
}

// ---- face properties ----

int CFS_FontInfo::FS_GetUnitsPerEm() {
  int rc;
  if (!Ready(47, u"CFS_FontInfo::FS_GetUnitsPerEm", &rc)) return rc;
  // Faces other than TrueType report a fixed 1000 units.
  return fontKind_ == FS_KIND_TRUETYPE ? font_->GetUnitsPerEm() : 1000;
}

int CFS_FontInfo::FS_GetGlyphCount() {
  int rc;
  // The failure code is returned negated.
  if (!Ready(47, u"CFS_FontInfo::FS_GetGlyphCount", &rc)) return -rc;
  return font_->GetGlyphCount();
}

int CFS_FontInfo::FS_GetDesignMetrics(FS_DESIGN_METRICS* out) {
  int rc;
  if (!Ready(47, u"CFS_FontInfo::FS_GetDesignMetrics", &rc)) return rc;
  return font_->GetDesignMetrics(out);
}

int CFS_FontInfo::FS_GetFontType() {
  int rc;
  if (!Ready(47, u"CFS_FontInfo::FS_GetFontType", &rc)) return rc;
  // This is the kind set by the creation routine, e.g. FS_KIND_TRUETYPE.
  return fontKind_;
}

long CFS_FontInfo::FS_GetFontLanType() {
  int rc;
  if (!Ready(58, u"CFS_FontInfo::FS_GetFontLanType", &rc)) return rc;
  // Going through uint32_t keeps the top bit from sign-extending: where long is wider than 32
  // bits, a mask of 0x80000000 reads as 2147483648.
  return static_cast<long>(static_cast<uint32_t>(languageMask_));
}

int CFS_FontInfo::FS_GetFontAttrs() {
  int rc;
  if (!Ready(59, u"CFS_FontInfo::FS_GetFontAttrs", &rc)) return rc;
  // Any non-zero attribute flag is reported as 1.
  return attributeFlag_ != 0 ? 1 : 0;
}

int CFS_FontInfo::FS_GetFontStyle(int* weight, bool* italic) {
  int rc;
  if (!Ready(60, u"CFS_FontInfo::FS_GetFontStyle", &rc)) return rc;
  // signedWeight_ is the created face's signed key: -700 gives weight 700 and italic, and a key of
  // 0 reads as italic with weight 0.
  if (weight) *weight = signedWeight_ > 0 ? signedWeight_ : -signedWeight_;
  if (italic) *italic = signedWeight_ <= 0;
  return 0;
}

int CFS_FontInfo::FS_QueryGlyphDrawing() {
  int rc;
  if (!Ready(64, u"CFS_FontInfo::FS_QueryGlyphDrawing", &rc)) return rc;
  return font_->GlyphDrawing();
}

bool CFS_FontInfo::FS_HasVerticalGlyph(int* error) {
  // error stays 0 for every false answer except a failed substitution load.
  if (error) *error = 0;
  if (!CFS_FontSystem::Init()) {
    InitFailure(u"CFS_FontInfo::FS_HasVerticalGlyph");
    return false;
  }
  if (!font_) return false;
  // Substitutions are loaded before the vertical check can be answered, and their failure code
  // goes to error.
  if (const int rc = font_->EnsureSubstitutions()) {
    if (error) *error = rc;
    return false;
  }
  return font_->HasVerticalGlyph();
}

bool CFS_FontInfo::FS_IsFixedWidthFont() {
  if (!CFS_FontSystem::Init()) {
    InitFailure(u"CFS_FontInfo::FS_IsFixedWidthFont");
    return false;
  }
  // Without a font object the answer is false, with no failure recorded.
  return font_ && font_->IsFixedWidthFont();
}

const GSUB* CFS_FontInfo::FS_GetGsub() {
  int rc;
  if (!Ready(62, u"CFS_FontInfo::FS_GetGsub", &rc)) return nullptr;
  // When the handle is not ready the answer is null, with the failure recorded in the handle.
  return font_->GetGsub();
}

int CFS_FontInfo::FS_GetArabicUnicode(uint16_t glyph) const {
  int rc;
  if (!Ready(62, u"CFS_FontInfo::FS_GetArabicUnicode", &rc)) return rc;
  return font_->GetArabicUnicode(glyph);
}

int CFS_FontInfo::FS_GetGlyphCharacter(uint16_t glyph, char16_t* c) {
  int rc;
  if (!Ready(63, u"CFS_FontInfo::FS_GetGlyphCharacter", &rc)) return rc;
  return font_->GetGlyphCharacter(glyph, c);
}

bool CFS_FontInfo::FS_MapsAnyGlyph() {
  int rc;
  if (!Ready(63, u"CFS_FontInfo::FS_MapsAnyGlyph", &rc)) return true;
  return font_->MapsAnyGlyph();
}

int CFS_FontInfo::FS_GetGlyphUnicode(uint16_t glyph, uint32_t* c) {
  int rc;
  if (!Ready(63, u"CFS_FontInfo::FS_GetGlyphUnicode", &rc)) return rc;
  return font_->GetGlyphUnicode(glyph, c);
}

int CFS_FontInfo::FS_GetType1GlyphCode(uint16_t glyph, uint8_t* code, uint8_t* group) {
  int rc;
  if (!Ready(63, u"CFS_FontInfo::FS_GetType1GlyphCode", &rc)) return rc;
  return font_->GetType1GlyphCode(glyph, code, group);
}

int CFS_FontInfo::FS_GetType1GlyphTextCode(uint16_t glyph, const char16_t* text, int length, uint8_t* code,
                                           uint8_t* group) {
  int rc;
  if (!Ready(63, u"CFS_FontInfo::FS_GetType1GlyphTextCode", &rc)) return rc;
  // A null text is allowed only with length 0; exactly length units are passed on, so the text
  // needs no terminator.
  if ((!text && length != 0) || length < 0) return Fail(FS_ERR_FAILED, 63, u"CFS_FontInfo::FS_GetType1GlyphTextCode");
  return font_->GetType1GlyphTextCode(glyph, std::u16string(text ? text : u"", static_cast<size_t>(length)), code,
                                      group);
}

int CFS_FontInfo::FS_GetGlyphText(uint16_t glyph, char16_t* text, int size, int* length) {
  int rc;
  if (!Ready(63, u"CFS_FontInfo::FS_GetGlyphText", &rc)) return rc;
  // At least one unit must fit, for the terminator.
  if (!text || size < 1 || !length) return Fail(FS_ERR_FAILED, 63, u"CFS_FontInfo::FS_GetGlyphText");
  std::string name;
  // A failed name lookup returns its code, with text and length left unwritten.
  if (int named = font_->GetGlyphName(glyph, &name)) return named;
  std::u16string value = GlyphNameText(name, font_->HasSymbolicGlyphNames());
  // A cut never leaves half of a surrogate pair.
  size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
  // Example: with size 3 and a three-unit value whose second unit is a high surrogate, n is 2 and
  // then 1, so one unit and the terminator are written.
  if (n > 0 && n < value.size() && value[n - 1] >= 0xD800 && value[n - 1] <= 0xDBFF) --n;
  std::copy_n(value.begin(), n, text);
  text[n] = 0;
  *length = static_cast<int>(n);
  return 0;
}

// ---- names ----

int CFS_FontInfo::FS_GetFamilyName(char16_t* out, int size) {
  int rc;
  if (!Ready(kNoIndex, u"CFS_FontInfo::FS_GetFamilyName", &rc)) return rc;
  // The name comes from the last successful FS_CreateFont, or from the handle this one was
  // assigned from.
  CopyBounded(out, size, familyName_);
  return 0;
}

int CFS_FontInfo::FS_GetPSName(char* out, int size) {
  int rc;
  if (!Ready(kNoIndex, u"CFS_FontInfo::FS_GetPSName", &rc)) return rc;
  CopyNarrowBounded(out, size, psNameNarrow_);
  return 0;
}

bool CFS_FontInfo::FS_QuerySameFontFamily(const char16_t* name, int weight, bool italic) {
  int rc;
  if (!Ready(kNoIndex, u"CFS_FontInfo::FS_QuerySameFontFamily", &rc) || !name) return false;
  std::u16string_view wanted(name);
  bool same = false;
  // A match with any of the five names counts; empty names are skipped, so an empty name never
  // matches.
  for (const char16_t* own : {familyName_, localFamilyName_, fullName_, psName_, requestedName_})
    if (*own && wanted == own) same = true;
  weight = std::clamp(weight, 0, 1000);  // as SelectVariant takes it
  // The weight must equal the created face's key, not the request: a 700 face chosen for a request
  // of 650 matches 700 only.
  return same && (italic ? -weight : weight) == signedWeight_;
}

bool CFS_FontInfo::FS_QuerySameFontPS(const char* name) {
  // No readiness check is made; the comparison is against the narrow PostScript name of the
  // created face.
  return name && std::strcmp(name, psNameNarrow_) == 0;
}

// ---- errors ----

int CFS_FontInfo::FS_GetErrCode() { return font_ ? font_->GetErrCode() : errCode_; }

// As FS_GetErrCode: the face's own record once there is a face, else the handle's, whose
// failures clear the reason unless they record one (a face whose file could not be read,
// a start of the font system that could not read a file).
int CFS_FontInfo::FS_GetSystemError() {
  if (font_) return font_->GetErrCode() == FS_ERR_READ ? font_->GetSystemError() : 0;
  return systemError_;
}

const char* CFS_FontInfo::FS_GetSystemErrorPath() {
  // The result is never null: a face without a read failure gives an empty string.
  if (font_) return font_->GetErrCode() == FS_ERR_READ ? font_->GetSystemErrorPath().c_str() : "";
  return systemErrorPath_.c_str();
}

int CFS_FontInfo::FS_GetErrIndex() { return font_ ? font_->GetErrIndex() : errIndex_; }

const char16_t* CFS_FontInfo::FS_GetErrMsg() {
  // Codes 20 to 26 select a fixed text, which overwrites the handle's message on each call.
  if (errCode_ >= 20 && errCode_ <= 26) {
    std::u16string text = kInitMessages[errCode_ - 20];
    // A database left without faces says when faces went unlisted for their outlines.
    if (errCode_ == 25) text += CFS_FontSystem::UnreadOutlinesNote().view();
    CopyBounded(errMsg_, 256, text);
    return errMsg_;
  }
  // The handle's own message is used for indexes 46 to 61, which include creation failures (46),
  // even while an earlier face is still held; other indexes read the font object's message when
  // there is one.
  if ((errIndex_ >= 46 && errIndex_ <= 61) || !font_) return errMsg_;
  return font_->GetErrMsg().c_str();
}

}  // namespace zuf
