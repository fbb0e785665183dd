// Bit-block transfers, copies and stretching with raster operations. A target that is
// a device surface has no bits: the result is drawn into a temporary 24-bit bitmap and
// handed to the driver's copy hook, as the engine does for a printer surface.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine_objects.h"

using namespace engine;

namespace {

// One pixel of a surface as a device colour (blue low), through the translation.
uint32_t read_pixel(const SURFOBJ* so, int32_t x, int32_t y, XLATEOBJ* xlate) {
  const uint8_t* line = static_cast<const uint8_t*>(so->pvScan0) + so->lDelta * y;
  uint32_t value = 0;
  switch (so->iBitmapFormat) {
    case BMF_1BPP: value = (line[x / 8] >> (7 - x % 8)) & 1; break;
    case BMF_4BPP: value = (line[x / 2] >> (x % 2 ? 0 : 4)) & 0xF; break;
    case BMF_8BPP: value = line[x]; break;
    case BMF_16BPP: {
      const uint32_t v = line[2 * x] | (line[2 * x + 1] << 8);  // 5-5-5
      value = ((v & 0x1F) << 3) | (((v >> 5) & 0x1F) << 11) | (((v >> 10) & 0x1F) << 19);
      return value;
    }
    case BMF_24BPP: value = line[3 * x] | (line[3 * x + 1] << 8) | (line[3 * x + 2] << 16); break;
    case BMF_32BPP: value = line[4 * x] | (line[4 * x + 1] << 8) | (line[4 * x + 2] << 16); break;
    default: return 0;
  }
  return XLATEOBJ_iXlate(xlate, value);
}

// Stores a pixel value (a device colour for 24 and 32 bits, an index below that) in the
// surface's own format.
void write_pixel(SURFOBJ* so, int32_t x, int32_t y, uint32_t colour) {
  uint8_t* line = static_cast<uint8_t*>(so->pvScan0) + so->lDelta * y;
  switch (so->iBitmapFormat) {
    case BMF_1BPP: {
      const uint8_t bit = uint8_t(0x80 >> (x % 8));
      line[x / 8] = uint8_t((colour & 1) ? (line[x / 8] | bit) : (line[x / 8] & ~bit));
      break;
    }
    case BMF_4BPP: {
      const int shift = x % 2 ? 0 : 4;
      line[x / 2] = uint8_t((line[x / 2] & ~(0xF << shift)) | ((colour & 0xF) << shift));
      break;
    }
    case BMF_8BPP: line[x] = uint8_t(colour); break;
    case BMF_32BPP: line[4 * x + 3] = 0; [[fallthrough]];
    case BMF_24BPP: {
      uint8_t* p = line + (so->iBitmapFormat == BMF_32BPP ? 4 : 3) * x;
      p[0] = uint8_t(colour);
      p[1] = uint8_t(colour >> 8);
      p[2] = uint8_t(colour >> 16);
      break;
    }
    default: break;
  }
}

void write_pixel24(SURFOBJ* so, int32_t x, int32_t y, uint32_t colour) { write_pixel(so, x, y, colour); }

uint32_t read_pixel24(const SURFOBJ* so, int32_t x, int32_t y) {
  return read_pixel(so, x, y, nullptr);
}

// A source pixel as the target holds it: indices stay indices between bitmaps of one
// format; a colour onto a 1-bit target is 1 for white and 0 for anything else.
uint32_t source_value(const SURFOBJ* source, const SURFOBJ* target, int32_t x, int32_t y,
                      XLATEOBJ* xlate) {
  const uint32_t format = target->iType == STYPE_DEVICE ? uint32_t(BMF_24BPP) : target->iBitmapFormat;
  if (format == source->iBitmapFormat && format < BMF_16BPP) return read_pixel(source, x, y, nullptr);
  const uint32_t colour = read_pixel(source, x, y, xlate);
  if (format == BMF_1BPP) return (colour & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
  return colour;
}

bool rop_uses_source(uint8_t rop3) { return ((rop3 >> 2) & 0x33) != (rop3 & 0x33); }

// A raster operation on every bit of the words at once: each bit of rop3 set adds the
// bits whose (pattern, source, destination) values index it.
uint32_t rop_bits(uint8_t rop3, uint32_t d, uint32_t s, uint32_t p) {
  uint32_t out = 0;
  for (int index = 0; index < 8; ++index)
    if ((rop3 >> index) & 1) out |= (index & 4 ? p : ~p) & (index & 2 ? s : ~s) & (index & 1 ? d : ~d);
  return out;
}

// The operation on a colour's three bytes.
uint32_t apply_rop(uint8_t rop3, uint32_t d, uint32_t s, uint32_t p) { return rop_bits(rop3, d, s, p) & 0xFFFFFF; }

// The brush colour at a target pixel, from the solid colour or the pattern bitmap.
uint32_t pattern_pixel(BRUSHOBJ* bo, const POINTL* origin, int32_t x, int32_t y) {
  if (!bo) return 0;
  if (bo->iSolidColor != 0xFFFFFFFF) return bo->iSolidColor;
  Brush* b = brush_of(bo);
  Surface* pat = surface_of(b->pattern);
  if (!pat || !pat->so.pvScan0) return 0;
  const int64_t w = pat->so.sizlBitmap.cx, h = pat->so.sizlBitmap.cy;
  if (w <= 0 || h <= 0) return 0;
  const int64_t ox = origin ? origin->x : 0, oy = origin ? origin->y : 0;
  const int64_t px = ((x - ox) % w + w) % w, py = ((y - oy) % h + h) % h;
  return read_pixel(&pat->so, int32_t(px), int32_t(py), b->xlate);
}

bool mask_bit(const SURFOBJ* mask, int64_t x, int64_t y) {
  if (!mask || x < 0 || y < 0 || x >= mask->sizlBitmap.cx || y >= mask->sizlBitmap.cy) return true;
  return read_pixel(mask, int32_t(x), int32_t(y), nullptr) != 0;
}

constexpr uint32_t kBandBytes = 0x200000;

struct Target {
  SURFOBJ* drawn = nullptr;  // where pixels go
  HSURF temp = nullptr;      // the temporary bitmap for a device target
  int32_t dx = 0, dy = 0;    // offset of target coordinates in `drawn`
};

// Prepares the pixels to draw into; for a device surface a white temporary bitmap of
// the target rectangle's size over `pixels`, which the bands of one drawing share.
bool open_target(SURFOBJ* target, const RECTL& rect, std::vector<uint8_t>& pixels, Target& t) {
  if (target->iType != STYPE_DEVICE) {
    if (!target->pvScan0 || bits_per_pixel(target->iBitmapFormat) == 0 ||
        target->iBitmapFormat == BMF_16BPP) {
      EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
      return false;
    }
    t.drawn = target;
    return true;
  }
  const SIZEL size{rect.right - rect.left, rect.bottom - rect.top};
  const int64_t stride = (int64_t(size.cx) * 3 + 3) / 4 * 4;
  const size_t bytes = size_t(stride * size.cy);
  try {
    if (pixels.size() < bytes) pixels.resize(bytes);
  } catch (const std::bad_alloc&) {
    EngSetLastError(ENG_ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  t.temp = EngCreateBitmap(size, uint32_t(stride), BMF_24BPP, BMF_TOPDOWN, pixels.data());
  if (!t.temp) return false;
  t.drawn = EngLockSurface(t.temp);
  std::memset(pixels.data(), 0xFF, bytes);
  t.dx = -rect.left;
  t.dy = -rect.top;
  return true;
}

// The rows of one band of a device drawing: its temporary bitmap holds at most 2 MB,
// as the engine bands a printer's page, so a drawing as large as the page is never held
// or copied whole.
int32_t band_rows(int32_t width) {
  const int64_t line = (int64_t(std::max(width, 1)) * 3 + 3) / 4 * 4;
  return int32_t(std::max<int64_t>(1, kBandBytes / line));
}

// Hands a band's temporary bitmap to the device's copy hook and frees it; a band in
// which nothing was drawn is only freed.
int close_target(SURFOBJ* target, CLIPOBJ* clip, const RECTL& rect, Target& t, bool drawn) {
  if (!t.temp) return 1;
  int ok = 1;
  auto copy = reinterpret_cast<PFN_DrvCopyBits>(EngHostGetHook(target->hdev, INDEX_DrvCopyBits));
  if (drawn && copy && (surface_of(target)->hooks & HOOK_COPYBITS)) {
    RECTL r = rect;
    POINTL origin{0, 0};
    ok = copy(target, t.drawn, clip, nullptr, &r, &origin);
  }
  EngUnlockSurface(t.drawn);
  EngDeleteSurface(t.temp);
  return ok;
}

RECTL clamp_to(const RECTL& r, const SURFOBJ* so) {
  if (so->iType == STYPE_DEVICE) return r;
  return RECTL{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, so->sizlBitmap.cx),
               std::min(r.bottom, so->sizlBitmap.cy)};
}

bool well_ordered(const RECTL& r) { return r.left < r.right && r.top < r.bottom; }

RECTL ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

// The source offset (from the source rectangle's first edge) of the pixel under the
// centre of the target pixel at offset `at` (from the target rectangle's first edge) when
// `source` pixels are stretched over `target` ones. Either extent may be negative: a
// rectangle given right to left (or bottom to top) mirrors the image, its first edge
// being the exclusive one, so the pixel beside it is the first in its order. Rectangles
// may span the whole coordinate range, so the product takes 128 bits.
int64_t stretched(int64_t at, int64_t target, int64_t source) {
  const __int128 num = (__int128(at) * 2 + 1) * source, den = __int128(target) * 2;
  __int128 q = num / den;
  if (num % den != 0 && (num < 0) != (den < 0)) --q;  // rounded down, not toward zero
  return int64_t(q);
}

bool inside(const SURFOBJ* so, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < so->sizlBitmap.cx && y < so->sizlBitmap.cy;
}

}  // namespace

// The part of rect that can show: on the surface (a device surface is its page) and
// inside the clip's bounds.
RECTL engine::visible_part(const SURFOBJ* target, CLIPOBJ* clip, const RECTL& rect) {
  RECTL r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, target->sizlBitmap.cx),
          std::min(rect.bottom, target->sizlBitmap.cy)};
  if (clip && clip->iDComplexity != DC_TRIVIAL) {
    r.left = std::max(r.left, clip->rclBounds.left);
    r.top = std::max(r.top, clip->rclBounds.top);
    r.right = std::min(r.right, clip->rclBounds.right);
    r.bottom = std::min(r.bottom, clip->rclBounds.bottom);
  }
  return r;
}

