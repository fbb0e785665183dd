// Blending, transparent copies and gradients: a blended or transparent bitmap becomes an
// image with a fill opacity, a soft mask of its own alpha or a mask of its transparent
// colour, and gradients are shaded by the engine, which hands the result back through the
// copy hook. Nothing is dropped while success is returned.
#include <algorithm>
#include <string>
#include <vector>

#include "bitmap_output.h"
#include "bmp_writer.h"
#include "driver_exports.h"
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

// Places an image file at the target, with a mask file when given, at a fill opacity.
bool PlaceFiles(PDEV* pdev, CLIPOBJ* clip, const std::string& image, const std::string& mask_path,
                const RECTL& target, float opacity) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  bool pushed = false;
  if (!SetClipFromClipObj(pdev, clip, 0, &pushed, &target)) return false;
  const float k = PointsPerPixel(pdev);
  int code = PdfSetGraphState(ctx, 1.0f - opacity, 0);
  if (!code)
    code = PdfPlaceImage(ctx, image, mask_path, target.left * k, target.top * k,
                         (target.right - target.left) * k, (target.bottom - target.top) * k);
  if (!code) code = PdfSetGraphState(ctx, 1.0f, 2);
  bool ok = ReportDriverError(pdev, code);
  if (pushed) ok = ReportDriverError(pdev, PdfPopState(ctx)) && ok;
  return ok;
}

// Places the bitmap at the target, masked by a one-bit bitmap (bit 1 hides) when given.
bool PlaceBitmap(PDEV* pdev, CLIPOBJ* clip, SURFOBJ* bitmap, SURFOBJ* mask, const RECTL& target,
                 float opacity) {
  std::string image, mask_path;
  if (!LookupOrStoreImage(pdev, bitmap, {}, image)) return false;
  if (mask && !LookupOrStoreImage(pdev, mask, {0x000000, 0xFFFFFF}, mask_path)) return false;
  return PlaceFiles(pdev, clip, image, mask_path, target, opacity);
}

uint8_t* Row(SURFOBJ* so, int32_t y) { return static_cast<uint8_t*>(so->pvScan0) + so->lDelta * y; }

// The source's alpha bytes stretched as its colours are: a grey copy of the alpha channel
// goes through the same stretch, so every target pixel takes the alpha of the pixel its
// colour came from.
bool StretchAlpha(PDEV* pdev, SURFOBJ* source, const RECTL& target, const RECTL& sourceRect,
                  TempBitmap& out) {
  TempBitmap grey;
  const int32_t w = source->sizlBitmap.cx, h = source->sizlBitmap.cy;
  if (!grey.Make(pdev, w, h, BMF_24BPP)) return false;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* from = static_cast<const uint8_t*>(source->pvScan0) + source->lDelta * y;
    uint8_t* to = Row(grey.so, y);
    for (int32_t x = 0; x < w; ++x) std::fill_n(to + 3 * x, 3, from[4 * x + 3]);
  }
  return StretchSource(pdev, grey.so, nullptr, target, sourceRect, out);
}

// A 32-bit source whose colours are premultiplied by their own alpha: the colours divided
// by it become the image and the alpha its soft mask, the constant alpha the fill opacity.
// PDF 1.3 has neither, so there the pixels at least half transparent are masked out.
bool BlendPerPixel(PDEV* pdev, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, const RECTL& rect,
                   const RECTL& sourceRect, float opacity) {
  TempBitmap copy, alpha;
  if (!StretchSource(pdev, source, xlate, rect, sourceRect, copy) ||
      !StretchAlpha(pdev, source, rect, sourceRect, alpha))
    return false;
  const int32_t w = copy.so->sizlBitmap.cx, h = copy.so->sizlBitmap.cy;
  bool any_visible = false, all_opaque = true;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* colours = Row(copy.so, y);
    const uint8_t* alphas = Row(alpha.so, y);
    for (int32_t x = 0; x < 3 * w; ++x) {
      const uint32_t a = alphas[x];  // all three bytes of a grey pixel hold its alpha
      any_visible = any_visible || a != 0;
      all_opaque = all_opaque && a == 255;
      colours[x] = a ? uint8_t(std::min<uint32_t>(255, (colours[x] * 255u + a / 2) / a)) : 0;
    }
  }
  if (!any_visible) return true;
  if (all_opaque) return PlaceBitmap(pdev, clip, copy.so, nullptr, rect, opacity);
  if (pdev->jobSettings.pdfVersion == 0) {
    TempBitmap mask;
    if (!mask.Make(pdev, w, h, BMF_1BPP)) return false;
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* to = Row(mask.so, y);
      std::fill_n(to, (w + 7) / 8, uint8_t(0));
      for (int32_t x = 0; x < w; ++x)
        if (Row(alpha.so, y)[3 * x] < 128) to[x / 8] = uint8_t(to[x / 8] | (0x80 >> (x % 8)));
    }
    return PlaceBitmap(pdev, clip, copy.so, mask.so, rect, opacity);
  }
  std::vector<uint8_t> bgra(size_t(w) * size_t(h) * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &bgra[(size_t(y) * size_t(w) + size_t(x)) * 4];
      std::copy_n(Row(copy.so, y) + 3 * x, 3, p);
      p[3] = Row(alpha.so, y)[3 * x];
    }
  std::string image;
  if (!LookupOrStoreFile(pdev, SIZEL{w, h}, EncodeAlphaBmp(w, h, bgra), image)) return false;
  return PlaceFiles(pdev, clip, image, "", rect, opacity);
}

