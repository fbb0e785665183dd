// Blending, transparent copies and gradients: a blended or transparent bitmap becomes an
// image with a fill opacity, a soft mask of its own alpha or a mask of its transparent
// colour, and gradients become shadings of the page. Nothing is dropped while success is
// returned.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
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
  if (!LookupOrStoreImage(pdev, bitmap, {}, image) ||
      (mask && !LookupOrStoreImage(pdev, mask, {0x000000, 0xFFFFFF}, mask_path)))
    return NoBitmapFile(pdev);
  return PlaceFiles(pdev, clip, image, mask_path, at, opacity);
}

uint8_t* Row(SURFOBJ* so, int32_t y) { return static_cast<uint8_t*>(so->pvScan0) + so->lDelta * y; }

using PieceSink = std::function<bool(const uint8_t*, size_t)>;

// Bytes of the bands a blended part is copied in: a large source is written to its image
// file band by band, never copied whole.
constexpr uint32_t kBlendBandBytes = 0x200000;

// Hands the rows of the source part, each copied through the translation into 24-bit
// pixels, to `row` bottom row first (a BMP file's order) with its row number in the part;
// the row may be changed in place. False when a band cannot be made; a row returning
// false stops the rest.
bool VisitPartRows(PDEV* pdev, SURFOBJ* source, XLATEOBJ* xlate, const RECTL& part,
                   const std::function<bool(uint8_t*, int32_t)>& row) {
  const int32_t w = part.right - part.left, h = part.bottom - part.top;
  if (w <= 0 || h <= 0) return false;
  const int32_t band = int32_t(std::clamp<uint32_t>(kBlendBandBytes / BytesPerScanline(BMF_24BPP, w), 1, uint32_t(h)));
  TempBitmap copy;
  if (!copy.Make(pdev, w, band, BMF_24BPP)) return false;
  // A 24- or 32-bit source is copied pixel by pixel through the translation, as the
  // engine's same-size stretch copies it, without the stretch's scaling of each pixel.
  const uint32_t format = source->iBitmapFormat;
  const bool direct = source->pvScan0 && (format == BMF_24BPP || format == BMF_32BPP) && part.left >= 0 &&
                      part.top >= 0 && part.right <= source->sizlBitmap.cx && part.bottom <= source->sizlBitmap.cy;
  const int32_t step = format == BMF_32BPP ? 4 : 3;
  for (int32_t end = h; end > 0; end -= band) {
    const int32_t start = std::max(0, end - band);
    const RECTL whole{0, 0, w, end - start}, from{part.left, part.top + start, part.right, part.top + end};
    if (direct) {
      for (int32_t y = 0; y < end - start; ++y) {
        const uint8_t* in = static_cast<const uint8_t*>(source->pvScan0) + source->lDelta * (from.top + y) +
                            ptrdiff_t(step) * part.left;
        uint8_t* out = Row(copy.so, y);
        for (int32_t x = 0; x < w; ++x, in += step, out += 3) {
          const uint32_t c = XLATEOBJ_iXlate(xlate, uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16);
          out[0] = uint8_t(c), out[1] = uint8_t(c >> 8), out[2] = uint8_t(c >> 16);
        }
      }
    } else if (!EngStretchBlt(copy.so, source, nullptr, nullptr, xlate, nullptr, nullptr, &whole, &from, nullptr,
                              3)) {
      return false;
    }
    for (int32_t y = end - start - 1; y >= 0; --y)
      if (!row(Row(copy.so, y), start + y)) return true;
  }
  return true;
}

// A colour premultiplied by alpha a, divided by it: entry 256 * a + colour, 0 at alpha 0.
const std::vector<uint8_t>& Unpremultiplied() {
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(256 * 256, 0);
    for (uint32_t a = 1; a < 256; ++a)
      for (uint32_t c = 0; c < 256; ++c) t[256 * a + c] = uint8_t(std::min<uint32_t>(255, (c * 255u + a / 2) / a));
    return t;
  }();
  return table;
}

// Stores a file made of its head and of the rows `rows` hands its sink.
bool StoreRows(PDEV* pdev, const RECTL& part, const std::vector<uint8_t>& head,
               const std::function<bool(const PieceSink&)>& rows, std::string& path) {
  if (head.empty()) return false;
  return LookupOrStorePieces(pdev, SIZEL{part.right - part.left, part.bottom - part.top},
                             [&](const PieceSink& sink) { return !sink(head.data(), head.size()) || rows(sink); },
                             path);
}

