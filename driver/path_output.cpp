// Paths, clips, line attributes and the XOR shape batch.
#include "path_output.h"

#include <algorithm>
#include <array>
#include <vector>
#include <cmath>

#include "brush_patterns.h"
#include "pdev.h"
#include "pdf_calls.h"

namespace printbridge {

namespace {

constexpr uint32_t kRop4Xor = 0x5A5A, kRop4And = 0xA0A0, kRop4Nop = 0xAAAA;

float Scale(const PDEV* pdev) { return 72.0f / float(pdev->resolution > 0 ? pdev->resolution : 300); }
float FixToPoints(const PDEV* pdev, FIX v) { return float(v >> 4) * Scale(pdev); }
float PixelToPoints(const PDEV* pdev, int32_t v) { return float(v) * Scale(pdev); }

int PdfPaintPath(PdfOutputContext* ctx, int32_t mode) {
  if (mode == PL_CLIP_NONZERO || mode == PL_CLIP_EVENODD)
    return PDF_CALL(ctx, PathClip, static_cast<const float*>(nullptr), int32_t(0), mode);
  return PDF_CALL(ctx, Paint, mode);
}

bool Aborted(const PDEV* pdev) { return pdev->flags & kPdevAborted; }

void FlushShapeBatch(PdfOutputContext* ctx) {
  if (!ctx) return;
  for (const BatchedRect& r : ctx->shapeBatch.rects) {
    PdfSetColor(ctx, false, r.colour);
    PdfRect(ctx, r.left, r.right, r.top, r.bottom);
    PdfPaintPath(ctx, 401);
  }
  for (const BatchedQuad& q : ctx->shapeBatch.quads) {
    if (q.count == 0) continue;
    PdfSetColor(ctx, false, q.colour);
    PDF_CALL(ctx, GraphicTo, q.x[0], q.y[0]);
    for (int i = 1; i < q.count; ++i) PDF_CALL(ctx, LineTo, q.x[i], q.y[i]);
    PDF_CALL(ctx, ClosePath);
    PdfPaintPath(ctx, 401);
  }
  ctx->shapeBatch = ShapeBatch{};
}

size_t QuadBatchCount(PdfOutputContext* ctx) {
  ShapeBatch& b = ctx->shapeBatch;
  if (b.rects.size() + b.quads.size() < 2) {
    b.rects.clear();
    b.quads.clear();
  }
  return b.rects.size() + b.quads.size();
}

// The line width in points, as the line attributes and the transform give it.
float LineWidthPoints(const PDEV* pdev, XFORMOBJ* xform, const LINEATTRS* line) {
  float width = line->elWidth.e * Scale(pdev);
  if (xform) {
    XFORML m{};
    const uint32_t kind = XFORMOBJ_iGetXform(xform, &m);
    if (kind == GX_SCALE) width *= m.eM11;
    if (kind == GX_GENERAL) width *= 2 * m.eM11;
  }
  return width;
}

// True when every number of the line attributes can be written into the page (PDF
// numbers are finite and within 32 bits): a pen that cannot is left out, not recorded as
// a failure of the whole document.
bool LineAttributesWritable(const PDEV* pdev, XFORMOBJ* xform, const LINEATTRS* line) {
  auto writable = [](double v) { return std::isfinite(v) && std::fabs(v) < 2147483648.0; };
  if (!writable(LineWidthPoints(pdev, xform, line)) || !writable(line->eMiterLimit)) return false;
  if (line->pstyle)
    for (uint32_t i = 0; i < std::min<uint32_t>(line->cstyle, 10); ++i)
      if (!writable(double(line->pstyle[i].e) * Scale(pdev))) return false;
  return true;
}

void SetLineAttributes(PDEV* pdev, XFORMOBJ* xform, const LINEATTRS* line) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  std::array<float, 10> dashes{};
  LineType type{0, dashes.data(), 0};
  float width = 0, miter = 1;
  int32_t cap = 1, join = 1;
  if (line) {
    if (line->pstyle && line->cstyle) {
      uint32_t count = line->cstyle;
      if (count > 10) {
        LogLine(pdev, "dash pattern > 10, omit the rests!");
        count = 10;
      }
      bool visible = false;
      for (uint32_t i = 0; i < count; ++i) {
        dashes[i] = line->pstyle[i].e * Scale(pdev);
        visible = visible || dashes[i] > 0.0001f;
      }
      type.count = int32_t(count);
      if (!visible) {
        type.count = 2;
        dashes[0] = dashes[1] = 2.0f;
      }
    }
    width = LineWidthPoints(pdev, xform, line);
    cap = line->iEndCap == ENDCAP_ROUND ? 1 : line->iEndCap == ENDCAP_BUTT ? 0 : 2;
    join = line->iJoin == JOIN_BEVEL ? 2 : line->iJoin == JOIN_MITER ? 0 : 1;
    miter = std::max(line->eMiterLimit, 1.0f);
  }
  if (PDF_CALL(ctx, SetLineType, static_cast<const LineType*>(&type))) return;
  if (PDF_CALL(ctx, SetLineWidth, width)) return;
  if (PDF_CALL(ctx, SetLineCap, cap)) return;
  if (PDF_CALL(ctx, SetLineJoin, join)) return;
  PDF_CALL(ctx, SetMiterLimit, miter);
}

bool Ok(PDEV* pdev) { return !pdev->job.pdf_context || !pdev->job.pdf_context->errorCode; }

}  // namespace

