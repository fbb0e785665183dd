// The drawing hooks' common frame: each finds its device, runs the prologue and logs
// its name. What they write into the document is the PDF output stage's work.
#include "driver_exports.h"
#include "pdev.h"

namespace printbridge {
namespace {

int prologue(SURFOBJ* surface, uint32_t skip, const char* name) {
  PDEV* pdev = GetPdevFromSurface(surface);
  if (!pdev) return 0;
  return FlushPendingOutput(pdev, skip, name) ? 1 : 0;
}

}  // namespace
}  // namespace printbridge

using printbridge::prologue;

extern "C" {

int DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* /*pattern*/, SURFOBJ* /*mask*/,
                    XLATEOBJ* /*xlate*/, uint32_t /*hatch*/) {
  if (!prologue(target, 3, "---DrvRealizeBrush---")) return 0;
  return BRUSHOBJ_pvAllocRbrush(brush, 32) ? 1 : 0;
}

uint32_t DrvDitherColor(DHPDEV pdev, uint32_t /*mode*/, uint32_t /*rgb*/, uint32_t* /*out*/) {
  printbridge::LogLine(static_cast<printbridge::PDEV*>(pdev), "DrvDitherColor");
  return 0;
}

int DrvStrokePath(SURFOBJ* s, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*,
                  uint32_t) {
  return prologue(s, 0, "---DrvStrokePath---");
}
int DrvFillPath(SURFOBJ* s, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, uint32_t, uint32_t) {
  return prologue(s, 0, "---DrvFillPath---");
}
int DrvStrokeAndFillPath(SURFOBJ* s, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*,
                         BRUSHOBJ*, POINTL*, uint32_t, uint32_t) {
  return prologue(s, 0, "---DrvStrokeAndFillPath---");
}
int DrvPaint(SURFOBJ* s, CLIPOBJ*, BRUSHOBJ*, POINTL*, uint32_t) {
  return prologue(s, 1, "---DrvPaint---");
}
int DrvBitBlt(SURFOBJ* t, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
              BRUSHOBJ*, POINTL*, ROP4) {
  return prologue(t, 0, "---DrvBitBlt---");
}
int DrvCopyBits(SURFOBJ* t, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
  return prologue(t, 0, "---DrvCopyBits---");
}
int DrvStretchBlt(SURFOBJ* t, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                  RECTL*, RECTL*, POINTL*, uint32_t) {
  return prologue(t, 0, "---DrvStretchBlt---");
}
int DrvAlphaBlend(SURFOBJ* t, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*) {
  return prologue(t, 0, "DrvAlphaBlend");
}
int DrvTransparentBlt(SURFOBJ* t, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, uint32_t,
                      uint32_t) {
  return prologue(t, 0, "DrvTransparentBlt");
}
int DrvGradientFill(SURFOBJ* s, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, uint32_t, void*, uint32_t,
                    RECTL*, POINTL*, uint32_t) {
  return prologue(s, 0, "DrvGradientFill");
}
uint32_t DrvGetGlyphMode(DHPDEV pdev, FONTOBJ*) {
  printbridge::FlushPendingOutput(static_cast<printbridge::PDEV*>(pdev), 0,
                                  "---DrvGetGlyphMode---");
  return 1;
}
int DrvTextOut(SURFOBJ* s, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
               POINTL*, uint32_t) {
  return prologue(s, 0, "---DrvTextOut---");
}
uint32_t DrvEscape(SURFOBJ* s, uint32_t, uint32_t, void*, uint32_t, void*) {
  return uint32_t(prologue(s, 0, "---DrvEscape---") ? 0 : 0);
}
uint32_t DrvDrawEscape(SURFOBJ* s, uint32_t, CLIPOBJ*, RECTL*, uint32_t, void*) {
  return uint32_t(prologue(s, 0, "---DrvDrawEscape---") ? 0 : 0);
}

}  // extern "C"
