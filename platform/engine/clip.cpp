// Clips: a list of rectangles handed out in batches, or the area inside a path.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine_objects.h"

using namespace engine;

namespace {

// Device coordinates as 28.4 fixed point; coordinates beyond its range are held at its ends.
FIX to_fix(int32_t v) { return FIX(std::clamp<int64_t>(int64_t(v) * 16, INT32_MIN, INT32_MAX)); }
// Converts a pixel point to 28.4 fixed point; for example, (3, -2) becomes (48, -32).
POINTFIX fix(int32_t x, int32_t y) { return POINTFIX{to_fix(x), to_fix(y)}; }

// The caller must pass a non-empty list because front() is read. The result is the smallest
// rectangle covering all of them; for example, {0,0,4,4} and {2,6,5,8} give {0,0,5,8}.
RECTL union_of(const std::vector<RECTL>& rects) {
  RECTL u = rects.front();
  for (const RECTL& r : rects) {
    u.left = std::min(u.left, r.left);
    u.top = std::min(u.top, r.top);
    u.right = std::max(u.right, r.right);
    u.bottom = std::max(u.bottom, r.bottom);
  }
  return u;
}

// Copies the records, the current point, the open-figure state and the public PATHOBJ fields. The
// enumeration position is not copied.
void copy_path(const Path& from, Path& to) {
  to.records = from.records;
  to.current = from.current;
  to.open_figure = from.open_figure;
  to.po = from.po;
}

}  // namespace