uint32_t MixToRop4(uint32_t mix) {
  static constexpr uint8_t kRop2Table[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                             0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  auto code = [](uint32_t rop2) { return kRop2Table[(rop2 - 1) & 15]; };
  return uint32_t(code((mix >> 8) & 0xFF)) << 8 | code(mix & 0xFF);
}

int32_t PaintModeFromFlags(int flags) {
  switch (flags & 7) {
    case 5: return PL_PAINT_FILL;
    case 4: return PL_PAINT_FILL_EVENODD;
    case 7: return PL_PAINT_CLOSE_FILL_STROKE;
    case 6: return PL_PAINT_CLOSE_FILL_STROKE_EVENODD;
    default: return PL_PAINT_STROKE;
  }
}

int GetBrushFill(PDEV* pdev, BRUSHOBJ* brush, uint32_t* colour, float* coverage, uint32_t rop4) {
  return GetBrushFill(pdev, brush, colour, nullptr, coverage, rop4);
}

int PdfSetColor(PdfOutputContext* ctx, bool stroke, uint32_t rgb) {
  return PDF_CALL(ctx, SetColor, int32_t(stroke ? 13 : 12), float(rgb & 0xFF) / 255.0f,
                  float((rgb >> 8) & 0xFF) / 255.0f, float((rgb >> 16) & 0xFF) / 255.0f, 0.0f);
}

int PdfSetFullOpacity(PdfOutputContext* ctx) {
  ExtGStateParams p{};
  p.mask = 7;
  p.strokeAlpha = p.fillAlpha = 1.0f;
  p.blendMode = ctx ? ctx->blendMode : 0;
  return PDF_CALL(ctx, SetGraphState, p);
}

int PdfSetGraphState(PdfOutputContext* ctx, float a, int mode) {
  if (mode == 1) return 0;
  ExtGStateParams p{};
  // A raster operation drawn as a blend keeps its mode through the fills and images
  // that make it up.
  const int32_t blend = ctx ? ctx->blendMode : 0;
  if (a == 0.0f) {
    p.mask = 7;
    p.blendMode = blend;
    p.strokeAlpha = p.fillAlpha = 1.0f;
    return PDF_CALL(ctx, SetGraphState, p);
  }
  if (mode == 0) {
    p.mask = blend ? 5 | 1 : 5;
    p.fillAlpha = 1.0f - a;
  } else {
    p.mask = 7;
    p.strokeAlpha = p.fillAlpha = a;
  }
  p.blendMode = blend;
  if (int r = PdfSetColor(ctx, false, 0xFFFFFF)) return r;
  if (int r = PDF_CALL(ctx, SetGraphState, p)) return r;
  return PdfSetColor(ctx, false, 0xFFFFFF);
}

int PdfFillRect(PdfOutputContext* ctx, uint32_t rgb, float x, float y, float w, float h) {
  if (int r = PdfSetColor(ctx, false, rgb)) return r;
  if (int r = PDF_CALL(ctx, Rect, x, y, w, h)) return r;
  return PDF_CALL(ctx, Paint, int32_t(PL_PAINT_FILL_EVENODD));
}

int PdfRect(PdfOutputContext* ctx, float left, float right, float top, float bottom) {
  return PDF_RECORD(ctx, Rect, left, bottom, right - left, bottom - top);
}

int PdfPushState(PdfOutputContext* ctx) { return PDF_RECORD(ctx, PushState); }
int PdfPopState(PdfOutputContext* ctx) { return PDF_RECORD(ctx, PopState); }
int PdfClipWithRecordedPath(PdfOutputContext* ctx) { return PdfPaintPath(ctx, PL_CLIP_EVENODD); }
int PdfClipWithPath(PdfOutputContext* ctx, int modeFlags) {
  return PdfPaintPath(ctx, (modeFlags & kModeWinding) ? PL_CLIP_NONZERO : PL_CLIP_EVENODD);
}

int PointCount(PATHOBJ* path) {
  PATHDATA data{};
  int count = 0;
  PATHOBJ_vEnumStart(path);
  bool more = true;
  while (more) {
    more = PATHOBJ_bEnum(path, &data) != 0;
    count += int(data.count);
  }
  return count;
}

bool EmitPath(PDEV* pdev, PATHOBJ* path, const char* subpathLogLine) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  PATHDATA data{};
  PATHOBJ_vEnumStart(path);
  bool more = true, first = true;
  while (more && !Aborted(pdev)) {
    more = PATHOBJ_bEnum(path, &data) != 0;
    uint32_t i = 0;
    if ((first || (data.flags & PD_BEGINSUBPATH)) && data.count) {
      if (subpathLogLine) LogLine(pdev, subpathLogLine);
      if (PDF_CALL(ctx, GraphicTo, FixToPoints(pdev, data.pptfx[0].x), FixToPoints(pdev, data.pptfx[0].y)))
        return false;
      i = 1;
    }
    first = false;
    if (data.flags & PD_BEZIERS) {
      for (; i + 3 <= data.count; i += 3) {
        const POINTFIX* p = data.pptfx + i;
        if (PDF_CALL(ctx, CurveTo, FixToPoints(pdev, p[0].x), FixToPoints(pdev, p[0].y),
                     FixToPoints(pdev, p[1].x), FixToPoints(pdev, p[1].y),
                     FixToPoints(pdev, p[2].x), FixToPoints(pdev, p[2].y)))
          return false;
      }
    } else {
      for (; i < data.count; ++i)
        if (PDF_CALL(ctx, LineTo, FixToPoints(pdev, data.pptfx[i].x), FixToPoints(pdev, data.pptfx[i].y)))
          return false;
    }
    if ((data.flags & PD_ENDSUBPATH) && (data.flags & PD_CLOSEFIGURE) && PDF_CALL(ctx, ClosePath))
      return false;
  }
  return true;
}

