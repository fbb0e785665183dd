// Text output: each character is shown at the engine's position in the engine font's
// family and size, so the PDF's text can be searched and copied.
#include <cmath>
#include <string>
#include <vector>

#include "driver_exports.h"
#include "path_output.h"
#include "pdev.h"
#include "pdf_calls.h"

namespace printbridge {
namespace {

// The character of a glyph handle through the font's Unicode runs; U+FFFD when none has it.
char16_t CharacterOfGlyph(FONTOBJ* font, uint32_t glyph) {
  const FD_GLYPHSET* set = FONTOBJ_pfdg(font);
  for (uint32_t r = 0; set && r < set->cRuns; ++r) {
    const WCRUN& run = set->awcrun[r];
    for (uint32_t i = 0; run.phg && i < run.cGlyphs; ++i)
      if (run.phg[i] == glyph) return char16_t(run.wcLow + i);
  }
  return u'\uFFFD';
}

int SelectFont(PDEV* pdev, FONTOBJ* font, uint32_t rgb) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  XFORML m{1, 0, 0, 1, 0, 0};
  if (XFORMOBJ* xform = FONTOBJ_pxoGetXform(font)) XFORMOBJ_iGetXform(xform, &m);
  const float units = ifi && ifi->fwdUnitsPerEm ? float(ifi->fwdUnitsPerEm) : 1.0f;
  const float pixels = std::hypot(m.eM21, m.eM22) * units;
  FontRequest request{};
  if (ifi) {
    for (size_t i = 0; i < 79 && ifi->familyName[i]; ++i) request.face[i] = ifi->familyName[i];
    request.weight = ifi->usWinWeight ? ifi->usWinWeight : 400;
  }
  if (font->flFontType & FO_SIM_BOLD) request.weight = 700;
  if (font->flFontType & FO_SIM_ITALIC) request.flags |= PL_FONT_ITALIC;
  request.size = pixels * 72.0f / float(pdev->resolution > 0 ? pdev->resolution : 300);
  request.colorMode = 4096;
  request.color[0] = float(rgb & 0xFF) / 255.0f;
  request.color[1] = float((rgb >> 8) & 0xFF) / 255.0f;
  request.color[2] = float((rgb >> 16) & 0xFF) / 255.0f;
  if (int r = PdfSetColor(ctx, false, rgb)) return r;
  return PDF_CALL(ctx, SetFont, static_cast<const FontRequest*>(&request));
}

}  // namespace
}  // namespace printbridge

using namespace printbridge;

extern "C" int DrvTextOut(SURFOBJ* s, STROBJ* string, FONTOBJ* font, CLIPOBJ* /*clip*/,
                          RECTL* /*extra*/, RECTL* opaque_rect, BRUSHOBJ* fore,
                          BRUSHOBJ* opaque, POINTL* /*origin*/, uint32_t /*mix*/) {
  PDEV* pdev = GetPdevFromSurface(s);
  if (!pdev || !FlushPendingOutput(pdev, 0, "---DrvTextOut---")) return 0;
  if (!string || !font || !string->cGlyphs) return 1;
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  const float scale = 72.0f / float(pdev->resolution > 0 ? pdev->resolution : 300);
  uint32_t rgb = 0;
  // The opaque rectangle lies behind the text at its own place: the library takes the
  // bottom edge of a rectangle in a top-down document.
  if (opaque_rect && opaque && GetBrushFill(pdev, opaque, &rgb, nullptr, 0xF0F0) >= 1) {
    const RECTL& r = *opaque_rect;
    if (!ReportDriverError(pdev, PdfFillRect(ctx, rgb, float(r.left) * scale, float(r.bottom) * scale,
                                             float(r.right - r.left) * scale,
                                             float(r.bottom - r.top) * scale)))
      return 0;
  }
  GetBrushFill(pdev, fore, &rgb, nullptr, 0xF0F0);
  if (!ReportDriverError(pdev, SelectFont(pdev, font, rgb))) return 0;
  const bool glyph_indices = string->flAccel & SO_GLYPHINDEX_TEXT;
  uint32_t index = 0;
  STROBJ_vEnumStart(string);
  bool more = true;
  while (more && index < string->cGlyphs) {
    uint32_t count = 0;
    GLYPHPOS* positions = nullptr;
    more = STROBJ_bEnum(string, &count, &positions) != 0;
    for (uint32_t i = 0; positions && i < count && index < string->cGlyphs; ++i, ++index) {
      const char16_t text[2] = {glyph_indices || !string->pwszOrg
                                    ? CharacterOfGlyph(font, positions[i].hg)
                                    : string->pwszOrg[index],
                                u'\0'};
      int code = PDF_CALL(ctx, TextTo, float(positions[i].ptl.x) * scale,
                          float(positions[i].ptl.y) * scale);
      if (!code) code = PDF_CALL(ctx, ShowTextU, static_cast<const char16_t*>(text));
      if (!ReportDriverError(pdev, code)) return 0;
    }
  }
  return 1;
}