engine::ClipSpans::ClipSpans(CLIPOBJ* clip, const RECTL& area) {
  if (!clip || clip->iDComplexity == DC_TRIVIAL) {
    spans_.push_back(Span{area.left, area.right});
    trivial_ = true;
    return;
  }
  for (const RECTL& r : clip_of(clip)->rects) {
    const RECTL cut{std::max(r.left, area.left), std::max(r.top, area.top), std::min(r.right, area.right),
                    std::min(r.bottom, area.bottom)};
    if (cut.left < cut.right && cut.top < cut.bottom) waiting_.push_back(cut);
  }
  std::sort(waiting_.begin(), waiting_.end(), [](const RECTL& a, const RECTL& b) { return a.top < b.top; });
}

const std::vector<engine::Span>& engine::ClipSpans::row(int32_t y) {
  if (trivial_) return spans_;
  // Rows come in increasing order; the spans are only merged again when a rectangle
  // starts or ends, so a row costs its own spans, not the clip's rectangle count.
  bool changed = false;
  const size_t before = active_.size();
  active_.erase(std::remove_if(active_.begin(), active_.end(), [&](const RECTL& r) { return r.bottom <= y; }),
                active_.end());
  changed = active_.size() != before;
  while (next_ < waiting_.size() && waiting_[next_].top <= y) {
    active_.push_back(waiting_[next_++]);
    changed = true;
  }
  if (changed) {
    spans_.clear();
    for (const RECTL& r : active_) spans_.push_back(Span{r.left, r.right});
    std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
    size_t out = 0;
    for (const Span& s : spans_) {
      if (out && s.left <= spans_[out - 1].right) spans_[out - 1].right = std::max(spans_[out - 1].right, s.right);
      else spans_[out++] = s;
    }
    spans_.resize(out);
  }
  return spans_;
}

