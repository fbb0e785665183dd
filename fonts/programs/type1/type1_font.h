// CFS_Type1: what the two Type 1 classes share. The metrics come from an AFM
// (CFS_Type1Afm) or PFM (CFS_Type1Pfm) file; the glyph program lives beside it as a
// .pfb (binary segments) or .pfa (hexadecimal) file. This class finds the program,
// scans its clear text for the box, full name and encoding, answers outlines through
// the FreeType parser and embeds a subset of the program (type1_embedding.cpp).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "programs/base_font.h"

namespace zuf {

class CType1Parser;
class Type1Charstrings;
struct EudcFont;

// One row of the metrics that the 14 standard font names always report.
struct Base14Metrics {
  const char* name;
  int ascent, descent, top, bottom, left, right;
};
extern const Base14Metrics kBase14MetricsTable[14];

// A glyph of the program: its code in the program's encoding (-1 when unencoded), its
// advance width and its name.
struct ProgramGlyph {
  int32_t code = -1;
  int32_t width = 0;
  std::string name;
};

// Glyph name of a Unicode value in the font database's glyph-name table; null when the
// table names none (or no database exists yet).
const char* DatabaseGlyphName(uint16_t unicode);

// Half-away-from-zero rounding of the metrics classes.
int32_t RoundAway(double value);

class CFS_Type1 : public CFS_BaseFont {
 public:
  CFS_Type1();
  ~CFS_Type1() override;

  int GetEudcCharFontInfo(char16_t c, CFS_DualString& family, int& weight, bool& italic) override;
  int GetCharFontInfo(char16_t c, PfbBoundaryBox& box, PfbGlyphMetrics& metrics,
                      FS_TYPE1_GLYF_INFO& info, bool vertical) override;
  int GetType1EmbInfo(uint8_t group, const uint8_t* codes, int count, FS_CMemBlock* out,
                      int* length1, int* length2, int* length3) override;
  int QueryEmbedStatus(uint16_t& embeddingBits) override;
  // The sum of GetCharWidthMP's widths.
  int GetTextWidth(const char16_t* text, int count, bool stopAtMissing, uint16_t* firstMissing,
                   int16_t size, float* width, bool vertical) override;
  int GetFontAttrs() override { return customEncoding_; }
  virtual int GetInfo(const CFS_DualString& path) { (void)path; return 0; }
  virtual int GetFontInfo(FS_FACEINFO* info, int headerOnly) { (void)info; (void)headerOnly; return 0; }

  // Derives the program paths from the metrics path: 0, or 1 when no program exists.
  int GetPfbFileName();
  bool HasFontProgram();
  bool NeedPfbInfo() const { return needPfbInfo_ != 0; }
  // Box {left, right, top, bottom} from the program's clear text: 0; 1 none; 19 file error.
  int GetFontBox(int box[4]);
  static bool LookupBase14Metrics(const CFS_DualString& name, int& ascent, int& descent, int box[4]);

  void SetRequestedName(const CFS_DualString& name) { requestedName_ = name; }
  const CFS_DualString& PfbPath() const { return pfbPath_; }
  const CFS_DualString& PfaPath() const { return pfaPath_; }
  const CFS_DualString& EncodingName() const { return encodingName_; }
  void SetFolderFlags(bool mapByCode, bool glyphList) {
    mapByCode_ = mapByCode;
    glyphListMode_ = glyphList;
  }
  // Reads a glyph-list file (lines "XXXX;name") into the glyph-list map; a missing file
  // leaves it empty.
  int LoadGlyphList(const char* path);
  // Reads the program's glyph names, codes and widths through the outline parser:
  // 0; 25 when the parser cannot open the program; 19 for a program without glyphs, and
  // with the system's reason recorded (GetSystemError) when the system could not open or
  // read the file.
  int LoadPfbInfo(const char* className);
  int GetGlyphCharacter(uint16_t glyph, char16_t* c) override;
  int GetGlyphName(uint16_t glyph, std::string* name) override;
  bool HasSymbolicGlyphNames() const override { return symbolicNames_; }
  // Widths of glyph indices of the program: the metrics file's width of the glyph's name
  // where it has one, else the program's own advance.
  int GetGlyphWidth(const uint16_t* glyphs, int count, int size, uint16_t* widths) override;

 protected:
  CFS_Type1(const CFS_Type1& other);

