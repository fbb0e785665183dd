// The blit hooks: copies of bitmaps become images, pattern fills vector fills, XOR and
// AND sequences images with masks, and other raster codes run their two-operand steps
// with images, brush fills and the engine on temporary bitmaps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "bitmap_output.h"
#include "brush_patterns.h"
#include "document_close.h"
#include "driver_exports.h"
#include "hook_order.h"
#include "path_output.h"
#include "pdev.h"
#include "pdf_calls.h"
#include "rop_step_table.h"

namespace printbridge {

PendingXorBitmap::~PendingXorBitmap() { DeleteTempBitmap(bitmap, handle); }

namespace {

// Blend modes of the PDF library's ExtGState records.
constexpr int32_t kBlendNormal = 0, kBlendMultiply = 1, kBlendLighten = 5, kBlendDifference = 10;

// How a two-operand raster code (its index op, with the operand O and the destination D)
// is drawn by PDF means: D inverted first (a difference with white), O inverted, and O
// drawn with a blend mode. For channels of 0 and 1 each row is exact; for the values
// between, the blend is the nearest continuous form of the logical operation.
struct OpBlend {
  bool invertDestination, invertOperand;
  int32_t blend;
};
constexpr OpBlend kOpBlends[16] = {
    {false, false, kBlendNormal},      // 0 black (a fill)
    {true, true, kBlendMultiply},      // 1 not (O or D) = not O and not D
    {false, true, kBlendMultiply},     // 2 D and not O
    {false, true, kBlendNormal},       // 3 not O
    {true, false, kBlendMultiply},     // 4 O and not D
    {true, false, kBlendNormal},       // 5 not D (a fill)
    {false, false, kBlendDifference},  // 6 O xor D
    {true, true, kBlendLighten},       // 7 not (O and D) = not O or not D
    {false, false, kBlendMultiply},    // 8 O and D
    {false, true, kBlendDifference},   // 9 not (O xor D) = not O xor D
    {false, false, kBlendNormal},      // A D (nothing)
    {false, true, kBlendLighten},      // B D or not O
    {false, false, kBlendNormal},      // C O
    {true, false, kBlendLighten},      // D O or not D
    {false, false, kBlendLighten},     // E O or D
    {false, false, kBlendNormal},      // F white (a fill)
};

// What each two-operand code leaves on white paper, where PDF 1.3 has no blend modes to
// draw it over what lies below: white (the page as it is), black, the inverted operand or
// the operand.
enum OnWhite : uint8_t { kStaysWhite, kBlack, kInverse, kSame };
constexpr OnWhite kOnWhite[16] = {kBlack, kBlack, kInverse, kInverse, kBlack,      kBlack,
                                  kInverse, kInverse, kSame, kSame, kStaysWhite, kStaysWhite,
                                  kSame,  kSame,  kStaysWhite, kStaysWhite};

bool BlendsAvailable(const PDEV* pdev) { return pdev->jobSettings.pdfVersion != 0; }

void CloseOpenClip(PDEV* pdev) {
  if (pdev->clipActive) EndOpenClip(pdev);
  pdev->clipActive = 0;
  pdev->job.saved_clip.reset();
}

// A graphics state of its own in which every state record carries the blend mode. With
// `isolate` the images placed inside are not paired with masks or held by the blit
// history: they are this operation's, not a sprite's.
class BlendScope {
 public:
  BlendScope(PDEV* pdev, int32_t blend, bool isolate) : pdev_(pdev), ctx_(pdev->job.pdf_context.get()) {
    if (!ctx_) return;
    // An open clip is closed first so that the state pushed here is the one popped.
    CloseOpenClip(pdev_);
    if (!ReportDriverError(pdev_, PdfPushState(ctx_))) return;
    open_ = true;
    saved_blend_ = ctx_->blendMode;
    ctx_->blendMode = blend;
    if (isolate) {
      isolated_ = true;
      saved_last_ = ctx_->lastBltRop4;
      saved_prev_ = ctx_->prevRop4;
      ctx_->lastBltRop4 = ctx_->prevRop4 = 0;
    }
  }
  ~BlendScope() { Close(); }
  bool open() const { return open_; }
  bool Close() {
    if (!open_) return false;
    open_ = false;
    CloseOpenClip(pdev_);
    ctx_->blendMode = saved_blend_;
    if (isolated_) {
      ctx_->lastBltRop4 = saved_last_;
      ctx_->prevRop4 = saved_prev_;
    }
    return ReportDriverError(pdev_, PdfPopState(ctx_));
  }

