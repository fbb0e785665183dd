// Brushes: the driver's realisation of hatch and pattern brushes, the choice between a
// plain colour, a colour with reduced fill opacity for a dithered tone and a PDF tiling
// pattern made of the brush bitmap, and brush bitmaps for the raster-operation steps.
#pragma once
#include <cstdint>

#include "engine.h"

namespace printbridge {

struct PDEV;
struct PdfOutputContext;

enum ColourCopyState : uint32_t { kNoColourCopy = 0, kHasColourCopy = 1, kColourCopyUnwanted = 2 };

// The record the engine keeps as the brush's realisation; the copied pattern rows (top
// row first, `stride` bytes apart) follow it, then the pattern's 24-bit rows when made:
// the colour copy, or for a pattern of a format the driver cannot write as it is (4, 8,
// 16 or 32 bits) of any size, the same rows converted by the engine.
struct RealizedBrush {
  SURFOBJ* mask;
  uint16_t hatch;  // 6 and above: a pattern brush
  uint16_t serial;
  uint32_t spacing;
  uint32_t foreground, background;  // device colours, blue low
  int32_t width, height, stride;
  uint16_t format, bitmapFlags;
  uint32_t colourCopyState;
  uint32_t colourCopyWidth, colourCopyHeight;
  uint32_t bitsSize;
  SURFOBJ* pattern;
  uint32_t average;  // RGB (red low) of the pattern's pixels on average
  // Whether the 24-bit rows follow the copied bits (colourCopyWidth x colourCopyHeight).
  bool HasRows() const { return colourCopyWidth != 0 && colourCopyHeight != 0; }
  const uint8_t* Bits() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  uint8_t* Bits() { return reinterpret_cast<uint8_t*>(this + 1); }
  // The 24-bit rows (width * 3 bytes each, top row first).
  const uint8_t* ColourCopy() const { return Bits() + (bitsSize > 32 ? bitsSize : 32); }
};

// 1 usable (colour, and the realisation when it must be drawn as a pattern), 0 a brush
// that cannot be realised, -1 a pattern brush without a colour copy. Each out may be null.
// A pattern brush of no known colour gives its pattern's average colour.
int GetBrushFill(PDEV* pdev, BRUSHOBJ* brush, uint32_t* colour, RealizedBrush** realised,
                 float* coverage, uint32_t rop4);
// The fraction of the brush's set bits over its real rows, within [0, 1].
float BrushCoverage(const RealizedBrush& brush);
// Selects tiling pattern `number` as the fill (or stroke) colour.
int PdfSetPatternFill(PdfOutputContext* ctx, int32_t number, bool stroke);
// Selects the brush's tiling pattern (made once per equal bitmap) as fill or stroke colour.
bool FillWithPatternBrush(PDEV* pdev, const RealizedBrush* brush, bool stroke);
// The fill colour of a path or area: the brush's tiling pattern when `pattern` is given,
// else (and when its pattern cannot be written, which the log says) the colour. A PDF
// error code or 0.
int SelectFill(PDEV* pdev, const RealizedBrush* pattern, uint32_t colour);
// A locked bitmap of the brush for the raster-operation steps, or null.
SURFOBJ* BrushToBitmap(PDEV* pdev, SURFOBJ* target, HSURF* handle, BRUSHOBJ* brush);

}  // namespace printbridge
