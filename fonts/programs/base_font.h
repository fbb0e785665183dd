// CFS_BaseFont: the base of every font class. The font database creates one object
// per face (a parsed master) and gives every handle its own copy; the handle's queries
// all go through the virtual operations declared here. An operation the class does not
// offer fails with the base's fixed (index, code) pair and the message
// "CFS_BaseFont::<operation>".
//
// Class tree: CFS_Truetype (truetype/) serves sfnt fonts; CFS_DFont (resource-fork
// fonts) and CFS_PsOutline (OpenType CFF) derive from it; CFS_Type1 with CFS_Type1Afm
// and CFS_Type1Pfm serve Type 1 programs. Each format keeps its own folder.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "fontwell/dual_string.h"
#include "fontwell/face_info.h"
#include "fontwell/font_records.h"
#include "fontwell/fs_error.h"
#include "fontwell/mem_block.h"
#include "programs/font_file.h"

namespace zuf {

class GSUB;
class CFS_Type1CharCodeMap;

class CFS_BaseFont {
 public:
  CFS_BaseFont() = default;
  virtual ~CFS_BaseFont();

  // A copy for a font handle: it shares the parsed tables of this object and makes
  // its own GSUB model, outline parser and code map on demand.
  virtual std::unique_ptr<CFS_BaseFont> Clone() const = 0;