namespace {

class TargetCanvas final : public Canvas {
 public:
  explicit TargetCanvas(const Target& t) : t_(t) {}
  uint32_t get(int32_t x, int32_t y) const override { return read_pixel24(t_.drawn, x + t_.dx, y + t_.dy); }
  void set(int32_t x, int32_t y, uint32_t colour) override { write_pixel24(t_.drawn, x + t_.dx, y + t_.dy, colour); }

 private:
  const Target& t_;
};

// Walks the visible rows of rect top-down, each with its spans inside the clip. A device
// target is drawn band by band, each band handed to the copy hook before the next is
// made.
template <typename Row>
int draw_rows(SURFOBJ* target, CLIPOBJ* clip, const RECTL& wanted, Row row) {
  const RECTL rect = visible_part(target, clip, wanted);
  if (!well_ordered(rect)) return 1;
  ClipSpans spans(clip, rect);
  const int32_t rows = target->iType == STYPE_DEVICE ? band_rows(rect.right - rect.left)
                                                     : rect.bottom - rect.top;
  int ok = 1;
  std::vector<uint8_t> pixels;
  for (int32_t top = rect.top; top < rect.bottom && ok; top += std::min(rows, rect.bottom - top)) {
    const RECTL band{rect.left, top, rect.right, top + std::min(rows, rect.bottom - top)};
    Target t;
    if (!open_target(target, band, pixels, t)) return 0;
    TargetCanvas canvas(t);
    bool drawn = false;
    for (int32_t y = band.top; y < band.bottom; ++y) {
      const std::vector<Span>& row_spans = spans.row(y);
      if (row_spans.empty()) continue;
      row(y, row_spans, canvas);
      drawn = true;
    }
    ok = close_target(target, clip, band, t, drawn);
  }
  return ok;
}

// Visits every pixel of rect inside the clip; `pixel`(x, y, colour) changes the colour
// in place and returns false to leave the pixel alone.
template <typename Pixel>
int draw_area(SURFOBJ* target, CLIPOBJ* clip, const RECTL& rect, Pixel pixel) {
  return draw_rows(target, clip, rect, [&](int32_t y, const std::vector<Span>& spans, Canvas& canvas) {
    for (const Span& span : spans)
      for (int32_t x = span.left; x < span.right; ++x) {
        uint32_t colour = canvas.get(x, y);
        if (pixel(x, y, colour)) canvas.set(x, y, colour);
      }
  });
}

}  // namespace