extern "C" {

ENGINE_API CLIPOBJ* EngCreateClip(void) {
  auto* c = new Clip;
  c->co.iUniq = next_unique();
  c->co.iDComplexity = DC_TRIVIAL;
  c->co.iFComplexity = FC_RECT;
  c->co.iMode = TC_RECTANGLES;
  return &c->co;
}

ENGINE_API void EngDeleteClip(CLIPOBJ* clip) { delete clip_of(clip); }

ENGINE_API int EngClipSetRects(CLIPOBJ* co, const RECTL* rects, uint32_t count) {
  Clip* c = clip_of(co);
  // A null array is accepted only with a count of 0, which leaves an empty, trivial clip with zero
  // bounds.
  if (!c || (count && !rects)) return 0;
  c->rects.assign(rects, rects + count);
  c->path.reset();
  c->co.iUniq = next_unique();
  c->co.iMode = TC_RECTANGLES;
  // For example, three rectangles give DC_COMPLEX with FC_RECT4, and five give FC_COMPLEX for
  // both.
  c->co.iDComplexity = count == 0 ? DC_TRIVIAL : count == 1 ? DC_RECT : DC_COMPLEX;
  c->co.iFComplexity = count <= 1 ? FC_RECT : count <= 4 ? FC_RECT4 : FC_COMPLEX;
  c->co.rclBounds = count ? union_of(c->rects) : RECTL{0, 0, 0, 0};
  return 1;
}

ENGINE_API int EngClipSetPath(CLIPOBJ* co, PATHOBJ* po) {
  Clip* c = clip_of(co);
  Path* p = path_of(po);
  if (!c || !p) return 0;
  // A fresh Path replaces any earlier one and takes the source's records through copy_path.
  c->path = std::make_unique<Path>();
  copy_path(*p, *c->path);
  RECTL bounds;
  PATHOBJ_vGetBounds(po, &bounds);
  // A path clip is walked as its bounding box when the driver asks for rectangles.
  c->rects.assign(1, bounds);
  c->co.iUniq = next_unique();
  // Its rectangle is only the bounds: the area is the path's.
  c->co.iMode = TC_PATHOBJ;
  c->co.iDComplexity = DC_COMPLEX;
  c->co.iFComplexity = FC_COMPLEX;
  c->co.rclBounds = bounds;
  return 1;
}

ENGINE_API int EngClipCopyWithin(CLIPOBJ* co, CLIPOBJ* from_co, const RECTL* rect) {
  Clip* c = clip_of(co);
  Clip* from = clip_of(from_co);
  if (!c || !from || !rect) return 0;
  std::vector<RECTL> kept;
  for (const RECTL& r : from->rects) {
    // Each source rectangle is cut to rect, and empty results are dropped. For example,
    // {0,0,10,10} within {5,5,20,20} gives {5,5,10,10}.
    const RECTL x{std::max(r.left, rect->left), std::max(r.top, rect->top),
                  std::min(r.right, rect->right), std::min(r.bottom, rect->bottom)};
    if (x.left < x.right && x.top < x.bottom) kept.push_back(x);
  }
  // The function returns before anything in c is touched, so a failed copy leaves the clip as it
  // was.
  if (kept.empty()) return 0;
  const size_t count = kept.size();
  c->rects = std::move(kept);
  c->path.reset();
  // A path clip keeps its whole path; only its bounding rectangle was cut to rect.
  if (from->path) {
    c->path = std::make_unique<Path>();
    copy_path(*from->path, *c->path);
  }
  c->co.iUniq = next_unique();
  c->co.iMode = c->path ? TC_PATHOBJ : TC_RECTANGLES;
  // With a path the clip counts as complex even when a single rectangle is left.
  c->co.iDComplexity = c->path || count > 1 ? DC_COMPLEX : DC_RECT;
  c->co.iFComplexity = c->path ? FC_COMPLEX : count <= 1 ? FC_RECT : count <= 4 ? FC_RECT4 : FC_COMPLEX;
  c->co.rclBounds = union_of(c->rects);
  return 1;
}

// Only the stored order is offered, and the count is always known, so the arguments are ignored.
// Resetting enum_pos lets a walk restart from the first rectangle.
ENGINE_API uint32_t CLIPOBJ_cEnumStart(CLIPOBJ* co, int /*all*/, uint32_t /*type*/,
                                       uint32_t /*direction*/, uint32_t /*limit*/) {
  Clip* c = clip_of(co);
  if (!c) return 0;
  c->enum_pos = 0;
  return uint32_t(c->rects.size());
}

ENGINE_API int CLIPOBJ_bEnum(CLIPOBJ* co, uint32_t bytes, ENUMRECTS* out) {
  Clip* c = clip_of(co);
  if (!c || !out || bytes < sizeof(ENUMRECTS)) return 0;
  // The capacity counts the rectangles that fit after the count field. For example, 132 bytes give
  // (132 - 4) / 16 = 8.
  const size_t capacity = (bytes - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  // n is 0 once every rectangle has been handed out.
  const size_t n = std::min(capacity, c->rects.size() - c->enum_pos);
  std::copy_n(c->rects.begin() + std::ptrdiff_t(c->enum_pos), n, out->arcl);
  out->c = uint32_t(n);
  c->enum_pos += n;
  // The last batch returns 0, but its rectangles are still in out and must be used.
  return c->enum_pos < c->rects.size() ? 1 : 0;
}

ENGINE_API PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* co) {
  Clip* c = clip_of(co);
  if (!c) return nullptr;
  // The caller owns the path and deletes it with EngDeletePath.
  PATHOBJ* po = EngCreatePath();
  if (c->path) {
    copy_path(*c->path, *path_of(po));
    // Resetting enum_pos makes the driver's PATHOBJ_bEnum start at the first record.
    path_of(po)->enum_pos = 0;
    return po;
  }
  // Each rectangle becomes one closed figure running top-left, top-right, bottom-right,
  // bottom-left. An empty clip gives an empty path.
  for (const RECTL& r : c->rects) {
    PATHOBJ_bMoveTo(po, fix(r.left, r.top));
    const POINTFIX rest[3] = {fix(r.right, r.top), fix(r.right, r.bottom), fix(r.left, r.bottom)};
    PATHOBJ_bPolyLineTo(po, rest, 3);
    PATHOBJ_bCloseFigure(po);
  }
  return po;
}

}  // extern "C"
