#include "brush_patterns.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "bitmap_output.h"
#include "bmp_writer.h"
#include "driver_exports.h"
#include "graphics_state.h"
#include "pdev.h"
#include "pdf_calls.h"
#include "temp_files.h"

namespace printbridge {

namespace {

uint32_t SwapRedBlue(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenTempFile(path), &std::fclose);
  if (!f) return bytes;
  uint8_t buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  return bytes;
}

// The brush bitmap as BMP bytes: its 24-bit rows when it has them, else the copied bits
// of a 1-bit brush with {background, foreground} or of a 24-bit brush.
std::vector<uint8_t> BrushBmp(const RealizedBrush& b) {
  SURFOBJ view{};
  std::vector<uint32_t> palette;
  view.sizlBitmap = SIZEL{b.width, b.height};
  if (b.HasRows()) {
    view.iBitmapFormat = BMF_24BPP;
    view.pvScan0 = const_cast<uint8_t*>(b.ColourCopy());
    view.lDelta = int64_t(b.colourCopyWidth) * 3;
    view.sizlBitmap = SIZEL{int32_t(b.colourCopyWidth), int32_t(b.colourCopyHeight)};
  } else if (b.format == BMF_1BPP || b.format == BMF_24BPP) {
    view.iBitmapFormat = b.format;
    view.pvScan0 = const_cast<uint8_t*>(b.Bits());
    view.lDelta = b.stride;
    if (b.format == BMF_1BPP) palette = {b.background, b.foreground};
  } else {
    return {};
  }
  return EncodeBmp(&view, palette);
}

// One pixel of the brush as a device colour (blue low): from its 24-bit rows, or from the
// copied bits of a 1-bit or a 24-bit brush; false for a brush of another format without
// rows.
bool BrushPixel(const RealizedBrush& b, int32_t x, int32_t y, uint32_t& colour) {
  if (b.HasRows()) {
    const uint8_t* p = b.ColourCopy() + (size_t(y) * b.colourCopyWidth + size_t(x)) * 3;
    colour = p[0] | p[1] << 8 | p[2] << 16;
  } else if (b.format == BMF_1BPP) {
    const bool set = (b.Bits()[size_t(y) * size_t(b.stride) + size_t(x / 8)] >> (7 - x % 8)) & 1;
    colour = set ? b.foreground : b.background;
  } else if (b.format == BMF_24BPP) {
    const uint8_t* p = b.Bits() + size_t(y) * size_t(b.stride) + size_t(x) * 3;
    colour = p[0] | p[1] << 8 | p[2] << 16;
  } else {
    return false;
  }
  return true;
}

// The RGB average of the brush's pixels, rounded; 0xFFFFFFFF when they cannot be read.
uint32_t AverageColour(const RealizedBrush& b) {
  if (b.width <= 0 || b.height <= 0) return 0xFFFFFFFFu;
  uint64_t sum[3] = {0, 0, 0};
  for (int32_t y = 0; y < b.height; ++y)
    for (int32_t x = 0; x < b.width; ++x) {
      uint32_t c = 0;
      if (!BrushPixel(b, x, y, c)) return 0xFFFFFFFFu;
      for (int k = 0; k < 3; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
    }
  const uint64_t n = uint64_t(b.width) * uint64_t(b.height);
  uint32_t device = 0;
  for (int k = 0; k < 3; ++k) device |= uint32_t((sum[k] + n / 2) / n) << (8 * k);
  return SwapRedBlue(device);
}

// The brush's zero-filled realisation of `extra` bytes after the record, with the fields
// every realisation carries; null (logged) when the engine cannot allocate it.
RealizedBrush* AllocateRealization(PDEV* pdev, BRUSHOBJ* brush, uint64_t extra, SURFOBJ* mask,
                                   uint32_t hatch, uint32_t spacing) {
  auto* b = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(brush, uint32_t(sizeof(RealizedBrush) + extra)));
  if (!b) {
    LogLine(pdev, "DrvRealizeBrush: brush allocation failed");
    return nullptr;
  }
  b->mask = mask;
  b->hatch = uint16_t(hatch);
  b->serial = uint16_t(pdev->brushSerial);
  b->spacing = spacing;
  return b;
}

}  // namespace

int PdfSetPatternFill(PdfOutputContext* ctx, int32_t number, bool stroke) {
  ColorSpaceParams space{};
  space.kind = PL_CS_PATTERN;
  int32_t id = 0;
  if (int r = PDF_CALL(ctx, LoadColorSpace, static_cast<const ColorSpaceParams*>(&space), &id)) return r;
  if (int r = PDF_CALL(ctx, SetColorSpace, id, int32_t(stroke ? 19 : 18))) return r;
  const ColorValues colour{PL_CS_DEVICE_RGB, {0, 0, 0, 0}};
  return PDF_CALL(ctx, SetPattern, number, int32_t(stroke ? 17 : 16), &colour);
}

