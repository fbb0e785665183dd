// Clips and gradients walked by the pixels they cover: many clip rectangles or mesh
// elements draw exactly their pixels, and vertices anywhere in the 32-bit range shade
// the part of the page they reach.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "engine.h"

namespace {

// A white top-down 24-bit bitmap, unlocked and deleted with its owner.
struct Bitmap {
  HSURF handle;
  SURFOBJ* so;
  Bitmap(int32_t w, int32_t h) {
    handle = EngCreateBitmap(SIZEL{w, h}, 0, BMF_24BPP, BMF_TOPDOWN | BMF_ZEROINIT, nullptr);
    so = EngLockSurface(handle);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < 3 * w; ++x) Row(y)[x] = 0xFF;
  }
  ~Bitmap() {
    EngUnlockSurface(so);
    EngDeleteSurface(handle);
  }
  uint8_t* Row(int32_t y) const { return static_cast<uint8_t*>(so->pvScan0) + so->lDelta * y; }
  // Device colour, blue low.
  uint32_t Pixel(int32_t x, int32_t y) const {
    const uint8_t* p = Row(y) + 3 * x;
    return p[0] | p[1] << 8 | p[2] << 16;
  }
};

TRIVERTEX Vertex(int32_t x, int32_t y, uint32_t rgb) {
  return TRIVERTEX{x, y, uint16_t(((rgb >> 16) & 0xFF) * 257), uint16_t(((rgb >> 8) & 0xFF) * 257),
                   uint16_t((rgb & 0xFF) * 257), 0};
}

// A hundred thousand one-pixel clip rectangles (many of them repeated): a page-sized
// fill lands on exactly their pixels.
TEST(EngineCoverage, FillThroughManyClipRectanglesPaintsExactlyThem) {
  constexpr int32_t kSide = 300;
  Bitmap page(kSide, kSide);
  std::vector<RECTL> rects;
  std::set<std::pair<int32_t, int32_t>> inside;
  for (int32_t i = 0; i < 100000; ++i) {
    const int32_t x = int32_t(int64_t(i) * 7919 % kSide), y = int32_t(int64_t(i) * 104729 / 7 % kSide);
    rects.push_back(RECTL{x, y, x + 1, y + 1});
    inside.insert({x, y});
  }
  CLIPOBJ* clip = EngCreateClip();
  ASSERT_TRUE(EngClipSetRects(clip, rects.data(), uint32_t(rects.size())));
  BRUSHOBJ* brush = EngCreateSolidBrush(0x000000, 0x000000);
  const RECTL all{0, 0, kSide, kSide};
  ASSERT_TRUE(EngBitBlt(page.so, nullptr, nullptr, clip, nullptr, &all, nullptr, nullptr, brush, nullptr, 0xF0F0));
  size_t painted = 0;
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      const bool black = page.Pixel(x, y) == 0;
      painted += black;
      if (black != (inside.count({x, y}) == 1)) ADD_FAILURE() << x << "," << y;
    }
  EXPECT_EQ(painted, inside.size());
  EngDeleteBrush(brush);
  EngDeleteClip(clip);
}

// Fifty thousand gradient rectangles tiling the page: each pixel takes the colour of its
// own rectangle, and where two overlap the first one's.
TEST(EngineCoverage, ManyGradientRectanglesEachShadeTheirOwnPixels) {
  constexpr int32_t kWidth = 500, kHeight = 400;  // 50,000 rectangles of 2 x 2
  Bitmap page(kWidth, kHeight);
  std::vector<TRIVERTEX> v;
  std::vector<GRADIENT_RECT> mesh;
  // First a red rectangle over the top-left corner, which every later one overlaps.
  v.push_back(Vertex(0, 0, 0xFF0000));
  v.push_back(Vertex(4, 4, 0xFF0000));
  mesh.push_back(GRADIENT_RECT{0, 1});
  for (int32_t y = 0; y < kHeight; y += 2)
    for (int32_t x = 0; x < kWidth; x += 2) {
      const uint32_t grey = uint32_t((x / 2 + y / 2) % 200);
      v.push_back(Vertex(x, y, grey * 0x010101));
      v.push_back(Vertex(x + 2, y + 2, grey * 0x010101));
      mesh.push_back(GRADIENT_RECT{uint32_t(v.size() - 2), uint32_t(v.size() - 1)});
    }
  const RECTL bounds{0, 0, kWidth, kHeight};
  ASSERT_TRUE(EngGradientFill(page.so, nullptr, nullptr, v.data(), uint32_t(v.size()), mesh.data(),
                              uint32_t(mesh.size()), &bounds, nullptr, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(page.Pixel(3, 3), 0xFF0000u);  // red (device colours are blue low)
  for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{4, 0}, {101, 57}, {499, 399}, {250, 3}}) {
    const uint32_t grey = uint32_t((x / 2 + y / 2) % 200);
    EXPECT_EQ(page.Pixel(x, y), grey * 0x010101) << x << "," << y;
  }
}

// Vertices at the ends of the 32-bit range: the part of each element on the bitmap is
// shaded, nothing beyond it is touched, and no arithmetic leaves the range.
TEST(EngineCoverage, GradientVerticesAnywhereInTheRangeShadeWhatTheyCover) {
  struct Case {
    const char* name;
    std::vector<TRIVERTEX> v;
    uint32_t mode;
    bool covers;  // the element covers the whole 16 x 16 bitmap
  } cases[] = {
      {"triangle over the whole range",
       {Vertex(INT32_MIN, INT32_MIN, 0xFF0000), Vertex(INT32_MAX, 0, 0x00FF00), Vertex(0, INT32_MAX, 0x0000FF)},
       GRADIENT_FILL_TRIANGLE, true},
      {"triangle beyond the bitmap",
       {Vertex(INT32_MIN, INT32_MIN, 0xFF0000), Vertex(-1, INT32_MIN, 0x00FF00), Vertex(INT32_MIN, -1, 0x0000FF)},
       GRADIENT_FILL_TRIANGLE, false},
      {"rectangle across the whole range", {Vertex(INT32_MIN, INT32_MIN, 0xFF0000), Vertex(INT32_MAX, INT32_MAX, 0x0000FF)},
       GRADIENT_FILL_RECT_H, true},
      {"rectangle down the whole range", {Vertex(INT32_MAX, INT32_MAX, 0xFF0000), Vertex(INT32_MIN, INT32_MIN, 0x0000FF)},
       GRADIENT_FILL_RECT_V, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap page(16, 16);
    const GRADIENT_TRIANGLE triangle{0, 1, 2};
    const GRADIENT_RECT rect{0, 1};
    const void* mesh = c.mode == GRADIENT_FILL_TRIANGLE ? static_cast<const void*>(&triangle) : &rect;
    const RECTL bounds{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    ASSERT_TRUE(EngGradientFill(page.so, nullptr, nullptr, c.v.data(), uint32_t(c.v.size()), mesh, 1, &bounds,
                                nullptr, c.mode));
    int white = 0;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) white += page.Pixel(x, y) == 0xFFFFFF;
    EXPECT_EQ(white, c.covers ? 0 : 256);
  }
}

}  // namespace
