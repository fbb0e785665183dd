// Plain records that the font objects fill for the font handle: metrics, signatures,
// glyph positions in an embedded subset and glyph outlines.
#pragma once
#include <cstdint>

#include "fontwell/export.h"

namespace zuf {

struct FS_OUTLINETEXTMETRIC {
  int32_t ascent;
  int32_t descent;
  int32_t internalLeading;
  int32_t avgCharWidth;
  int32_t maxCharWidth;
  uint16_t firstChar;
  uint16_t lastChar;
  uint8_t italic;
  int32_t bboxXMin;
  int32_t bboxXMax;
  int32_t bboxYMax;
  int32_t bboxYMin;
  int32_t italicAngle;  // degrees
};

struct FS_FONTSIGNATURE {
  uint32_t unicodeRange[4];
  uint32_t codePageRange[2];
};

// Where one glyph's data lies in an embedded subset.
struct FS_GLYF_POS {
  uint32_t glyph;
  uint16_t character;  // 0 when none is known
  uint32_t start;
  uint32_t end;
};

// Filled by the subset writers; the array is malloc'ed, released by FreeGlyfPosInfo.
struct FS_GLYF_POS_INFO {
  FS_GLYF_POS* entries;
  int count;
  int capacity;
};

struct FS_GLYPH_CHAR {
  uint32_t glyph;
  uint16_t character;
};

// Glyph-to-character table given to the subset writer; owned by the caller.
struct FS_GLYPH_CHAR_MAP {
  FS_GLYPH_CHAR* entries;
  int count;
};

// What a face's own tables or metrics file say of its design, in font units, for font
// descriptors.
struct FS_DESIGN_METRICS {
  int32_t unitsPerEm;
  double italicAngle;     // degrees, from post
  int32_t capHeight;      // from OS/2 version 2 and later; 0 when the face has none
  int32_t xHeight;
  int32_t xMin, yMin, xMax, yMax;  // head's box of all glyphs
  // The design ascent and descent (descent negative) where the metrics file gives them;
  // both 0 when the face leaves them to the outline metrics.
  int32_t ascent, descent;
  // The height above the baseline of upright glyphs' origin in vertical text (VORG's
  // default, else OS/2's typographic ascender); 0 when the face gives none.
  int32_t verticalOrigin;
};

// Font box of the face (not of the glyph), unscaled font units.
struct PfbBoundaryBox {
  int32_t xMin, yMin, xMax, yMax;
};

// Unscaled metrics of one loaded glyph.
struct PfbGlyphMetrics {
  int32_t width, height;
  int32_t horiBearingX, horiBearingY, horiAdvance;
  int32_t vertBearingX, vertBearingY, vertAdvance;
};

enum FS_SegmentType : int32_t { FS_SEGMENT_LINE = 0, FS_SEGMENT_CONIC = 1, FS_SEGMENT_CUBIC = 2 };

// One outline segment: start, controls and end; a line uses two points, a conic three,
// a cubic four.
struct FS_OUTLINE_SEGMENT {
  int32_t type;
  int32_t x[4];
  int32_t y[4];
};

struct FS_OUTLINE_CONTOUR {
  int32_t count;     // segments
  int32_t capacity;  // segments allocated
  FS_OUTLINE_SEGMENT* segments;
};

// The outline of one glyph; the arrays are malloc'ed and released by FreeType1GlyfInfo.
struct FS_TYPE1_GLYF_INFO {
  FS_OUTLINE_CONTOUR* contours;
  int32_t contourCount;
};

// How a face draws its glyphs (FS_QueryGlyphDrawing).
enum FS_GlyphDrawing : int32_t {
  FS_GLYPHS_OUTLINED = 0,
  FS_GLYPHS_COLOUR = 2,
  FS_GLYPHS_BITMAPS = 3,
};

// What a face's embedding permission (OS/2 fsType, FS_QueryEmbedStatus) allows a
// document. Only the bits the font format defines count: 0x0002 restricted licence,
// 0x0004 preview and print, 0x0008 editable (the least restrictive of the three wins),
// 0x0100 no subsetting, 0x0200 bitmap embedding only. The reserved bits (0x0001, as
// released colour faces set it, 0x00F0 and 0xFC00) forbid nothing. The font service and
// the PDF library both judge a face by this one rule.
enum class FS_Embedding : int32_t {
  kSubset,       // embedded as a subset
  kWhole,        // embedded, but only whole (no subsetting)
  kRestricted,   // not embedded: restricted licence
  kBitmapsOnly,  // not embedded: only bitmaps may be, and documents hold outlines
};
constexpr FS_Embedding FS_EmbeddingOf(uint16_t fsType) {
  if (fsType & 0x0200) return FS_Embedding::kBitmapsOnly;
  if ((fsType & 0x0002) && !(fsType & (0x0004 | 0x0008))) return FS_Embedding::kRestricted;
  if (fsType & 0x0100) return FS_Embedding::kWhole;
  return FS_Embedding::kSubset;
}

FONTWELL_API void FreeGlyfPosInfo(FS_GLYF_POS_INFO* info);
FONTWELL_API void FreeType1GlyfInfo(FS_TYPE1_GLYF_INFO* info);

}  // namespace zuf