// Clips to the union of the triangles of a gradient: the engine hands back their bounding
// rectangle, white outside the triangles. Each triangle is wound the same way, so the
// non-zero rule adds them up. False when the PDF library failed; `any` tells whether a
// triangle had an area.
bool ClipToTriangles(PDEV* pdev, const TRIVERTEX* v, uint32_t count, const GRADIENT_TRIANGLE* mesh,
                     uint32_t meshCount, bool& any) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  const float k = PointsPerPixel(pdev);
  any = false;
  for (uint32_t i = 0; i < meshCount; ++i) {
    const GRADIENT_TRIANGLE& t = mesh[i];
    if (t.Vertex1 >= count || t.Vertex2 >= count || t.Vertex3 >= count) continue;
    const TRIVERTEX &a = v[t.Vertex1], &b = v[t.Vertex2], &c = v[t.Vertex3];
    // Vertices may lie anywhere in the 32-bit range: the products take 128 bits.
    const __int128 area = __int128(int64_t(b.x) - a.x) * (int64_t(c.y) - a.y) -
                          __int128(int64_t(c.x) - a.x) * (int64_t(b.y) - a.y);
    if (area == 0) continue;
    const TRIVERTEX& second = area > 0 ? b : c;
    const TRIVERTEX& third = area > 0 ? c : b;
    if (PDF_CALL(ctx, GraphicTo, a.x * k, a.y * k) || PDF_CALL(ctx, LineTo, second.x * k, second.y * k) ||
        PDF_CALL(ctx, LineTo, third.x * k, third.y * k) || PDF_CALL(ctx, ClosePath))
      return false;
    any = true;
  }
  return !any || !PDF_CALL(ctx, PathClip, static_cast<const float*>(nullptr), int32_t(0), PL_CLIP_NONZERO);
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
  RECTL rect = Ordered(*targetRect), from = *sourceRect;
  if (!OnPage(pdev, rect, from)) return 1;
  if (blend && (blend->BlendFunction.AlphaFormat & AC_SRC_ALPHA) && source->iBitmapFormat == BMF_32BPP)
    return BlendPerPixel(pdev, source, clip, xlate, rect, from, opacity) ? 1 : 0;
  TempBitmap copy;
  if (!StretchSource(pdev, source, xlate, rect, from, copy)) return 0;
  return PlaceBitmap(pdev, clip, copy.so, nullptr, rect, opacity) ? 1 : 0;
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
  return PlaceBitmap(pdev, clip, copy.so, mask.so, rect, 1.0f) ? 1 : 0;
}

int DrvGradientFill(SURFOBJ* target, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices,
                    uint32_t vertexCount, void* mesh, uint32_t meshCount, RECTL* bounds,
                    POINTL* ditherOrigin, uint32_t mode) {
  PDEV* pdev = GetPdevFromSurface(target);
  if (!pdev || !AdmitDrawing(pdev, "DrvGradientFill")) return 0;
  if (!FlushPendingOutput(pdev, 0, "DrvGradientFill")) return 0;
  // The engine shades the bounds in one bitmap: only their part on the page.
  RECTL area{0, 0, 0, 0};
  if (bounds) {
    area = PagePart(pdev, *bounds);
    if (Empty(area)) return 1;
    bounds = &area;
  }
  if (mode != GRADIENT_FILL_TRIANGLE || !vertices || !mesh || !bounds)
    return EngGradientFill(target, clip, xlate, vertices, vertexCount, mesh, meshCount, bounds,
                           ditherOrigin, mode);
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  const auto* triangles = static_cast<const GRADIENT_TRIANGLE*>(mesh);
  // Each triangle is shaded in its own bounding box, so triangles far apart cost their
  // own pixels rather than the box around them all. The engine gives a pixel the colour
  // of the first triangle over it: drawn last to first, the first stays on top.
  int ok = 1;
  for (uint32_t n = meshCount; n-- > 0 && ok;) {
    const GRADIENT_TRIANGLE& t = triangles[n];
    if (t.Vertex1 >= vertexCount || t.Vertex2 >= vertexCount || t.Vertex3 >= vertexCount) continue;
    const TRIVERTEX &a = vertices[t.Vertex1], &b = vertices[t.Vertex2], &c = vertices[t.Vertex3];
    const int64_t right = int64_t(std::max({a.x, b.x, c.x})) + 1, bottom = int64_t(std::max({a.y, b.y, c.y})) + 1;
    const RECTL box{std::max(std::min({a.x, b.x, c.x}), area.left), std::max(std::min({a.y, b.y, c.y}), area.top),
                    int32_t(std::min<int64_t>(right, area.right)), int32_t(std::min<int64_t>(bottom, area.bottom))};
    if (Empty(box)) continue;
    if (!ReportDriverError(pdev, PdfPushState(ctx))) return 0;
    bool any = false;
    ok = ClipToTriangles(pdev, vertices, vertexCount, &t, 1, any)
             ? 1
             : ReportDriverError(pdev, ctx ? ctx->errorCode : kErrUnknown);
    // A triangle without area has nothing to shade.
    if (ok && any)
      ok = EngGradientFill(target, clip, xlate, vertices, vertexCount, &t, 1, &box, ditherOrigin, mode);
    ok = ReportDriverError(pdev, PdfPopState(ctx)) && ok ? 1 : 0;
  }
  return ok;
}

}  // extern "C"