 private:
  PDEV* pdev_;
  PdfOutputContext* ctx_;
  bool open_ = false, isolated_ = false;
  int32_t saved_blend_ = 0;
  uint32_t saved_last_ = 0, saved_prev_ = 0;
};

}  // namespace

void FlushPendingXorBitmap(PDEV* pdev) {
  std::unique_ptr<PendingXorBitmap> pending = std::move(pdev->pendingXorBitmap);
  if (!pending || !pending->bitmap) return;
  const SIZEL size{pending->target.right - pending->target.left,
                   pending->target.bottom - pending->target.top};
  // An XOR bitmap no mask or fill took is drawn as XOR draws: a difference with what
  // lies below (its inverse on white; at PDF 1.3 the inverse itself). One the AND that
  // follows holds stays plain.
  const PdfOutputContext* ctx = pdev->job.pdf_context.get();
  const bool held = ctx && ctx->lastBltRop4 == 0x8888;
  if (!BlendsAvailable(pdev) && !held) {
    const RECTL whole{0, 0, pending->bitmap->sizlBitmap.cx, pending->bitmap->sizlBitmap.cy};
    EngBitBlt(pending->bitmap, nullptr, nullptr, nullptr, nullptr, &whole, nullptr, nullptr, nullptr,
              nullptr, 0x5555);
  }
  BlendScope scope(pdev, kBlendDifference, false);
  if (!scope.open()) return;
  EmitBitmapImage(pdev, pending->bitmap, nullptr, nullptr,
                  POINTL{pending->target.left, pending->target.top}, &size);
}

bool FillPathOnly(PDEV* pdev, PATHOBJ* path, int modeFlags) {
  const PendingXorBitmap* pending = pdev->pendingXorBitmap.get();
  if (!pending || !pending->bitmap || !path || PointCount(path) == 0) return true;
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  if (!ReportDriverError(pdev, PdfPushState(ctx))) return false;
  bool ok = EmitPath(pdev, path, nullptr);
  if (!ok) {
    ReportDriverError(pdev, ctx ? ctx->errorCode : kErrUnknown);
  } else if (!(pdev->flags & kPdevAborted)) {
    const SIZEL size{pending->target.right - pending->target.left,
                     pending->target.bottom - pending->target.top};
    ok = ReportDriverError(pdev, PdfClipWithPath(ctx, modeFlags)) &&
         EmitBitmapImage(pdev, pending->bitmap, nullptr, nullptr,
                         POINTL{pending->target.left, pending->target.top}, &size);
  }
  return ReportDriverError(pdev, PdfPopState(ctx)) && ok;
}

namespace {

PDEV* PdevOf(SURFOBJ* surface) { return GetPdevFromSurface(surface); }

// The part of a rectangle that can show: on the target (a device surface is the page)
// and inside the clip's bounds. Tiles and temporary bitmaps never reach beyond it.
RECTL VisiblePart(const SURFOBJ* target, const CLIPOBJ* clip, const RECTL& r) {
  RECTL v{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, target->sizlBitmap.cx),
          std::min(r.bottom, target->sizlBitmap.cy)};
  if (clip && clip->iDComplexity != DC_TRIVIAL) {
    v.left = std::max(v.left, clip->rclBounds.left);
    v.top = std::max(v.top, clip->rclBounds.top);
    v.right = std::min(v.right, clip->rclBounds.right);
    v.bottom = std::min(v.bottom, clip->rclBounds.bottom);
  }
  return v;
}

int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The first tile start at or before `at` of tiles `size` apart that pass through `phase`.
int64_t TileStart(int64_t at, int64_t phase, int64_t size) {
  return at - (((at - phase) % size) + size) % size;
}

bool FillBlackOrWhite(SURFOBJ* target, CLIPOBJ* clip, const RECTL& rect, uint8_t code) {
  BRUSHOBJ solid{};
  const uint32_t colour = code == 0xFF ? 0xFFFFFF : 0;
  solid.iSolidColor = colour;
  if (target->iType != STYPE_DEVICE) {
    // On a bitmap the engine inverts the destination itself.
    return EngBitBlt(target, nullptr, nullptr, clip, nullptr, &rect, nullptr, nullptr, &solid,
                     nullptr, code == 0x55 ? 0x5555 : 0xF0F0) != 0;
  }
  PDEV* pdev = GetPdevFromSurface(target);
  if (code == 0x55 && pdev && BlendsAvailable(pdev)) {
    // The destination inverted: white drawn as a difference. (At PDF 1.3, without
    // blends, the black fill is what inverting white paper gives.)
    BlendScope scope(pdev, kBlendDifference, true);
    if (!scope.open()) return false;
    solid.iSolidColor = 0xFFFFFF;
    const bool ok = PaintRegion(target, clip, &rect, &solid, 0xFFFF);
    return scope.Close() && ok;
  }
  return PaintRegion(target, clip, &rect, &solid, uint32_t(code) * 0x101);
}

// The destination inverted inside the rectangle (already clipped by the caller's state):
// white filled as a difference.
bool InvertDestination(PDEV* pdev, const RECTL& rect) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  const float k = PointsPerPixel(pdev);
  const int32_t saved = ctx ? ctx->blendMode : 0;
  if (ctx) ctx->blendMode = kBlendDifference;
  int code = PdfSetGraphState(ctx, 0.0f, 0);
  if (!code) code = PdfSetColor(ctx, false, 0xFFFFFF);
  if (!code) code = PdfRect(ctx, rect.left * k, rect.right * k, rect.top * k, rect.bottom * k);
  if (!code) code = PDF_CALL(ctx, Paint, int32_t(PL_PAINT_FILL_EVENODD));
  if (ctx) ctx->blendMode = saved;
  return ReportDriverError(pdev, code);
}

