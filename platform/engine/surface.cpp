// Bitmaps and device surfaces: creation, association with a device, locking, erasing.
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine_objects.h"

namespace engine {

// Count of surfaces not yet deleted: raised in new_surface, lowered in EngDeleteSurface and
// reported by EngLiveSurfaceCount.
std::atomic<int64_t> live_surfaces{0};

// A format this switch does not list gives 0, which the creating functions refuse as an invalid
// parameter.
uint32_t bits_per_pixel(uint32_t format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

namespace {

// Bitmaps larger than this are refused rather than attempted.
constexpr uint64_t kMaxBitmapBytes = uint64_t{1} << 31;

Surface* new_surface(SIZEL size, uint32_t format, uint16_t type) {
  auto* s = new Surface;
  s->so.hsurf = reinterpret_cast<HSURF>(s);
  s->so.sizlBitmap = size;
  s->so.iBitmapFormat = format;
  s->so.iType = type;
  s->so.iUniq = next_unique();
  ++live_surfaces;
  return s;
}

}  // namespace
}  // namespace engine

using namespace engine;

extern "C" {

ENGINE_API HSURF EngCreateBitmap(SIZEL size, int64_t width, uint32_t format, uint32_t flags,
                                 void* bits) {
  const uint32_t bpp = bits_per_pixel(format);
  if (bpp == 0 || size.cx <= 0 || size.cy <= 0) {
    EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A row needs whole bytes, and the default stride rounds each row up to 4 bytes; at 4 bpp, 10
  // pixels need 5 bytes and get a stride of 8.
  const uint64_t min_stride = (uint64_t(size.cx) * bpp + 7) / 8;
  uint64_t stride = width > 0 ? uint64_t(width) : (uint64_t(size.cx) * bpp + 31) / 32 * 4;
  // A caller's width narrower than one row is refused, as is a bitmap over 2^31 bytes in all.
  if (stride < min_stride || stride * uint64_t(size.cy) > kMaxBitmapBytes) {
    EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Surface* s = new_surface(size, format, STYPE_BITMAP);
  s->so.cjBits = size_t(stride * uint64_t(size.cy));
  // Caller-supplied bits are used in place; otherwise the surface holds its own buffer,
  // zero-filled.
  if (bits) {
    s->so.pvBits = bits;
  } else {
    s->owned_bits.assign(s->so.cjBits, 0);
    s->so.pvBits = s->owned_bits.data();
  }
  s->so.fjBitmap = uint16_t(flags & BMF_TOPDOWN);
  // Bottom-up bitmaps start at their last scan line and step backwards.
  if (flags & BMF_TOPDOWN) {
    s->so.pvScan0 = s->so.pvBits;
    s->so.lDelta = int64_t(stride);
  } else {
    s->so.pvScan0 = static_cast<uint8_t*>(s->so.pvBits) + stride * uint64_t(size.cy - 1);
    s->so.lDelta = -int64_t(stride);
  }
  return reinterpret_cast<HSURF>(s);
}

ENGINE_API HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, uint32_t format) {
  if (bits_per_pixel(format) == 0 || size.cx <= 0 || size.cy <= 0) {
    EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Surface* s = new_surface(size, format, STYPE_DEVICE);
  s->so.dhsurf = dhsurf;
  return reinterpret_cast<HSURF>(s);
}

ENGINE_API int EngAssociateSurface(HSURF surface, HDEV device, uint32_t hooks) {
  Surface* s = surface_of(surface);
  auto* d = reinterpret_cast<Device*>(device);
  if (!s || !d) {
    EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A positive countdown drops by one on each call, and the call that brings it to 0 fails. A
  // countdown of 2 lets one call through and fails the second. From then on it stays 0, and calls
  // succeed.
  if (d->fail_associate_countdown > 0 && --d->fail_associate_countdown == 0) {
    EngSetLastError(ENG_ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  s->so.hdev = device;
  s->so.dhpdev = d->pdev;
  s->hooks = hooks;
  return 1;
}

ENGINE_API int EngDeleteSurface(HSURF surface) {
  Surface* s = surface_of(surface);
  if (!s) return 0;
  // The surface is deleted whatever its lock count.
  delete s;
  --live_surfaces;
  return 1;
}

ENGINE_API SURFOBJ* EngLockSurface(HSURF surface) {
  Surface* s = surface_of(surface);
  if (!s) return nullptr;
  ++s->locks;
  return &s->so;
}

ENGINE_API void EngUnlockSurface(SURFOBJ* surface) {
  Surface* s = surface_of(surface);
  // Unlocking never takes the count below zero.
  if (s && s->locks > 0) --s->locks;
}

ENGINE_API uint32_t EngSurfaceHooks(HSURF surface) {
  Surface* s = surface_of(surface);
  return s ? s->hooks : 0;
}

ENGINE_API int EngEraseSurface(SURFOBJ* so, const RECTL* rect, uint32_t colour) {
  if (!so || !so->pvScan0 || !rect) return 0;
  const uint32_t bpp = bits_per_pixel(so->iBitmapFormat);
  // The rectangle is clipped to the bitmap. One left empty by clipping writes nothing and still
  // returns 1.
  const int32_t left = std::max(rect->left, 0), top = std::max(rect->top, 0);
  const int32_t right = std::min(rect->right, so->sizlBitmap.cx);
  const int32_t bottom = std::min(rect->bottom, so->sizlBitmap.cy);
  for (int32_t y = top; y < bottom; ++y) {
    // Stepping by lDelta finds row y in both top-down and bottom-up bitmaps.
    uint8_t* line = static_cast<uint8_t*>(so->pvScan0) + so->lDelta * y;
    for (int32_t x = left; x < right; ++x) {
      if (bpp >= 8) {
        // A pixel's bytes take the colour lowest byte first.
        for (uint32_t b = 0; b < bpp / 8; ++b) line[x * (bpp / 8) + b] = uint8_t(colour >> (8 * b));
      } else {
        // Packed pixels fill each byte from its high bits. At 4 bpp, x=3 gives bit 12 and shift 0,
        // the low nibble of byte 1.
        const uint32_t bit = uint32_t(x) * bpp, shift = 8 - bpp - bit % 8;
        const uint8_t mask = uint8_t(((1u << bpp) - 1) << shift);
        line[bit / 8] = uint8_t((line[bit / 8] & ~mask) | ((colour << shift) & mask));
      }
    }
  }
  return 1;
}

ENGINE_API int64_t EngLiveSurfaceCount(void) { return live_surfaces; }

}  // extern "C"
