// Palettes and the colour translation between a source and the device.
#include <algorithm>

#include "engine_objects.h"

namespace engine {
// Palettes still alive: EngCreatePalette adds one, EngDeletePalette removes one and
// EngLivePaletteCount reads it.
std::atomic<int64_t> live_palettes{0};
}

using namespace engine;

namespace {

// An RGB value (red low) and a device colour (blue low) differ by the swap of the two
// outer bytes.
uint32_t swap_red_blue(uint32_t c) {
  // For example 0x00112233 becomes 0x00332211; the top byte is dropped.
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace

extern "C" {

ENGINE_API HPALETTE EngCreatePalette(uint32_t mode, uint32_t count, const uint32_t* colours,
                                     uint32_t red, uint32_t green, uint32_t blue) {
  if (mode != PAL_INDEXED && mode != PAL_BITFIELDS && mode != PAL_RGB && mode != PAL_BGR) {
    EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An indexed palette with a count needs its colours; a count of zero with no colours gives an
  // empty palette.
  if (mode == PAL_INDEXED && count > 0 && !colours) {
    EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new Palette;
  p->mode = mode;
  // At most 65536 entries are kept; other modes ignore the colours but keep the three masks
  // whatever the mode.
  if (mode == PAL_INDEXED) p->colours.assign(colours, colours + std::min<uint32_t>(count, 65536));
  p->masks[0] = red;
  p->masks[1] = green;
  p->masks[2] = blue;
  ++live_palettes;
  return reinterpret_cast<HPALETTE>(p);
}

ENGINE_API int EngDeletePalette(HPALETTE palette) {
  // A null handle returns 0 and leaves the live count unchanged.
  if (!palette) return 0;
  delete reinterpret_cast<Palette*>(palette);
  --live_palettes;
  return 1;
}

ENGINE_API int64_t EngLivePaletteCount(void) { return live_palettes; }

// A missing palette counts as PAL_BGR; the translation keeps copies of the palettes' colours, and
// pulXlate points into its own table, which stays valid until EngDeleteXlate.
ENGINE_API XLATEOBJ* EngCreateXlate(HPALETTE source, HPALETTE destination) {
  auto* x = new Xlate;
  x->xo.iUniq = next_unique();
  auto* src = reinterpret_cast<Palette*>(source);
  auto* dst = reinterpret_cast<Palette*>(destination);
  x->xo.iSrcType = uint16_t(src ? src->mode : uint32_t(PAL_BGR));
  x->xo.iDstType = uint16_t(dst ? dst->mode : uint32_t(PAL_BGR));
  if (dst && dst->mode == PAL_INDEXED) x->dest_pal = dst->colours;
  if (src && src->mode == PAL_INDEXED) {
    x->source_pal = src->colours;
    x->table = src->colours;  // indexed entries are device colours already
    x->xo.flXlate = XO_TABLE;
    x->xo.cEntries = uint32_t(x->table.size());
    x->xo.pulXlate = x->table.data();
  } else if (!src || src == dst || src->mode == PAL_BGR) {
    x->xo.flXlate = XO_TRIVIAL;
  } else {
    // Here the source is RGB or bit fields, and only RGB has red and blue swapped.
    x->source_rgb = src->mode == PAL_RGB;
  }
  return &x->xo;
}

ENGINE_API void EngDeleteXlate(XLATEOBJ* xlate) { delete xlate_of(xlate); }

ENGINE_API uint32_t XLATEOBJ_iXlate(XLATEOBJ* xo, uint32_t colour) {
  if (!xo || (xo->flXlate & XO_TRIVIAL)) return colour;
  Xlate* x = xlate_of(xo);
  // An index beyond the table gives 0.
  if (xo->flXlate & XO_TABLE) return colour < x->table.size() ? x->table[colour] : 0;
  return x->source_rgb ? swap_red_blue(colour) : colour;
}

ENGINE_API uint32_t XLATEOBJ_cGetPalette(XLATEOBJ* xo, uint32_t which, uint32_t count,
                                         uint32_t* out) {
  if (!xo || !out) return 0;
  Xlate* x = xlate_of(xo);
  // Any value other than XO_DESTPALETTE reads the source palette.
  const std::vector<uint32_t>& pal = which == XO_DESTPALETTE ? x->dest_pal : x->source_pal;
  const uint32_t n = std::min<uint32_t>(count, uint32_t(pal.size()));
  std::copy_n(pal.begin(), n, out);
  return n;
}

ENGINE_API XFORMOBJ* EngCreateXform(const XFORML* matrix) {
  auto* x = new Xform;
  if (matrix) x->m = *matrix;
  else x->m = XFORML{1, 0, 0, 1, 0, 0};
  return &x->xo;
}

ENGINE_API void EngDeleteXform(XFORMOBJ* xform) { delete reinterpret_cast<Xform*>(xform); }

ENGINE_API uint32_t XFORMOBJ_iGetXform(XFORMOBJ* xform, XFORML* out) {
  if (!xform) return GX_IDENTITY;
  const XFORML& m = reinterpret_cast<Xform*>(xform)->m;
  if (out) *out = m;
  // Checks run from most to least general: a scale of 2 with an offset of 5 reports GX_SCALE.
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  if (m.eDx != 0 || m.eDy != 0) return GX_OFFSET;
  return GX_IDENTITY;
}

}  // extern "C"