// A 24-bit tile placed with the pixels of the key colour (device order) masked out: at
// PDF 1.3, without blend modes, an AND leaves the page alone where the source is white
// and an OR where it is black.
bool EmitKeyedTile(PDEV* pdev, SURFOBJ* tile, const POINTL& at, uint32_t key) {
  const int32_t w = tile->sizlBitmap.cx, h = tile->sizlBitmap.cy;
  TempBitmap mask;
  if (!mask.Make(pdev, w, h, BMF_1BPP)) return false;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* from = static_cast<const uint8_t*>(tile->pvScan0) + tile->lDelta * y;
    uint8_t* to = static_cast<uint8_t*>(mask.so->pvScan0) + mask.so->lDelta * y;
    std::fill(to, to + (w + 7) / 8, uint8_t(0));
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = from[3 * x] | uint32_t(from[3 * x + 1]) << 8 | uint32_t(from[3 * x + 2]) << 16;
      if (c == key) to[x / 8] = uint8_t(to[x / 8] | (0x80 >> (x % 8)));
    }
  }
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  std::string image, hidden;
  if (!LookupOrStoreImage(pdev, tile, {}, image) || !LookupOrStoreImage(pdev, mask.so, {0x000000, 0xFFFFFF}, hidden))
    return NoBitmapFile(pdev);
  const float k = PointsPerPixel(pdev);
  int code = PdfSetGraphState(ctx, 1.0f, 2);
  if (!code) code = PdfPlaceImage(ctx, image, hidden, at.x * k, at.y * k, w * k, h * k);
  return ReportDriverError(pdev, code);
}

// The tile (24-bit) as one tiling pattern filling the rectangle (device pixels), a tile's
// top-left corner at the phase: the page costs one cell whatever the number of tiles.
// The cell is drawn plainly; a blend of the raster code applies to the fill.
bool FillWithTilePattern(PDEV* pdev, SURFOBJ* tile, const RECTL& rect, int64_t phase_x, int64_t phase_y) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  if (!ctx) return false;
  std::string path;
  if (!LookupOrStoreImage(pdev, tile, {}, path)) return NoBitmapFile(pdev);
  const float k = PointsPerPixel(pdev);
  const float w = float(tile->sizlBitmap.cx) * k, h = float(tile->sizlBitmap.cy) * k;
  // As for a pattern brush, the cell is drawn in the pattern's own upward space.
  TilingParams tiling{1, 1, {0, 0, w, h}, w, h, 1,
                      {1, 0, 0, 1, float(phase_x) * k, ctx->pageHeight - float(phase_y) * k}, nullptr};
  if (!ReportDriverError(pdev, PDF_CALL(ctx, BgnPattern1, &tiling))) return false;
  const int32_t blend = ctx->blendMode;
  ctx->blendMode = 0;
  int code = PdfSetGraphState(ctx, 1.0f, 2);
  if (!code) code = PdfPlaceImage(ctx, path, "", 0, -h, w, h);
  ctx->blendMode = blend;
  int32_t number = 0;
  const int end = PDF_CALL(ctx, EndPattern1, &tiling, &number);
  if (!code) code = end;
  if (!code) code = PdfSetGraphState(ctx, 0.0f, 0);
  if (!code) code = PdfSetPatternFill(ctx, number, false);
  if (!code) code = PdfRect(ctx, rect.left * k, rect.right * k, rect.top * k, rect.bottom * k);
  if (!code) code = PDF_CALL(ctx, Paint, int32_t(PL_PAINT_FILL_EVENODD));
  return ReportDriverError(pdev, code);
}