  // ---- the operations of every font class ----
  // Glyph ids of the text. 0; -1 when some characters had no glyph; 4 when stop mode
  // met a missing character; else an error.
  virtual int GetTrueTypeGlyphIndex(const char16_t* text, int count, bool stopAtMissing,
                                    uint16_t* firstMissing, bool vertical, uint16_t* glyphs);
  // Glyph id of character c (any plane) followed by the variation selector `selector`
  // (0 for none): the glyph the face gives the pair, else the character's own. 0; -1
  // when the face has no glyph for the character; else an error.
  virtual int GetSequenceGlyphIndex(uint32_t c, uint32_t selector, bool vertical, uint16_t* glyph);
  // Whether a glyph index of the face's own outlines can be drawn as readers load it: 0;
  // FS_ERR_MISSING_GLYPH for one beyond the face or whose outline cannot be read (a
  // subset writes it empty); FS_ERR_NOT_OFFERED for faces without such outlines.
  virtual int QueryGlyphIdExists(uint16_t glyph);
  // True when the face maps character `c` (with `by_glyph`, has glyph index `c`) to a
  // glyph whose outline cannot be read; false for faces without glyf outlines.
  virtual bool GlyphDamaged(uint32_t c, bool by_glyph);
  // Whether GlyphDamaged holds the face's file open for the next judgements; false for
  // faces whose judgements read no file.
  virtual bool HoldsJudgedFile() const;
  // Lets go of the file GlyphDamaged holds; the next judgement that reads opens it again.
  virtual void EndGlyphJudging();
  virtual int GetFontEmbInfo(const uint16_t* glyphs, int count, FS_CMemBlock* out);
  // The face's program as its file holds it, for a face alone in its file: 0 and the
  // bytes; FS_ERR_NOT_OFFERED otherwise.
  virtual int GetWholeProgram(FS_CMemBlock* out);
  // 0 with the family of the EUDC font that serves the character (an empty family
  // when the character is not end-user-defined); 1 when none serves it.
  virtual int GetEudcCharFontInfo(char16_t c, CFS_DualString& family, int& weight,
                                  bool& italic);
  virtual int GetUnitsPerEm();
  virtual int QueryOtfTextExist(char16_t c);
  virtual int GetFontEmbAndPosInfo(const uint16_t* glyphs, int count, FS_CMemBlock* out,
                                   const FS_GLYPH_CHAR_MAP* charMap, FS_GLYF_POS_INFO* pos);
  virtual int GetFontEmbAndPosInfo4GIndex(const uint16_t* glyphs, int count,
                                          FS_CMemBlock* out, FS_GLYF_POS_INFO* pos);
  // Outlines; the arrays of `info` belong to the caller (FreeType1GlyfInfo).
  virtual int GetCharFontInfo(char16_t c, PfbBoundaryBox& box, PfbGlyphMetrics& metrics,
                              FS_TYPE1_GLYF_INFO& info, bool vertical);
  virtual int GetCharFontInfo4GIndex(int glyph, PfbBoundaryBox& box, PfbGlyphMetrics& metrics,
                                     FS_TYPE1_GLYF_INFO& info);
  virtual int GetOutlineTextMetrics(FS_OUTLINETEXTMETRIC* out, int size);
  // Sizes: a negative size -n gives values for an em of n units.
  virtual int GetCharWidthMP(const char16_t* text, int count, bool stopAtMissing,
                             uint16_t* firstMissing, int16_t size, uint16_t* widths,
                             bool vertical);
  virtual int GetTextWidth(const char16_t* text, int count, bool stopAtMissing,
                           uint16_t* firstMissing, int16_t size, float* width, bool vertical);
  virtual int GetGlyphWidth(const uint16_t* glyphs, int count, int size, uint16_t* widths);
  virtual int GetTrueTypeFontSignature(FS_FONTSIGNATURE* out);
  virtual bool IsFixedWidthFont();
  virtual int GetTrueTypeDefaultCharWidth(int16_t size, uint16_t* width);
  virtual int GetType1CharacterCode(const char16_t* text, int count, bool stopAtMissing,
                                    uint16_t* firstMissing, uint8_t* codes, uint8_t* groups);
  virtual int Type1EncodingScheme(int16_t* kind, int16_t* scheme);
  virtual int GetType1EmbInfo(uint8_t group, const uint8_t* codes, int count,
                              FS_CMemBlock* out, int* length1, int* length2, int* length3);
  virtual int Type1PFBEncodingScheme(int16_t* scheme);
  virtual int GetLatinEmbInfo(const uint16_t* characters, int count, FS_CMemBlock* out);
  // A CID-keyed CFF program in which CID cids[i] draws glyph glyphs[i] (OpenType CFF
  // faces, name-keyed or CID-keyed); FS_ERR_NOT_OFFERED_CID for other faces.
  virtual int GetCidKeyedEmbInfo(const uint16_t* cids, const uint16_t* glyphs, int count, FS_CMemBlock* out);
  virtual int GetCIDSystemInfo(const char** registry, const char** ordering, int* supplement);
  // TrueType side: -2 with the OS/2 fsType written out.
  virtual int QueryEmbedStatus(uint16_t& embeddingBits);
  virtual bool IsCIDKeyed();
  virtual uint32_t GetFontLanType();
  virtual int GetFontAttrs();
  virtual int LoadLatinFontStrings();
  virtual int GetLatinFontSid();
  virtual bool HasVerticalGlyph();
  // How the face draws its glyphs: FS_GLYPHS_OUTLINED, FS_GLYPHS_COLOUR or
  // FS_GLYPHS_BITMAPS (fontwell.h); Type 1 faces are outlined.
  virtual int GlyphDrawing();
  virtual int GetGlyphCount();
  // The design values of the face's post, OS/2 and head tables, or of a Type 1 face's
  // metrics file; faces without them answer FS_ERR_NOT_OFFERED.
  virtual int GetDesignMetrics(FS_DESIGN_METRICS* out);
  virtual const GSUB* GetGsub();
  // Reads the glyph substitutions once, before they are asked about: 0, or the failure's
  // code with the record set (FS_ERR_READ: a file the system could not read, read again
  // next time). A table that is damaged is no failure: the face has no substitutions.
  virtual int EnsureSubstitutions();
  // Unicode value that reaches the glyph through the Arabic forms; 10 when none.
  virtual int GetArabicUnicode(uint16_t glyph);
  // The lowest character that the single-byte code assignment turns into the glyph
  // (a glyph index of the face's program): 0 and *c; FS_ERR_MISSING_GLYPH when no
  // character reaches it; FS_ERR_NOT_OFFERED_TYPE1 for faces without such codes.
  virtual int GetGlyphCharacter(uint16_t glyph, char16_t* c);
  // The lowest character of any plane that the face's Unicode character map turns into
  // the glyph: 0 and *c; FS_ERR_MISSING_GLYPH when no character reaches it;
  // FS_ERR_NOT_OFFERED for faces without such a map.
  virtual int GetGlyphUnicode(uint16_t glyph, uint32_t* c);
  // False when no character reaches a glyph of the face other than .notdef (a glyph
  // count of 1, a character map whose every entry lies beyond the glyphs): its text
  // shows .notdef alone. True for faces without such a map.
  virtual bool MapsAnyGlyph();
  // The single-byte code of a glyph index that no character reaches, handed out by the
  // glyph's name as GetType1CharacterCode hands out a character's, so that the name goes
  // to the code map: 0 and *code, *group; FS_ERR_MISSING_GLYPH for a glyph the face
  // lacks or cannot name; FS_ERR_NOT_OFFERED_TYPE1 for faces without such codes.
  virtual int GetType1GlyphCode(uint16_t glyph, uint8_t* code, uint8_t* group);
  // A single-byte code of its own for a glyph index shown for `text`, which the glyph's
  // own code does not stand for: the glyph's name goes to the code map again under a
  // further code, one per glyph name and text, never a code a character or the glyph
  // alone takes. Glyph 0 goes to the code map as kMissingGlyphName (database/glyph_names.h),
  // whose codes draw the face's .notdef for text the face lacks. 0 and *code, *group;
  // FS_ERR_MISSING_GLYPH for a glyph the face lacks or cannot name, or when no code is
  // left; FS_ERR_NOT_OFFERED_TYPE1 for faces without such codes.
  int GetType1GlyphTextCode(uint16_t glyph, const std::u16string& text, uint8_t* code, uint8_t* group);
  // The name of a glyph index of a Type 1 program or a name-keyed CFF face: 0 and
  // *name; FS_ERR_MISSING_GLYPH when it has none; FS_ERR_NOT_OFFERED_TYPE1 otherwise.
  virtual int GetGlyphName(uint16_t glyph, std::string* name);
  // True when the glyph names are those of a symbolic face (its dingbats named a1, a2...).
  virtual bool HasSymbolicGlyphNames() const { return false; }
  // Hands out the next free code of the face's code assignment for the named glyph and
  // records the name in the code map; false when the face cannot show the glyph by that
  // code or no code is left.
  virtual bool NewNamedCode(uint16_t glyph, const std::string& name, std::pair<uint8_t, uint8_t>* assigned);