// Stores the source part as a 24-bit image; with `alpha` the colours, premultiplied by
// it, are divided by it first.
bool StoreColours(PDEV* pdev, SURFOBJ* source, XLATEOBJ* xlate, const RECTL& part,
                  const std::function<uint32_t(int32_t, int32_t)>& alpha, std::string& image) {
  const int32_t w = part.right - part.left, h = part.bottom - part.top;
  const size_t row_bytes = BytesPerScanline(BMF_24BPP, w);
  return StoreRows(pdev, part, BmpHead(BMF_24BPP, w, h, {}), [&](const PieceSink& sink) {
    return VisitPartRows(pdev, source, xlate, part, [&](uint8_t* colours, int32_t y) {
      if (alpha)
        for (int32_t x = 0; x < w; ++x) {
          const uint8_t* divided = Unpremultiplied().data() + 256 * alpha(x, y);
          for (int32_t c = 3 * x; c < 3 * x + 3; ++c) colours[c] = divided[colours[c]];
        }
      return sink(colours, row_bytes);
    });
  }, image);
}

// Stores the part of a 32-bit source whose colours are premultiplied by their own alpha:
// the colours divided by it become the image and the alpha its soft mask. PDF 1.3 has no
// soft mask, so there the pixels at least half transparent are masked out. `image` stays
// empty when nothing of the part is visible. The files are written band by band from the
// source, so no copy of the part is held.
bool StorePerPixel(PDEV* pdev, SURFOBJ* source, XLATEOBJ* xlate, const RECTL& part, std::string& image,
                   std::string& mask_path) {
  const int32_t w = part.right - part.left, h = part.bottom - part.top;
  if (!source->pvScan0 || w <= 0 || h <= 0) return false;
  auto alpha_at = [&](int32_t x, int32_t y) -> uint32_t {
    return static_cast<const uint8_t*>(source->pvScan0)[ptrdiff_t(source->lDelta) * (part.top + y) +
                                                         4 * ptrdiff_t(part.left + x) + 3];
  };
  bool any_visible = false, all_opaque = true;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t a = alpha_at(x, y);
      any_visible = any_visible || a != 0;
      all_opaque = all_opaque && a == 255;
    }
  if (!any_visible) return true;
  if (all_opaque) return StoreColours(pdev, source, xlate, part, nullptr, image);
  if (pdev->jobSettings.pdfVersion == 0) {
    if (!StoreColours(pdev, source, xlate, part, alpha_at, image)) return false;
    std::vector<uint8_t> line(BytesPerScanline(BMF_1BPP, w));
    return StoreRows(pdev, part, BmpHead(BMF_1BPP, w, h, {0x000000, 0xFFFFFF}), [&](const PieceSink& sink) {
      for (int32_t y = h - 1; y >= 0; --y) {
        std::fill(line.begin(), line.end(), uint8_t(0));
        for (int32_t x = 0; x < w; ++x)
          if (alpha_at(x, y) < 128) line[size_t(x) / 8] = uint8_t(line[size_t(x) / 8] | (0x80 >> (x % 8)));
        if (!sink(line.data(), line.size())) return true;
      }
      return true;
    }, mask_path);
  }
  std::vector<uint8_t> line(size_t(w) * 4);
  return StoreRows(pdev, part, AlphaBmpHead(w, h), [&](const PieceSink& sink) {
    return VisitPartRows(pdev, source, xlate, part, [&](uint8_t* colours, int32_t y) {
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t a = alpha_at(x, y);
        const uint8_t* divided = Unpremultiplied().data() + 256 * a;
        uint8_t* p = &line[size_t(x) * 4];
        for (int32_t c = 0; c < 3; ++c) p[c] = divided[colours[3 * x + c]];
        p[3] = uint8_t(a);
      }
      return sink(line.data(), line.size());
    });
  }, image);
}

// The part of the target rectangle on the page, with the source rectangle cut to match,
// so that a copy reaching far off the page makes no bitmap of its whole size. False when
// nothing of it is on the page.
RECTL PagePart(const PDEV* pdev, const RECTL& r) {
  return RECTL{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, pdev->surfaceWidth),
               std::min(r.bottom, pdev->surfaceHeight)};
}

// The page within the clip's bounds: nothing outside it can show.
RECTL VisibleArea(const PDEV* pdev, const CLIPOBJ* clip) {
  RECTL area{0, 0, pdev->surfaceWidth, pdev->surfaceHeight};
  if (clip && clip->iDComplexity != DC_TRIVIAL) {
    const RECTL& b = clip->rclBounds;
    area = RECTL{std::max(area.left, b.left), std::max(area.top, b.top), std::min(area.right, b.right),
                 std::min(area.bottom, b.bottom)};
  }
  return area;
}

