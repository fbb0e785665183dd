// Graphics-state records, colours, saved states and clips of the PDF page.
#include "graphics_state.h"

#include <algorithm>
#include <vector>

#include "pdev.h"
#include "pdf_calls.h"

namespace printbridge {

float PointsPerPixel(const PDEV* pdev) { return 72.0f / float(pdev->resolution > 0 ? pdev->resolution : 300); }
float PixelToPoints(const PDEV* pdev, int32_t v) { return float(v) * PointsPerPixel(pdev); }
float FixToPoints(const PDEV* pdev, FIX v) { return float(v >> 4) * PointsPerPixel(pdev); }

int PdfPaintPath(PdfOutputContext* ctx, int32_t mode) {
  if (mode == PL_CLIP_NONZERO || mode == PL_CLIP_EVENODD)
    return PDF_CALL(ctx, PathClip, static_cast<const float*>(nullptr), int32_t(0), mode);
  return PDF_CALL(ctx, Paint, mode);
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
  // Held to the page's fill box as PdfRect holds its rectangles.
  const CoordinateBox box = PageFillBox(ctx);
  const double left = double(x), right = double(x) + w, top = double(y) - h, bottom = double(y);
  if (box.ClampX(left) != left || box.ClampX(right) != right || box.ClampY(top) != top || box.ClampY(bottom) != bottom) {
    x = float(box.ClampX(left));
    w = float(box.ClampX(right)) - x;
    y = float(box.ClampY(bottom));
    h = y - float(box.ClampY(top));
  }
  if (int r = PDF_CALL(ctx, Rect, x, y, w, h)) return r;
  return PDF_CALL(ctx, Paint, int32_t(PL_PAINT_FILL_EVENODD));
}

int PdfRect(PdfOutputContext* ctx, float left, float right, float top, float bottom) {
  const CoordinateBox box = PageFillBox(ctx);
  left = float(box.ClampX(left));
  right = float(box.ClampX(right));
  top = float(box.ClampY(top));
  bottom = float(box.ClampY(bottom));
  return PDF_RECORD(ctx, Rect, left, bottom, right - left, bottom - top);
}

int PdfPushState(PdfOutputContext* ctx) {
  const int code = PDF_RECORD(ctx, PushState);
  if (code == 0) ctx->savedTextFaces.push_back(SavedTextFace{ctx->textFace, ctx->fallbackFace});
  return code;
}

int PdfPopState(PdfOutputContext* ctx) {
  const int code = PDF_RECORD(ctx, PopState);
  // The pop brings back the font of the level below, and with it the face it was.
  if (code == 0 && !ctx->savedTextFaces.empty()) {
    ctx->textFace = ctx->savedTextFaces.back().face;
    ctx->fallbackFace = std::move(ctx->savedTextFaces.back().fallback);
    ctx->savedTextFaces.pop_back();
  }
  return code;
}
int PdfClipWithRecordedPath(PdfOutputContext* ctx) { return PdfPaintPath(ctx, PL_CLIP_EVENODD); }
int PdfClipWithPath(PdfOutputContext* ctx, int modeFlags) {
  return PdfPaintPath(ctx, (modeFlags & kModeWinding) ? PL_CLIP_NONZERO : PL_CLIP_EVENODD);
}

CoordinateBox PageCoordinateBox(const PdfOutputContext* ctx) {
  return ctx ? CoordinateBoxOf(ctx->pageWidth, ctx->pageHeight) : CoordinateBoxOf(0, 0);
}

CoordinateBox PageFillBox(const PdfOutputContext* ctx) {
  return ctx ? FillBoxOf(ctx->pageWidth, ctx->pageHeight) : FillBoxOf(0, 0);
}

namespace {

// A 28.4 fixed-point device coordinate in points, as FixToPoints gives it: the number the
// path would have been written with.
double FixToBoxPoints(const PDEV* pdev, FIX v) { return double(FixToPoints(pdev, v)); }

// The engine path in points, each subpath begun and closed as the path records it. A
// path's first point begins it even where the engine's batch of that point does not say
// so, or an empty batch came first: a segment never goes out without a start.
BoxPath EnginePath(const PDEV* pdev, PATHOBJ* path) {
  BoxPath out;
  auto at = [&](const POINTFIX& p) { return BoxPoint{FixToBoxPoints(pdev, p.x), FixToBoxPoints(pdev, p.y)}; };
  PATHDATA data{};
  PATHOBJ_vEnumStart(path);
  bool more = true, started = false;
  while (more && !Aborted(pdev)) {
    more = PATHOBJ_bEnum(path, &data) != 0;
    uint32_t i = 0;
    if ((!started || (data.flags & PD_BEGINSUBPATH)) && data.count) {
      out.push_back(PathSegment{PathStep::kMove, {at(data.pptfx[0]), {}, {}}});
      started = true;
      i = 1;
    }
    if (data.flags & PD_BEZIERS) {
      for (; i + 3 <= data.count; i += 3)
        out.push_back(PathSegment{PathStep::kCurve, {at(data.pptfx[i]), at(data.pptfx[i + 1]), at(data.pptfx[i + 2])}});
    } else {
      for (; i < data.count; ++i) out.push_back(PathSegment{PathStep::kLine, {at(data.pptfx[i]), {}, {}}});
    }
    if (started && (data.flags & PD_ENDSUBPATH) && (data.flags & PD_CLOSEFIGURE))
      out.push_back(PathSegment{PathStep::kClose, {}});
  }
  return out;
}

}  // namespace

bool EmitBoxPath(PdfOutputContext* ctx, const BoxPath& path, PDEV* pdev, const char* subpathLogLine) {
  for (const PathSegment& s : path) {
    const BoxPoint* p = s.p;
    int code = 0;
    switch (s.step) {
      case PathStep::kMove:
        if (pdev && subpathLogLine) LogLine(pdev, subpathLogLine);
        code = PDF_CALL(ctx, GraphicTo, float(p[0].x), float(p[0].y));
        break;
      case PathStep::kLine: code = PDF_CALL(ctx, LineTo, float(p[0].x), float(p[0].y)); break;
      case PathStep::kCurve:
        code = PDF_CALL(ctx, CurveTo, float(p[0].x), float(p[0].y), float(p[1].x), float(p[1].y), float(p[2].x),
                        float(p[2].y));
        break;
      case PathStep::kClose: code = PDF_CALL(ctx, ClosePath); break;
    }
    if (code) return false;
  }
  return true;
}

bool EmitPath(PDEV* pdev, PATHOBJ* path, const char* subpathLogLine, const PathUse& use) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  const CoordinateBox box = PageCoordinateBox(ctx);
  // A path reaching past the box is held to it; one inside is written as it is.
  BoxPath engine = EnginePath(pdev, path);
  if (PathWithin(engine, box)) return EmitBoxPath(ctx, engine, pdev, subpathLogLine);
  PathUse on_page = use;
  if (ctx) on_page.page = CoordinateBox{0, 0, ctx->pageWidth, ctx->pageHeight};
  return EmitBoxPath(ctx, HoldPathToBox(engine, box, on_page), pdev, subpathLogLine);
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
    // Held to the page's fill box, as PdfRect holds rectangles, each keeps its inside on
    // the page.
    const CoordinateBox box = PageFillBox(ctx);
    const float left = float(box.ClampX(ClipEdgeToPoints(pdev, r.left)));
    const float top = float(box.ClampY(ClipEdgeToPoints(pdev, r.top)));
    const float right = float(box.ClampX(ClipEdgeToPoints(pdev, r.right)));
    const float bottom = float(box.ClampY(ClipEdgeToPoints(pdev, r.bottom)));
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

}  // namespace printbridge
