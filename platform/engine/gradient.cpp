// Gradient fills: rectangles shaded across or down and triangles shaded between their
// corners, drawn with the bit-block transfer's pixel walk.
#include <algorithm>
#include <cmath>
#include <vector>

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

// One mesh element with its vertices checked, its rows and its edges in doubles (the
// vertices may lie anywhere in the 32-bit range).
struct Element {
  uint32_t index = 0;
  int64_t top = 0, bottom = 0, left = 0, right = 0;  // pixel bounds, bottom and right excluded
  const TRIVERTEX* a = nullptr;
  const TRIVERTEX* b = nullptr;
  const TRIVERTEX* c = nullptr;
  double d = 0;  // twice the triangle's signed area
};

bool prepare(const TRIVERTEX* v, uint32_t count, const void* mesh, uint32_t index, uint32_t mode,
             Element& e) {
  e.index = index;
  if (mode == GRADIENT_FILL_TRIANGLE) {
    const auto& t = static_cast<const GRADIENT_TRIANGLE*>(mesh)[index];
    if (t.Vertex1 >= count || t.Vertex2 >= count || t.Vertex3 >= count) return false;
    e.a = &v[t.Vertex1];
    e.b = &v[t.Vertex2];
    e.c = &v[t.Vertex3];
    e.d = (double(e.b->y) - e.c->y) * (double(e.a->x) - e.c->x) +
          (double(e.c->x) - e.b->x) * (double(e.a->y) - e.c->y);
    if (e.d == 0) return false;
    e.left = std::min({e.a->x, e.b->x, e.c->x});
    e.right = int64_t(std::max({e.a->x, e.b->x, e.c->x})) + 1;
    e.top = std::min({e.a->y, e.b->y, e.c->y});
    e.bottom = int64_t(std::max({e.a->y, e.b->y, e.c->y})) + 1;
    return true;
  }
  const auto& r = static_cast<const GRADIENT_RECT*>(mesh)[index];
  if (r.UpperLeft >= count || r.LowerRight >= count) return false;
  e.a = &v[r.UpperLeft];
  e.b = &v[r.LowerRight];
  e.left = std::min(e.a->x, e.b->x);
  e.right = std::max(e.a->x, e.b->x);
  e.top = std::min(e.a->y, e.b->y);
  e.bottom = std::max(e.a->y, e.b->y);
  return e.left < e.right && e.top < e.bottom;
}

// The colour of pixel (x, y) of one element, or false when it lies outside it.
bool shade(const Element& e, uint32_t mode, int32_t x, int32_t y, uint32_t& colour) {
  const double px = x + 0.5, py = y + 0.5;
  if (mode == GRADIENT_FILL_TRIANGLE) {
    const TRIVERTEX &a = *e.a, &b = *e.b, &c = *e.c;
    const double l1 = ((double(b.y) - c.y) * (px - c.x) + (double(c.x) - b.x) * (py - c.y)) / e.d;
    const double l2 = ((double(c.y) - a.y) * (px - c.x) + (double(a.x) - c.x) * (py - c.y)) / e.d;
    const double l3 = 1 - l1 - l2;
    if (l1 < 0 || l2 < 0 || l3 < 0) return false;
    auto channel = [&](uint16_t p, uint16_t q, uint16_t r) {
      return uint32_t(std::lround(std::clamp((l1 * p + l2 * q + l3 * r) / 257.0, 0.0, 255.0))) & 0xFF;
    };
    colour = channel(a.Blue, b.Blue, c.Blue) | channel(a.Green, b.Green, c.Green) << 8 |
             channel(a.Red, b.Red, c.Red) << 16;
    return true;
  }
  if (x < e.left || x >= e.right || y < e.top || y >= e.bottom) return false;
  const TRIVERTEX &a = *e.a, &b = *e.b;
  const double t = mode == GRADIENT_FILL_RECT_H ? (px - a.x) / (double(b.x) - a.x)
                                                : (py - a.y) / (double(b.y) - a.y);
  colour = mix(a, b, std::clamp(t, 0.0, 1.0));
  return true;
}

// The columns of row y an element may cover, within [left, right): for a triangle the
// crossing of its three edges with the row's centre line, a pixel wider on each side.
void row_range(const Element& e, uint32_t mode, int32_t y, int64_t& left, int64_t& right) {
  left = std::max(left, e.left);
  right = std::min(right, e.right);
  if (mode != GRADIENT_FILL_TRIANGLE || left >= right) return;
  const double py = y + 0.5;
  double lo = double(left), hi = double(right);
  const TRIVERTEX* v[3] = {e.a, e.b, e.c};
  for (int i = 0; i < 3; ++i) {
    // The barycentric weight of vertex i is k * px + m, non-negative inside.
    const TRIVERTEX& p = *v[(i + 1) % 3];
    const TRIVERTEX& q = *v[(i + 2) % 3];
    const double k = (double(p.y) - q.y) / e.d;
    const double m = ((double(q.x) - p.x) * (py - q.y) - (double(p.y) - q.y) * q.x) / e.d;
    if (k == 0) {
      if (m < -1e-9) hi = lo;  // the row misses the triangle
      continue;
    }
    const double at = -m / k;
    if (k > 0) lo = std::max(lo, at - 1.5);
    else hi = std::min(hi, at + 1.5);
  }
  if (!(lo < hi)) {
    right = left;
    return;
  }
  left = std::max<int64_t>(left, int64_t(std::floor(lo)));
  right = std::min<int64_t>(right, int64_t(std::ceil(hi)));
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
  const RECTL area = engine::visible_part(target, clip, *bounds);
  if (area.left >= area.right || area.top >= area.bottom) return 1;
  // Only the elements reaching the visible area are walked, each over its own rows, so
  // the cost follows the pixels shaded rather than pixels times elements.
  std::vector<Element> elements;
  for (uint32_t i = 0; i < mesh_count; ++i) {
    Element e;
    if (!prepare(vertices, vertex_count, mesh, i, mode, e)) continue;
    if (e.right <= area.left || e.left >= area.right || e.bottom <= area.top || e.top >= area.bottom) continue;
    elements.push_back(e);
  }
  std::stable_sort(elements.begin(), elements.end(),
                   [](const Element& x, const Element& y) { return x.top < y.top; });
  size_t next = 0;
  std::vector<const Element*> active;
  return engine::draw_rows_of(target, clip, area, [&](int32_t y, const std::vector<engine::Span>& spans,
                                                      engine::Canvas& canvas) {
    active.erase(std::remove_if(active.begin(), active.end(), [&](const Element* e) { return e->bottom <= y; }),
                 active.end());
    while (next < elements.size() && elements[next].top <= y) {
      if (elements[next].bottom > y) active.push_back(&elements[next]);
      ++next;
    }
    // The first element covering a pixel gives its colour: later ones are drawn first.
    std::vector<const Element*> order(active);
    std::sort(order.begin(), order.end(), [](const Element* x, const Element* y) { return x->index > y->index; });
    for (const Element* e : order)
      for (const engine::Span& span : spans) {
        int64_t left = span.left, right = span.right;
        row_range(*e, mode, y, left, right);
        for (int64_t x = left; x < right; ++x) {
          uint32_t colour = 0;
          if (shade(*e, mode, int32_t(x), y, colour)) canvas.set(int32_t(x), y, colour);
        }
      }
  });
}

}  // extern "C"
