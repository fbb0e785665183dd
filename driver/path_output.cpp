// Paths, clips, line attributes and the XOR shape batch.
#include "path_output.h"

#include <algorithm>
#include <array>
#include <vector>
#include <cmath>
#include <numbers>

#include "brush_patterns.h"
#include "pdev.h"
#include "pdf_calls.h"

namespace printbridge {

namespace {

constexpr uint32_t kRop4Xor = 0x5A5A, kRop4And = 0xA0A0, kRop4Nop = 0xAAAA;

void FlushShapeBatch(PdfOutputContext* ctx) {
  if (!ctx) return;
  for (const BatchedRect& r : ctx->shapeBatch.rects) {
    PdfSetColor(ctx, false, r.colour);
    PdfRect(ctx, r.left, r.right, r.top, r.bottom);
    PdfPaintPath(ctx, 401);
  }
  const CoordinateBox box = PageCoordinateBox(ctx);
  for (const BatchedQuad& q : ctx->shapeBatch.quads) {
    if (q.count == 0) continue;
    PdfSetColor(ctx, false, q.colour);
    // Filled, a quad held to the page's coordinate box keeps its inside there.
    BoxPath quad;
    for (int i = 0; i < q.count; ++i)
      quad.push_back(PathSegment{i ? PathStep::kLine : PathStep::kMove, {{q.x[i], q.y[i]}, {}, {}}});
    quad.push_back(PathSegment{PathStep::kClose, {}});
    EmitBoxPath(ctx, HoldPathToBox(quad, box, PathUse{}));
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
  float width = line->elWidth.e * PointsPerPixel(pdev);
  if (xform) {
    XFORML m{};
    const uint32_t kind = XFORMOBJ_iGetXform(xform, &m);
    if (kind == GX_SCALE) width *= m.eM11;
    if (kind == GX_GENERAL) width *= 2 * m.eM11;
  }
  return width;
}

// True when every number of the line attributes is one readers take (finite and within
// kLargestSizePoints): a pen that is not is left out, not recorded as a failure of the
// whole document.
bool LineAttributesWritable(const PDEV* pdev, XFORMOBJ* xform, const LINEATTRS* line) {
  auto writable = [](double v) { return std::isfinite(v) && std::fabs(v) <= kLargestSizePoints; };
  if (!writable(LineWidthPoints(pdev, xform, line)) || !writable(line->eMiterLimit)) return false;
  if (line->pstyle)
    for (uint32_t i = 0; i < std::min<uint32_t>(line->cstyle, 10); ++i)
      if (!writable(double(line->pstyle[i].e) * PointsPerPixel(pdev))) return false;
  return true;
}

// How far from its path a stroke of the pen paints: half its width, as far again in a
// square cap's corner (by the square root of two), or the miter limit times it at a join.
double PenReachPoints(const PDEV* pdev, XFORMOBJ* xform, const LINEATTRS* line) {
  double factor = line->iEndCap == ENDCAP_SQUARE ? std::numbers::sqrt2 : 1.0;
  if (line->iJoin == JOIN_MITER) factor = std::max(factor, double(line->eMiterLimit));
  return std::fabs(double(LineWidthPoints(pdev, xform, line))) / 2 * factor;
}

// At most this many dash periods along a stroke's path: readers draw each dash on its
// own, and millions of them take minutes.
constexpr double kMostDashPeriods = 10000;

// The length in points of the polyline through every point of the path, control points
// included: at least the length of the path itself.
double PathLengthPoints(PDEV* pdev, PATHOBJ* path) {
  double length = 0, x0 = 0, y0 = 0;
  bool first = true;
  PATHDATA data{};
  PATHOBJ_vEnumStart(path);
  bool more = true;
  while (more) {
    more = PATHOBJ_bEnum(path, &data) != 0;
    for (uint32_t i = 0; i < data.count && data.pptfx; ++i) {
      const double x = FixToPoints(pdev, data.pptfx[i].x), y = FixToPoints(pdev, data.pptfx[i].y);
      if (!first) length += std::hypot(x - x0, y - y0);
      first = false;
      x0 = x;
      y0 = y;
    }
  }
  return length;
}

// Sets the pen; the period of the dash pattern set (0 for a solid pen).
double SetLineAttributes(PDEV* pdev, XFORMOBJ* xform, const LINEATTRS* line, double pathLength) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  std::array<float, 10> dashes{};
  LineType type{0, dashes.data(), 0};
  float width = 0, miter = 1;
  int32_t cap = 1, join = 1;
  double period = 0;
  if (line) {
    if (line->pstyle && line->cstyle) {
      uint32_t count = line->cstyle;
      if (count > 10) {
        LogLine(pdev, "dash pattern > 10, omit the rests!");
        count = 10;
      }
      bool visible = false;
      for (uint32_t i = 0; i < count; ++i) {
        dashes[i] = line->pstyle[i].e * PointsPerPixel(pdev);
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
    // Gaps the pen's caps close show as a solid stroke, and are drawn so rather than as
    // dashes readers draw one by one (a wide pen of short dashes over a long path takes
    // them minutes): square caps close a gap no longer than the pen is wide, round caps
    // one of a sixteenth of it to within a 500th of the pen's half width.
    const float closed = cap == 2 ? width : cap == 1 ? width / 16 : 0;
    bool gaps_closed = type.count > 0;
    for (int32_t i = 1; i < type.count; i += 2) gaps_closed = gaps_closed && dashes[size_t(i)] <= closed;
    if (type.count % 2) gaps_closed = false;  // an odd pattern repeats its entries as gaps too
    if (gaps_closed) type.count = 0;
    // Dashes too short for the path to hold them within kMostDashPeriods are lengthened
    // in proportion, so the pattern keeps its look and its count stays what readers take.
    for (int32_t i = 0; i < type.count; ++i) period += dashes[size_t(i)];
    if (type.count % 2) period *= 2;
    if (period > 0 && pathLength / period > kMostDashPeriods) {
      const double stretch = pathLength / period / kMostDashPeriods;
      for (int32_t i = 0; i < type.count; ++i) dashes[size_t(i)] = float(dashes[size_t(i)] * stretch);
    }
    // The period as the library writes the lengths (to a thousandth of a point), which is
    // the one readers step along a path.
    period = 0;
    for (int32_t i = 0; i < type.count; ++i) period += std::round(double(dashes[size_t(i)]) * 1000) / 1000;
    if (type.count % 2) period *= 2;
    join = line->iJoin == JOIN_BEVEL ? 2 : line->iJoin == JOIN_MITER ? 0 : 1;
    miter = std::max(line->eMiterLimit, 1.0f);
  }
  if (PDF_CALL(ctx, SetLineType, static_cast<const LineType*>(&type))) return period;
  if (PDF_CALL(ctx, SetLineWidth, width)) return period;
  if (PDF_CALL(ctx, SetLineCap, cap)) return period;
  if (PDF_CALL(ctx, SetLineJoin, join)) return period;
  PDF_CALL(ctx, SetMiterLimit, miter);
  return period;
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
    if (!ReportDriverError(pdev, SelectFill(pdev, pattern, colour))) return false;
  }
  // How the path is painted decides what of it the coordinate box keeps: a stroke of open
  // subpaths keeps their ends, a dashed one its dashes; a fill or clip its inside.
  const bool clips = pdev->inPathEscape || (batch && (rop4 == kRop4And || ctx->clipNextBatchFill));
  const int32_t mode = PaintModeFromFlags(modeFlags);
  PathUse use;
  use.closed = clips || mode != PL_PAINT_STROKE;
  if (stroke) {
    uint32_t colour = 0;
    GetBrushFill(pdev, stroke, &colour, nullptr, rop4);
    if (!ReportDriverError(pdev, PdfSetColor(ctx, true, colour))) return false;
    const double period = SetLineAttributes(pdev, xform, line, line && line->pstyle ? PathLengthPoints(pdev, path) : 0);
    if (!Ok(pdev)) return ReportDriverError(pdev, ctx->errorCode);
    const bool stroked = mode == PL_PAINT_STROKE || mode == PL_PAINT_CLOSE_FILL_STROKE ||
                         mode == PL_PAINT_CLOSE_FILL_STROKE_EVENODD;
    if (!clips && stroked) use.dashPeriod = period;
    if (!clips && stroked && line) use.reach = PenReachPoints(pdev, xform, line);
  }
  if (!EmitPath(pdev, path, nullptr, use)) return ReportDriverError(pdev, ctx->errorCode);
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
  if (!code) code = SelectFill(pdev, pattern, colour);
  if (!code)
    code = PdfRect(ctx, PixelToPoints(pdev, area.left), PixelToPoints(pdev, area.right),
                   PixelToPoints(pdev, area.top), PixelToPoints(pdev, area.bottom));
  if (!code) code = PdfPaintPath(ctx, PL_PAINT_FILL_EVENODD);
  return ReportDriverError(pdev, code);
}

}  // namespace printbridge
