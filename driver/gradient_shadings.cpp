#include "gradient_shadings.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "document_control.h"
#include "graphics_state.h"
#include "pdev.h"
#include "pdf_calls.h"

namespace printbridge {

namespace {

// A mesh shading holds at most this many triangles, so its vertex data stays well inside
// the 32-bit length the library takes.
constexpr size_t kTrianglesPerShading = 100000;
// Flag, x, y (32 bits each) and red, green, blue (16 bits each) of a mesh vertex.
constexpr size_t kMeshVertexBytes = 1 + 4 + 4 + 3 * 2;

// Device pixels in the page's own space (y up), in which a shading is painted: the
// library turns the y of paths and images, not the coordinates inside a shading.
struct PageSpace {
  double scale = 0, height = 0;
  double X(int64_t x) const { return double(x) * scale; }
  double Y(int64_t y) const { return height - double(y) * scale; }
};

PageSpace PageSpaceOf(const PDEV* pdev) {
  return PageSpace{PointsPerPixel(pdev), PageSizeOf(pdev).height};
}

float Channel(uint16_t v) { return float(v) / 65535.0f; }

// The colours from one vertex to the other over [0 1].
int ColourRamp(PdfOutputContext* ctx, const TRIVERTEX& from, const TRIVERTEX& to, int32_t* id) {
  float domain[2] = {0, 1};
  float c0[3] = {Channel(from.Red), Channel(from.Green), Channel(from.Blue)};
  float c1[3] = {Channel(to.Red), Channel(to.Green), Channel(to.Blue)};
  FunctionParams f{};
  f.type = 2;
  f.m = 1;
  f.n = 3;
  f.domain = domain;
  f.mask = 8 | 16;
  f.c0 = c0;
  f.c1 = c1;
  f.exponent = 1;
  return PDF_CALL(ctx, CreateFunction, static_cast<const FunctionParams*>(&f), id);
}

int PaintShading(PdfOutputContext* ctx, const ShadingParams& params) {
  int32_t id = 0;
  if (int r = PDF_CALL(ctx, CreateShading, &params, &id)) return r;
  return PDF_CALL(ctx, Shading, id);
}

// The colour a fraction t of the way from a's to b's.
TRIVERTEX Mix(const TRIVERTEX& a, const TRIVERTEX& b, double t) {
  auto mix = [&](uint16_t p, uint16_t q) { return uint16_t(std::lround(p + std::clamp(t, 0.0, 1.0) * (double(q) - p))); };
  TRIVERTEX v = a;
  v.Red = mix(a.Red, b.Red);
  v.Green = mix(a.Green, b.Green);
  v.Blue = mix(a.Blue, b.Blue);
  return v;
}

// One rectangle shaded across (from the upper-left vertex's colour at its x to the
// lower-right's) or down, clipped to the rectangle: an axial shading paints the whole
// clip across its axis.
int ShadeRectangle(PDEV* pdev, const PageSpace& page, const TRIVERTEX& a, const TRIVERTEX& b, bool across) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  ShadingParams s{};
  s.shadingType = 2;
  s.deviceKind = PL_CS_DEVICE_RGB;
  s.coordsCount = 4;
  double coords[4] = {page.X(a.x), page.Y(a.y), page.X(across ? b.x : a.x), page.Y(across ? a.y : b.y)};
  // The axis held to the page's fill box (the same in the page's own space, which turns
  // y): a ramp between the colours where the axis meets the box's edges shades the box as
  // the whole axis did, a ramp being linear. Past both ends alike the colour is one.
  const CoordinateBox box = PageFillBox(pdev->job.pdf_context.get());
  const int axis = across ? 0 : 1;
  const double lo = across ? box.left : box.top, hi = across ? box.right : box.bottom;
  const double u0 = coords[axis], u1 = coords[axis + 2];
  TRIVERTEX from = a, to = b;
  if (std::max(u0, u1) > hi || std::min(u0, u1) < lo) {
    double n0 = std::clamp(u0, lo, hi), n1 = std::clamp(u1, lo, hi);
    from = Mix(a, b, (n0 - u0) / (u1 - u0));
    to = Mix(a, b, (n1 - u0) / (u1 - u0));
    if (n0 == n1) n0 = lo, n1 = hi;
    coords[axis] = n0;
    coords[axis + 2] = n1;
  }
  const double other_lo = across ? box.top : box.left, other_hi = across ? box.bottom : box.right;
  coords[1 - axis] = coords[3 - axis] = std::clamp(coords[1 - axis], other_lo, other_hi);
  for (int i = 0; i < 4; ++i) s.coords[i] = float(coords[i]);
  // The clip holds the shading to the rectangle; extended, the pixels on its edges take
  // the end colours, never the page.
  s.extend[0] = s.extend[1] = 1;
  int32_t ramp = 0;
  if (int r = ColourRamp(ctx, from, to, &ramp)) return r;
  s.functionCount = 1;
  s.functions = &ramp;
  const float k = PointsPerPixel(pdev);
  const float left = float(std::min(a.x, b.x)) * k, right = float(std::max(a.x, b.x)) * k;
  const float top = float(std::min(a.y, b.y)) * k, bottom = float(std::max(a.y, b.y)) * k;
  if (int r = PdfPushState(ctx)) return r;
  int code = PdfRect(ctx, left, right, top, bottom);
  if (!code) code = PdfPaintPath(ctx, PL_CLIP_NONZERO);
  if (!code) code = PaintShading(ctx, s);
  const int popped = PdfPopState(ctx);
  return code ? code : popped;
}

void PutBigEndian(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// A vertex of the mesh in the page's own space, with its colour.
struct MeshVertex {
  double x = 0, y = 0, red = 0, green = 0, blue = 0;
};

MeshVertex Between(const MeshVertex& a, const MeshVertex& b, double t) {
  auto at = [&](double p, double q) { return p + (q - p) * t; };
  return {at(a.x, b.x), at(a.y, b.y), at(a.red, b.red), at(a.green, b.green), at(a.blue, b.blue)};
}

// The triangle held to the box, as a fan of triangles: a triangle shades linearly, so
// colours taken along its edges where they cross the box's edges shade each piece as the
// triangle did there.
void HoldTriangle(const MeshVertex (&t)[3], const CoordinateBox& box, std::vector<MeshVertex>& out) {
  std::vector<MeshVertex> shape(std::begin(t), std::end(t));
  // Each side of the box as the distance of a vertex inside it.
  const std::function<double(const MeshVertex&)> inside[4] = {
      [&](const MeshVertex& v) { return v.x - box.left; }, [&](const MeshVertex& v) { return box.right - v.x; },
      [&](const MeshVertex& v) { return v.y - box.top; }, [&](const MeshVertex& v) { return box.bottom - v.y; }};
  for (const auto& distance : inside) {
    std::vector<MeshVertex> kept;
    for (size_t i = 0; i < shape.size(); ++i) {
      const MeshVertex &a = shape[i], &b = shape[(i + 1) % shape.size()];
      const double da = distance(a), db = distance(b);
      if (da >= 0) kept.push_back(a);
      if ((da >= 0) != (db >= 0)) kept.push_back(Between(a, b, da / (da - db)));
    }
    shape = std::move(kept);
    if (shape.size() < 3) return;
  }
  for (size_t i = 1; i + 1 < shape.size(); ++i) {
    out.push_back(shape[0]);
    out.push_back(shape[i]);
    out.push_back(shape[i + 1]);
  }
}

// The triangles as one free-form mesh (each vertex with flag 0 begins a triangle of its
// own), held to the page's fill box, coordinates spread over 32 bits between the mesh's
// extremes.
int ShadeTriangles(PDEV* pdev, const PageSpace& page, const TRIVERTEX* v,
                   const std::vector<const GRADIENT_TRIANGLE*>& triangles) {
  const CoordinateBox box = PageFillBox(pdev->job.pdf_context.get());
  std::vector<MeshVertex> mesh;
  mesh.reserve(triangles.size() * 3);
  for (const GRADIENT_TRIANGLE* t : triangles) {
    MeshVertex corners[3];
    int n = 0;
    for (uint32_t i : {t->Vertex1, t->Vertex2, t->Vertex3})
      corners[n++] = MeshVertex{page.X(v[i].x), page.Y(v[i].y), double(v[i].Red), double(v[i].Green), double(v[i].Blue)};
    if (std::all_of(std::begin(corners), std::end(corners), [&](const MeshVertex& c) { return box.Holds({c.x, c.y}); }))
      mesh.insert(mesh.end(), std::begin(corners), std::end(corners));
    else
      HoldTriangle(corners, box, mesh);
  }
  if (mesh.empty()) return 0;
  double x0 = std::numeric_limits<double>::max(), x1 = -x0, y0 = x0, y1 = -x0;
  for (const MeshVertex& m : mesh) {
    x0 = std::min(x0, m.x);
    x1 = std::max(x1, m.x);
    y0 = std::min(y0, m.y);
    y1 = std::max(y1, m.y);
  }
  // The decode range is written as floats: it is widened to hold the extremes after
  // rounding, so every vertex maps inside it.
  const float fx0 = std::nextafter(float(x0), -INFINITY), fx1 = std::nextafter(float(x1), INFINITY);
  const float fy0 = std::nextafter(float(y0), -INFINITY), fy1 = std::nextafter(float(y1), INFINITY);
  const double kMaxCode = 4294967295.0;
  auto code = [&](double value, float low, float high) {
    return uint64_t(std::llround(std::clamp((value - low) / (double(high) - low), 0.0, 1.0) * kMaxCode));
  };
  auto channel = [](double c) { return uint64_t(std::lround(std::clamp(c, 0.0, 65535.0))); };
  std::vector<uint8_t> data;
  data.reserve(mesh.size() * kMeshVertexBytes);
  for (const MeshVertex& m : mesh) {
    data.push_back(0);
    PutBigEndian(data, code(m.x, fx0, fx1), 4);
    PutBigEndian(data, code(m.y, fy0, fy1), 4);
    PutBigEndian(data, channel(m.red), 2);
    PutBigEndian(data, channel(m.green), 2);
    PutBigEndian(data, channel(m.blue), 2);
  }
  const float decode[10] = {fx0, fx1, fy0, fy1, 0, 1, 0, 1, 0, 1};
  ShadingParams s{};
  s.shadingType = 4;
  s.deviceKind = PL_CS_DEVICE_RGB;
  s.bitsPerFlag = 8;
  s.bitsPerCoordinate = 32;
  s.bitsPerComponent = 16;
  s.decodeCount = 10;
  s.decode = decode;
  s.dataLength = int32_t(data.size());
  s.data = data.data();
  return PaintShading(pdev->job.pdf_context.get(), s);
}

bool Meets(int64_t left, int64_t top, int64_t right, int64_t bottom, const RECTL& area) {
  return left < area.right && right > area.left && top < area.bottom && bottom > area.top;
}

// The triangles with an area meeting `area`, last first: the engine gives a pixel the
// colour of the first triangle over it, and a mesh paints its later triangles over the
// earlier ones.
std::vector<const GRADIENT_TRIANGLE*> TrianglesToShade(const TRIVERTEX* v, uint32_t count,
                                                       const GRADIENT_TRIANGLE* mesh, uint32_t meshCount,
                                                       const RECTL& area) {
  std::vector<const GRADIENT_TRIANGLE*> kept;
  for (uint32_t n = meshCount; n-- > 0;) {
    const GRADIENT_TRIANGLE& t = mesh[n];
    if (t.Vertex1 >= count || t.Vertex2 >= count || t.Vertex3 >= count) continue;
    const TRIVERTEX &a = v[t.Vertex1], &b = v[t.Vertex2], &c = v[t.Vertex3];
    // Vertices may lie anywhere in the 32-bit range: the products take 128 bits.
    const __int128 twice_area = __int128(int64_t(b.x) - a.x) * (int64_t(c.y) - a.y) -
                                __int128(int64_t(c.x) - a.x) * (int64_t(b.y) - a.y);
    if (twice_area == 0) continue;
    if (!Meets(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), int64_t(std::max({a.x, b.x, c.x})) + 1,
               int64_t(std::max({a.y, b.y, c.y})) + 1, area))
      continue;
    kept.push_back(&t);
  }
  return kept;
}

int ShadeMesh(PDEV* pdev, const TRIVERTEX* v, uint32_t count, const void* mesh, uint32_t meshCount,
              const RECTL& area, uint32_t mode) {
  const PageSpace page = PageSpaceOf(pdev);
  if (mode == GRADIENT_FILL_TRIANGLE) {
    const auto kept = TrianglesToShade(v, count, static_cast<const GRADIENT_TRIANGLE*>(mesh), meshCount, area);
    for (size_t at = 0; at < kept.size(); at += kTrianglesPerShading) {
      const auto end = kept.begin() + std::ptrdiff_t(std::min(kept.size(), at + kTrianglesPerShading));
      if (int r = ShadeTriangles(pdev, page, v, {kept.begin() + std::ptrdiff_t(at), end})) return r;
    }
    return 0;
  }
  // Rectangles last to first, so that the first stays on top as the engine keeps it.
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  for (uint32_t n = meshCount; n-- > 0;) {
    const GRADIENT_RECT& r = rects[n];
    if (r.UpperLeft >= count || r.LowerRight >= count) continue;
    const TRIVERTEX &a = v[r.UpperLeft], &b = v[r.LowerRight];
    if (a.x == b.x || a.y == b.y ||
        !Meets(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), area))
      continue;
    if (int code = ShadeRectangle(pdev, page, a, b, mode == GRADIENT_FILL_RECT_H)) return code;
  }
  return 0;
}

}  // namespace

