// Blending, transparent copies and gradients: a blended or transparent bitmap becomes an
// image with a fill opacity, a soft mask of its own alpha or a mask of its transparent
// colour, and gradients become shadings of the page. Nothing is dropped while success is
// returned.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "bitmap_output.h"
#include "bmp_writer.h"
#include "driver_exports.h"
#include "gradient_shadings.h"
#include "graphics_state.h"
#include "hook_order.h"
#include "pdev.h"
#include "pdf_calls.h"

namespace printbridge {

namespace {

// The source stretched into a 24-bit bitmap of the target's size.
bool StretchSource(PDEV* pdev, SURFOBJ* source, XLATEOBJ* xlate, const RECTL& target,
                   const RECTL& sourceRect, TempBitmap& out) {
  const int32_t w = target.right - target.left, h = target.bottom - target.top;
  if (w <= 0 || h <= 0) return false;
  const RECTL whole{0, 0, w, h};
  return out.Make(pdev, w, h, BMF_24BPP) && EngStretchBlt(out.so, source, nullptr, nullptr, xlate, nullptr, nullptr, &whole,
                                 &sourceRect, nullptr, 3);
}

// Where an image goes: its rectangle in device pixels (edges may fall between pixels) and
// the target pixels it covers, whose clip rectangles are set.
struct Placement {
  double left = 0, top = 0, right = 0, bottom = 0;
  RECTL covered{};
};

Placement PlacedAt(const RECTL& r) {
  return Placement{double(r.left), double(r.top), double(r.right), double(r.bottom), r};
}

// Places an image file, with a mask file when given, at a fill opacity.
bool PlaceFiles(PDEV* pdev, CLIPOBJ* clip, const std::string& image, const std::string& mask_path,
                const Placement& at, float opacity) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  bool pushed = false;
  if (!SetClipFromClipObj(pdev, clip, 0, &pushed, &at.covered)) return false;
  const double k = PointsPerPixel(pdev);
  int code = PdfSetGraphState(ctx, 1.0f - opacity, 0);
  if (!code)
    code = PdfPlaceImage(ctx, image, mask_path, float(at.left * k), float(at.top * k),
                         float((at.right - at.left) * k), float((at.bottom - at.top) * k));
  if (!code) code = PdfSetGraphState(ctx, 1.0f, 2);
  bool ok = ReportDriverError(pdev, code);
  if (pushed) ok = ReportDriverError(pdev, PdfPopState(ctx)) && ok;
  return ok;
}

// Places the bitmap, masked by a one-bit bitmap (bit 1 hides) when given.
bool PlaceBitmap(PDEV* pdev, CLIPOBJ* clip, SURFOBJ* bitmap, SURFOBJ* mask, const Placement& at,
                 float opacity) {
  std::string image, mask_path;
  if (!LookupOrStoreImage(pdev, bitmap, {}, image)) return false;
  if (mask && !LookupOrStoreImage(pdev, mask, {0x000000, 0xFFFFFF}, mask_path)) return false;
  return PlaceFiles(pdev, clip, image, mask_path, at, opacity);
}

uint8_t* Row(SURFOBJ* so, int32_t y) { return static_cast<uint8_t*>(so->pvScan0) + so->lDelta * y; }

// The source's alpha bytes stretched as its colours are: a grey copy of the alpha channel
// goes through the same stretch, so every pixel takes the alpha of the pixel its colour
// came from.
bool StretchAlpha(PDEV* pdev, SURFOBJ* source, const RECTL& target, const RECTL& sourceRect,
                  TempBitmap& out) {
  TempBitmap grey;
  const int32_t w = source->sizlBitmap.cx, h = source->sizlBitmap.cy;
  if (!source->pvScan0 || !grey.Make(pdev, w, h, BMF_24BPP)) return false;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* from = static_cast<const uint8_t*>(source->pvScan0) + ptrdiff_t(source->lDelta) * y;
    uint8_t* to = Row(grey.so, y);
    for (int32_t x = 0; x < w; ++x) std::fill_n(to + 3 * x, 3, from[4 * x + 3]);
  }
  return StretchSource(pdev, grey.so, nullptr, target, sourceRect, out);
}

