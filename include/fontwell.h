/* fontwell: the font service. A caller creates a CFS_FontInfo, asks it for a family,
 * weight and style with FS_CreateFont and then queries glyph indices, widths, metrics,
 * names, outlines and embedding data through it. The process-wide font database is
 * built once, on the first call that needs it, from the fonts folder, the configured
 * folders of "font-config.xml" and the system's font list.
 *
 * An sfnt face's outlines are told by its version ('OTTO': CFF) and tables, never by its
 * file's name: CFF outlines in a .ttf file are an OpenType CFF face, TrueType outlines in
 * an .otf file a TrueType face. Faces whose outlines are CFF2 (variable OpenType) are
 * not listed, as fontwell neither writes a CFF2 program nor makes a CFF instance of one:
 * FS_CreateFont answers a request for one as for a face that is not installed, and so
 * docforge's pl_SetFont with 1001 "Font Not Found". A face without an OS/2 table is
 * listed: head's macStyle gives its weight (700 or 400) and italic, hhea its ascent and
 * descent, and nothing restricts its embedding. A Type 1 program is read as .pfb segments
 * or as .pfa hexadecimal, whose data may begin on the "currentfile eexec" line itself.
 *
 * A variable TrueType face (one with an fvar table) is drawn in its default instance: its
 * outlines as stored, at the weight its OS/2 table gives. It is listed under its family:
 * the typographic family (name ID 16) where the default instance's name (ID 1) carries a
 * style, so "Geologica", whose default instance "Geologica Thin" is weight 100, is the
 * family, and the instance's name reaches it too. A request for another weight or for
 * italic gets that instance with bold and italic simulated, as for any family with a
 * regular face alone; no other instance is made. */
#ifndef FONTWELL_H
#define FONTWELL_H

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fontwell/dual_string.h"
#include "fontwell/export.h"
#include "fontwell/font_records.h"
#include "fontwell/fs_error.h"
#include "fontwell/gsub.h"
#include "fontwell/mem_block.h"
#include "fontwell/type1_char_code_map.h"

namespace zuf {

class CFS_BaseFont;
class CFS_FontStyle;
struct MasterFailure;
class CFS_Type1CharCodeMap;

// Kind of the font behind a handle.
enum FS_FontKind : int32_t {
  FS_KIND_NONE = 0,
  FS_KIND_TRUETYPE = 2,  // also collections and resource-fork fonts
  FS_KIND_CFF = 3,       // name-keyed OpenType CFF
  FS_KIND_CID_CFF = 4,   // CID-keyed OpenType CFF
  FS_KIND_TYPE1 = 5,
};

// Description of one face and one character set, as enumeration hands it out.
struct FS_LOGFONT {
  char16_t fullName[256];
  uint8_t charset;      // Windows character-set number
  int32_t styleClass;   // 0 regular, 1 bold, 2 italic, 3 bold italic
  int32_t weight;       // the face's own weight
  int32_t keyWeight;    // the weight the database files the face under
  uint8_t keyItalic;
  uint8_t italic;       // the face's own italic flag
  char16_t familyName[257];
};

// The face's metrics words: height, ascent, descent, metrics valid, weight, italic (first
// byte), four Unicode-range words, two code-page-range words.
struct FS_NEWTEXTMETRICEX {
  int32_t words[12];
};

// Enumeration callback; type is always 1. A non-zero result stops the walk.
typedef int32_t (*FS_ENUMFONTFAMPROC)(FS_LOGFONT* logfont, FS_NEWTEXTMETRICEX* metrics,
                                      int32_t type, intptr_t lParam);

class FONTWELL_API CFS_FontInfo {
 public:
  // A non-null configPath names the configuration file; it only counts before the font
  // system is first initialised.
  explicit CFS_FontInfo(const char* configPath = nullptr);
  // A copy gets its own copy of the font object and no kept buffers.
  CFS_FontInfo(const CFS_FontInfo& other);
  CFS_FontInfo& operator=(const CFS_FontInfo& other);
  ~CFS_FontInfo();

  // ---- creation ----
  // 0 when the face found has the requested class; -5 regular, -6 bold, -7 italic,
  // -8 bold italic when a face of that class was taken instead; 8 family not found,
  // 27 no matching face, or the initialisation's code.
  int FS_CreateFont(const char16_t* name, int32_t weight, bool italic);
  bool FS_IsCreatedFont() const;
  bool FS_FontLoaded();

