// CFS_Truetype: fonts whose data is an sfnt (.ttf files, faces of .ttc collections
// through a face offset; base of the resource-fork and OpenType CFF classes). The
// tables that glyph-index and width queries need are parsed once into a record shared
// by the master object and every handle's copy; GSUB, outlines and embedding read the
// file again by path.
//
// Use by the font database:
//   CFS_Truetype font; font.AllocTables(); font.OpenFontFile(path);
//   font.SetFaceOffset(locator); font.GetInfo(&info) (scan) or GetFontInfo (master);
//   font.CloseFontFile(); handles then get font.Clone() and SetRequestedName(name).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "programs/base_font.h"
#include "programs/sfnt/sfnt_tables.h"
#include "programs/truetype/glyph_verdicts.h"

namespace zuf {

class CType1Parser;

// The tables of one face, parsed once and shared between the master and its copies.
struct TrueTypeTables {
  TableDirectory directory;
  bool isCff = false;  // signature "OTTO": CFF outlines, no glyf/loca
  HeadTable head{};
  HheaTable hhea{};
  Os2Table os2{};
  PostTable post{};
  MaxpTable maxp{};
  HmtxTable hmtx;
  CmapSubtable cmap;
  VariationSequences variations;
  MortTable mort;
  uint32_t gsubOffset = 0;
  uint32_t gsubLength = 0;
  int32_t vorgOrigin = 0;  // VORG's default vertical origin; 0 without the table
  // Whether each glyph's glyf outline can be read, judged once for every handle.
  GlyphVerdicts verdicts;
};

// An end-user-defined-character font: its names and its cmap (owned by the database).
struct EudcFont {
  CFS_DualString family;
  int weight = 0;
  bool italic = false;
  bool symbol = false;
  std::shared_ptr<const CmapSubtable> cmap;
};

// What the font database offers for end-user-defined characters (EUDC).
class EudcSource {
 public:
  virtual ~EudcSource();
  // True when c lies in a configured EUDC code range.
  virtual bool IsEudcChar(char16_t c) const = 0;
  // Fills `out` with the EUDC font of a family; false when the family has none.
  virtual bool GetFamilyEudcFont(const CFS_DualString& family, EudcFont& out) = 0;
  // The system-wide EUDC font; null when there is none.
  virtual const EudcFont* GetSystemEudcFont() = 0;
};
// Sets the process-wide source (null: ranges U+E000..U+F8FF and no EUDC fonts).
void SetEudcSource(EudcSource* source);
// The EUDC font that serves `c` for a face of `requestedFamily`: the family's own (looked
// up once into `own`), else the system's. 0 with its family (empty when `c` is not
// end-user-defined); 1 when neither serves it.
int LookupEudcFont(EudcFont& own, const CFS_DualString& requestedFamily, char16_t c, CFS_DualString& family,
                   int& weight, bool& italic);

// Code-page bits implied by the languages of the name table (a version-0 OS/2 table, or
// one whose first code-page word is empty).
void DeriveCodePages(Os2Table& os2, uint32_t languageMask);
// For a face whose code-page words are both empty: the code pages whose characters its
// cmap maps (its symbol code page for a symbol cmap), or Latin 1 when none, so that
// every face the font service finds is also listed.
void DeriveCodePagesFromCmap(Os2Table& os2, const CmapSubtable& cmap, bool symbol);

class CFS_Truetype : public CFS_BaseFont {
 public:
  CFS_Truetype();
  ~CFS_Truetype() override;
  std::unique_ptr<CFS_BaseFont> Clone() const override;

  // ---- construction and loading ----
  int AllocTables();
  // Opens the reader and keeps the path; a failed open makes the first read fail (19).
  int OpenFontFile(const char* path);
  // Closes the reader (the master keeps no file open); never throws.
  void CloseFontFile();
  void SetFaceOffset(uint32_t offset) { faceOffset_ = offset; }
  uint32_t GetFaceOffset() const { return faceOffset_; }
  void SetRequestedName(const CFS_DualString& name) { requestedName_ = name; }
  const CFS_DualString& GetRequestedName() const { return requestedName_; }
  const CFS_DualString& GetFamilyName() const { return familyName_; }
  const CFS_DualString& GetFilePath() const { return filePath_; }
  // Reads this (EUDC) font's cmap subtable into `out`.
  int LoadEudcCMap(std::shared_ptr<const CmapSubtable>& out);
  void SetEudcFont(const EudcFont& eudc) { eudc_ = eudc; }
  bool IsSymbol() const { return symbol_; }
  const std::shared_ptr<TrueTypeTables>& Tables() const { return tables_; }