float BrushCoverage(const RealizedBrush& b) {
  if (b.format != BMF_1BPP || b.width <= 0 || b.height <= 0 || b.stride <= 0) return 0.0f;
  const uint64_t rows_present = b.bitsSize / uint32_t(b.stride);
  const int32_t rows = int32_t(std::min<uint64_t>(uint64_t(b.height), rows_present));
  const int32_t bytes = std::min<int32_t>((b.width + 7) / 8, b.stride);
  uint64_t count = 0;
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < bytes; ++x) {
      uint8_t v = b.Bits()[size_t(y) * size_t(b.stride) + size_t(x)];
      const int32_t used = std::min(8, b.width - 8 * x);
      if (used < 8) v = uint8_t(v & (0xFF << (8 - used)));
      count += uint64_t(std::popcount(v));
    }
  const float c = float(count) / float(int64_t(b.width) * b.height);
  return c < 0 ? 0.0f : c > 1 ? 1.0f : c;
}

int GetBrushFill(PDEV* pdev, BRUSHOBJ* brush, uint32_t* colour, RealizedBrush** realised,
                 float* coverage, uint32_t rop4) {
  if (realised) *realised = nullptr;
  if (!brush) {
    if (colour) *colour = ((rop4 & 0xFF) == 0 || ((rop4 >> 8) & 0xFF) == 0) ? 0 : 0xFFFFFF;
    return 1;
  }
  if (brush->iSolidColor != 0xFFFFFFFFu) {
    if (colour) *colour = SwapRedBlue(brush->iSolidColor) & 0xFFFFFF;
    return 1;
  }
  pdev->brushColor = BRUSHOBJ_ulGetBrushColor(brush);
  auto* b = static_cast<RealizedBrush*>(brush->pvRbrush ? brush->pvRbrush : BRUSHOBJ_pvGetRbrush(brush));
  if (!b) {
    if (colour) *colour = 0xFFFFFFFF;
    return 0;
  }
  const uint32_t c = pdev->brushColor;
  // A brush of no known colour has its pattern's average, so that nothing that draws it
  // as a plain colour draws it white.
  if (colour) *colour = c == 0xFFFFFFFFu && b->average != 0xFFFFFFFFu ? b->average : c;
  if (b->hatch >= 6 && b->colourCopyState == kNoColourCopy) {
    // No colour copy: the brush's own bits still make its tiling pattern, so a path
    // fill draws the brush instead of failing; the raster-operation engine tells this
    // brush by the result and makes a bitmap of it.
    if (realised) *realised = b;
    if (coverage) *coverage = 0.0f;
    return -1;
  }
  const float cover = BrushCoverage(*b);
  const uint8_t* bits = b->Bits();
  const auto row_byte = [&](int32_t row) {
    return row < b->height && uint64_t(row + 1) * uint32_t(b->stride) <= b->bitsSize
               ? bits[size_t(row) * size_t(b->stride)] : uint8_t(0);
  };
  const bool stripes = b->width == 8 && ((row_byte(0) == 0x0F && row_byte(1) == 0x0F) ||
                                         (row_byte(0) == 0xFF && row_byte(4) == 0x00));
  if (stripes || c == 0xFFFFFFFFu || b->height == 20) {
    if (realised) *realised = b;
    if (coverage) *coverage = 0.0f;
  } else if (coverage) {
    *coverage = cover;
  }
  return 1;
}