namespace {

// The clip rectangles meeting `within`, enumerated in batches.
std::vector<RECTL> ClipRectsMeeting(CLIPOBJ* clip, const RECTL& within) {
  std::vector<RECTL> kept;
  CLIPOBJ_cEnumStart(clip, 0, CT_RECTANGLES, CD_ANY, 0);
  struct {
    uint32_t c;
    RECTL arcl[256];
  } batch{};
  bool more = true;
  while (more) {
    more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ENUMRECTS*>(&batch)) != 0;
    for (uint32_t i = 0; i < batch.c && i < 256; ++i) {
      const RECTL& r = batch.arcl[i];
      if (r.left < within.right && r.right > within.left && r.top < within.bottom && r.bottom > within.top)
        kept.push_back(r);
    }
  }
  return kept;
}

// A clip rectangle's edge as the clip's outline holds it (28.4 fixed point, held in
// its range), in points.
float ClipEdgeToPoints(const PDEV* pdev, int32_t v) {
  return FixToPoints(pdev, FIX(std::clamp<int64_t>(int64_t(v) * 16, INT32_MIN, INT32_MAX)));
}

// Each rectangle as a closed figure, corners in the order the clip's outline gives them.
bool EmitClipRects(PDEV* pdev, const std::vector<RECTL>& rects) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  if (!rects.empty()) LogLine(pdev, "ClipPath BEGINSUBPATH");
  for (const RECTL& r : rects) {
    if (Aborted(pdev)) return true;
    const float left = ClipEdgeToPoints(pdev, r.left), top = ClipEdgeToPoints(pdev, r.top);
    const float right = ClipEdgeToPoints(pdev, r.right), bottom = ClipEdgeToPoints(pdev, r.bottom);
    if (PDF_CALL(ctx, GraphicTo, left, top) || PDF_CALL(ctx, LineTo, right, top) ||
        PDF_CALL(ctx, LineTo, right, bottom) || PDF_CALL(ctx, LineTo, left, bottom) || PDF_CALL(ctx, ClosePath))
      return false;
  }
  return true;
}

}  // namespace

