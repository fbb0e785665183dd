// Paths: subpaths of line and Bezier records in 28.4 fixed point, enumerated in the
// order they were built.
#include <algorithm>
#include <climits>

#include "engine_objects.h"

using namespace engine;

namespace {

PathRecord& start_record(Path* p, uint32_t flags) {
  p->records.push_back(PathRecord{flags, {}});
  return p->records.back();
}

// A drawing call without a preceding move starts its subpath at the current point.
PathRecord& ensure_open(Path* p) {
  if (!p->open_figure) {
    PathRecord& r = start_record(p, PD_BEGINSUBPATH);
    r.points.push_back(p->current);
    p->open_figure = true;
  }
  return p->records.back();
}

// Records are only ever added or extended at the end, so the last one is all that can
// change the flags: a path of many figures is built in time linear in its records.
void update_flags(Path* p) {
  p->po.cCurves = uint32_t(p->records.size());
  if (!p->records.empty() && (p->records.back().flags & PD_BEZIERS)) p->po.fl |= PO_BEZIERS;
}

}  // namespace

extern "C" {

ENGINE_API PATHOBJ* EngCreatePath(void) { return &(new Path)->po; }

ENGINE_API void EngDeletePath(PATHOBJ* path) { delete path_of(path); }

ENGINE_API int PATHOBJ_bMoveTo(PATHOBJ* po, POINTFIX point) {
  Path* p = path_of(po);
  if (!p) return 0;
  PathRecord& r = start_record(p, PD_BEGINSUBPATH);
  r.points.push_back(point);
  p->current = point;
  p->open_figure = true;
  update_flags(p);
  return 1;
}

ENGINE_API int PATHOBJ_bPolyLineTo(PATHOBJ* po, const POINTFIX* points, uint32_t count) {
  Path* p = path_of(po);
  if (!p || (count && !points)) return 0;
  if (count == 0) return 1;
  PathRecord* r = &ensure_open(p);
  if (r->flags & PD_BEZIERS) r = &start_record(p, 0);
  r->points.insert(r->points.end(), points, points + count);
  p->current = points[count - 1];
  update_flags(p);
  return 1;
}

ENGINE_API int PATHOBJ_bPolyBezierTo(PATHOBJ* po, const POINTFIX* points, uint32_t count) {
  Path* p = path_of(po);
  if (!p || count % 3 != 0 || (count && !points)) return 0;
  if (count == 0) return 1;
  PathRecord* r = &ensure_open(p);
  // A subpath that so far holds only its start point carries the curves in the same
  // record, start point first.
  if (!(r->flags & PD_BEZIERS)) {
    if ((r->flags & PD_BEGINSUBPATH) && r->points.size() == 1) r->flags |= PD_BEZIERS;
    else r = &start_record(p, PD_BEZIERS);
  }
  r->points.insert(r->points.end(), points, points + count);
  p->current = points[count - 1];
  update_flags(p);
  return 1;
}

ENGINE_API int PATHOBJ_bCloseFigure(PATHOBJ* po) {
  Path* p = path_of(po);
  if (!p || !p->open_figure || p->records.empty()) return 0;
  p->records.back().flags |= PD_CLOSEFIGURE;
  p->open_figure = false;
  // The next drawing call starts again where this figure began.
  for (auto it = p->records.rbegin(); it != p->records.rend(); ++it)
    if (it->flags & PD_BEGINSUBPATH) {
      p->current = it->points.front();
      break;
    }
  return 1;
}

ENGINE_API void PATHOBJ_vEnumStart(PATHOBJ* po) {
  if (Path* p = path_of(po)) p->enum_pos = 0;
}

ENGINE_API int PATHOBJ_bEnum(PATHOBJ* po, PATHDATA* data) {
  Path* p = path_of(po);
  if (!p || !data) return 0;
  if (p->enum_pos >= p->records.size()) {
    data->flags = 0;
    data->count = 0;
    data->pptfx = nullptr;
    return 0;
  }
  const size_t i = p->enum_pos++;
  const PathRecord& r = p->records[i];
  const bool last_of_subpath =
      i + 1 == p->records.size() || (p->records[i + 1].flags & PD_BEGINSUBPATH);
  p->scratch = r.points;
  data->flags = r.flags | (last_of_subpath ? PD_ENDSUBPATH : 0);
  if (!last_of_subpath) data->flags &= ~uint32_t(PD_CLOSEFIGURE);
  data->count = uint32_t(p->scratch.size());
  data->pptfx = p->scratch.data();
  return p->enum_pos < p->records.size() ? 1 : 0;
}

ENGINE_API void PATHOBJ_vGetBounds(PATHOBJ* po, RECTL* bounds) {
  Path* p = path_of(po);
  if (!bounds) return;
  *bounds = RECTL{0, 0, 0, 0};
  if (!p) return;
  int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
  for (const PathRecord& rec : p->records)
    for (const POINTFIX& pt : rec.points) {
      l = std::min(l, pt.x >> 4);
      t = std::min(t, pt.y >> 4);
      r = std::max(r, (pt.x + 15) >> 4);
      b = std::max(b, (pt.y + 15) >> 4);
    }
  if (l <= r) *bounds = RECTL{l, t, r + 1, b + 1};
}

}  // extern "C"