// A 32-bit source whose colours are premultiplied by their own alpha, its part stretched
// to `size` (its own size where it can be placed as it is): the colours divided by it
// become the image and the alpha its soft mask, the constant alpha the fill opacity. PDF
// 1.3 has neither, so there the pixels at least half transparent are masked out.
bool BlendPerPixel(PDEV* pdev, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, const RECTL& part,
                   const SIZEL& size, const Placement& at, float opacity) {
  TempBitmap copy, alpha;
  const RECTL whole{0, 0, size.cx, size.cy};
  if (!StretchSource(pdev, source, xlate, whole, part, copy) || !StretchAlpha(pdev, source, whole, part, alpha))
    return false;
  const int32_t w = copy.so->sizlBitmap.cx, h = copy.so->sizlBitmap.cy;
  // All three bytes of a grey pixel hold its alpha.
  auto alpha_at = [&](int32_t x, int32_t y) { return Row(alpha.so, y)[3 * x]; };
  bool any_visible = false, all_opaque = true;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* colours = Row(copy.so, y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t a = alpha_at(x, y);
      any_visible = any_visible || a != 0;
      all_opaque = all_opaque && a == 255;
      for (int32_t c = 3 * x; c < 3 * x + 3; ++c)
        colours[c] = a ? uint8_t(std::min<uint32_t>(255, (colours[c] * 255u + a / 2) / a)) : 0;
    }
  }
  if (!any_visible) return true;
  if (all_opaque) return PlaceBitmap(pdev, clip, copy.so, nullptr, at, opacity);
  if (pdev->jobSettings.pdfVersion == 0) {
    TempBitmap mask;
    if (!mask.Make(pdev, w, h, BMF_1BPP)) return false;
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* to = Row(mask.so, y);
      std::fill_n(to, (w + 7) / 8, uint8_t(0));
      for (int32_t x = 0; x < w; ++x)
        if (alpha_at(x, y) < 128) to[x / 8] = uint8_t(to[x / 8] | (0x80 >> (x % 8)));
    }
    return PlaceBitmap(pdev, clip, copy.so, mask.so, at, opacity);
  }
  std::vector<uint8_t> bgra(size_t(w) * size_t(h) * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &bgra[(size_t(y) * size_t(w) + size_t(x)) * 4];
      std::copy_n(Row(copy.so, y) + 3 * x, 3, p);
      p[3] = alpha_at(x, y);
    }
  std::string image;
  if (!LookupOrStoreFile(pdev, SIZEL{w, h}, EncodeAlphaBmp(w, h, bgra), image)) return false;
  return PlaceFiles(pdev, clip, image, "", at, opacity);
}

RECTL Ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

// The part of the target rectangle on the page, with the source rectangle cut to match,
// so that a copy reaching far off the page makes no bitmap of its whole size. False when
// nothing of it is on the page.
RECTL PagePart(const PDEV* pdev, const RECTL& r) {
  return RECTL{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, pdev->surfaceWidth),
               std::min(r.bottom, pdev->surfaceHeight)};
}
bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

bool OnPage(const PDEV* pdev, RECTL& target, RECTL& sourceRect) {
  const RECTL page = PagePart(pdev, target);
  if (Empty(page)) return false;
  sourceRect = AdjustStretchRect(sourceRect, target, page);
  target = page;
  return true;
}

// The part of the source that shows on the page and where it lands. The engine takes for
// each target pixel the source pixel under its centre, so source column i covers the
// target from left + i * tw / sw to left + (i + 1) * tw / sw: the columns and rows met by
// the page's pixels, cut to the source bitmap, placed there, reproduce it at the cost of
// the source's size. False when nothing of the source shows.
bool SourcePartOnPage(const PDEV* pdev, SURFOBJ* source, const RECTL& target, const RECTL& sourceRect,
                      RECTL& part, Placement& at) {
  const int64_t tw = int64_t(target.right) - target.left, th = int64_t(target.bottom) - target.top;
  const int64_t sw = int64_t(sourceRect.right) - sourceRect.left, sh = int64_t(sourceRect.bottom) - sourceRect.top;
  const RECTL page = PagePart(pdev, target);
  if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0 || Empty(page)) return false;
  // Every product may span the whole 64-bit range: they take 128 bits.
  auto first = [](int64_t offset, int64_t t, int64_t s) { return int64_t(__int128(offset) * s / t); };
  auto past = [](int64_t offset, int64_t t, int64_t s) { return int64_t((__int128(offset) * s + t - 1) / t); };
  const int64_t x0 = std::max<int64_t>(first(page.left - int64_t(target.left), tw, sw), -int64_t(sourceRect.left));
  const int64_t y0 = std::max<int64_t>(first(page.top - int64_t(target.top), th, sh), -int64_t(sourceRect.top));
  const int64_t x1 = std::min<int64_t>(past(page.right - int64_t(target.left), tw, sw),
                                       int64_t(source->sizlBitmap.cx) - sourceRect.left);
  const int64_t y1 = std::min<int64_t>(past(page.bottom - int64_t(target.top), th, sh),
                                       int64_t(source->sizlBitmap.cy) - sourceRect.top);
  if (x0 >= x1 || y0 >= y1) return false;
  part = RECTL{int32_t(sourceRect.left + x0), int32_t(sourceRect.top + y0), int32_t(sourceRect.left + x1),
               int32_t(sourceRect.top + y1)};
  at.left = double(target.left) + double(x0) * double(tw) / double(sw);
  at.right = double(target.left) + double(x1) * double(tw) / double(sw);
  at.top = double(target.top) + double(y0) * double(th) / double(sh);
  at.bottom = double(target.top) + double(y1) * double(th) / double(sh);
  at.covered = RECTL{std::max(page.left, int32_t(std::max(std::floor(at.left), double(INT32_MIN)))),
                     std::max(page.top, int32_t(std::max(std::floor(at.top), double(INT32_MIN)))),
                     std::min(page.right, int32_t(std::min(std::ceil(at.right), double(INT32_MAX)))),
                     std::min(page.bottom, int32_t(std::min(std::ceil(at.bottom), double(INT32_MAX))))};
  return !Empty(at.covered);
}