bool SetClipFromClipObj(PDEV* pdev, CLIPOBJ* clip, int modeFlags, bool* pushed, const RECTL* within) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  *pushed = false;
  if (!clip || clip->iDComplexity == DC_TRIVIAL) return true;
  if (within && clip->iDComplexity == DC_COMPLEX && clip->iMode == TC_RECTANGLES) {
    // Only the rectangles meeting the drawing are set, so a drawing handed over in bands
    // under a clip of many rectangles costs each band its own rectangles, not the clip's.
    const std::vector<RECTL> rects = ClipRectsMeeting(clip, *within);
    if (!ReportDriverError(pdev, PdfPushState(ctx))) return false;
    *pushed = true;
    bool ok = EmitClipRects(pdev, rects);
    // A drawing no rectangle meets is hidden whole by an empty rectangle.
    if (ok && rects.empty()) ok = ReportDriverError(pdev, PdfRect(ctx, 0, 0, 0, 0));
    if (ok && !Aborted(pdev))
      ok = ReportDriverError(pdev, PdfClipWithPath(ctx, modeFlags));
    else if (!ok)
      ReportDriverError(pdev, ctx ? ctx->errorCode : kErrUnknown);
    return ok;
  }
  if (clip->iDComplexity == DC_RECT) {
    const RECTL& b = clip->rclBounds;
    if (!ReportDriverError(pdev, PdfPushState(ctx))) return false;
    *pushed = true;
    return ReportDriverError(pdev, PdfRect(ctx, PixelToPoints(pdev, b.left), PixelToPoints(pdev, b.right),
                                           PixelToPoints(pdev, b.top), PixelToPoints(pdev, b.bottom))) &&
           ReportDriverError(pdev, PdfPaintPath(ctx, PL_CLIP_NONZERO));
  }
  if (clip->iDComplexity != DC_COMPLEX) return true;
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  if (!path) return true;
  bool ok = ReportDriverError(pdev, PdfPushState(ctx));
  if (ok) {
    *pushed = true;
    ok = EmitPath(pdev, path, "ClipPath BEGINSUBPATH");
    if (ok && !Aborted(pdev))
      ok = ReportDriverError(pdev, PdfClipWithPath(ctx, modeFlags));
    else if (!ok)
      ReportDriverError(pdev, ctx ? ctx->errorCode : kErrUnknown);
  }
  EngDeletePath(path);
  return ok;
}

bool StrokeOrFillPath(PDEV* pdev, CLIPOBJ* clip, PATHOBJ* path, BRUSHOBJ* fill, BRUSHOBJ* stroke,
                      uint32_t rop4, LINEATTRS* line, XFORMOBJ* xform, int modeFlags, bool fillHook) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  if (!ctx) return ReportDriverError(pdev, kErrUnknown);
  if (stroke && line && !LineAttributesWritable(pdev, xform, line)) {
    LogLine(pdev, "pen out of range, path left out");
    return false;
  }
  bool batch = false, batch_pushed = false, clip_pushed = false;
  if (rop4 != kRop4Xor && QuadBatchCount(ctx) && fillHook) {
    batch = true;
    if (!ReportDriverError(pdev, PdfPushState(ctx))) return false;
    batch_pushed = true;
  }
  auto pop_pushed = [&]() {
    bool ok = true;
    if (clip_pushed) ok = ReportDriverError(pdev, PdfPopState(ctx)) && ok;
    if (batch_pushed) ok = ReportDriverError(pdev, PdfPopState(ctx)) && ok;
    return ok;
  };
  if (!pdev->inPathEscape && !batch && rop4 != kRop4Xor &&
      !SetClipFromClipObj(pdev, clip, modeFlags, &clip_pushed))
    return false;
  if (!path || PointCount(path) == 0) return pop_pushed();

  if (rop4 == kRop4Xor) {
    uint32_t colour = fill ? BRUSHOBJ_ulGetBrushColor(fill) & 0xFFFFFF : 0;
    ctx->shapeBatch.rects.clear();
    PATHDATA data{};
    PATHOBJ_vEnumStart(path);
    bool more = true;
    while (more && !Aborted(pdev)) {
      more = PATHOBJ_bEnum(path, &data) != 0;
      BatchedQuad quad;
      quad.colour = colour;
      for (uint32_t i = 0; i < data.count && quad.count < 4; ++i, ++quad.count) {
        quad.x[quad.count] = FixToPoints(pdev, data.pptfx[i].x);
        quad.y[quad.count] = FixToPoints(pdev, data.pptfx[i].y);
      }
      ctx->shapeBatch.quads.push_back(quad);
    }
    return true;
  }
  if (fill) {
    if (rop4 == kRop4Nop) return pop_pushed();
    uint32_t colour = 0;
    float coverage = 0;
    RealizedBrush* pattern = nullptr;
    GetBrushFill(pdev, fill, &colour, &pattern, &coverage, rop4);
    if (!ReportDriverError(pdev, PdfSetGraphState(ctx, coverage, 0))) return false;
    // A brush bitmap of a format the pattern cannot take leaves the brush's colour.
    if (!(pattern && FillWithPatternBrush(pdev, pattern, false)) &&
        !ReportDriverError(pdev, PdfSetColor(ctx, false, colour)))
      return false;
  }
  if (stroke) {
    uint32_t colour = 0;
    GetBrushFill(pdev, stroke, &colour, nullptr, rop4);
    if (!ReportDriverError(pdev, PdfSetColor(ctx, true, colour))) return false;
    SetLineAttributes(pdev, xform, line);
    if (!Ok(pdev)) return ReportDriverError(pdev, ctx->errorCode);
  }
  if (!EmitPath(pdev, path, nullptr)) return ReportDriverError(pdev, ctx->errorCode);
  if (!pdev->inPathEscape && !Aborted(pdev)) {
    int code = 0;
    if (!batch) {
      code = PdfPaintPath(ctx, PaintModeFromFlags(modeFlags));
    } else if (rop4 == kRop4And || ctx->clipNextBatchFill) {
      ctx->clipNextBatchFill = 0;
      code = PdfClipWithPath(ctx, modeFlags);
      if (!code) FlushShapeBatch(ctx);
    } else {
      code = PdfPaintPath(ctx, PaintModeFromFlags(modeFlags));
      ctx->shapeBatch = ShapeBatch{};
    }
    if (!ReportDriverError(pdev, code)) return false;
  }
  return pop_pushed();
}