int engine::draw_area_of(SURFOBJ* target, CLIPOBJ* clip, const RECTL& rect,
                         const std::function<bool(int32_t, int32_t, uint32_t&)>& pixel) {
  return draw_area(target, clip, rect, pixel);
}

int engine::draw_rows_of(SURFOBJ* target, CLIPOBJ* clip, const RECTL& rect,
                         const std::function<void(int32_t, const std::vector<Span>&, Canvas&)>& row) {
  return draw_rows(target, clip, rect, row);
}

extern "C" {

ENGINE_API uint8_t EngApplyRop3(uint8_t rop3, uint8_t d, uint8_t s, uint8_t p) {
  // Each result bit picks the rop bit indexed by (pattern, source, destination).
  return uint8_t(rop_bits(rop3, d, s, p));
}

ENGINE_API int EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                         XLATEOBJ* xlate, const RECTL* target_rect, const POINTL* source_point,
                         const POINTL* mask_point, BRUSHOBJ* brush, const POINTL* brush_origin,
                         ROP4 rop4) {
  if (!target || !target_rect) {
    EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
    return 0;
  }
  const uint8_t fore = uint8_t(rop4), back = uint8_t(rop4 >> 8);
  if ((rop_uses_source(fore) || rop_uses_source(back)) &&
      (!source || !source->pvScan0 || !source_point)) {
    EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
    return 0;
  }
  return draw_area(target, clip, clamp_to(*target_rect, target), [&](int32_t x, int32_t y,
                                                                        uint32_t& d) {
    const int64_t ox = int64_t(x) - target_rect->left, oy = int64_t(y) - target_rect->top;
    uint32_t s = 0;
    if (source && source_point) {
      const int64_t sx = source_point->x + ox, sy = source_point->y + oy;
      if (!inside(source, sx, sy)) return false;
      s = source_value(source, target, int32_t(sx), int32_t(sy), xlate);
    }
    const bool m = mask_bit(mask, (mask_point ? mask_point->x : 0) + ox,
                            (mask_point ? mask_point->y : 0) + oy);
    d = apply_rop(m ? fore : back, d, s, pattern_pixel(brush, brush_origin, x, y));
    return true;
  });
}