  // ---- queries ----
  int FS_GetTrueTypeGlyphIndex(const char16_t* text, int count, bool stopAtMissing,
                               uint16_t* firstMissing, bool vertical, uint16_t* glyphs);
  int FS_GetTrueTypeGlyphIndex(const char16_t* text, int count, uint16_t* glyphs);
  // The glyph of character c of any plane followed by the variation selector `selector`
  // (U+FE00-U+FE0F, U+E0100-U+E01EF; 0 for none) in a TrueType or OpenType face: the
  // glyph its cmap gives the pair, else, for a default sequence or a pair it does not
  // list, the character's own glyph. 0; -1 when the face has no glyph for c; 3 for a
  // Type 1 face; 1 without a font.
  int FS_GetSequenceGlyphIndex(uint32_t c, uint32_t selector, bool vertical, uint16_t* glyph);
  // -4 when the font has a glyph for the character.
  int FS_QueryGlyphExists(char16_t c);
  // Whether a TrueType or OpenType face draws a glyph index as readers load it: 0 when
  // it does; 4 when the face lacks the glyph: an index at or beyond its glyph count, or
  // a glyph whose outline (a component's, a CFF charstring) cannot be read, which an
  // embedded subset holds empty; 3 for a Type 1 face; 1 without a font. The answer is
  // worked out once per glyph.
  int FS_QueryGlyphIndexExists(uint16_t glyph);
  // True when the face maps the character (or, with `by_glyph`, has the glyph index `c`)
  // to a glyph whose outline data cannot be read (damaged glyf bytes, a loca table that
  // reaches none of them), which it would draw as a glyph it lacks; false otherwise.
  bool FS_GlyphDamaged(uint32_t c, bool by_glyph);
  // A judgement of FS_GlyphDamaged that reads the face's file keeps it open for the
  // handle's next ones, so that a run of new glyphs opens it once; a read the system
  // failed lets it go. FS_HoldsJudgedFile tells whether the handle holds it now, and
  // FS_EndGlyphJudging lets it go (the handle's end does too): a caller judging the
  // glyphs of many faces lets the others go, to hold one descriptor.
  bool FS_HoldsJudgedFile() const;
  void FS_EndGlyphJudging();
  // `name` has room for `nameSize` units (80 as the text subsystem passes them).
  int FS_GetEudcFontName(char16_t c, char16_t* name, int& weight, bool& italic,
                         int nameSize = 80);
  int FS_GetCharWidth(const char16_t* text, int count, bool stopAtMissing,
                      uint16_t* firstMissing, int16_t size, uint16_t* widths, bool vertical);
  int FS_GetTextWidth(const char16_t* text, int count, bool stopAtMissing,
                      uint16_t* firstMissing, int16_t size, float* width, bool vertical);
  int FS_GetGlyphWidth(const uint16_t* glyphs, int count, int size, uint16_t* widths);
  int FS_GetGlyphWidth(uint16_t glyph, uint16_t& width, int size);
  int FS_GetTrueTypeDefaultCharWidth(int16_t size, uint16_t* width);
  int FS_GetOutlineTextMetrics(FS_OUTLINETEXTMETRIC* out, int size);
  int FS_GetTrueTypeFontSignature(FS_FONTSIGNATURE* out);
  // The licence bits (OS/2 fsType) of a TrueType or OpenType face: -2.
  int FS_QueryEmbedStatus(uint16_t& embeddingBits);
  // How the face draws its glyphs: FS_GLYPHS_OUTLINED from its outlines;
  // FS_GLYPHS_COLOUR a face with colour glyphs (COLR, SVG, sbix or CBDT tables), whose
  // outline under a colour glyph may be empty; FS_GLYPHS_BITMAPS no outlines at all
  // (bitmap glyphs only, as colour emoji faces have). 1 without a font.
  int FS_QueryGlyphDrawing();
  // The block's bytes belong to the handle until the next embedding query.
  int FS_GetTrueTypeEmbInfo(const uint16_t* glyphs, int count, FS_CMemBlock* out);
  // A TrueType face's whole program as its file holds it, for a face that may not be
  // subset: 0; 3 (FS_ERR_NOT_OFFERED) for a face that is not alone in its file (a
  // collection's, a resource fork's) or has no TrueType outlines. The block's bytes belong
  // to the handle until the next embedding query.
  int FS_GetTrueTypeWholeEmbInfo(FS_CMemBlock* out);
  int FS_GetTrueTypeEmbAndPosInfo(const char16_t* text, int count, FS_CMemBlock* out,
                                  FS_GLYF_POS_INFO* positions);
  int FS_GetTrueTypeEmbAndPosInfo4GIndex(const uint16_t* glyphs, int count, FS_CMemBlock* out,
                                         FS_GLYF_POS_INFO* positions);
  int FS_GetType1EmbInfo(uint8_t group, const uint8_t* codes, int count, FS_CMemBlock* out,
                         int* length1, int* length2, int* length3);
  // OpenType CFF faces (name-keyed or CID-keyed): the subset as a bare CID-keyed CFF
  // program (ROS Adobe-Identity-0) in which CID cids[i] draws glyph glyphs[i], so that
  // the codes of an Identity encoding are its CIDs and one glyph may take several codes;
  // CID 0 is .notdef. FS_ERR_NOT_OFFERED_CID for other faces, FS_ERR_MALFORMED for a
  // glyph beyond the face, a CID given two glyphs, or a program that cannot be followed.
  // A name-keyed face's FS_GetType1EmbInfo gives the bare name-keyed CFF subset of the
  // glyphs the group's codes show (the three lengths 0).
  int FS_GetCidKeyedEmbInfo(const uint16_t* cids, const uint16_t* glyphs, int count, FS_CMemBlock* out);
  int FS_GetType1CharacterCode(const char16_t* text, int count, bool stopAtMissing,
                               uint16_t* firstMissing, uint8_t* codes, uint8_t* groups);
  int FS_GetType1CharacterCodeAssignMap(CFS_Type1CharCodeMap** out);
  int FS_Type1EncodingScheme(int16_t* kind, int16_t* scheme);
  int FS_Type1PFBEncodingScheme(int16_t* scheme);
  int FS_GetCIDSystemInfo(const char** registry, const char** ordering, int* supplement);
  // The outlines belong to the handle until the next outline query.
  int FS_GetCharFontInfo(char16_t c, PfbBoundaryBox& box, PfbGlyphMetrics& metrics,
                         FS_TYPE1_GLYF_INFO& info, bool vertical);
  int FS_GetCharFontInfo4GIndex(int glyph, PfbBoundaryBox& box, PfbGlyphMetrics& metrics,
                                FS_TYPE1_GLYF_INFO& info);
  int FS_GetUnitsPerEm();
  // Number of glyphs of a TrueType or OpenType face (its maxp count), for embedding the
  // whole program, or of a Type 1 face's program, which numbers its glyph indices (the
  // metrics file's entries without a program); 0 or less when it cannot be read.
  int FS_GetGlyphCount();
  // False for a TrueType or OpenType face none of whose characters reaches a glyph other
  // than .notdef (a glyph count of 1, a character map beyond the glyphs): it draws
  // nothing but .notdef. True for other faces, and without a font.
  bool FS_MapsAnyGlyph();
  // The face's design values for a font descriptor (TrueType and OpenType faces, and
  // Type 1 faces from their AFM or PFM).
  int FS_GetDesignMetrics(FS_DESIGN_METRICS* out);
  int FS_GetFontType();
  long FS_GetFontLanType();
  int FS_GetFontAttrs();
  int FS_GetFontStyle(int* weight, bool* italic);
  // `error` (may be null) gets 0, or the code of a GSUB table that could not be read (the
  // record says why), with false.
  bool FS_HasVerticalGlyph(int* error = nullptr);
  bool FS_IsFixedWidthFont();
  const GSUB* FS_GetGsub();
  int FS_GetArabicUnicode(uint16_t glyph) const;
  // The character whose single-byte code shows a glyph index of a Type 1 or name-keyed
  // CFF face: 0 and *c; 4 when no character reaches the glyph; 2 for other faces.
  int FS_GetGlyphCharacter(uint16_t glyph, char16_t* c);
  // The lowest character of any plane that an sfnt face's Unicode character map (its
  // format 12 subtable where it has one) turns into the glyph: 0 and *c; 4 when no
  // character reaches it; 3 for other faces.
  int FS_GetGlyphUnicode(uint16_t glyph, uint32_t* c);
  // The single-byte code that shows a glyph index no character reaches in a Type 1 or
  // name-keyed CFF face, handed out by the glyph's name, which goes to the code map of
  // the group: 0 and *code, *group; 4 when the face lacks the glyph or cannot name it;
  // 2 for other faces.
  int FS_GetType1GlyphCode(uint16_t glyph, uint8_t* code, uint8_t* group);
  // A single-byte code of its own that shows a glyph index of a Type 1 or name-keyed CFF
  // face for `text` (`length` UTF-16 units), for text the glyph's own code does not stand
  // for: the glyph's name goes to the code map of the group again, one code per glyph
  // and text, never a code a character or the glyph alone takes. 0 and *code, *group; 4
  // when the face lacks the glyph, cannot name it or has no code left; 2 for other faces.
  int FS_GetType1GlyphTextCode(uint16_t glyph, const char16_t* text, int length, uint8_t* code, uint8_t* group);
  // The text the name of a glyph index stands for by the Adobe glyph list's rules
  // (ligatures joined by underscores, "uniXXXX", "uXXXX" to "uXXXXXX", listed names), at
  // most size - 1 UTF-16 units and terminated: 0 and *length, 0 units when the name
  // stands for no text; 4 for a glyph without a name; 2 for faces without glyph names.
  int FS_GetGlyphText(uint16_t glyph, char16_t* text, int size, int* length);
  // `out` has room for `size` units (bytes), 80 as the text subsystem passes them; the
  // copy is cut to fit.
  int FS_GetFamilyName(char16_t* out, int size = 80);
  int FS_GetPSName(char* out, int size = 80);
  bool FS_QuerySameFontFamily(const char16_t* name, int weight, bool italic);
  bool FS_QuerySameFontPS(const char* name);

