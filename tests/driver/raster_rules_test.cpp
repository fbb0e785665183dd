// The driver's raster rules without a job: the raster-code step table against the
// ternary formula, brush coverage, the choice between a tone and a pattern, BMP files of
// bitmaps of either row order, and where a watermark is aligned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bmp_writer.h"
#include "brush_patterns.h"
#include "driver_exports.h"
#include "rop_step_table.h"
#include "watermarks.h"

namespace {

using namespace printbridge;

TEST(RopStepTable, EveryExactEntryGivesTheTernaryFormula) {
  // On the standard operands (destination 0xAA, source 0xCC, pattern 0xF0) a code is
  // its own result; the entries marked approximate are the 22 the table cannot split.
  std::vector<int> approximate;
  for (int code = 0; code < 256; ++code) {
    const RopPlan plan = PlanRop(uint8_t(code));
    ASSERT_FALSE(plan.steps.empty()) << code;
    ASSERT_LE(plan.steps.size(), 4u);
    const uint8_t result = EvaluateRopPlan(plan, 0xAA, 0xCC, 0xF0);
    if (plan.exact) EXPECT_EQ(result, code) << "code " << code;
    else approximate.push_back(code);
  }
  EXPECT_EQ(approximate, (std::vector<int>{0x42, 0x46, 0x49, 0x4A, 0x52, 0x61, 0x62, 0x6D, 0x71, 0x74, 0x79,
                                           0x86, 0x8B, 0x8E, 0x92, 0x9D, 0x9E, 0xAD, 0xB5, 0xB6, 0xB9, 0xBD}));
}

TEST(RopStepTable, CommonCodesSplitAsDocumented) {
  struct Case {
    uint8_t code;
    std::vector<std::pair<uint8_t, RopOperand>> steps;
  } cases[] = {
      {0x33, {{3, kRopSource}}},                 // not source
      {0xCC, {{0xC, kRopSource}}},               // source copy
      {0x3C, {{0xC, kRopSource}, {6, kRopBrush}}},  // copy the source, XOR the pattern
  };
  for (const Case& c : cases) {
    const RopPlan plan = PlanRop(c.code);
    ASSERT_EQ(plan.steps.size(), c.steps.size()) << int(c.code);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(plan.steps[i].op, c.steps[i].first) << int(c.code);
      EXPECT_EQ(plan.steps[i].operand, c.steps[i].second) << int(c.code);
    }
  }
}

// A realised 1-bit brush record with the given rows.
std::vector<uint64_t> MakeBrush(int32_t width, int32_t height, int32_t stride,
                                const std::vector<uint8_t>& rows) {
  std::vector<uint64_t> storage((sizeof(RealizedBrush) + rows.size() + 64) / 8 + 1, 0);
  auto* b = reinterpret_cast<RealizedBrush*>(storage.data());
  b->width = width;
  b->height = height;
  b->stride = stride;
  b->format = BMF_1BPP;
  b->bitsSize = uint32_t(rows.size());
  std::memcpy(b->Bits(), rows.data(), rows.size());
  return storage;
}

TEST(BrushCoverage, CountsTheRealRowsByTheRealStrideWithinZeroAndOne) {
  struct Case {
    const char* name;
    int32_t width, height, stride;
    std::vector<uint8_t> rows;
    float coverage;
  } cases[] = {
      {"50 % dither", 8, 8, 4, std::vector<uint8_t>(32, 0x55), 0.5f},
      {"alternating rows", 8, 8, 4, {0xFF, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0,
                                     0xFF, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}, 0.5f},
      {"16 wide, stride 4, only the first byte set", 16, 16, 4, [] {
         std::vector<uint8_t> r(64, 0);
         for (int y = 0; y < 16; ++y) r[size_t(y) * 4] = 0xFF;
         return r;
       }(), 0.5f},
      {"12 wide: padding bits are not counted", 12, 2, 4, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1.0f},
      {"fewer rows present than the height", 8, 8, 4, {0xFF, 0, 0, 0}, 0.125f},
  };
  for (const Case& c : cases) {
    auto storage = MakeBrush(c.width, c.height, c.stride, c.rows);
    const float got = BrushCoverage(*reinterpret_cast<RealizedBrush*>(storage.data()));
    EXPECT_FLOAT_EQ(got, c.coverage) << c.name;
    EXPECT_GE(got, 0.0f);
    EXPECT_LE(got, 1.0f);
  }
}