// Lays the source rectangle as tiles over the target rectangle with the two-operand code.
// On the page, a brush's tiles (given with their origin) are one tiling pattern when
// more than one tile shows; a source is placed as images.
bool TileBrushPattern(PDEV* pdev, SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                      const RECTL& targetRect, const RECTL& sourceRect, const POINTL* origin,
                      uint8_t op) {
  const uint8_t code = uint8_t(op * 0x11);
  if (code == 0x00 || code == 0x55 || code == 0xFF) return FillBlackOrWhite(target, clip, targetRect, code);
  if (code == 0xAA) return true;
  const int64_t tw = int64_t(sourceRect.right) - sourceRect.left;
  const int64_t th = int64_t(sourceRect.bottom) - sourceRect.top;
  if (tw <= 0 || th <= 0 || tw > INT32_MAX || th > INT32_MAX) return false;
  // Only the tiles over the visible part are laid: a rectangle far larger than the page
  // costs what the page shows.
  const RECTL visible = VisiblePart(target, clip, targetRect);
  if (Empty(visible)) return true;
  const int64_t phase_x = origin ? origin->x : targetRect.left;
  const int64_t phase_y = origin ? origin->y : targetRect.top;
  const int64_t first_x = TileStart(visible.left, phase_x, tw);
  const int64_t first_y = TileStart(visible.top, phase_y, th);
  const bool device = target->iType == STYPE_DEVICE;
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  bool pushed = false;
  // On the page the code becomes a blend of the (perhaps inverted) tiles over the (perhaps
  // inverted) destination; a plain copy stays the plain placement it always was.
  const OpBlend how = kOpBlends[op & 0xF];
  const bool blended = device && op != 0xC;
  std::unique_ptr<BlendScope> scope;
  if (device) {
    FlushPendingOutput(pdev, 0, nullptr);
    if (blended) {
      scope = std::make_unique<BlendScope>(pdev, kBlendNormal, true);
      if (!scope->open()) return false;
    }
    // Tiles cut at the rectangle's edges: the whole tile is placed inside a clip.
    const float k = PointsPerPixel(pdev);
    if (!ReportDriverError(pdev, PdfPushState(ctx))) return false;
    pushed = true;
    if (!ReportDriverError(pdev, PdfRect(ctx, visible.left * k, visible.right * k,
                                         visible.top * k, visible.bottom * k)) ||
        !ReportDriverError(pdev, PdfClipWithRecordedPath(ctx)) ||
        (blended && how.invertDestination && BlendsAvailable(pdev) && !InvertDestination(pdev, visible))) {
      PdfPopState(ctx);
      return false;
    }
    if (ctx && blended) ctx->blendMode = how.blend;
  }
  // Without blends the tiles draw what the code leaves on white paper; an AND leaves the
  // page alone where the source is white.
  int64_t key = -1;
  bool invert = blended && how.invertOperand;
  bool ok = true;
  bool skip = false;
  if (blended && !BlendsAvailable(pdev)) {
    const OnWhite result = kOnWhite[op & 0xF];
    invert = result == kInverse;
    if (op == 8) key = 0xFFFFFF;
    skip = result == kStaysWhite || result == kBlack;
    if (result == kBlack) {
      const float k = PointsPerPixel(pdev);
      int code = PdfSetGraphState(ctx, 0.0f, 0);
      if (!code) code = PdfSetColor(ctx, false, 0x000000);
      if (!code) code = PdfRect(ctx, visible.left * k, visible.right * k, visible.top * k, visible.bottom * k);
      if (!code) code = PDF_CALL(ctx, Paint, int32_t(PL_PAINT_FILL_EVENODD));
      ok = ReportDriverError(pdev, code);
    }
  }
  // The tile's bitmap is made once (a part of the source, inverted or keyed as the code
  // wants) and every tile places that one bitmap. A blended tile is always a 24-bit copy:
  // paletted images would wait for a mask of the sprite rules and be placed later,
  // outside the blend. So is a one-bit tile, which would wait as a mask and be drawn
  // after the steps that follow it; and one of 16 or 32 bits, which is never placed.
  TempBitmap part;
  SURFOBJ* tile_image = source;
  XLATEOBJ* tile_xlate = xlate;
  const bool as_pattern = device && ok && !skip && origin && key < 0 &&
                          (first_x + tw < visible.right || first_y + th < visible.bottom);
  if (device && ok && !skip) {
    const bool whole = sourceRect.left == 0 && sourceRect.top == 0 && tw == source->sizlBitmap.cx &&
                       th == source->sizlBitmap.cy;
    const bool plain = !blended && !as_pattern && PlacedAsItIs(source->iBitmapFormat) &&
                       source->iBitmapFormat != BMF_1BPP;
    if (!(whole && !invert && key < 0 && (plain || source->iBitmapFormat == BMF_24BPP))) {
      const POINTL from{sourceRect.left, sourceRect.top};
      const RECTL all{0, 0, int32_t(tw), int32_t(th)};
      ok = part.Make(pdev, int32_t(tw), int32_t(th), BMF_24BPP) &&
           (invert ? EngBitBlt(part.so, source, nullptr, nullptr, xlate, &all, &from, nullptr, nullptr,
                               nullptr, 0x3333) != 0
                   : EngCopyBits(part.so, source, nullptr, xlate, &all, &from) != 0);
      tile_image = part.so;
      tile_xlate = nullptr;
    }
  }
  if (as_pattern && ok) {
    ok = FillWithTilePattern(pdev, tile_image, visible, first_x, first_y);
    skip = true;
  }
  StoredBitmap stored;
  for (int64_t y = first_y; y < visible.bottom && ok && !skip; y += th)
    for (int64_t x = first_x; x < visible.right && ok; x += tw) {
      if (device) {
        const POINTL at{int32_t(x), int32_t(y)};
        ok = key >= 0 ? EmitKeyedTile(pdev, tile_image, at, uint32_t(key))
                      : EmitBitmapImage(pdev, tile_image, nullptr, tile_xlate, at, nullptr, &stored);
      } else {
        const RECTL tile{int32_t(std::max<int64_t>(x, visible.left)), int32_t(std::max<int64_t>(y, visible.top)),
                         int32_t(std::min<int64_t>(x + tw, visible.right)),
                         int32_t(std::min<int64_t>(y + th, visible.bottom))};
        const POINTL from{Saturate(sourceRect.left + (tile.left - x)), Saturate(sourceRect.top + (tile.top - y))};
        ok = EngBitBlt(target, source, nullptr, clip, xlate, &tile, &from, nullptr, nullptr, nullptr,
                       uint32_t(op * 0x11) * 0x101 & 0xFFFF) != 0;
      }
    }
  if (pushed) ok = ReportDriverError(pdev, PdfPopState(ctx)) && ok;
  if (scope) ok = scope->Close() && ok;
  return ok;
}

// A brush fill as one step of a raster code: on the page a blend of the (perhaps
// inverted) brush colour over the (perhaps inverted) destination.
bool PaintBrushStep(PDEV* pdev, SURFOBJ* target, CLIPOBJ* clip, const RECTL& rect, BRUSHOBJ* brush,
                    uint8_t op, uint32_t rop4) {
  if (target->iType != STYPE_DEVICE || op == 0xC) return PaintRegion(target, clip, &rect, brush, rop4);
  const OpBlend how = kOpBlends[op & 0xF];
  const bool blends = BlendsAvailable(pdev);
  const OnWhite on_white = kOnWhite[op & 0xF];
  if (!blends && on_white == kStaysWhite) return true;
  BRUSHOBJ inverted{};
  if (!blends && on_white == kBlack) {
    inverted.iSolidColor = 0;
    brush = &inverted;
  } else if (blends ? how.invertOperand : on_white == kInverse) {
    uint32_t colour = 0;
    if (brush && brush->iSolidColor != 0xFFFFFFFFu) {
      inverted.iSolidColor = ~brush->iSolidColor & 0xFFFFFF;
      brush = &inverted;
    } else if (!brush && GetBrushFill(pdev, nullptr, &colour, nullptr, nullptr, rop4) == 1) {
      inverted.iSolidColor = ~colour & 0xFFFFFF;
      brush = &inverted;
    } else if (brush) {
      // A pattern brush is inverted as its bitmap, laid from the page's corner as its
      // fills are.
      TempBitmap cell;
      cell.so = BrushToBitmap(pdev, target, &cell.handle, brush);
      if (!cell.so) return false;
      const RECTL whole{0, 0, cell.so->sizlBitmap.cx, cell.so->sizlBitmap.cy};
      const POINTL corner{0, 0};
      return TileBrushPattern(pdev, target, cell.so, clip, nullptr, rect, whole, &corner, op);
    }
  }
  BlendScope scope(pdev, kBlendNormal, true);
  if (!scope.open()) return false;
  if (how.invertDestination && BlendsAvailable(pdev)) {
    BRUSHOBJ white{};
    white.iSolidColor = 0xFFFFFF;
    pdev->job.pdf_context->blendMode = kBlendDifference;
    if (!PaintRegion(target, clip, &rect, &white, 0xFFFF)) return false;
  }
  pdev->job.pdf_context->blendMode = how.blend;
  const bool ok = PaintRegion(target, clip, &rect, brush, rop4);
  return scope.Close() && ok;
}