  // ---- errors ----
  int FS_GetErrCode();
  int FS_GetErrIndex();
  const char16_t* FS_GetErrMsg();
  // Behind a failure of code 19: the system's error number of the font file that could not
  // be opened or read (EIO, EMFILE, ENOMEM, EACCES ...) and that file's path; 0 and "" when
  // the file's bytes were at fault (a damaged face). Behind a failed start of the font
  // system (code 19, or 0x1800 for the configuration file): the file the system failed to
  // open or read on the way; such a start is made again by the next call.
  int FS_GetSystemError();
  const char* FS_GetSystemErrorPath();

  // ---- the handle's own list of installed faces ----
  bool InitLocalFontDB();
  bool EnumLocalFontDB();
  bool NextLocalFontDB(FS_NEWTEXTMETRICEX* metrics, FS_LOGFONT* logfont);
  void TermLocalFontDB();

 private:
  int FS_CreateTrueType(CFS_FontStyle* style);
  int FS_CreatePS(CFS_FontStyle* style);
  int FS_CreateDFont(CFS_FontStyle* style);
  int FS_CreateAfm(CFS_FontStyle* style);
  int FS_CreatePfm(CFS_FontStyle* style);
  // Records the failure of a master's load (the master's own triple where it recorded
  // one) and returns `code`.
  int MasterLoadFailed(int code, const MasterFailure& failure) const;
  // The handle's own copy of the style's loaded master, with its languages and attributes.
  void AdoptMasterCopy(const CFS_FontStyle* style);
  // Common steps of a query: initialisation and the font-object check.
  int Fail(int code, int index, const char16_t* message) const;
  int InitFailure(const char16_t* message) const;
  // Initialises the font system and, for index >= 0, checks for a font object; on
  // failure records the triple, stores the code in *result and answers false.
  bool Ready(int index, const char16_t* message, int* result) const;
  void KeepBlock(FS_CMemBlock* block);
  void KeepPositions(FS_GLYF_POS_INFO* positions);
  void KeepOutlines(FS_TYPE1_GLYF_INFO& info);
  void ReleaseKept();