bool FillWithPatternBrush(PDEV* pdev, const RealizedBrush* brush, bool stroke) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  if (!ctx || !brush) return false;
  const std::vector<uint8_t> bytes = BrushBmp(*brush);
  if (bytes.empty()) return false;
  const uint64_t hash = FileHash(bytes.data(), bytes.size());
  for (const PatternFile& f : ctx->patternFiles)
    if (f.hash == hash && f.size == bytes.size() && ReadWhole(f.path) == bytes)
      return ReportDriverError(pdev, PdfSetPatternFill(ctx, f.number, stroke));
  PatternFile file;
  TempFileFault fault;
  if (!WriteTempFile(bytes, file.path, fault)) {
    TempFileFailed(ctx, fault);
    return false;
  }
  ctx->patternTempFiles.Add(file.path);
  // One tile is the brush at device size, upright, its phase at the page's top-left
  // corner as the engine lays brushes; the cell is drawn in the pattern's own upward
  // space, so the image goes from 0 to the tile's height.
  const float k = PointsPerPixel(pdev);
  file.width = float(brush->HasRows() ? int32_t(brush->colourCopyWidth) : brush->width) * k;
  file.height = float(brush->HasRows() ? int32_t(brush->colourCopyHeight) : brush->height) * k;
  file.hash = hash;
  file.size = bytes.size();
  TilingParams tiling{1, 1, {0, 0, file.width, file.height}, file.width, file.height, 1,
                      {1, 0, 0, 1, 0, ctx->pageHeight}, nullptr};
  if (!ReportDriverError(pdev, PDF_CALL(ctx, BgnPattern1, &tiling))) return false;
  // The cell is drawn plainly: it serves every later fill with the brush, and the blend
  // of a raster code applies to the fill that uses it.
  const int32_t blend = ctx->blendMode;
  ctx->blendMode = 0;
  int image = PdfSetGraphState(ctx, 1.0f, 2);
  if (!image) image = PdfPlaceImage(ctx, file.path, "", 0, -file.height, file.width, file.height);
  ctx->blendMode = blend;
  ReportDriverError(pdev, image);
  int32_t number = 0;
  if (!ReportDriverError(pdev, PDF_CALL(ctx, EndPattern1, &tiling, &number)) || image) return false;
  file.number = number;
  if (!ReportDriverError(pdev, PdfSetPatternFill(ctx, number, stroke))) return false;
  ctx->patternFiles.push_back(file);
  return true;
}

int SelectFill(PDEV* pdev, const RealizedBrush* pattern, uint32_t colour) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  if (pattern) {
    if (FillWithPatternBrush(pdev, pattern, false)) return 0;
    if (ctx && ctx->errorCode) return ctx->errorCode;
    if (pattern->average != 0xFFFFFFFFu) colour = pattern->average;
    char line[96];
    std::snprintf(line, sizeof line, "pattern brush not written as a pattern: filled with its average colour %02X%02X%02X",
                  unsigned(colour & 0xFF), unsigned((colour >> 8) & 0xFF), unsigned((colour >> 16) & 0xFF));
    LogLine(pdev, line);
  }
  return PdfSetColor(ctx, false, colour);
}

SURFOBJ* BrushToBitmap(PDEV* pdev, SURFOBJ* /*target*/, HSURF* handle, BRUSHOBJ* brush) {
  *handle = nullptr;
  if (!brush) return nullptr;
  if (brush->iSolidColor != 0xFFFFFFFFu) {
    // A solid colour as one 24-bit pixel, tiled by the caller.
    SURFOBJ* so = CreateTempBitmap(pdev, handle, 1, 1, BMF_24BPP, nullptr);
    if (!so) return nullptr;
    auto* p = static_cast<uint8_t*>(so->pvScan0);
    p[0] = uint8_t(brush->iSolidColor);
    p[1] = uint8_t(brush->iSolidColor >> 8);
    p[2] = uint8_t(brush->iSolidColor >> 16);
    return so;
  }
  auto* b = static_cast<RealizedBrush*>(brush->pvRbrush ? brush->pvRbrush : BRUSHOBJ_pvGetRbrush(brush));
  if (!b || b->width <= 0 || b->height <= 0) return nullptr;
  SURFOBJ* so = CreateTempBitmap(pdev, handle, b->width, b->height, BMF_24BPP, nullptr);
  if (!so) return nullptr;
  for (int32_t y = 0; y < b->height; ++y)
    for (int32_t x = 0; x < b->width; ++x) {
      uint32_t c = 0;
      // Every realised pattern has its pixels; a brush without them is its average.
      if (!BrushPixel(*b, x, y, c)) c = b->average == 0xFFFFFFFFu ? 0 : SwapRedBlue(b->average);
      uint8_t* q = static_cast<uint8_t*>(so->pvScan0) + so->lDelta * y + 3 * x;
      q[0] = uint8_t(c);
      q[1] = uint8_t(c >> 8);
      q[2] = uint8_t(c >> 16);
    }
  return so;
}

}  // namespace printbridge

using namespace printbridge;

