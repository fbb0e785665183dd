// CFS_Type1Pfm: a Type 1 font registered through its Windows PFM metrics file. Without
// the program's glyph information the PFM's character set decides the codes (text is
// converted to its Windows code page); with it, the program's glyph names do.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "programs/type1/type1_font.h"

namespace zuf {

struct PfmMetrics {
  uint16_t type = 0, points = 0, vertRes = 0, horizRes = 0, ascent = 0, internalLeading = 0,
           externalLeading = 0;
  uint8_t italic = 0, underline = 0, strikeOut = 0;
  uint16_t weight = 0, charSet = 0, pixWidth = 0, pixHeight = 0;
  uint8_t pitchAndFamily = 0;
  uint16_t avgWidth = 0, maxWidth = 0, firstChar = 0, lastChar = 0;
  uint8_t defaultChar = 0, breakChar = 0;
  // Of the extended text metrics, in master units; all 0 when the file has none.
  uint16_t masterUnits = 0, capHeight = 0, xHeight = 0, lowerCaseAscent = 0, lowerCaseDescent = 0;
  int16_t slant = 0;  // tenths of a degree, negative for text leaning right
  std::string deviceName, faceName, postScriptName;
  std::map<uint8_t, uint16_t> widths;  // code -> width of the extent table
};

// Reads a PFM file at the offsets it stores, each checked against the data: 0; 19 for
// a file too short for its header or an offset or table beyond its end.
int ParsePfm(const uint8_t* data, std::size_t size, bool headerOnly, PfmMetrics& out);
// The Windows code page of a character set; null when there is none.
const char* CharsetToCodePage(int charSet);

class CFS_Type1Pfm : public CFS_Type1 {
 public:
  static constexpr const char* kClassName = "CFS_Type1Pfm";
  CFS_Type1Pfm();
  ~CFS_Type1Pfm() override;
  std::unique_ptr<CFS_BaseFont> Clone() const override;

  int InitTables();
  int CreateCharCodeMap();

  int GetInfo(const CFS_DualString& path) override;
  int GetFontInfo(FS_FACEINFO* info, int headerOnly) override;
  int GetOutlineTextMetrics(FS_OUTLINETEXTMETRIC* out, int size) override;
  int GetCharWidthMP(const char16_t* text, int count, bool stopAtMissing, uint16_t* firstMissing,
                     int16_t size, uint16_t* widths, bool vertical) override;
  bool IsFixedWidthFont() override;
  int GetType1CharacterCode(const char16_t* text, int count, bool stopAtMissing,
                            uint16_t* firstMissing, uint8_t* codes, uint8_t* groups) override;
  int Type1EncodingScheme(int16_t* kind, int16_t* scheme) override;
  int Type1PFBEncodingScheme(int16_t* scheme) override;
  bool HasVerticalGlyph() override;
  int GetType1GlyphCode(uint16_t glyph, uint8_t* code, uint8_t* group) override;
  // The program's glyphs where a program exists (glyph indices count in it), else the
  // metrics file's widths.
  int GetGlyphCount() override;
  int GetDesignMetrics(FS_DESIGN_METRICS* out) override;

  // UTF-16 text to one byte per character in the font's code page, '?' for a character
  // the code page lacks: 0; 1 when the character set has no code page.
  int ConvertToCodePage(const char16_t* text, int count, uint8_t* out) const;
  const PfmMetrics* Metrics() const { return metrics_.get(); }

 private:
  CFS_Type1Pfm(const CFS_Type1Pfm& other);
  bool UsesProgram() const { return needPfbInfo_ && !programByName_.empty(); }
  int32_t ScaleWidth(int32_t width, int16_t size) const;
  // The program glyph whose own name stands for `c`; the name map's end when none does.
  std::map<std::string, ProgramGlyph>::iterator OwnNamedGlyph(char16_t c);
  // The code of a program glyph for character c (0 when shown by glyph index): its
  // Standard Encoding code in group 0 where the name has one and no other character holds
  // that code, else the next free code. False when no code is left.
  bool AssignProgramCode(const std::string& name, const ProgramGlyph& glyph, char16_t c,
                         std::pair<uint8_t, uint8_t>* assigned);
  // The next free code, past the Standard Encoding's codes in group 0 and never code 0,
  // which shows the characters the face lacks. False when no code is left.
  bool NextProgramCode(std::pair<uint8_t, uint8_t>* assigned);
  bool NewNamedCode(uint16_t glyph, const std::string& name, std::pair<uint8_t, uint8_t>* assigned) override;

  std::shared_ptr<const PfmMetrics> metrics_;
  int box_[4] = {0, 0, 0, 0};
  bool boxRead_ = false;
  int32_t scanPosition_ = 1;
  int32_t counter_ = 1;
};

}  // namespace zuf