  // ---- operations of the TrueType side ----
  virtual int GetInfo(FS_FACEINFO* info);
  virtual int GetFontInfo(FS_FACEINFO* info);
  // 0 mapped, -1 not mapped (glyph 0).
  virtual int GetCMapGlyphIndex(int c, uint16_t* glyph, bool vertical);
  virtual int LoadCMapTable();
  virtual int GetFontName(FS_FACEINFO* info);
  virtual int LoadTopDict();

  int GetTrueTypeGlyphIndex(const char16_t* text, int count, bool stopAtMissing,
                            uint16_t* firstMissing, bool vertical, uint16_t* glyphs) override;
  int GetSequenceGlyphIndex(uint32_t c, uint32_t selector, bool vertical, uint16_t* glyph) override;
  int QueryGlyphIdExists(uint16_t glyph) override;
  bool GlyphDamaged(uint32_t c, bool by_glyph) override;
  bool HoldsJudgedFile() const override { return judgedFile_ != nullptr; }
  void EndGlyphJudging() override { judgedFile_.reset(); }
  int GetFontEmbInfo(const uint16_t* glyphs, int count, FS_CMemBlock* out) override;
  int GetWholeProgram(FS_CMemBlock* out) override;
  int GetEudcCharFontInfo(char16_t c, CFS_DualString& family, int& weight,
                          bool& italic) override;
  int GetUnitsPerEm() override;
  int GetGlyphCount() override;
  int GetDesignMetrics(FS_DESIGN_METRICS* out) override;
  int GetFontEmbAndPosInfo(const uint16_t* glyphs, int count, FS_CMemBlock* out,
                           const FS_GLYPH_CHAR_MAP* charMap, FS_GLYF_POS_INFO* pos) override;
  int GetFontEmbAndPosInfo4GIndex(const uint16_t* glyphs, int count, FS_CMemBlock* out,
                                  FS_GLYF_POS_INFO* pos) override;
  int GetCharFontInfo(char16_t c, PfbBoundaryBox& box, PfbGlyphMetrics& metrics,
                      FS_TYPE1_GLYF_INFO& info, bool vertical) override;
  int GetCharFontInfo4GIndex(int glyph, PfbBoundaryBox& box, PfbGlyphMetrics& metrics,
                             FS_TYPE1_GLYF_INFO& info) override;
  int GetOutlineTextMetrics(FS_OUTLINETEXTMETRIC* out, int size) override;
  int GetCharWidthMP(const char16_t* text, int count, bool stopAtMissing,
                     uint16_t* firstMissing, int16_t size, uint16_t* widths,
                     bool vertical) override;
  int GetTextWidth(const char16_t* text, int count, bool stopAtMissing, uint16_t* firstMissing,
                   int16_t size, float* width, bool vertical) override;
  int GetGlyphWidth(const uint16_t* glyphs, int count, int size, uint16_t* widths) override;
  int GetTrueTypeFontSignature(FS_FONTSIGNATURE* out) override;
  bool IsFixedWidthFont() override;
  int GetTrueTypeDefaultCharWidth(int16_t size, uint16_t* width) override;
  int QueryEmbedStatus(uint16_t& embeddingBits) override;
  uint32_t GetFontLanType() override { return languageMask_; }
  int GetFontAttrs() override { return symbol_ ? 1 : 0; }
  bool HasVerticalGlyph() override;
  int GlyphDrawing() override;
  const GSUB* GetGsub() override;
  int EnsureSubstitutions() override;
  int GetArabicUnicode(uint16_t glyph) override;
  int GetGlyphUnicode(uint16_t glyph, uint32_t* c) override;
  bool MapsAnyGlyph() override;

 protected:
  CFS_Truetype(const CFS_Truetype& other);

