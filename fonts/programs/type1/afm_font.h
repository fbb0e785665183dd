// CFS_Type1Afm: a Type 1 font registered through its AFM metrics file. The parsed
// metrics are shared by the master object and every handle copy; each copy has its own
// code map and assignment state.
#pragma once
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "programs/type1/type1_font.h"

namespace zuf {

struct AfmCharMetric {
  int16_t code = -1;  // -1: not encoded
  uint16_t width = 0;
  std::string name;
};

struct AfmFontMetrics {
  CFS_DualString familyName, fullName, fontName, encodingScheme;
  uint16_t weight = 400;
  uint8_t italic = 0;
  double italicAngle = 0;
  int32_t underlinePosition = 0, underlineThickness = 0, capHeight = 0, xHeight = 0;
  int32_t ascender = 0, descender = 0, stdHW = 0, stdVW = 0, charCount = 0;
  int32_t llx = 0, lly = 0, urx = 0, ury = 0;
  bool verticalMetrics = false;
};

// The parsed file: metrics and the character-metrics table with its two indexes.
struct AfmTables {
  AfmFontMetrics metrics;
  std::vector<AfmCharMetric> entries;
  std::map<std::string, std::size_t> byName;  // a later entry of a name replaces an earlier
  std::map<uint8_t, std::size_t> byCode;
  // The face's own names read as characters (encoded glyphs first): how a character
  // reaches a glyph whose name the glyph list gives another character, or none.
  std::map<char16_t, std::size_t> byCharacter;
};

// Parses AFM text: 0; 19 when "StartCharMetrics" (or, unless headerOnly,
// "EndCharMetrics") is missing or the data is malformed.
int ParseAfmText(const uint8_t* data, std::size_t size, bool headerOnly, AfmTables& out);

class CFS_Type1Afm : public CFS_Type1 {
 public:
  static constexpr const char* kClassName = "CFS_Type1Afm";
  CFS_Type1Afm();
  ~CFS_Type1Afm() override;
  std::unique_ptr<CFS_BaseFont> Clone() const override;

  int InitTables();
  int CreateCharCodeMap();
  int ParseAfmFile(int headerOnly);

  int GetInfo(const CFS_DualString& path) override;
  int GetFontInfo(FS_FACEINFO* info, int headerOnly) override;
  int GetOutlineTextMetrics(FS_OUTLINETEXTMETRIC* out, int size) override;
  int GetCharWidthMP(const char16_t* text, int count, bool stopAtMissing, uint16_t* firstMissing,
                     int16_t size, uint16_t* widths, bool vertical) override;
  bool IsFixedWidthFont() override;
  int GetType1CharacterCode(const char16_t* text, int count, bool stopAtMissing,
                            uint16_t* firstMissing, uint8_t* codes, uint8_t* groups) override;
  int Type1EncodingScheme(int16_t* kind, int16_t* scheme) override;
  bool HasVerticalGlyph() override;
  int GetType1GlyphCode(uint16_t glyph, uint8_t* code, uint8_t* group) override;
  // The program's glyphs where a program exists (glyph indices count in it), else the
  // metrics file's entries.
  int GetGlyphCount() override;
  int GetDesignMetrics(FS_DESIGN_METRICS* out) override;

  const AfmTables* Tables() const { return tables_.get(); }

 private:
  CFS_Type1Afm(const CFS_Type1Afm& other);
  const AfmCharMetric* EntryOf(char16_t c) const;
  int32_t SpaceWidth() const;
  // A new code for a glyph: {code, group}, skipping the codes the AFM itself encodes.
  std::pair<uint8_t, uint8_t> NextCode();
  // The code of an entry for character c (0 when shown by glyph index): its own in
  // group 0 where the AFM gives it the Standard Encoding's name (or in glyph-list mode)
  // and no other character holds that code, else the next free one, recorded with the
  // entry's name in the code map. False when no code is left.
  bool AssignEntryCode(const AfmCharMetric& e, char16_t c, std::pair<uint8_t, uint8_t>* assigned);
  bool NamedGlyphWidth(const std::string& name, int32_t* width) override;
  bool NewNamedCode(uint16_t glyph, const std::string& name, std::pair<uint8_t, uint8_t>* assigned) override;

  std::shared_ptr<const AfmTables> tables_;
  int32_t counter_ = 0;
  std::bitset<256> recordedInGroup0_;
};

}  // namespace zuf
