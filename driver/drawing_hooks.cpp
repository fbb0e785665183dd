// The drawing hooks' common frame: each finds its device, runs the prologue and logs
// its name. What they write into the document is the PDF output stage's work.
#include "bitmap_output.h"
#include "document_close.h"
#include "driver_exports.h"
#include "hook_order.h"
#include "path_output.h"
#include "pdev.h"

#include <string>

namespace printbridge {
namespace {

// Gives 1 only when the surface has a device, AdmitDrawing admits `hook` for it, and flushing the
// pending output with `skip` succeeds. The hooks pass 0, 1 or 2 as `skip` and use `name` as the
// flush's marker. A hook returns 0 at once whenever this gives 0.
int prologue(SURFOBJ* surface, uint32_t skip, const char* name, const char* hook) {
  PDEV* pdev = GetPdevFromSurface(surface);
  if (!pdev || !AdmitDrawing(pdev, hook)) return 0;
  return FlushPendingOutput(pdev, skip, name) ? 1 : 0;
}

// Reads dhpdev without a check; the hooks call it only after prologue has found a device for the
// same surface.
PDEV* pdev_of(SURFOBJ* surface) { return static_cast<PDEV*>(surface->dhpdev); }

}  // namespace
}  // namespace printbridge

using namespace printbridge;

extern "C" {

int DrvStrokePath(SURFOBJ* s, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                  POINTL*, LINEATTRS* line, uint32_t mix) {
  if (!prologue(s, 0, "---StrokePath---", "DrvStrokePath")) return 0;
  // The context is absent while no document is open, so the cached images are flushed and output
  // only when one exists, before the stroke is drawn.
  if (PdfOutputContext* ctx = pdev_of(s)->job.pdf_context.get()) {
    FlushPendingImages(ctx, pdev_of(s)->job.image_cache.files, 0);
    PdfOutputPendingImage(ctx, pdev_of(s)->job.image_cache.files);
  }
  return StrokeOrFillPath(pdev_of(s), clip, path, nullptr, brush, MixToRop4(mix), line, xform,
                          kModeStroke, false);
}
int DrvFillPath(SURFOBJ* s, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL*, uint32_t mix,
                uint32_t options) {
  if (!prologue(s, 2, "---DrvFillPath---", "DrvFillPath")) return 0;
  PDEV* pdev = pdev_of(s);
  PdfOutputPendingImage(pdev->job.pdf_context.get(), pdev->job.image_cache.files);
  const uint32_t rop4 = MixToRop4(mix);
  LogLine(pdev, ("Rop4 = " + std::to_string(rop4)).c_str());
  // Fills with the nonzero winding rule when FP_WINDINGMODE is set, else with the alternate
  // (even-odd) rule.
  const int flags = kModeFill | ((options & FP_WINDINGMODE) ? kModeWinding : 0);
  // While an XOR bitmap is pending, only the path is filled, and the brush is never realised.
  if (pdev->pendingXorBitmap) return FillPathOnly(pdev, path, flags) ? 1 : 0;
  // Only a brush that cannot be realised fails; a pattern brush without a colour copy
  // (-1) fills with its own bits.
  if (GetBrushFill(pdev, brush, nullptr, nullptr, rop4) == 0) return 0;
  return StrokeOrFillPath(pdev, clip, path, brush, nullptr, rop4, nullptr, nullptr, flags, true);
}
int DrvStrokeAndFillPath(SURFOBJ* s, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                         BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill, POINTL*,
                         uint32_t mix, uint32_t options) {
  if (!prologue(s, 0, "---DrvStrokeAndFillPath---", "DrvStrokeAndFillPath")) return 0;
  PDEV* pdev = pdev_of(s);
  const uint32_t rop4 = MixToRop4(mix);
  if (GetBrushFill(pdev, fill, nullptr, nullptr, rop4) == 0) return 0;
  // Set for rop4 0xAAAA and cleared for every other mix, so a flag from an earlier call never
  // carries into this one.
  if (pdev->job.pdf_context) pdev->job.pdf_context->clipNextBatchFill = rop4 == 0xAAAA;
  const int flags = kModeFill | kModeStroke | ((options & FP_WINDINGMODE) ? kModeWinding : 0);
  return StrokeOrFillPath(pdev, clip, path, fill, stroke, rop4, line, xform, flags, false);
}
int DrvPaint(SURFOBJ* s, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* origin, uint32_t mix) {
  if (!prologue(s, 1, "---DrvPaint---", "DrvPaint")) return 0;
  PDEV* pdev = pdev_of(s);
  // A trivial clip whose float complexity is a rectangle is marked DC_RECT, so PaintRegion and the
  // fallback below both use its rclBounds.
  if (clip && clip->iDComplexity == DC_TRIVIAL && clip->iFComplexity == FC_RECT)
    clip->iDComplexity = DC_RECT;
  const uint32_t rop4 = MixToRop4(mix);
  // A realised brush (1 or more) paints the region. Otherwise the area goes to DrvBitBlt: the
  // clip's bounds, or the whole surface with no clip. For example, a 2480 by 3508 surface gives
  // bounds {0,0,2480,3508} and source {0,0}.
  if (GetBrushFill(pdev, brush, nullptr, nullptr, rop4) >= 1)
    return PaintRegion(s, clip, nullptr, brush, rop4) ? 1 : 0;
  RECTL bounds = clip && clip->iDComplexity != DC_TRIVIAL
                     ? clip->rclBounds
                     : RECTL{0, 0, pdev->surfaceWidth, pdev->surfaceHeight};
  POINTL source{bounds.left, bounds.top};
  return DrvBitBlt(s, nullptr, nullptr, clip, nullptr, &bounds, &source, nullptr, brush, origin,
                   rop4);
}
// Flushes pending output and then always gives 1; the handle is cast straight to the driver's
// PDEV.
uint32_t DrvGetGlyphMode(DHPDEV pdev, FONTOBJ*) {
  printbridge::FlushPendingOutput(static_cast<printbridge::PDEV*>(pdev), 0,
                                  "---DrvGetGlyphMode---");
  return 1;
}
}  // extern "C"