bool ShadeGradient(PDEV* pdev, CLIPOBJ* clip, const TRIVERTEX* vertices, uint32_t vertexCount,
                   const void* mesh, uint32_t meshCount, const RECTL& area, uint32_t mode) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  if (!ctx) return ReportDriverError(pdev, kErrUnknown);
  bool clip_pushed = false;
  if (!SetClipFromClipObj(pdev, clip, 0, &clip_pushed, &area)) return false;
  // The engine shades only inside the bounds it is given.
  const float k = PointsPerPixel(pdev);
  int code = PdfPushState(ctx);
  if (!code) {
    code = PdfRect(ctx, float(area.left) * k, float(area.right) * k, float(area.top) * k, float(area.bottom) * k);
    if (!code) code = PdfPaintPath(ctx, PL_CLIP_NONZERO);
    // A fill opacity left by an earlier drawing would let the page show through.
    if (!code) code = PdfSetFullOpacity(ctx);
    if (!code) code = ShadeMesh(pdev, vertices, vertexCount, mesh, meshCount, area, mode);
    const int popped = PdfPopState(ctx);
    if (!code) code = popped;
  }
  bool ok = ReportDriverError(pdev, code);
  if (clip_pushed) ok = ReportDriverError(pdev, PdfPopState(ctx)) && ok;
  return ok;
}

}  // namespace printbridge
