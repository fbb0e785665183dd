// Small byte builders for synthetic TrueType fonts: well-formed by default, each field
// open to a test that needs it broken.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fonttest {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& b, uint32_t v);
void PutU32(Bytes& b, uint32_t v);
void PutTag(Bytes& b, const char* tag);

struct CmapSegment {
  uint16_t start, end;
  int16_t delta;
  uint16_t rangeOffset;  // bytes, as in the font
};

struct NameEntry {
  uint16_t platform, encoding, language, nameId;
  std::u16string text;
};

struct Component {
  uint16_t glyph;
  uint16_t extraFlags = 0;  // added to ARG_1_AND_2_ARE_WORDS and MORE_COMPONENTS
};

Bytes SimpleGlyph();  // a triangle
// One contour through the points; onCurve[i] false makes point i a conic control.
Bytes ContourGlyph(const std::vector<std::pair<int, int>>& points, const std::vector<bool>& onCurve);
Bytes CompositeGlyph(const std::vector<Component>& components);

// A complete small font. numGlyphs follows the glyph list unless set.
struct FontSpec {
  std::string signature = std::string("\0\1\0\0", 4);
  uint16_t unitsPerEm = 1000;
  bool longLoca = true;
  int16_t xMin = 0, yMin = -200, xMax = 1000, yMax = 800;
  uint16_t os2Version = 3, weightClass = 400, fsType = 0, fsSelection = 0;
  uint16_t winAscent = 800, winDescent = 200, defaultChar = 0, xAvgCharWidth = 500;
  uint16_t firstChar = 0x20, lastChar = 0x7A;
  uint32_t unicodeRange1 = 1, codePage1 = 1, codePage2 = 0;
  int32_t italicAngle = 0;
  std::vector<int32_t> advances = {500, 600, 700, 800};
  int numGlyphs = -1;
  std::vector<Bytes> glyphs = {Bytes(), SimpleGlyph(), SimpleGlyph(), SimpleGlyph()};
  std::vector<CmapSegment> segments = {{0x41, 0x43, -0x40, 0}, {0xFFFF, 0xFFFF, 1, 0}};
  std::vector<uint16_t> glyphIdArray;
  uint16_t cmapEncoding = 1;
  std::vector<NameEntry> names = {{3, 1, 0x0409, 1, u"Test Sans"},
                                  {3, 1, 0x0409, 4, u"Test Sans Regular"},
                                  {3, 1, 0x0409, 6, u"TestSans"}};
  std::map<std::string, Bytes> extraTables;
  std::vector<std::string> dropTables;

  Bytes Build() const;
  // Builds the font and writes it into dir; returns the path.
  std::string Write(const std::string& dir, const std::string& name = "test.ttf") const;
};

// The pieces Build uses, for tests that break one of them.
Bytes CmapTable(const std::vector<CmapSegment>& segments, const std::vector<uint16_t>& glyphIds,
                uint16_t encoding);
Bytes AssembleSfnt(const std::string& signature, const std::map<std::string, Bytes>& tables);

}  // namespace fonttest