struct RopOperands {
  SURFOBJ* source = nullptr;
  RECTL sourceRect{0, 0, 0, 0};
  XLATEOBJ* xlate = nullptr;
  SURFOBJ* pattern = nullptr;  // a pattern bitmap, or null for a brush fill
  RECTL patternRect{0, 0, 0, 0};
  const POINTL* origin = nullptr;
  BRUSHOBJ* brush = nullptr;
  TempBitmap* temp = nullptr;
};

bool BitBltByRop(PDEV* pdev, SURFOBJ* target, CLIPOBJ* clip, const RECTL& targetRect,
                 const RopOperands& in, uint8_t code) {
  if (code == 0x00 || code == 0x55 || code == 0xFF) return FillBlackOrWhite(target, clip, targetRect, code);
  if (code == 0xAA) return true;
  const RopPlan plan = PlanRop(code);
  for (const RopStep& step : plan.steps) {
    bool ok = true;
    switch (step.operand) {
      case kRopSource:
        ok = in.source && TileBrushPattern(pdev, target, in.source, clip, in.xlate, targetRect,
                                           in.sourceRect, nullptr, step.op);
        break;
      case kRopBrush:
        if (in.pattern) {
          ok = TileBrushPattern(pdev, target, in.pattern, clip, nullptr, targetRect, in.patternRect,
                                in.origin, step.op);
        } else {
          const uint32_t rop2 = uint32_t(step.op) + 1;
          ok = PaintBrushStep(pdev, target, clip, targetRect, in.brush, step.op,
                              MixToRop4(rop2 << 8 | rop2));
        }
        break;
      case kRopTempSource: {
        if (!in.temp || !in.temp->so) return false;
        const RECTL whole{0, 0, in.temp->so->sizlBitmap.cx, in.temp->so->sizlBitmap.cy};
        POINTL moved{0, 0};
        if (in.origin)
          moved = POINTL{Saturate(int64_t(in.origin->x) - targetRect.left),
                         Saturate(int64_t(in.origin->y) - targetRect.top)};
        ok = (!in.pattern ||
              TileBrushPattern(pdev, in.temp->so, in.pattern, nullptr, nullptr, whole, in.patternRect,
                               &moved, 0xC)) &&
             (!in.source || TileBrushPattern(pdev, in.temp->so, in.source, nullptr, in.xlate, whole,
                                             in.sourceRect, nullptr, step.op));
        break;
      }
      case kRopTemp: {
        if (!in.temp || !in.temp->so) return false;
        const RECTL whole{0, 0, in.temp->so->sizlBitmap.cx, in.temp->so->sizlBitmap.cy};
        ok = TileBrushPattern(pdev, target, in.temp->so, clip, nullptr, targetRect, whole, nullptr, step.op);
        break;
      }
    }
    if (!ok) return false;
  }
  return true;
}