  // ---- error triple ----
  // Records {message, index, code} and returns the code; FS_ERR_READ also records the
  // reader's last fault on this thread (LastFontFileFault), anything else clears it.
  int SetError(const char* message, int index, int code);
  void SetErrMsg(const char* message);
  const CFS_DualString& GetErrMsg() const { return errMsg_; }
  int GetErrIndex() const { return errIndex_; }
  int GetErrCode() const { return errCode_; }
  // The system's error number of a file that could not be opened or read behind the
  // recorded FS_ERR_READ, and the file; 0 when the bytes were at fault.
  int GetSystemError() const { return systemError_; }
  const std::string& GetSystemErrorPath() const { return systemErrorPath_; }

  CFS_Type1CharCodeMap* GetCharCodeMap() const { return charCodeMap_.get(); }
  // Records a handed-out code with its glyph name, as WrittenGlyphName writes it, in `map`
  // (group = the next group opens it); false when the map refuses it.
  static bool AddCharCode(CFS_Type1CharCodeMap* map, uint8_t group, uint8_t code, const char* name);

 protected:
  // Member-wise copy of the triple and the code-assignment cache; the reader starts
  // closed and the code map is not shared (a copy makes its own).
  CFS_BaseFont(const CFS_BaseFont& other);
  CFS_BaseFont& operator=(const CFS_BaseFont&) = delete;

  CFS_DualString errMsg_;
  int32_t errIndex_ = 0;
  int32_t errCode_ = 0;
  int systemError_ = 0;
  std::string systemErrorPath_;
  std::shared_ptr<CFS_Type1CharCodeMap> charCodeMap_;
  CFS_FontFile file_;
  // Unicode value -> {byte code, group} assigned by GetType1CharacterCode.
  std::map<uint16_t, std::pair<uint8_t, uint8_t>> codeAssignments_;
  // Glyph name -> {byte code, group} assigned by GetType1GlyphCode.
  std::map<std::string, std::pair<uint8_t, uint8_t>> glyphCodeAssignments_;
  // {glyph name, text} -> {byte code, group} assigned by GetType1GlyphTextCode.
  std::map<std::pair<std::string, std::u16string>, std::pair<uint8_t, uint8_t>> textCodeAssignments_;
};

}  // namespace zuf
