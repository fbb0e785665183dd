// Brushes: a solid colour or a pattern bitmap, realised by the driver on demand.
#include "engine_objects.h"

using namespace engine;

extern "C" {

// The device colour goes to iSolidColor, which drivers read directly; the RGB value is kept apart
// so that BRUSHOBJ_ulGetBrushColor can return it.
ENGINE_API BRUSHOBJ* EngCreateSolidBrush(uint32_t device_colour, uint32_t rgb_colour) {
  auto* b = new Brush;
  b->bo.iSolidColor = device_colour;
  b->rgb = rgb_colour;
  return &b->bo;
}

ENGINE_API BRUSHOBJ* EngCreatePatternBrush(SURFOBJ* target, HSURF pattern, uint32_t hatch,
                                           XLATEOBJ* xlate, uint32_t rgb_colour) {
  auto* b = new Brush;
  // 0xFFFFFFFF marks a pattern brush, so the driver must ask for its realisation through
  // BRUSHOBJ_pvGetRbrush; the fields set below are read only there.
  b->bo.iSolidColor = 0xFFFFFFFF;
  b->rgb = rgb_colour;
  b->target = target;
  b->pattern = pattern;
  b->hatch = hatch;
  b->xlate = xlate;
  return &b->bo;
}

ENGINE_API void EngDeleteBrush(BRUSHOBJ* brush) { delete brush_of(brush); }

ENGINE_API uint32_t BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* brush) {
  return brush ? brush_of(brush)->rgb : 0;
}

ENGINE_API void* BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, uint32_t size) {
  Brush* b = brush_of(brush);
  if (!b || size == 0) return nullptr;
  // Each call replaces the buffer with size zero bytes, and pvRbrush is set to the new data. A
  // pointer from an earlier call may be invalid once assign reallocates.
  b->realisation.assign(size, 0);
  b->bo.pvRbrush = b->realisation.data();
  return b->bo.pvRbrush;
}

ENGINE_API void* BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush) {
  Brush* b = brush_of(brush);
  if (!b) return nullptr;
  // A realisation that already exists is reused, so the driver's hook runs only once per brush
  // unless a refusal cleared it.
  if (b->bo.pvRbrush) return b->bo.pvRbrush;
  if (!b->target || !b->pattern) return nullptr;
  auto realize = reinterpret_cast<PFN_DrvRealizeBrush>(
      EngHostGetHook(b->target->hdev, INDEX_DrvRealizeBrush));
  if (!realize) return nullptr;
  SURFOBJ* pattern = EngLockSurface(b->pattern);
  // The result is non-null only if the hook set pvRbrush during the call, as
  // BRUSHOBJ_pvAllocRbrush does. The pattern stays locked just for the call, and no mask is
  // passed.
  const int ok = realize(&b->bo, b->target, pattern, nullptr, b->xlate, b->hatch);
  EngUnlockSurface(pattern);
  if (!ok) {
    // A refused realisation leaves the brush unrealised, whatever the driver allocated.
    b->bo.pvRbrush = nullptr;
    b->realisation.clear();
  }
  return b->bo.pvRbrush;
}

}  // extern "C"