  // Glyph name of a character: the glyph list first in glyph-list mode, then the
  // database's table.
  const char* GlyphNameOf(char16_t c) const;
  // The embedding's glyph name of a code of group 0 in map-by-code mode.
  const ProgramGlyph* ProgramGlyphByCode(int code) const;
  // The code of a character that needs no glyph lookup: in map-by-code mode its low
  // byte (0x1A..0xFF), else its earlier assignment. 1 answered (the group written when
  // `group` is not null); 0 not; -1 outside the map-by-code range or for a code whose
  // glyph readers cannot draw, or with programUnread_ set for a program the system could
  // not read.
  int PresetCode(char16_t c, uint8_t* code, uint8_t* group);
  // Whether readers draw the program's glyph of this name: false for a name its
  // CharStrings lack and for a charstring they would refuse. The program is read on the
  // first question and each glyph judged once; true while no program can be read, which
  // embedding reports; false with programUnread_ set (and FS_ERR_READ recorded) when the
  // system could not read the file.
  bool GlyphDrawable(const std::string& name);
  // Whether character c may be written with the own code of group 0 of the glyph `name`,
  // so that each code stands for one character. Where several characters reach one glyph
  // (U+2044 and U+2215 both name "fraction", U+0020 and U+00A0 "space"), the code belongs
  // to the character the name itself stands for, which readers give the code without a
  // ToUnicode map too; the others take codes of their own that name the glyph. A name
  // that stands for no one character leaves the code to the first character to reach it.
  // c 0 (a glyph shown by its index) never claims a code.
  bool TakesOwnCode(uint8_t code, char16_t c, const std::string& name);
  // The last step of the outline metrics: for a negative size (an em of -size units)
  // the values grow by the internal leading's share; the box {left, right, top, bottom}
  // in font units is scaled by `scale` (the size over the box height).
  static void FinishOutlineMetrics(FS_OUTLINETEXTMETRIC* out, int size, const int box[4], double scale);
  // The program's outline parser, made on the first question: false without a program
  // FreeType can read, and with programUnread_ set (and FS_ERR_READ recorded) when the
  // system could not open or read the file.
  bool EnsureParser();
  // Records FS_ERR_READ with the reader's last fault under `message` and `index`, marks
  // the program unread and returns false.
  bool ProgramUnread(const char* message, int index);
  // Glyphs of the program, .notdef included; 0 without a program.
  int ProgramGlyphCount();
  // The advance of a named glyph in thousandths of an em: true and *width; false when
  // neither the metrics file nor the program has it.
  virtual bool NamedGlyphWidth(const std::string& name, int32_t* width);

  CFS_DualString metricsPath_, pfbPath_, pfaPath_;
  CFS_DualString encodingName_, fullName_, requestedName_;
  uint8_t needPfbInfo_ = 1;
  uint8_t hasProgram_ = 0;
  uint8_t customEncoding_ = 0;
  int32_t bboxHeight_ = 0;
  int32_t programScheme_ = 0;
  int32_t italicAngle_ = 0;
  bool mapByCode_ = false;
  bool glyphListMode_ = false;
  // The metrics file names its encoding font-specific: names the glyph list lacks are
  // read through the ITC Zapf Dingbats list.
  bool symbolicNames_ = false;
  std::map<int32_t, ProgramGlyph> programByCode_;
  std::map<uint16_t, ProgramGlyph> programByUnicode_;
  std::map<std::string, ProgramGlyph> programByName_;
  // The program's own glyph names read as characters (encoded glyphs first, through the
  // ITC Zapf Dingbats list too for symbolic names): how a character the glyph-name table
  // leads nowhere reaches a glyph of the program. Empty in glyph-list and code modes.
  std::map<char16_t, std::string> programByCharacter_;
  std::map<uint16_t, std::string> glyphList_;
  std::unique_ptr<CType1Parser> parser_;
  bool parserTried_ = false;
  // The last EnsureParser or GlyphDrawable failed as the system could not read the program:
  // the question fails with FS_ERR_READ instead of finding the glyph missing.
  bool programUnread_ = false;
  // Glyph name -> the lowest character named so, filled on the first glyph query.
  std::map<std::string, char16_t> characterOfName_;
  std::unique_ptr<EudcFont> eudc_;  // the family's EUDC font, looked up on first use
  std::unique_ptr<Type1Charstrings> charstrings_;  // GlyphDrawable's program, each handle its own
  bool charstringsTried_ = false;
  std::array<char16_t, 256> ownCodeCharacters_{};  // TakesOwnCode's first character per code
};

}  // namespace zuf