std::vector<uint8_t> Rows(uint32_t format, int32_t width, int32_t height, bool top_down) {
  HSURF h = EngCreateBitmap(SIZEL{width, height}, 0, format, top_down ? BMF_TOPDOWN : 0, nullptr);
  SURFOBJ* so = EngLockSurface(h);
  for (int32_t y = 0; y < height; ++y)
    std::memset(static_cast<uint8_t*>(so->pvScan0) + so->lDelta * y, 0x10 + y, size_t(std::abs(so->lDelta)));
  std::vector<uint8_t> bmp = EncodeBmp(so, {0x000000, 0xFFFFFF});
  EngUnlockSurface(so);
  EngDeleteSurface(h);
  return bmp;
}

TEST(BmpWriter, RowsKeepTheirOrderWhateverTheSignOfTheStride) {
  for (bool top_down : {true, false}) {
    const std::vector<uint8_t> bmp = Rows(BMF_24BPP, 3, 2, top_down);
    ASSERT_EQ(bmp.size(), 54u + 2 * 12);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[10], 54);  // bits offset
    EXPECT_EQ(bmp[22], 2);   // height positive: bottom row first
    EXPECT_EQ(bmp[54], 0x11) << top_down;       // the picture's bottom row
    EXPECT_EQ(bmp[54 + 12], 0x10) << top_down;  // its top row
  }
  const std::vector<uint8_t> mono = Rows(BMF_1BPP, 9, 1, true);
  ASSERT_EQ(mono.size(), 54u + 8 + 4);
  EXPECT_EQ(mono[10], 62);
  EXPECT_EQ(mono[58], 0xFF);  // the second colour-table entry: white
  EXPECT_TRUE(EncodeBmp(nullptr, {}).empty());
}

// The file handed in pieces is the same file, never held whole: no piece is longer than
// the headers or one row, and the visit stops when asked.
TEST(BmpWriter, PiecesMakeTheSameFileOneRowAtATime) {
  for (uint32_t format : {uint32_t(BMF_1BPP), uint32_t(BMF_8BPP), uint32_t(BMF_24BPP)}) {
    HSURF h = EngCreateBitmap(SIZEL{37, 5}, 0, format, 0, nullptr);
    SURFOBJ* so = EngLockSurface(h);
    for (int32_t y = 0; y < 5; ++y)
      std::memset(static_cast<uint8_t*>(so->pvScan0) + so->lDelta * y, 0x21 * (y + 1), size_t(std::abs(so->lDelta)));
    const std::vector<uint32_t> palette(format == BMF_24BPP ? 0 : 4, 0x123456);
    std::vector<uint8_t> joined;
    size_t longest = 0, pieces = 0;
    EXPECT_TRUE(VisitBmp(so, palette, [&](const uint8_t* data, size_t n) {
      joined.insert(joined.end(), data, data + n);
      longest = std::max(longest, n);
      ++pieces;
      return true;
    }));
    EXPECT_EQ(joined, EncodeBmp(so, palette)) << format;
    EXPECT_LE(longest, std::max<size_t>(54 + 4 * 256, BytesPerScanline(format, 37))) << format;
    size_t handed = 0;
    EXPECT_TRUE(VisitBmp(so, palette, [&](const uint8_t*, size_t) { return ++handed < 2; }));
    EXPECT_EQ(handed, 2u);
    EXPECT_GT(pieces, 2u);
    EngUnlockSurface(so);
    EngDeleteSurface(h);
  }
  EXPECT_FALSE(VisitBmp(nullptr, {}, [](const uint8_t*, size_t) { return true; }));
}

TEST(WatermarkAlignment, FlagsPlaceTheWatermarkAndNoFlagCentresIt) {
  struct Case {
    int left, centre, right, top, middle, bottom;
    float x, y;
  } cases[] = {
      {0, 1, 0, 0, 1, 0, 200, 300},
      {1, 0, 0, 1, 0, 0, 0, 0},
      {0, 0, 1, 0, 0, 1, 400, 600},
      {0, 0, 0, 0, 0, 0, 200, 300},
  };
  for (const Case& c : cases) {
    JobSettings s;
    s.alignLeft = c.left, s.alignCentre = c.centre, s.alignRight = c.right;
    s.alignTop = c.top, s.alignMiddle = c.middle, s.alignBottom = c.bottom;
    const WatermarkPlace p = AlignWatermark(s, 500, 700, 100, 100);
    EXPECT_FLOAT_EQ(p.x, c.x);
    EXPECT_FLOAT_EQ(p.y, c.y);
  }
}

TEST(DitherColor, GivesBackTheColourAsSolid) {
  uint32_t out = 0;
  EXPECT_EQ(DrvDitherColor(nullptr, 0, 0x123456, &out), 0u);
  EXPECT_EQ(out, 0x123456u);
}

}  // namespace