bool TernaryRop(PDEV* pdev, SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                XLATEOBJ* xlate, RECTL* wholeTarget, const RECTL& wholeSource, POINTL* wholeMaskPoint,
                BRUSHOBJ* brush, POINTL* brushOrigin, uint32_t rop4) {
  uint8_t high = uint8_t(rop4 >> 8), low = uint8_t(rop4);
  if (high != low && !RopUsesDestination(high) && !RopUsesDestination(low)) {
    POINTL from{wholeSource.left, wholeSource.top};
    return EngBitBlt(target, source, mask, clip, xlate, wholeTarget, &from, wholeMaskPoint, brush,
                     brushOrigin, rop4) != 0;
  }
  // The steps work on the visible part only, the source and mask moved with its corner
  // (brush origins stay where they are): their temporary bitmaps never outgrow the page.
  RECTL visible = VisiblePart(target, clip, *wholeTarget);
  if (Empty(visible)) return true;
  RECTL* targetRect = &visible;
  const int64_t dx = int64_t(visible.left) - wholeTarget->left, dy = int64_t(visible.top) - wholeTarget->top;
  const int32_t vw = visible.right - visible.left, vh = visible.bottom - visible.top;
  const int32_t sl = Saturate(wholeSource.left + dx), st = Saturate(wholeSource.top + dy);
  const RECTL sourceRect{sl, st, Saturate(int64_t(sl) + vw), Saturate(int64_t(st) + vh)};
  POINTL mask_at{0, 0};
  POINTL* maskPoint = nullptr;
  if (wholeMaskPoint) {
    mask_at = POINTL{Saturate(wholeMaskPoint->x + dx), Saturate(wholeMaskPoint->y + dy)};
    maskPoint = &mask_at;
  }
  // A code that reads nothing of the page is made whole by the engine on a bitmap, the
  // brush laid from the page's corner, and placed as an image: exact at every version.
  // Without blend modes a code of several steps that reads the page is made so on white
  // paper: its steps, each drawn as it would draw on white, would not add up.
  const bool reads_page = RopUsesDestination(high) || RopUsesDestination(low);
  const bool on_white = reads_page && !BlendsAvailable(pdev) && high == low && PlanRop(low).steps.size() > 1;
  if (source && target->iType == STYPE_DEVICE && (!reads_page || on_white) &&
      (!brush || brush->iSolidColor != 0xFFFFFFFFu)) {
    TempBitmap made;
    if (!made.Make(pdev, vw, vh, BMF_24BPP)) return false;
    const RECTL whole{0, 0, vw, vh};
    if (on_white) {
      LogLine(pdev, "raster code drawn as on white paper (PDF 1.3 has no blend modes)");
      if (!EngEraseSurface(made.so, &whole, 0xFFFFFF)) return false;
    }
    const POINTL from{sourceRect.left, sourceRect.top};
    const POINTL origin = brushOrigin ? *brushOrigin : POINTL{0, 0};
    POINTL moved{Saturate(int64_t(origin.x) - visible.left), Saturate(int64_t(origin.y) - visible.top)};
    return EngBitBlt(made.so, source, mask, nullptr, xlate, &whole, &from, maskPoint, brush, &moved, rop4) &&
           FlushPendingOutput(pdev, 0, nullptr) &&
           EmitBitmapImage(pdev, made.so, clip, nullptr, POINTL{visible.left, visible.top}, nullptr);
  }
  RopOperands in;
  in.source = source;
  in.sourceRect = sourceRect;
  in.xlate = xlate;
  in.brush = brush;
  const POINTL zero{0, 0};
  SURFOBJ* pattern_mask = nullptr;
  if (high != low && !RopUsesPattern(high) && !RopUsesPattern(low)) {
    // The mask plays the pattern.
    low = uint8_t((high & 0xF0) | (low & 0x0F));
    high = 0xAA;
    pattern_mask = mask;
    const POINTL mp = maskPoint ? *maskPoint : zero;
    in.patternRect = RECTL{mp.x, mp.y, Saturate(int64_t(mp.x) + (sourceRect.right - sourceRect.left)),
                           Saturate(int64_t(mp.y) + (sourceRect.bottom - sourceRect.top))};
  } else {
    if (low == 0xAA) low = high;
    else high = low;
    in.origin = brushOrigin ? brushOrigin : &zero;
  }
  const RopPlan plan_low = PlanRop(low), plan_high = PlanRop(high);
  const bool needs_temp = plan_low.needsTemp || (high != low && plan_high.needsTemp);
  TempBitmap pattern_bitmap, temp;
  if (RopUsesPattern(low) || RopUsesPattern(high)) {
    if (pattern_mask) {
      // The mask inverted: set bits black, clear bits white.
      const int32_t w = in.patternRect.right - in.patternRect.left;
      const int32_t h = in.patternRect.bottom - in.patternRect.top;
      if (w <= 0 || h <= 0 || !pattern_bitmap.Make(pdev, w, h, BMF_1BPP)) return false;
      const RECTL whole{0, 0, w, h};
      const POINTL from{in.patternRect.left, in.patternRect.top};
      if (!EngBitBlt(pattern_bitmap.so, pattern_mask, nullptr, nullptr, nullptr, &whole, &from,
                     nullptr, nullptr, nullptr, 0x3333))
        return false;
      in.pattern = pattern_bitmap.so;
      in.patternRect = whole;
    } else {
      const int fill = GetBrushFill(pdev, brush, nullptr, nullptr, nullptr, rop4);
      if (fill == 0) return false;
      if (fill < 0 || needs_temp) {
        pattern_bitmap.so = BrushToBitmap(pdev, target, &pattern_bitmap.handle, brush);
        if (pattern_bitmap.so) {
          in.pattern = pattern_bitmap.so;
          in.patternRect = RECTL{0, 0, in.pattern->sizlBitmap.cx, in.pattern->sizlBitmap.cy};
        } else if (fill < 0) {
          return false;
        }
      }
    }
  }
  if (needs_temp) {
    if (!temp.Make(pdev, targetRect->right - targetRect->left, targetRect->bottom - targetRect->top,
                   BMF_24BPP))
      return false;
    in.temp = &temp;
  }
  if (high != low && high != 0xAA && !BitBltByRop(pdev, target, clip, *targetRect, in, high)) return false;
  if (low != 0xAA && !BitBltByRop(pdev, target, clip, *targetRect, in, low)) return false;
  return true;
}

// Whether a one-bit image waits at the rectangle to become a mask: queued there, or held
// there by the AND before.
bool MaskWaitsAt(PDEV* pdev, const RECTL& r) {
  const PdfOutputContext* ctx = pdev->job.pdf_context.get();
  if (!ctx) return false;
  const float k = PointsPerPixel(pdev);
  const float x = float(r.left) * k, y = float(r.top) * k;
  const float w = float(r.right - r.left) * k, h = float(r.bottom - r.top) * k;
  for (const PendingImage& e : ctx->pendingImages)
    if (e.active && std::fabs(x - e.x) < 0.0001f && std::fabs(y - e.y) < 0.0001f && e.width == w &&
        e.height == h)
      return true;
  const HeldImage& held = ctx->heldAndImage;
  return held.held && !held.path.empty() && held.x == x && held.y == y && held.width == w &&
         held.height == h;
}