ENGINE_API int EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                           const RECTL* target_rect, const POINTL* source_point) {
  return EngBitBlt(target, source, nullptr, clip, xlate, target_rect, source_point, nullptr,
                   nullptr, nullptr, 0xCCCC);
}

ENGINE_API int EngStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                             XLATEOBJ* xlate, COLORADJUSTMENT* /*adjust*/,
                             const POINTL* /*halftone_origin*/, const RECTL* target_rect,
                             const RECTL* source_rect, const POINTL* mask_point,
                             uint32_t /*mode*/) {
  if (!target || !source || !source->pvScan0 || !target_rect || !source_rect) {
    EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int64_t tw = int64_t(target_rect->right) - target_rect->left;
  const int64_t th = int64_t(target_rect->bottom) - target_rect->top;
  const int64_t sw = int64_t(source_rect->right) - source_rect->left;
  const int64_t sh = int64_t(source_rect->bottom) - source_rect->top;
  if (tw == 0 || th == 0 || sw == 0 || sh == 0) return 1;
  // Mirrored rectangles are drawn in the order of their own edges.
  return draw_area(target, clip, clamp_to(ordered(*target_rect), target), [&](int32_t x, int32_t y,
                                                                  uint32_t& d) {
    const int64_t fx = stretched(int64_t(x) - target_rect->left, tw, sw);
    const int64_t fy = stretched(int64_t(y) - target_rect->top, th, sh);
    const int64_t sx = source_rect->left + fx, sy = source_rect->top + fy;
    if (!inside(source, sx, sy)) return false;
    if (!mask_bit(mask, (mask_point ? mask_point->x : 0) + fx, (mask_point ? mask_point->y : 0) + fy))
      return false;
    d = read_pixel(source, int32_t(sx), int32_t(sy), xlate);
    return true;
  });
}

ENGINE_API int EngAlphaBlend(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                             const RECTL* target_rect, const RECTL* source_rect, const BLENDOBJ* blend) {
  if (!target || !source || !source->pvScan0 || !target_rect || !source_rect || !blend) {
    EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
    return 0;
  }
  const RECTL to = ordered(*target_rect);
  const int64_t tw = int64_t(to.right) - to.left, th = int64_t(to.bottom) - to.top;
  const int64_t sw = int64_t(source_rect->right) - source_rect->left;
  const int64_t sh = int64_t(source_rect->bottom) - source_rect->top;
  if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return 1;
  const uint32_t constant = blend->BlendFunction.SourceConstantAlpha;
  const bool per_pixel =
      (blend->BlendFunction.AlphaFormat & AC_SRC_ALPHA) && source->iBitmapFormat == BMF_32BPP;
  return draw_area(target, clip, clamp_to(to, target), [&](int32_t x, int32_t y, uint32_t& d) {
    const int64_t wide_x = source_rect->left + stretched(int64_t(x) - to.left, tw, sw);
    const int64_t wide_y = source_rect->top + stretched(int64_t(y) - to.top, th, sh);
    if (!inside(source, wide_x, wide_y)) return false;
    const int32_t sx = int32_t(wide_x), sy = int32_t(wide_y);
    const uint32_t s = read_pixel(source, sx, sy, xlate);
    // A per-pixel source is premultiplied by its alpha; the constant alpha scales both.
    const uint8_t* line = static_cast<const uint8_t*>(source->pvScan0) + source->lDelta * sy;
    const double alpha = (per_pixel ? line[4 * sx + 3] : 255) * constant / (255.0 * 255.0);
    const double source_scale = per_pixel ? constant / 255.0 : alpha;
    uint32_t out = 0;
    for (int b = 0; b < 3; ++b) {
      const double v = ((s >> (8 * b)) & 0xFF) * source_scale + ((d >> (8 * b)) & 0xFF) * (1.0 - alpha);
      out |= uint32_t(std::min(255L, std::lround(v))) << (8 * b);
    }
    d = out;
    return true;
  });
}

}  // extern "C"
