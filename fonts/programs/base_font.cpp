// Default answers of the font-class operations: an operation a class does not offer
// fails with a fixed (index, code) pair under the message "CFS_BaseFont::<name>".
#include "programs/base_font.h"

#include "database/glyph_names.h"

namespace zuf {

CFS_BaseFont::~CFS_BaseFont() = default;

// The three assignment caches carry over, so GetType1GlyphTextCode on the copy finds a
// name-and-text pair the source already assigned and returns its code without calling
// NewNamedCode; charCodeMap_ and file_ start from their defaults.
CFS_BaseFont::CFS_BaseFont(const CFS_BaseFont& other)
    : errMsg_(other.errMsg_),
      errIndex_(other.errIndex_),
      errCode_(other.errCode_),
      systemError_(other.systemError_),
      systemErrorPath_(other.systemErrorPath_),
      codeAssignments_(other.codeAssignments_),
      glyphCodeAssignments_(other.glyphCodeAssignments_),
      textCodeAssignments_(other.textCodeAssignments_) {}

// Only FS_ERR_READ copies this thread's last fault; any other code zeroes systemError_ and empties
// the path, so a stale fault never outlives a later failure, and an FS_ERR_READ whose fault error
// is 0 leaves the path empty too.
int CFS_BaseFont::SetError(const char* message, int index, int code) {
  SetErrMsg(message);
  errIndex_ = index;
  errCode_ = code;
  const FontFileFault& fault = LastFontFileFault();
  systemError_ = code == FS_ERR_READ ? fault.error : 0;
  systemErrorPath_ = systemError_ ? fault.path : std::string();
  return code;
}

void CFS_BaseFont::SetErrMsg(const char* message) { errMsg_ = CFS_DualString(message); }

// Each default records its message, index and code through SetError and returns the code, so the
// caller sees the failure both as the result and in the triple; several operations share an index.
int CFS_BaseFont::GetTrueTypeGlyphIndex(const char16_t*, int, bool, uint16_t*, bool, uint16_t*) {
  return SetError("CFS_BaseFont::GetTrueTypeGlyphIndex", 38, FS_ERR_NOT_OFFERED);
}

int CFS_BaseFont::GetSequenceGlyphIndex(uint32_t, uint32_t, bool, uint16_t*) {
  return SetError("CFS_BaseFont::GetSequenceGlyphIndex", 38, FS_ERR_NOT_OFFERED);
}

// The glyph-judging defaults agree with one another: nothing is judged damaged and no file is
// held, so EndGlyphJudging has nothing to let go of.
bool CFS_BaseFont::GlyphDamaged(uint32_t, bool) { return false; }
bool CFS_BaseFont::HoldsJudgedFile() const { return false; }
void CFS_BaseFont::EndGlyphJudging() {}
int CFS_BaseFont::QueryGlyphIdExists(uint16_t) {
  return SetError("CFS_BaseFont::QueryGlyphIdExists", 38, FS_ERR_NOT_OFFERED);
}
int CFS_BaseFont::GetWholeProgram(FS_CMemBlock*) {
  return SetError("CFS_BaseFont::GetWholeProgram", 39, FS_ERR_NOT_OFFERED);
}
int CFS_BaseFont::GetFontEmbInfo(const uint16_t*, int, FS_CMemBlock*) {
  return SetError("CFS_BaseFont::GetFontEmbInfo", 39, FS_ERR_NOT_OFFERED);
}
// This default and the two GetCharFontInfo defaults fail with FS_ERR_BAD_FONT rather than a
// not-offered code.
int CFS_BaseFont::GetEudcCharFontInfo(char16_t, CFS_DualString&, int&, bool&) {
  return SetError("CFS_BaseFont::GetEudcCharFontInfo", 142, FS_ERR_BAD_FONT);
}
int CFS_BaseFont::GetUnitsPerEm() {
  return SetError("CFS_BaseFont::GetUnitsPerEm", 143, FS_ERR_NOT_OFFERED);
}
int CFS_BaseFont::QueryOtfTextExist(char16_t) {
  return SetError("CFS_BaseFont::QueryOtfTextExist", 80, FS_ERR_NOT_OFFERED_OTF);
}
int CFS_BaseFont::GetFontEmbAndPosInfo(const uint16_t*, int, FS_CMemBlock*,
                                       const FS_GLYPH_CHAR_MAP*, FS_GLYF_POS_INFO*) {
  return SetError("CFS_BaseFont::GetFontEmbAndPosInfo", 140, FS_ERR_NOT_OFFERED);
}
int CFS_BaseFont::GetFontEmbAndPosInfo4GIndex(const uint16_t*, int, FS_CMemBlock*,
                                              FS_GLYF_POS_INFO*) {
  return SetError("CFS_BaseFont::GetFontEmbAndPosInfo4GIndex", 144, FS_ERR_NOT_OFFERED);
}
int CFS_BaseFont::GetCharFontInfo(char16_t, PfbBoundaryBox&, PfbGlyphMetrics&,
                                  FS_TYPE1_GLYF_INFO&, bool) {
  return SetError("CFS_BaseFont::GetCharFontInfo", 145, FS_ERR_BAD_FONT);
}
int CFS_BaseFont::GetCharFontInfo4GIndex(int, PfbBoundaryBox&, PfbGlyphMetrics&,
                                         FS_TYPE1_GLYF_INFO&) {
  return SetError("CFS_BaseFont::GetCharFontInfo4GIndex", 146, FS_ERR_BAD_FONT);
}
// These defaults succeed with 0 without writing their outputs and leave the triple as it was, so
// callers get whatever their buffers already held.
int CFS_BaseFont::GetOutlineTextMetrics(FS_OUTLINETEXTMETRIC*, int) { return 0; }
int CFS_BaseFont::GetCharWidthMP(const char16_t*, int, bool, uint16_t*, int16_t, uint16_t*,
                                 bool) {
  return 0;
}
int CFS_BaseFont::GetTextWidth(const char16_t*, int, bool, uint16_t*, int16_t, float*, bool) {
  return 0;
}
int CFS_BaseFont::GetGlyphWidth(const uint16_t*, int, int, uint16_t*) {
  // The message names the embedding operation, as callers have always seen it.
  return SetError("CFS_BaseFont::GetFontEmbInfo", 139, FS_ERR_NOT_OFFERED);
}
int CFS_BaseFont::GetTrueTypeFontSignature(FS_FONTSIGNATURE*) {
  return SetError("CFS_BaseFont::GetTrueTypeFontSignature", 40, FS_ERR_NOT_OFFERED);
}
bool CFS_BaseFont::IsFixedWidthFont() { return false; }
int CFS_BaseFont::GetTrueTypeDefaultCharWidth(int16_t, uint16_t*) {
  return SetError("CFS_BaseFont::GetTrueTypeDefaultCharWidth", 41, FS_ERR_NOT_OFFERED);
}
int CFS_BaseFont::GetType1CharacterCode(const char16_t*, int, bool, uint16_t*, uint8_t*,
                                        uint8_t*) {
  return SetError("CFS_BaseFont::GetType1CharacterCode", 42, FS_ERR_NOT_OFFERED_TYPE1);
}
// Succeeds and leaves *kind and *scheme as the caller set them, so a caller that pre-sets 0 reads
// 0.
int CFS_BaseFont::Type1EncodingScheme(int16_t*, int16_t*) { return 0; }
int CFS_BaseFont::GetType1EmbInfo(uint8_t, const uint8_t*, int, FS_CMemBlock*, int*, int*,
                                  int*) {
  return SetError("CFS_BaseFont::GetType1EmbInfo", 43, FS_ERR_NOT_OFFERED_TYPE1);
}
int CFS_BaseFont::Type1PFBEncodingScheme(int16_t*) {
  return SetError("CFS_BaseFont::Type1PFBEncodingScheme", 76, FS_ERR_NOT_OFFERED_TYPE1);
}
int CFS_BaseFont::GetLatinEmbInfo(const uint16_t*, int, FS_CMemBlock*) {
  return SetError("CFS_BaseFont::GetLatinEmbInfo", 44, FS_ERR_NOT_OFFERED_LATIN);
}
int CFS_BaseFont::GetCidKeyedEmbInfo(const uint16_t*, const uint16_t*, int, FS_CMemBlock*) {
  return SetError("CFS_BaseFont::GetCidKeyedEmbInfo", 81, FS_ERR_NOT_OFFERED_CID);
}
int CFS_BaseFont::GetCIDSystemInfo(const char**, const char**, int*) {
  return SetError("CFS_BaseFont::GetCIDSystemInfo", 81, FS_ERR_NOT_OFFERED_CID);
}
// Returns 0, not the TrueType side's -2, and leaves embeddingBits unwritten.
int CFS_BaseFont::QueryEmbedStatus(uint16_t&) { return 0; }
bool CFS_BaseFont::IsCIDKeyed() { return false; }
uint32_t CFS_BaseFont::GetFontLanType() { return 0; }
int CFS_BaseFont::GetFontAttrs() { return 0; }
// Returns the not-offered code without SetError, so the triple keeps an earlier failure's values.
int CFS_BaseFont::LoadLatinFontStrings() { return FS_ERR_NOT_OFFERED_LATIN; }
int CFS_BaseFont::GetLatinFontSid() { return FS_ERR_NOT_OFFERED_LATIN; }
bool CFS_BaseFont::HasVerticalGlyph() { return false; }
int CFS_BaseFont::GlyphDrawing() { return FS_GLYPHS_OUTLINED; }
// Answers FS_ERR_NOT_OFFERED_TYPE1, though its index is shared with GetDesignMetrics, which
// answers FS_ERR_NOT_OFFERED.
int CFS_BaseFont::GetGlyphCount() {
  return SetError("CFS_BaseFont::GetGlyphCount", 45, FS_ERR_NOT_OFFERED_TYPE1);
}
int CFS_BaseFont::GetDesignMetrics(FS_DESIGN_METRICS*) {
  return SetError("CFS_BaseFont::GetDesignMetrics", 45, FS_ERR_NOT_OFFERED);
}
const GSUB* CFS_BaseFont::GetGsub() { return nullptr; }
int CFS_BaseFont::EnsureSubstitutions() { return 0; }
int CFS_BaseFont::GetArabicUnicode(uint16_t) { return 10; }

int CFS_BaseFont::GetGlyphCharacter(uint16_t, char16_t*) {
  return SetError("CFS_BaseFont::GetGlyphCharacter", 46, FS_ERR_NOT_OFFERED_TYPE1);
}

bool CFS_BaseFont::MapsAnyGlyph() { return true; }

int CFS_BaseFont::GetGlyphUnicode(uint16_t, uint32_t*) {
  return SetError("CFS_BaseFont::GetGlyphUnicode", 46, FS_ERR_NOT_OFFERED);
}

int CFS_BaseFont::GetType1GlyphCode(uint16_t, uint8_t*, uint8_t*) {
  return SetError("CFS_BaseFont::GetType1GlyphCode", 46, FS_ERR_NOT_OFFERED_TYPE1);
}

int CFS_BaseFont::GetType1GlyphTextCode(uint16_t glyph, const std::u16string& text, uint8_t* code,
                                        uint8_t* group) {
  constexpr const char* kMessage = "CFS_BaseFont::GetType1GlyphTextCode";
  // Glyph 0, which stands for no character, is drawn under a name of its own.
  std::string name = glyph == 0 ? kMissingGlyphName : std::string();
  // Only a real glyph is looked up by name; a GetGlyphName failure is returned as is, with the
  // triple that call recorded.
  if (glyph != 0) {
    if (int rc = GetGlyphName(glyph, &name)) return rc;
  }
  // The output pointers are checked only after the name is known, so a glyph without a name fails
  // with GetGlyphName's code even when they are null.
  if (!code || !group) return SetError(kMessage, 47, FS_ERR_FAILED);
  // Keyed by name and text, not glyph index: the same name shown for two texts gets two codes, and
  // two glyphs with one name share a code per text; a hit skips NewNamedCode.
  auto known = textCodeAssignments_.find({name, text});
  if (known != textCodeAssignments_.end()) {
    *code = known->second.first;
    *group = known->second.second;
    return 0;
  }
  std::pair<uint8_t, uint8_t> assigned;
  // A failed assignment caches nothing, so the next call for this pair asks NewNamedCode again.
  if (!NewNamedCode(glyph, name, &assigned)) return SetError(kMessage, 48, FS_ERR_MISSING_GLYPH);
  textCodeAssignments_[{name, text}] = assigned;
  *code = assigned.first;
  *group = assigned.second;
  return 0;
}

// For a class overriding neither this nor GetGlyphName, glyph 0 reaches here as kMissingGlyphName
// and fails with index 48 and FS_ERR_MISSING_GLYPH; other glyphs stop earlier at GetGlyphName.
bool CFS_BaseFont::NewNamedCode(uint16_t, const std::string&, std::pair<uint8_t, uint8_t>*) { return false; }

int CFS_BaseFont::GetGlyphName(uint16_t, std::string*) {
  return SetError("CFS_BaseFont::GetGlyphName", 46, FS_ERR_NOT_OFFERED_TYPE1);
}

}  // namespace zuf