// The target rectangle in points as an XOR rectangle waiting for its fill.
void AddBatchedRect(PDEV* pdev, const RECTL& r, uint32_t colour) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  if (!ctx) return;
  const float k = PointsPerPixel(pdev);
  ctx->shapeBatch.quads.clear();
  ctx->shapeBatch.rects.push_back(BatchedRect{r.left * k, r.right * k, r.top * k, r.bottom * k, colour});
}

}  // namespace
}  // namespace printbridge

using namespace printbridge;

extern "C" {

int DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
              RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
              POINTL* brushOrigin, ROP4 rop4) {
  PDEV* pdev = PdevOf(target);
  if (!pdev || !targetRect || !AdmitDrawing(pdev, "DrvBitBlt")) return 0;
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  rop4 &= 0xFFFF;
  if (ctx && ctx->lastBltRop4 != 0x5A5A && ctx->lastBltRop4 != 0x5AAA && brush)
    pdev->brushColor = BRUSHOBJ_ulGetBrushColor(brush);
  if (!FlushPendingOutput(pdev, 3, "---DrvBitBlt---")) return 0;
  LogLine(pdev, ("Rop4 = " + std::to_string(rop4)).c_str());
  const POINTL from = sourcePoint ? *sourcePoint : POINTL{0, 0};
  // Rectangles may span the whole coordinate range: the source's far edges are held there.
  const RECTL sourceRect{from.x, from.y,
                         Saturate(int64_t(from.x) + (int64_t(targetRect->right) - targetRect->left)),
                         Saturate(int64_t(from.y) + (int64_t(targetRect->bottom) - targetRect->top))};
  // The third blit of XOR, AND, XOR: the first two made the image with its mask, unless
  // the mask still waits at this very place for its image. Images waiting elsewhere
  // belong to other drawings.
  if (ctx && pdev->lastRop4 == 0x8888 && rop4 == 0x6666 && ctx->prevRop4 == 0x6666) {
    if (!MaskWaitsAt(pdev, *targetRect)) {
      pdev->lastRop4 = rop4;
      return 1;
    }
  }
  if (ctx) {
    if (rop4 != 0x5A5A) ctx->shapeBatch = ShapeBatch{};
    ctx->prevRop4 = ctx->lastBltRop4;
    ctx->lastBltRop4 = rop4;
  }
  pdev->lastRop4 = rop4;
  switch (rop4) {
    case 0xAAAA: return 1;
    case 0x5A5A:
    case 0x5AAA:
      if (source && rop4 == 0x5AAA) break;
      FlushPendingOutput(pdev, 0, nullptr);
      if (brush) pdev->brushColor = BRUSHOBJ_ulGetBrushColor(brush);
      if (ctx) ctx->xorFillColor = pdev->brushColor;
      // With a source's translation or a mask this is no shape of an XOR sequence: the
      // brush is drawn as XOR draws, a difference with what lies below.
      if (mask || xlate) {
        if (ctx) ctx->brushRealizedFlag = 0;
        return PaintBrushStep(pdev, target, clip, *targetRect, brush, 6, rop4) ? 1 : 0;
      }
      // A pattern brush realised since the last XOR fill is left to the fill of its
      // sequence; a solid colour is XORed here whatever brush was realised before it.
      if (rop4 == 0x5A5A && ctx && ctx->brushRealizedFlag) {
        ctx->brushRealizedFlag = 0;
        if (!brush || brush->iSolidColor == 0xFFFFFFFFu) return 1;
      }
      AddBatchedRect(pdev, *targetRect, pdev->brushColor);
      return 1;
    case 0x6666:
    case 0x66AA: {
      FlushPendingOutput(pdev, 2, nullptr);
      if (pdev->pendingXorBitmap) {
        pdev->pendingXorBitmap.reset();
        return 1;
      }
      if (ctx) ctx->heldAndImage = HeldImage{};
      if (!source) return 0;
      auto pending = std::make_unique<PendingXorBitmap>();
      const int64_t w = int64_t(sourceRect.right) - sourceRect.left;
      const int64_t h = int64_t(sourceRect.bottom) - sourceRect.top;
      if (w <= 0 || h <= 0) return 1;
      // The XOR bitmap is a copy of the source: it can be no larger than the source.
      if (w > source->sizlBitmap.cx || h > source->sizlBitmap.cy) {
        LogLine(pdev, "XOR bitmap larger than its source left out");
        return 0;
      }
      pending->bitmap = CreateTempBitmap(pdev, &pending->handle, int32_t(w), int32_t(h), BMF_24BPP, nullptr);
      if (!pending->bitmap) return 1;
      const RECTL whole{0, 0, int32_t(w), int32_t(h)};
      if (!EngCopyBits(pending->bitmap, source, nullptr, xlate, &whole, &from)) return 1;
      pending->target = *targetRect;
      pdev->pendingXorBitmap = std::move(pending);
      return 1;
    }
    case 0x1111: case 0x2222: case 0x3333: case 0x4444: case 0x7777: case 0x9999: case 0xBBBB:
    case 0xDDDD:
      // A plain copy of the source would print it unchanged: the code's own steps draw it.
      break;
    case 0x8888:
      // A one-bit AND bitmap of black and white is a sprite's mask and waits for its image;
      // any other source (a one-bit one of two colours too) is drawn as AND draws.
      if (source && !IsBlackAndWhiteOneBit(source, xlate)) break;
      [[fallthrough]];
    case 0x11AA: case 0x22AA: case 0x44AA: case 0x77AA: case 0x88AA: case 0x99AA: case 0xBBAA:
    case 0xCCCC: case 0xDDAA: case 0xEEAA: case 0xEEEE:
      // An OR image is a sprite's image only where its mask waits for it.
      if (rop4 == 0xEEEE && !MaskWaitsAt(pdev, *targetRect)) break;
      if (!FlushPendingOutput(pdev, 0, nullptr)) return 0;
      return OutputBitmapDirect(pdev, target, source, nullptr, clip, xlate, nullptr, nullptr,
                                targetRect, &sourceRect, nullptr, rop4) ? 1 : 0;
    case 0x33AA: case 0xAA33:
      if (!FlushPendingOutput(pdev, 0, nullptr)) return 0;
      return OutputBitmapDirect(pdev, target, source, mask, clip, xlate, nullptr, nullptr, targetRect,
                                &sourceRect, maskPoint, 0x6666) ? 1 : 0;
    case 0xAACC: case 0xCCAA:
      if (!FlushPendingOutput(pdev, 0, nullptr)) return 0;
      return OutputBitmapDirect(pdev, target, source, mask, clip, xlate, nullptr, nullptr, targetRect,
                                &sourceRect, maskPoint, 0x8888) ? 1 : 0;
    default: break;
  }
  return TernaryRop(pdev, target, source, mask, clip, xlate, targetRect, sourceRect, maskPoint, brush,
                    brushOrigin, rop4) ? 1 : 0;
}

int DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                POINTL* sourcePoint) {
  if (target && target->iType != STYPE_DEVICE) {
    // Copies from the device: it holds no pixels, so the page reads as white.
    if (source && source->iType == STYPE_DEVICE && targetRect) {
      const uint32_t white = xlate ? XLATEOBJ_iXlate(xlate, 0xFFFFFF) : 0xFFFFFF;
      return EngEraseSurface(target, targetRect, white);
    }
    EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
    return 0;
  }
  PDEV* pdev = PdevOf(target);
  if (!pdev || !source || !targetRect || !AdmitDrawing(pdev, "DrvCopyBits")) return 0;
  if (!FlushPendingOutput(pdev, 0, "---DrvCopyBits---")) return 0;
  if (source->iType == STYPE_DEVICE) return 1;
  const POINTL from = sourcePoint ? *sourcePoint : POINTL{0, 0};
  // The whole bitmap goes out as it is unless a clip rectangle cuts it: the image
  // placement clips complex regions only, the banded copy cuts to the rectangle.
  const bool cut = clip && clip->iDComplexity == DC_RECT &&
                   (clip->rclBounds.left > targetRect->left || clip->rclBounds.top > targetRect->top ||
                    clip->rclBounds.right < targetRect->right ||
                    clip->rclBounds.bottom < targetRect->bottom);
  if (!cut && IsWholeSurfaceCopy(source, *targetRect, sourcePoint) == 0 &&
      source->iBitmapFormat == BMF_24BPP)
    return EmitBitmapImage(pdev, source, clip, xlate, POINTL{targetRect->left, targetRect->top}, nullptr) ? 1 : 0;
  RECTL target_rect = *targetRect;
  RECTL source_rect{from.x, from.y, from.x + (target_rect.right - target_rect.left),
                    from.y + (target_rect.bottom - target_rect.top)};
  // Each overhanging edge is clamped on its own and the target moves with it.
  if (source_rect.left < 0) {
    target_rect.left -= source_rect.left;
    source_rect.left = 0;
  }
  if (source_rect.top < 0) {
    target_rect.top -= source_rect.top;
    source_rect.top = 0;
  }
  if (source_rect.right > source->sizlBitmap.cx) {
    target_rect.right -= source_rect.right - source->sizlBitmap.cx;
    source_rect.right = source->sizlBitmap.cx;
  }
  if (source_rect.bottom > source->sizlBitmap.cy) {
    target_rect.bottom -= source_rect.bottom - source->sizlBitmap.cy;
    source_rect.bottom = source->sizlBitmap.cy;
  }
  if (source_rect.left >= source_rect.right || source_rect.top >= source_rect.bottom) return 1;
  return OutputBitmapDirect(pdev, target, source, nullptr, clip, xlate, nullptr, nullptr, &target_rect,
                            &source_rect, nullptr, 0xCCCC) ? 1 : 0;
}

int DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                  COLORADJUSTMENT* adjust, POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                  POINTL* maskPoint, uint32_t /*mode*/) {
  PDEV* pdev = PdevOf(target);
  if (!pdev || !AdmitDrawing(pdev, "DrvStretchBlt")) return 0;
  if (PdfOutputContext* ctx = pdev->job.pdf_context.get()) {
    ctx->prevRop4 = ctx->lastBltRop4 = 0;
    ctx->shapeBatch = ShapeBatch{};
  }
  if (!FlushPendingOutput(pdev, 0, "---DrvStretchBlt---")) return 0;
  return OutputBitmapDirect(pdev, target, source, mask, clip, xlate, adjust, halftoneOrigin, targetRect,
                            sourceRect, maskPoint, 0x88CC) ? 1 : 0;
}

}  // extern "C"