bool PaintRegion(SURFOBJ* surface, CLIPOBJ* clip, const RECTL* rect, BRUSHOBJ* brush,
                 uint32_t rop4) {
  auto* pdev = static_cast<PDEV*>(surface->dhpdev);
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  RECTL area{0, 0, pdev->surfaceWidth, pdev->surfaceHeight};
  if (clip && clip->iDComplexity == DC_COMPLEX) {
    const SavedClip* saved = pdev->job.saved_clip.get();
    const bool same = pdev->clipActive && saved && saved->unique == clip->iUniq &&
                      saved->complexity[0] == clip->iDComplexity &&
                      saved->complexity[1] == clip->iFComplexity;
    if (!same) {
      FlushPendingOutput(pdev, 0, nullptr);
      bool pushed = false;
      SetClipFromClipObj(pdev, clip, 0, &pushed);
      pdev->clipActive = pushed ? 1 : 0;
      if (pushed) {
        auto copy = std::make_unique<SavedClip>();
        copy->unique = clip->iUniq;
        copy->bounds = clip->rclBounds;
        copy->complexity[0] = clip->iDComplexity;
        copy->complexity[1] = clip->iFComplexity;
        copy->complexity[2] = clip->iMode;
        copy->complexity[3] = clip->fjOptions;
        pdev->job.saved_clip = std::move(copy);
      }
    }
    area = rect ? *rect : clip->rclBounds;
  } else {
    if (clip && clip->iDComplexity == DC_RECT) {
      const RECTL& b = clip->rclBounds;
      area = b;
      if (rect) {
        area = RECTL{std::max(b.left, rect->left), std::max(b.top, rect->top),
                     std::min(b.right, rect->right), std::min(b.bottom, rect->bottom)};
        if (area.left >= area.right || area.top >= area.bottom) return true;
      }
    } else if (rect) {
      area = *rect;
    }
    FlushPendingOutput(pdev, 0, nullptr);
  }
  uint32_t colour = 0;
  float coverage = 0;
  RealizedBrush* pattern = nullptr;
  GetBrushFill(pdev, brush, &colour, &pattern, &coverage, rop4);
  int code = PdfSetGraphState(ctx, coverage, 0);
  if (!code && pattern) FillWithPatternBrush(pdev, pattern, false);
  else if (!code) code = PdfSetColor(ctx, false, colour);
  if (!code)
    code = PdfRect(ctx, PixelToPoints(pdev, area.left), PixelToPoints(pdev, area.right),
                   PixelToPoints(pdev, area.top), PixelToPoints(pdev, area.bottom));
  if (!code) code = PdfPaintPath(ctx, PL_PAINT_FILL_EVENODD);
  return ReportDriverError(pdev, code);
}

}  // namespace printbridge