  int32_t signedWeight_ = 0;
  std::unique_ptr<CFS_BaseFont> font_;
  int32_t attributeFlag_ = 0;
  int32_t languageMask_ = 0;
  char psNameNarrow_[256] = {};
  char16_t psName_[256] = {};
  char16_t familyName_[256] = {};
  char16_t fullName_[256] = {};
  char16_t localFamilyName_[256] = {};
  char16_t requestedName_[256] = {};
  int32_t fontKind_ = FS_KIND_NONE;
  uint8_t* keptEmbedding_ = nullptr;
  FS_GLYF_POS* keptPositions_ = nullptr;
  FS_TYPE1_GLYF_INFO keptOutlines_ = {nullptr, 0};
  // Error fields; mutable because const queries record their failures too.
  mutable int32_t errCode_ = 0;
  mutable int32_t errIndex_ = 0;
  mutable char16_t errMsg_[256] = {};
  mutable int systemError_ = 0;
  mutable std::string systemErrorPath_;
  std::vector<std::pair<FS_NEWTEXTMETRICEX, FS_LOGFONT>> localFonts_;
  int localCursor_ = -1;
};

}  // namespace zuf

extern "C" {
// Runs the initialisation; 0 or the database's error code (which, unlike a thrown
// error, stays inside the library).
FONTWELL_API int FS_FontInit(void);
// Does nothing: the database lives as long as the library.
FONTWELL_API void FS_FontClear(void);
// Calls `proc` for every (face, character set) of the family, or of every family when
// `family` is null or empty. 0; 18 for an unknown family; the initialisation's code.
FONTWELL_API int32_t FS_EnumFontFamilies(const char16_t* family, zuf::FS_ENUMFONTFAMPROC proc,
                                         intptr_t lParam);
}

#endif
