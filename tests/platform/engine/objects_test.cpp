/*
 * Exercises the engine's non-drawing objects: paths, clips, colour translation tables, transforms
 * and surfaces. Each test creates objects with Eng* calls, checks their fields and what
 * enumeration hands back, then deletes them. Enumeration always starts with a vEnumStart or
 * cEnumStart call, and bEnum returns nonzero while more records or batches remain. Clips tie into
 * paths: a clip can be built from a path, and CLIPOBJ_ppoGetPath gives an outline path that the
 * test deletes itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine.h"

namespace {

// Converts whole pixels to fixed point with four fraction bits by multiplying by 16, so (10, 0)
// becomes (160, 0).
POINTFIX Fix(int x, int y) { return POINTFIX{x * 16, y * 16}; }

TEST(EnginePath, EnumeratesSubpathsInRecordsWithFlags) {
  PATHOBJ* path = EngCreatePath();
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, Fix(0, 0)));
  const POINTFIX line[] = {Fix(10, 0), Fix(10, 10)};
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, line, 2));
  const POINTFIX curve[] = {Fix(5, 15), Fix(2, 12), Fix(0, 10)};
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path, curve, 3));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path));
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, Fix(20, 20)));
  const POINTFIX bez[] = {Fix(21, 21), Fix(22, 22), Fix(23, 20)};
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path, bez, 3));
  // Cubic curves take three points each, so a count of two is refused. The third expected record's
  // count of 4 shows the failed call added nothing to the path.
  EXPECT_FALSE(PATHOBJ_bPolyBezierTo(path, bez, 2));  // not whole curves
  EXPECT_EQ(path->fl & PO_BEZIERS, uint32_t(PO_BEZIERS));

  // The first subpath splits into a line record (the start point plus two line ends, 3 points) and
  // a closing Bezier record of 3. The second subpath's move point and its three control points
  // form one record of 4.
  struct Expected { uint32_t flags, count; } expected[] = {
      {PD_BEGINSUBPATH, 3},
      {PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE, 3},
      {PD_BEGINSUBPATH | PD_BEZIERS | PD_ENDSUBPATH, 4},
  };
  PATHOBJ_vEnumStart(path);
  PATHDATA data;
  for (size_t i = 0; i < 3; ++i) {
    const int more = PATHOBJ_bEnum(path, &data);
    // bEnum returns 1 while records remain and 0 for the last one, which it still fills in.
    EXPECT_EQ(more, i < 2 ? 1 : 0) << i;
    EXPECT_EQ(data.flags, expected[i].flags) << i;
    EXPECT_EQ(data.count, expected[i].count) << i;
  }
  // After the loop, data holds the last record, whose first point is the second move-to, (20, 20)
  // in fixed point.
  EXPECT_EQ(data.pptfx[0].x, 20 * 16);
  RECTL bounds;
  PATHOBJ_vGetBounds(path, &bounds);
  EXPECT_EQ(bounds.left, 0);
  // Bounds are whole pixels ending one past the largest coordinate: the largest y, 22, gives a
  // bottom of 23.
  EXPECT_EQ(bounds.bottom, 23);
  EngDeletePath(path);
}

TEST(EngineClip, HandsOutRectanglesInBatches) {
  CLIPOBJ* clip = EngCreateClip();
  // A fresh clip has no clipping region.
  EXPECT_EQ(clip->iDComplexity, DC_TRIVIAL);
  std::vector<RECTL> rects;
  for (int i = 0; i < 20; ++i) rects.push_back(RECTL{i, i, i + 10, i + 10});
  ASSERT_TRUE(EngClipSetRects(clip, rects.data(), uint32_t(rects.size())));
  EXPECT_EQ(clip->iDComplexity, DC_COMPLEX);
  // The bounds are the union of all rectangles: the last one ends at 19 + 10 = 29.
  EXPECT_EQ(clip->rclBounds.right, 29);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip, 0, CT_RECTANGLES, CD_ANY, 0), 20u);
  // Laid out like ENUMRECTS with room for eight rectangles, so sizeof batch caps each batch at 8,
  // and 20 rectangles come back as 8, 8 and 4.
  struct { uint32_t c; RECTL arcl[8]; } batch;
  std::vector<uint32_t> sizes;
  int more = 1;
  while (more) {
    more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ENUMRECTS*>(&batch));
    sizes.push_back(batch.c);
  }
  EXPECT_EQ(sizes, (std::vector<uint32_t>{8, 8, 4}));
  // The last batch holds rectangles 16 to 19, so its fourth entry is rectangle 19, whose left is
  // 19.
  EXPECT_EQ(batch.arcl[3].left, 19);

  PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip);
  PATHOBJ_vEnumStart(outline);
  PATHDATA data;
  int subpaths = 0;
  do {
    more = PATHOBJ_bEnum(outline, &data);
    subpaths += (data.flags & PD_BEGINSUBPATH) ? 1 : 0;
  } while (more);
  // The outline has one subpath per clip rectangle.
  EXPECT_EQ(subpaths, 20);
  EngDeletePath(outline);

  const RECTL one{1, 2, 3, 4};
  // Setting rectangles replaces the earlier twenty, and a single one is reported as a plain
  // rectangle.
  EngClipSetRects(clip, &one, 1);
  EXPECT_EQ(clip->iDComplexity, DC_RECT);
  EngDeleteClip(clip);
}

TEST(EngineClip, CopyWithinARectangleKeepsThePathAndCutsTheBounds) {
  PATHOBJ* square = EngCreatePath();
  const auto fix = [](int32_t x, int32_t y) { return POINTFIX{x * 16, y * 16}; };
  PATHOBJ_bMoveTo(square, fix(100, 100));
  const POINTFIX rest[3] = {fix(300, 100), fix(300, 300), fix(100, 300)};
  PATHOBJ_bPolyLineTo(square, rest, 3);
  PATHOBJ_bCloseFigure(square);
  CLIPOBJ* path_clip = EngCreateClip();
  ASSERT_TRUE(EngClipSetPath(path_clip, square));
  const RECTL two[2] = {{0, 0, 50, 50}, {200, 200, 400, 400}};
  CLIPOBJ* rect_clip = EngCreateClip();
  ASSERT_TRUE(EngClipSetRects(rect_clip, two, 2));
  // The square runs from 100 to 300, and its clip bounds end at 301. A rectangle across its edge,
  // {250, 0, 500, 120}, is therefore cut to {250, 100, 301, 120}. From the two-rectangle clip,
  // {100, 100, 250, 250} meets only the second rectangle, giving one rectangle. {10, 10, 300, 300}
  // meets both, with union bounds {10, 10, 300, 300}.
  struct Case {
    const char* name;
    CLIPOBJ* from;
    RECTL within;
    int made;
    uint8_t complexity;
    RECTL bounds;
    bool path;
  } cases[] = {
      {"path clip, rectangle inside it", path_clip, {150, 150, 250, 250}, 1, DC_COMPLEX, {150, 150, 250, 250}, true},
      {"path clip, rectangle across its edge", path_clip, {250, 0, 500, 120}, 1, DC_COMPLEX, {250, 100, 301, 120}, true},
      {"path clip, rectangle beside it", path_clip, {400, 400, 500, 500}, 0, DC_TRIVIAL, {0, 0, 0, 0}, false},
      {"two rectangles, one left", rect_clip, {100, 100, 250, 250}, 1, DC_RECT, {200, 200, 250, 250}, false},
      {"two rectangles, both left", rect_clip, {10, 10, 300, 300}, 1, DC_COMPLEX, {10, 10, 300, 300}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLIPOBJ* clip = EngCreateClip();
    EXPECT_EQ(EngClipCopyWithin(clip, c.from, &c.within), c.made);
    EXPECT_EQ(clip->iDComplexity, c.complexity);
    EXPECT_EQ(clip->rclBounds.left, c.bounds.left);
    EXPECT_EQ(clip->rclBounds.top, c.bounds.top);
    EXPECT_EQ(clip->rclBounds.right, c.bounds.right);
    EXPECT_EQ(clip->rclBounds.bottom, c.bounds.bottom);
    if (c.path) {
      // The outline is the source's square (bounds ending past its last pixel), not the
      // rectangle.
      PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip);
      RECTL box{};
      PATHOBJ_vGetBounds(outline, &box);
      EXPECT_EQ(box.left, 100);
      EXPECT_EQ(box.right, 301);
      EngDeletePath(outline);
    }
    EngDeleteClip(clip);
  }
  EngDeleteClip(rect_clip);
  EngDeleteClip(path_clip);
  EngDeletePath(square);
}

TEST(EngineXlate, TranslatesIndexedAndRgbSources) {
  const uint32_t colours[] = {0x000000, 0xFF0000, 0x00FF00};
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 3, colours, 0, 0, 0);
  HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  XLATEOBJ* table = EngCreateXlate(indexed, nullptr);
  EXPECT_EQ(XLATEOBJ_iXlate(table, 1), 0xFF0000u);
  // Index 7 is past the palette's three entries and translates to 0.
  EXPECT_EQ(XLATEOBJ_iXlate(table, 7), 0u);
  uint32_t out[4] = {9, 9, 9, 9};
  // Only the palette's three entries are copied into the four-slot buffer, and the count returned
  // is 3.
  EXPECT_EQ(XLATEOBJ_cGetPalette(table, XO_SRCPALETTE, 4, out), 3u);
  EXPECT_EQ(out[2], 0x00FF00u);
  XLATEOBJ* swap = EngCreateXlate(rgb, nullptr);
  // With an RGB palette the red and blue bytes trade places.
  EXPECT_EQ(XLATEOBJ_iXlate(swap, 0x0000FF), 0xFF0000u);
  XLATEOBJ* trivial = EngCreateXlate(nullptr, nullptr);
  EXPECT_TRUE(trivial->flXlate & XO_TRIVIAL);
  EngDeleteXlate(table);
  EngDeleteXlate(swap);
  EngDeleteXlate(trivial);
  EXPECT_TRUE(EngDeletePalette(indexed));
  EXPECT_TRUE(EngDeletePalette(rgb));
  // A mode the engine does not accept gives no palette.
  EXPECT_EQ(EngCreatePalette(0x40, 0, nullptr, 0, 0, 0), nullptr);
}

TEST(EngineXform, ReportsItsComplexity) {
  // Pure translation reports an offset, a diagonal matrix a scale, and the 90-degree rotation a
  // general transform.
  struct Case { XFORML m; uint32_t kind; } cases[] = {
      {{1, 0, 0, 1, 0, 0}, GX_IDENTITY},
      {{1, 0, 0, 1, 5, 0}, GX_OFFSET},
      {{2, 0, 0, 2, 0, 0}, GX_SCALE},
      {{0, 1, -1, 0, 0, 0}, GX_GENERAL},
  };
  for (const Case& c : cases) {
    XFORMOBJ* x = EngCreateXform(&c.m);
    XFORML out;
    EXPECT_EQ(XFORMOBJ_iGetXform(x, &out), c.kind);
    EXPECT_EQ(out.eM11, c.m.eM11);
    EngDeleteXform(x);
  }
}

TEST(EngineSurface, BitmapsAreBottomUpUnlessAskedAndDeviceSurfacesHaveNoBits) {
  HSURF bitmap = EngCreateBitmap(SIZEL{3, 2}, 0, BMF_24BPP, 0, nullptr);
  SURFOBJ* so = EngLockSurface(bitmap);
  // Three 24-bit pixels take 9 bytes, padded to 12 per row. The negative delta marks a bottom-up
  // bitmap, and 2 rows give 24 bytes.
  EXPECT_EQ(so->lDelta, -12);
  EXPECT_EQ(so->cjBits, 24u);
  // Bottom-up means the top scanline is the last row in memory, one row past pvBits.
  EXPECT_EQ(static_cast<uint8_t*>(so->pvScan0), static_cast<uint8_t*>(so->pvBits) + 12);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(bitmap));
  EXPECT_EQ(EngCreateBitmap(SIZEL{0, 2}, 0, BMF_24BPP, 0, nullptr), nullptr);
  // 100000 by 100000 pixels at four bytes each comes to 4e10 bytes, which is refused.
  EXPECT_EQ(EngCreateBitmap(SIZEL{100000, 100000}, 0, BMF_32BPP, 0, nullptr), nullptr);
  HSURF device = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_24BPP);
  so = EngLockSurface(device);
  EXPECT_EQ(so->pvBits, nullptr);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EngUnlockSurface(so);
  EngDeleteSurface(device);
}

}  // namespace
