// Blending, transparent copies and gradients: a blended or transparent bitmap becomes an
// image with a fill opacity or with a mask of its transparent colour, and gradients are
// shaded by the engine, which hands the result back through the copy hook. Nothing is
// dropped while success is returned.
#include <algorithm>
#include <string>

#include "bitmap_output.h"
#include "bmp_writer.h"
#include "driver_exports.h"
#include "path_output.h"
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

// Places the bitmap at the target, with a mask file when given, at a fill opacity.
bool PlaceBitmap(PDEV* pdev, CLIPOBJ* clip, SURFOBJ* bitmap, SURFOBJ* mask, const RECTL& target,
                 float opacity) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  std::string image, mask_path;
  if (!LookupOrStoreImage(pdev, bitmap, {}, image)) return false;
  if (mask && !LookupOrStoreImage(pdev, mask, {0x000000, 0xFFFFFF}, mask_path)) return false;
  bool pushed = false;
  if (!SetClipFromClipObj(pdev, clip, 0, &pushed)) return false;
  const float k = 72.0f / float(pdev->resolution > 0 ? pdev->resolution : 300);
  int code = PdfSetGraphState(ctx, 1.0f - opacity, 0);
  if (!code)
    code = PdfPlaceImage(ctx, image, mask_path, target.left * k, target.top * k,
                         (target.right - target.left) * k, (target.bottom - target.top) * k);
  if (!code) code = PdfSetGraphState(ctx, 1.0f, 2);
  bool ok = ReportDriverError(pdev, code);
  if (pushed) ok = ReportDriverError(pdev, PdfPopState(ctx)) && ok;
  return ok;
}

RECTL Ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

}  // namespace
}  // namespace printbridge

using namespace printbridge;

extern "C" {

int DrvAlphaBlend(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                  RECTL* sourceRect, BLENDOBJ* blend) {
  PDEV* pdev = GetPdevFromSurface(target);
  if (!pdev || !source || !targetRect || !sourceRect) return 0;
  if (!FlushPendingOutput(pdev, 0, "DrvAlphaBlend")) return 0;
  TempBitmap copy;
  if (!StretchSource(pdev, source, xlate, Ordered(*targetRect), *sourceRect, copy)) return 0;
  // The constant alpha is the image's fill opacity; the copy itself is opaque.
  const float opacity = blend ? float(blend->BlendFunction.SourceConstantAlpha) / 255.0f : 1.0f;
  return PlaceBitmap(pdev, clip, copy.so, nullptr, Ordered(*targetRect), opacity) ? 1 : 0;
}

int DrvTransparentBlt(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                      RECTL* targetRect, RECTL* sourceRect, uint32_t transparent, uint32_t /*reserved*/) {
  PDEV* pdev = GetPdevFromSurface(target);
  if (!pdev || !source || !targetRect || !sourceRect) return 0;
  if (!FlushPendingOutput(pdev, 0, "DrvTransparentBlt")) return 0;
  const RECTL rect = Ordered(*targetRect);
  TempBitmap copy, mask;
  if (!StretchSource(pdev, source, xlate, rect, *sourceRect, copy)) return 0;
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
  return PlaceBitmap(pdev, clip, copy.so, mask.so, rect, 1.0f) ? 1 : 0;
}

int DrvGradientFill(SURFOBJ* target, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices,
                    uint32_t vertexCount, void* mesh, uint32_t meshCount, RECTL* bounds,
                    POINTL* ditherOrigin, uint32_t mode) {
  PDEV* pdev = GetPdevFromSurface(target);
  if (!pdev) return 0;
  if (!FlushPendingOutput(pdev, 0, "DrvGradientFill")) return 0;
  return EngGradientFill(target, clip, xlate, vertices, vertexCount, mesh, meshCount, bounds,
                         ditherOrigin, mode);
}

}  // extern "C"