RECTL Within(const RECTL& r, const RECTL& area) {
  return RECTL{std::max(r.left, area.left), std::max(r.top, area.top), std::min(r.right, area.right),
               std::min(r.bottom, area.bottom)};
}

bool OnPage(const PDEV* pdev, RECTL& target, RECTL& sourceRect) {
  const RECTL page = PagePart(pdev, target);
  if (Empty(page)) return false;
  sourceRect = AdjustStretchRect(sourceRect, target, page);
  target = page;
  return true;
}

// The part of the source that shows in the visible area and where it lands. The engine
// takes for each target pixel the source pixel under its centre, so source column i covers
// the target from left + i * tw / sw to left + (i + 1) * tw / sw: the columns and rows met
// by the visible pixels, cut to the source bitmap, placed there, reproduce it at the cost
// of the source's size. False when nothing of the source shows.
bool SourcePartVisible(const RECTL& visible, SURFOBJ* source, const RECTL& target, const RECTL& sourceRect,
                       RECTL& part, Placement& at) {
  const int64_t tw = int64_t(target.right) - target.left, th = int64_t(target.bottom) - target.top;
  const int64_t sw = int64_t(sourceRect.right) - sourceRect.left, sh = int64_t(sourceRect.bottom) - sourceRect.top;
  const RECTL page = Within(target, visible);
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

// One piece of a source part along one axis: source units [from, to) placed over
// [low, high).
struct Span {
  int32_t from = 0, to = 0;
  double low = 0, high = 0;
};

// The source part's columns (or rows) split so that no piece is placed beyond the visible
// area: only the first and the last can reach beyond it, and a single column placed over
// its visible share alone shows exactly as it does placed whole.
std::vector<Span> SplitAtEdges(int32_t from, int32_t to, double low, double high, int32_t visibleLow,
                               int32_t visibleHigh) {
  const double step = (high - low) / double(int64_t(to) - from);
  const double first_end = to - from == 1 ? high : low + step, last_start = to - from == 1 ? low : high - step;
  std::vector<Span> spans;
  spans.push_back(Span{from, from + 1, std::max(low, double(visibleLow)), std::min(first_end, double(visibleHigh))});
  if (to - from > 2) spans.push_back(Span{from + 1, to - 1, first_end, last_start});
  if (to - from > 1) spans.push_back(Span{to - 1, to, last_start, std::min(high, double(visibleHigh))});
  return spans;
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
  const bool per_pixel =
      blend && (blend->BlendFunction.AlphaFormat & AC_SRC_ALPHA) && source->iBitmapFormat == BMF_32BPP;
  // Only what shows on the page and inside the clip is worked on: the source pixels met
  // there, each image at the source's own resolution.
  const RECTL visible = VisibleArea(pdev, clip);
  RECTL part{};
  Placement at;
  if (!SourcePartVisible(visible, source, Ordered(*targetRect), *sourceRect, part, at)) return 1;
  auto blend_part = [&](const RECTL& from, const Placement& where) {
    std::string image, mask_path;
    if (per_pixel) {
      if (!StorePerPixel(pdev, source, xlate, from, image, mask_path)) return false;
      if (image.empty()) return true;
    } else if (!StoreColours(pdev, source, xlate, from, nullptr, image)) {
      return false;
    }
    return PlaceFiles(pdev, clip, image, mask_path, where, opacity);
  };
  if (!FarBeyondPage(pdev, at)) return blend_part(part, at) ? 1 : 0;
  // Readers scale an image to its whole placement: source pixels spread far beyond the
  // page are placed as pieces, the edge pixels each over their visible share only.
  const RECTL& v = at.covered;
  for (const Span& x : SplitAtEdges(part.left, part.right, at.left, at.right, v.left, v.right))
    for (const Span& y : SplitAtEdges(part.top, part.bottom, at.top, at.bottom, v.top, v.bottom)) {
      Placement piece{x.low, y.low, x.high, y.high, {}};
      piece.covered = Within(RECTL{int32_t(std::floor(x.low)), int32_t(std::floor(y.low)), int32_t(std::ceil(x.high)),
                                   int32_t(std::ceil(y.high))},
                             v);
      if (Empty(piece.covered)) continue;
      if (!blend_part(RECTL{x.from, y.from, x.to, y.to}, piece)) return 0;
    }
  return 1;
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
  const RECTL area = Within(PagePart(pdev, *bounds), VisibleArea(pdev, clip));
  if (Empty(area)) return 1;
  return ShadeGradient(pdev, clip, vertices, vertexCount, mesh, meshCount, area, mode) ? 1 : 0;
}

}  // extern "C"