extern "C" {

int DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                    XLATEOBJ* xlate, uint32_t hatch) {
  PDEV* pdev = GetPdevFromSurface(target);
  if (!pdev) return 0;
  FlushPendingOutput(pdev, 2, "---DrvRealizeBrush---");
  if (pdev->job.pdf_context) pdev->job.pdf_context->brushRealizedFlag = 1;
  const int32_t dpi = pdev->resolution > 0 ? pdev->resolution : 300;
  const uint32_t spacing = uint32_t((((dpi + 7) * 16 / 15) >> 3) + 1) >> 1;
  if (++pdev->brushSerial > 0xFFFF) pdev->brushSerial = 1;
  if (!pattern || pattern->iType != STYPE_BITMAP || !pattern->pvScan0) {
    LogLine(pdev, "The psoPattern is not a bitmap");
    RealizedBrush* b = AllocateRealization(pdev, brush, 32, mask, hatch, spacing);
    if (!b) return 0;
    b->foreground = 0xFF00;
    b->background = 0xFF;
    b->average = 0xFFFFFFFFu;
    return 1;
  }
  const int32_t w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
  const auto sized = [](int32_t v) { return v == 8 || v == 16 || v == 32 || v == 64; };
  const bool colour_copy = hatch >= 6 && sized(w) && sized(h);
  // The driver writes 1- and 24-bit bits as they are; a pattern of any other format gets
  // its rows converted by the engine too, whatever its size.
  const uint32_t format = pattern->iBitmapFormat;
  const bool rows = colour_copy || (format != BMF_1BPP && format != BMF_24BPP);
  // The rows are copied top row first whatever the sign of the pattern's stride.
  const int64_t stride = pattern->lDelta < 0 ? -pattern->lDelta : pattern->lDelta;
  const uint64_t bits_size = uint64_t(stride) * uint64_t(h > 0 ? h : 0);
  if (w <= 0 || h <= 0 || stride <= 0 || bits_size > 0x100000) {
    LogLine(pdev, "DrvRealizeBrush: the pattern is empty or larger than 1 MB");
    return 0;
  }
  const uint64_t copy_size = rows ? uint64_t(w) * uint64_t(h) * 3 : 0;
  const uint64_t size = sizeof(RealizedBrush) + std::max<uint64_t>(32, bits_size) + copy_size;
  RealizedBrush* b = AllocateRealization(pdev, brush, size - sizeof(RealizedBrush), mask, hatch, spacing);
  if (!b) return 0;
  b->foreground = XLATEOBJ_iXlate(xlate, 1) & 0xFFFFFF;
  b->background = XLATEOBJ_iXlate(xlate, 0) & 0xFFFFFF;
  if (pdev->brushColor != 0xFFFFFFFFu) b->foreground = SwapRedBlue(pdev->brushColor) & 0xFFFFFF;
  b->width = w;
  b->height = h;
  b->stride = int32_t(stride);
  b->format = uint16_t(pattern->iBitmapFormat);
  b->bitmapFlags = pattern->fjBitmap;
  b->pattern = pattern;
  b->bitsSize = uint32_t(bits_size);
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(b->Bits() + size_t(y) * size_t(stride),
                static_cast<const uint8_t*>(pattern->pvScan0) + pattern->lDelta * y, size_t(stride));
  if (rows) {
    HSURF handle = nullptr;
    SURFOBJ* temp = CreateTempBitmap(pdev, &handle, w, h, BMF_24BPP, nullptr);
    const RECTL whole{0, 0, w, h};
    const POINTL origin{0, 0};
    if (temp && EngBitBlt(temp, pattern, nullptr, nullptr, xlate, &whole, &origin, nullptr, nullptr,
                          nullptr, 0xCCCC)) {
      uint8_t* copy = const_cast<uint8_t*>(b->ColourCopy());
      for (int32_t y = 0; y < h; ++y)
        std::memcpy(copy + size_t(y) * size_t(w) * 3,
                    static_cast<const uint8_t*>(temp->pvScan0) + temp->lDelta * y, size_t(w) * 3);
      if (colour_copy) b->colourCopyState = kHasColourCopy;
      b->colourCopyWidth = uint32_t(w);
      b->colourCopyHeight = uint32_t(h);
    }
    DeleteTempBitmap(temp, handle);
  }
  if (hatch >= 6 && b->colourCopyState != kHasColourCopy)
    b->colourCopyState = (pdev->deviceData.flags & 1) ? kNoColourCopy : kColourCopyUnwanted;
  b->average = AverageColour(*b);
  if (b->average == 0xFFFFFFFFu) {
    // Neither written as it is nor converted: the brush cannot be drawn, and its fills fail.
    LogLine(pdev, ("DrvRealizeBrush: a pattern of format " + std::to_string(format) + " cannot be converted").c_str());
    return 0;
  }
  return 1;
}

uint32_t DrvDitherColor(DHPDEV dhpdev, uint32_t /*mode*/, uint32_t rgb, uint32_t* out) {
  auto* pdev = static_cast<PDEV*>(dhpdev);
  LogLine(pdev, "DrvDitherColor");
  LogLine(pdev, std::to_string(rgb).c_str());
  if (out) *out = rgb;
  return 0;
}

}  // extern "C"
