// Gradient fills: rectangles shaded across or down and triangles shaded between their
// corners, drawn with the bit-block transfer's pixel walk.
#include <algorithm>
#include <cmath>

#include "engine_objects.h"

using namespace engine;

namespace {

uint32_t mix(const TRIVERTEX& a, const TRIVERTEX& b, double t) {
  auto channel = [&](uint16_t x, uint16_t y) {
    return uint32_t(std::lround((x + (double(y) - x) * t) / 257.0)) & 0xFF;
  };
  // Device colour: blue low.
  return channel(a.Blue, b.Blue) | channel(a.Green, b.Green) << 8 | channel(a.Red, b.Red) << 16;
}

// The colour of pixel (x, y) of one mesh element, or false when it lies outside it.
bool shade(const TRIVERTEX* v, uint32_t count, const void* mesh, uint32_t index, uint32_t mode,
           int32_t x, int32_t y, uint32_t& colour) {
  const double px = x + 0.5, py = y + 0.5;
  if (mode == GRADIENT_FILL_TRIANGLE) {
    const auto& t = static_cast<const GRADIENT_TRIANGLE*>(mesh)[index];
    if (t.Vertex1 >= count || t.Vertex2 >= count || t.Vertex3 >= count) return false;
    const TRIVERTEX &a = v[t.Vertex1], &b = v[t.Vertex2], &c = v[t.Vertex3];
    const double d = double(b.y - c.y) * (a.x - c.x) + double(c.x - b.x) * (a.y - c.y);
    if (d == 0) return false;
    const double l1 = ((b.y - c.y) * (px - c.x) + (c.x - b.x) * (py - c.y)) / d;
    const double l2 = ((c.y - a.y) * (px - c.x) + (a.x - c.x) * (py - c.y)) / d;
    const double l3 = 1 - l1 - l2;
    if (l1 < 0 || l2 < 0 || l3 < 0) return false;
    auto channel = [&](uint16_t p, uint16_t q, uint16_t r) {
      return uint32_t(std::lround((l1 * p + l2 * q + l3 * r) / 257.0)) & 0xFF;
    };
    colour = channel(a.Blue, b.Blue, c.Blue) | channel(a.Green, b.Green, c.Green) << 8 |
             channel(a.Red, b.Red, c.Red) << 16;
    return true;
  }
  const auto& r = static_cast<const GRADIENT_RECT*>(mesh)[index];
  if (r.UpperLeft >= count || r.LowerRight >= count) return false;
  const TRIVERTEX &a = v[r.UpperLeft], &b = v[r.LowerRight];
  const int32_t left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const int32_t top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
  if (x < left || x >= right || y < top || y >= bottom) return false;
  const double t = mode == GRADIENT_FILL_RECT_H ? (px - a.x) / double(b.x - a.x)
                                                : (py - a.y) / double(b.y - a.y);
  colour = mix(a, b, std::clamp(t, 0.0, 1.0));
  return true;
}

}  // namespace

extern "C" {

ENGINE_API int EngGradientFill(SURFOBJ* target, CLIPOBJ* clip, XLATEOBJ* /*xlate*/,
                               const TRIVERTEX* vertices, uint32_t vertex_count, const void* mesh,
                               uint32_t mesh_count, const RECTL* bounds, const POINTL* /*dither_origin*/,
                               uint32_t mode) {
  if (!target || !vertices || !mesh || !bounds || mode > GRADIENT_FILL_TRIANGLE) {
    EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
    return 0;
  }
  RECTL area = *bounds;
  if (target->iType != STYPE_DEVICE)
    area = RECTL{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, target->sizlBitmap.cx),
                 std::min(area.bottom, target->sizlBitmap.cy)};
  return engine::draw_area_of(target, clip, area, [&](int32_t x, int32_t y, uint32_t& d) {
    for (uint32_t i = 0; i < mesh_count; ++i)
      if (shade(vertices, vertex_count, mesh, i, mode, x, y, d)) return true;
    return false;
  });
}

}  // extern "C"
