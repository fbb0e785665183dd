// CType1Parser: the font library's one user of FreeType. It opens one font file as a
// FreeType face and answers glyph lookups, unscaled glyph metrics, glyph outlines as
// line/conic/cubic segments per contour, and glyph names and the built-in encoding of
// Type 1 programs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontwell/font_records.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace zuf {

// A {code, glyph name} record of a Type 1 program's encoding or glyph list.
struct GlyphNameRecord {
  int32_t code;
  char name[64];
};

// A {Unicode value, glyph index} pair of a Unicode character map.
struct UnicodeGlyphPair {
  int32_t unicode;
  int32_t glyph;
};

class CType1Parser {
 public:
  // Opens face `faceIndex` of the file (path separators '/' or '\'), which the font
  // reader opens and FreeType reads through it. With faceIndex < 0 it opens face 0 and,
  // when `family` is given and differs, the following faces of a collection until one
  // carries that family name (the last one tried stays open).
  CType1Parser(const char* path, const char* family, int faceIndex = -1);
  // Opens face `faceIndex` of a file held in memory (an sfnt cut out of a container file,
  // or a font file changed for FreeType); the parser keeps the bytes for as long as the
  // face is open.
  explicit CType1Parser(std::vector<uint8_t> sfnt, int faceIndex = 0);
  virtual ~CType1Parser();
  CType1Parser(const CType1Parser&) = delete;
  CType1Parser& operator=(const CType1Parser&) = delete;

  bool HasFace() const { return face_ != nullptr; }
  // The system's error number when the file could not be opened or a read of it failed
  // (no face then, or a glyph left unread), as LastFontFileFault gave it with the file;
  // 0 when the file was read or its bytes were at fault.
  int SystemError() const;
  struct FaceStream;
  uint32_t GetCharIndex(uint32_t c) const;
  // FreeType's error code (0 success). Resets the segment list and the iterator.
  int LoadGlyph(uint32_t glyph, bool vertical);
  int GetFontBBox(int32_t& xMin, int32_t& yMin, int32_t& xMax, int32_t& yMax) const;
  int GetGlyphMetrics(PfbGlyphMetrics& m) const;
  int GetContourCount() const;
  // Fills the segment list with contour k: 0; 1 when k is not below the contour count;
  // -1 for an outline that breaks the point-tag rules.
  int DecomposeContour(int k);
  // The next segment's type and its 2, 3 or 4 points: 1; 0 when none remain.
  int NextSegment(int32_t& type, int32_t* xy);
  int GetGlyphCount();
  int GetFaceGlyphCount() const;
  // Unicode map of the selected charmap, one pair per mapped glyph, at most capacity
  // pairs. 0; 1 without a face, a charmap or an array.
  int GetUnicodeMap(UnicodeGlyphPair* pairs, int capacity) const;
  int GetGlyphName(uint32_t glyph, char name[64]) const;
  uint32_t GetCharCodeOfGlyph(int glyph);
  int GetEncodingCount() const;
  int GetEncoding(GlyphNameRecord* records, int capacity) const;
  uint32_t GetGlyphOfCode(int code) const;
  uint32_t GetNameIndex(const char* name) const;
  int GetGlyphNames(GlyphNameRecord* records, int capacity) const;

  // The outline of the loaded glyph into caller-owned arrays (FreeType1GlyfInfo), each
  // contour's segments grown 10 at a time. 0; 1 when memory runs out.
  int FillGlyfInfo(FS_TYPE1_GLYF_INFO& info);

 private:
  bool EncodingName(unsigned int code, char name[64]) const;
  struct Point {
    int32_t x, y;
  };

  std::vector<uint8_t> memory_;  // the face's bytes when it was opened from memory
  std::unique_ptr<FaceStream> stream_;  // the file the face is read from, when opened by its path
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  int glyphCount_ = 0;
  int nextContourFirst_ = 0;
  std::vector<int32_t> types_;
  std::vector<Point> points_;
  std::size_t nextSegment_ = 0;
  std::size_t nextPoint_ = 0;
};

}  // namespace zuf