// Whether the placement reaches beyond the page by more than the page's own size.
bool FarBeyondPage(const PDEV* pdev, const Placement& at) {
  const double w = pdev->surfaceWidth, h = pdev->surfaceHeight;
  return at.left < -w || at.top < -h || at.right > 2 * w || at.bottom > 2 * h;
}

}  // namespace
}  // namespace printbridge

using namespace printbridge;

extern "C" {

int DrvAlphaBlend(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                  RECTL* sourceRect, BLENDOBJ* blend) {
  PDEV* pdev = GetPdevFromSurface(target);
  if (!pdev || !source || !targetRect || !sourceRect || !AdmitDrawing(pdev, "DrvAlphaBlend")) return 0;
  if (!FlushPendingOutput(pdev, 0, "DrvAlphaBlend")) return 0;
  // The constant alpha is the image's fill opacity.
  const float opacity = blend ? float(blend->BlendFunction.SourceConstantAlpha) / 255.0f : 1.0f;
  RECTL part{};
  Placement at;
  if (!SourcePartOnPage(pdev, source, Ordered(*targetRect), *sourceRect, part, at)) return 1;
  SIZEL size{part.right - part.left, part.bottom - part.top};
  if (FarBeyondPage(pdev, at)) {
    // Readers scale an image to its whole placement: source pixels spread far beyond the
    // page are stretched to the page's pixels they cover instead.
    RECTL rect = Ordered(*targetRect), from = *sourceRect;
    if (!OnPage(pdev, rect, from)) return 1;
    part = from;
    size = SIZEL{rect.right - rect.left, rect.bottom - rect.top};
    at = PlacedAt(rect);
  }
  if (blend && (blend->BlendFunction.AlphaFormat & AC_SRC_ALPHA) && source->iBitmapFormat == BMF_32BPP)
    return BlendPerPixel(pdev, source, clip, xlate, part, size, at, opacity) ? 1 : 0;
  TempBitmap copy;
  if (!StretchSource(pdev, source, xlate, RECTL{0, 0, size.cx, size.cy}, part, copy)) return 0;
  return PlaceBitmap(pdev, clip, copy.so, nullptr, at, opacity) ? 1 : 0;
}

int DrvTransparentBlt(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                      RECTL* targetRect, RECTL* sourceRect, uint32_t transparent, uint32_t /*reserved*/) {
  PDEV* pdev = GetPdevFromSurface(target);
  if (!pdev || !source || !targetRect || !sourceRect || !AdmitDrawing(pdev, "DrvTransparentBlt")) return 0;
  if (!FlushPendingOutput(pdev, 0, "DrvTransparentBlt")) return 0;
  RECTL rect = Ordered(*targetRect), from = *sourceRect;
  if (!OnPage(pdev, rect, from)) return 1;
  TempBitmap copy, mask;
  if (!StretchSource(pdev, source, xlate, rect, from, copy)) return 0;
  // The mask hides (bit 1) every pixel of the transparent colour.
  const int32_t w = copy.so->sizlBitmap.cx, h = copy.so->sizlBitmap.cy;
  if (!mask.Make(pdev, w, h, BMF_1BPP)) return 0;
  const uint32_t key = XLATEOBJ_iXlate(xlate, transparent) & 0xFFFFFF;
  for (int32_t y = 0; y < h; ++y) {
    const auto* from = static_cast<const uint8_t*>(copy.so->pvScan0) + copy.so->lDelta * y;
    auto* to = static_cast<uint8_t*>(mask.so->pvScan0) + mask.so->lDelta * y;
    std::fill_n(to, (w + 7) / 8, uint8_t(0));
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = from[3 * x] | from[3 * x + 1] << 8 | from[3 * x + 2] << 16;
      if (c == key) to[x / 8] = uint8_t(to[x / 8] | (0x80 >> (x % 8)));
    }
  }
  return PlaceBitmap(pdev, clip, copy.so, mask.so, PlacedAt(rect), 1.0f) ? 1 : 0;
}

int DrvGradientFill(SURFOBJ* target, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices,
                    uint32_t vertexCount, void* mesh, uint32_t meshCount, RECTL* bounds,
                    POINTL* ditherOrigin, uint32_t mode) {
  PDEV* pdev = GetPdevFromSurface(target);
  if (!pdev || !AdmitDrawing(pdev, "DrvGradientFill")) return 0;
  if (!FlushPendingOutput(pdev, 0, "DrvGradientFill")) return 0;
  // What the engine refuses is left to it, so that the hook fails as the engine would.
  if (!vertices || !mesh || !bounds || mode > GRADIENT_FILL_TRIANGLE)
    return EngGradientFill(target, clip, xlate, vertices, vertexCount, mesh, meshCount, bounds,
                           ditherOrigin, mode);
  const RECTL area = PagePart(pdev, *bounds);
  if (Empty(area)) return 1;
  return ShadeGradient(pdev, clip, vertices, vertexCount, mesh, meshCount, area, mode) ? 1 : 0;
}

}  // extern "C"