  // Table loaders: each fails with its own message and index, code 8, when its table
  // is missing.
  int LoadOS2Table();
  int LoadHeadTable();
  int LoadHheaTable();
  int LoadPostTable();
  int LoadMaxpTable();
  int LoadHmtxTable();
  void LoadVorgTable();
  int LoadMortTable();
  // What the outline text metrics are computed from: the cell height, the ascent and
  // the average width in font units, and the first and last character codes.
  struct OutlineMetricsSource {
    double cell, ascent, averageWidth;
    uint16_t firstChar, lastChar;
  };
  int FillOutlineTextMetrics(FS_OUTLINETEXTMETRIC* out, int size, const OutlineMetricsSource& source,
                             const char* message);
  // The tables of the master's full load, from OS/2 (when the face has one) to hmtx, with
  // the names into the record; without an OS/2 table, `os2Defaults` fills its record by
  // FillMissingOs2 (a resource-fork face fills it in its own way).
  int LoadFaceTables(FS_FACEINFO* info, bool os2Defaults);
  // A face without an OS/2 table (older Mac faces, some test faces) takes what the table
  // would say from head and hhea: the hhea ascent and descent as the Windows ones, weight
  // 700 or 400 and italic from macStyle, no licence restriction, and the codes 0 to 255
  // as its character range.
  void FillMissingOs2();
  // Italic, weight and embeddable of the face into the record.
  void FillStyle(FS_FACEINFO* info) const;
  // The class serves CFF outlines itself (the OpenType CFF class); this class does not
  // hand an "OTTO" face to the glyf subsetter.
  virtual bool ServesCffOutlines() const { return false; }
  // Byte offset added to every table position while subsetting (resource forks).
  virtual uint32_t SubsetBaseOffset() const { return 0; }
  // Shared by the three embedding operations.
  int WriteSubset(const uint16_t* glyphs, int count, FS_CMemBlock* out,
                  const FS_GLYPH_CHAR_MAP* charMap, FS_GLYF_POS_INFO* pos);
  // The glyph of the OS/2 default character, 0 when it has none.
  uint16_t DefaultGlyph(bool vertical);
  // The outline operations after the glyph is known.
  int FillOutline(uint16_t glyph, bool vertical, PfbBoundaryBox& box, PfbGlyphMetrics& metrics,
                  FS_TYPE1_GLYF_INFO& info);
  // Creates the outline parser on first use: 0; FS_ERR_FAILED when it cannot be made;
  // FS_ERR_READ, recorded, when the system could not open or read the file (tried again
  // next time).
  int EnsureParser();
  // The outline parser of this face, or null when FreeType cannot open it; throws
  // FS_ERR_READ when the system could not open or read the file.
  virtual std::unique_ptr<CType1Parser> OpenOutlineParser();
  // The parser of a face whose directory entry `entry` is its colour bitmaps' CBLC table.
  std::unique_ptr<CType1Parser> OpenWithoutColourBitmaps(const char* path, std::size_t entry, int faceIndex);
  int LoadGsub();
  uint16_t ApplyVertical(uint16_t glyph);
  int32_t Advance(uint16_t glyph) const;
  // False when readers could not load the glyph's outline or one of its components (as
  // the subset writer checks them); a glyph shown for a character is then missing. With
  // `hold`, a file opened to judge the glyph stays open for the next judgements.
  bool GlyphReadable(uint16_t glyph, bool hold = false);
  // The walk of GlyphReadable through `reader`, the face's file: the glyph and its
  // components, each verdict recorded; throws FS_ERR_READ when the system failed a read.
  bool JudgeGlyph(uint16_t glyph, CFS_FontFile& reader, const TableEntry& loca, const TableEntry& glyf);

  std::shared_ptr<TrueTypeTables> tables_;
  std::vector<uint32_t> vertLookups_;
  int vertState_ = 0;  // 0 not searched, 1 'vert' found, 2 not found
  std::map<uint16_t, uint16_t> arabicMap_;
  uint32_t faceOffset_ = 0;
  bool symbol_ = false;
  bool vertical_ = false;
  uint32_t languageMask_ = 0;
  std::unique_ptr<GSUB> gsub_;
  bool gsubLoaded_ = false;
  std::unique_ptr<CType1Parser> parser_;
  bool parserTried_ = false;
  EudcFont eudc_;
  bool eudcAsked_ = false;
  CFS_DualString familyName_;
  CFS_DualString requestedName_;
  CFS_DualString filePath_;
  // The face's file as GlyphDamaged last opened it, open while set: a run of new glyphs
  // (a CJK text shown a character a call) is judged through one open, not one a glyph.
  // A copy of the object starts without it; a failed read lets it go.
  std::unique_ptr<CFS_FontFile> judgedFile_;
};

}  // namespace zuf
