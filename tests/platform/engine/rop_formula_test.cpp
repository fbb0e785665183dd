// The engine's bit-block transfer against the ternary raster formula: every result bit
// is bit (4p + 2s + d) of the code, for all 256 codes on random bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine.h"

namespace {

// A bottom-up bitmap (no BMF_TOPDOWN) whose bytes, row padding included, are all random. It is
// unlocked and deleted with its owner.
struct RandomBitmap {
  HSURF handle = nullptr;
  SURFOBJ* so = nullptr;
  RandomBitmap(int32_t w, int32_t h, uint32_t format, std::mt19937& random) {
    handle = EngCreateBitmap(SIZEL{w, h}, 0, format, 0, nullptr);
    so = EngLockSurface(handle);
    auto* bytes = static_cast<uint8_t*>(so->pvBits);
    for (size_t i = 0; i < so->cjBits; ++i) bytes[i] = uint8_t(random());
  }
  ~RandomBitmap() {
    EngUnlockSurface(so);
    EngDeleteSurface(handle);
  }
  // Multiplying by lDelta works in either row order, since a bottom-up bitmap has a negative
  // delta.
  const uint8_t* row(int32_t y) const { return static_cast<const uint8_t*>(so->pvScan0) + so->lDelta * y; }
  // The bits of pixel x as a value: one bit, or the three bytes of a 24-bit pixel.
  uint32_t pixel(int32_t x, int32_t y) const {
    // One-bit pixels are stored most significant bit first: x = 10 is byte 1, shifted right by 5.
    if (so->iBitmapFormat == BMF_1BPP) return (row(y)[x / 8] >> (7 - x % 8)) & 1;
    const uint8_t* p = row(y) + 3 * x;
    return p[0] | (p[1] << 8) | (p[2] << 16);
  }
};

// For each bit, p, s and d form an index 4p + 2s + d that selects a bit of the code. With 0xCC, p
// = 0, s = 1 and d = 0 give index 2, which is set, so the source bit is copied.
uint32_t Formula(uint8_t code, uint32_t d, uint32_t s, uint32_t p, int bits) {
  uint32_t out = 0;
  for (int b = 0; b < bits; ++b) {
    const int index = int(((p >> b) & 1) << 2 | ((s >> b) & 1) << 1 | ((d >> b) & 1));
    out |= uint32_t((code >> index) & 1) << b;
  }
  return out;
}

class RopFormula : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RopFormula, EveryCodeGivesTheTernaryFormula) {
  const uint32_t format = GetParam();
  const int bits = format == BMF_1BPP ? 1 : 24;
  // Seeded per format so each run sees the same bitmaps.
  std::mt19937 random(format * 7919u);
  constexpr int32_t kW = 21, kH = 7;  // odd sizes reach partial bytes and padding
  RandomBitmap source(kW, kH, format, random), pattern(8, 8, format, random);
  BRUSHOBJ* brush = EngCreatePatternBrush(nullptr, pattern.handle, 6, nullptr, 0);
  const RECTL rect{0, 0, kW, kH};
  const POINTL origin{0, 0}, brush_origin{3, 5};
  for (uint32_t code = 0; code < 256; ++code) {
    // A fresh random target for each code, so every code meets random destination bits.
    RandomBitmap target(kW, kH, format, random);
    std::vector<uint32_t> before;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) before.push_back(target.pixel(x, y));
    // Multiplying by 0x101 puts the same code in both bytes, so the mask-chosen foreground and
    // background codes agree and no mask is needed.
    ASSERT_TRUE(EngBitBlt(target.so, source.so, nullptr, nullptr, nullptr, &rect, &origin, nullptr,
                          brush, &brush_origin, code * 0x101))
        << code;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        // The pattern is anchored at the brush origin (3, 5). The double modulo keeps negatives in
        // 0 to 7: x = 0 gives ((-3) % 8 + 8) % 8 = 5.
        const uint32_t p = pattern.pixel(((x - 3) % 8 + 8) % 8, ((y - 5) % 8 + 8) % 8);
        const uint32_t want = Formula(uint8_t(code), before[size_t(y * kW + x)], source.pixel(x, y), p, bits);
        ASSERT_EQ(target.pixel(x, y), want) << "code " << code << " at " << x << "," << y;
      }
  }
  EngDeleteBrush(brush);
}

INSTANTIATE_TEST_SUITE_P(OneAndTwentyFourBit, RopFormula, ::testing::Values(uint32_t(BMF_1BPP), uint32_t(BMF_24BPP)));

TEST(RopFormula, MaskChoosesTheForegroundOrBackgroundCode) {
  std::mt19937 random(5);
  RandomBitmap target(16, 2, BMF_1BPP, random), mask(16, 2, BMF_1BPP, random);
  std::vector<uint32_t> before;
  for (int32_t x = 0; x < 16; ++x) before.push_back(target.pixel(x, 0));
  const RECTL rect{0, 0, 16, 1};
  const POINTL mask_point{0, 0};
  // Where the mask is set the low code (whiteness) applies, elsewhere the high (blackness).
  ASSERT_TRUE(EngBitBlt(target.so, nullptr, mask.so, nullptr, nullptr, &rect, nullptr, &mask_point,
                        nullptr, nullptr, 0x00FF));
  // Whiteness sets the bit and blackness clears it, so each target bit ends equal to its mask bit
  // whatever it held before.
  for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(target.pixel(x, 0), mask.pixel(x, 0)) << x;
}

}  // namespace

namespace {

TEST(EngineGradient, RectangleIsShadedAcrossFromCornerToCorner) {
  HSURF bitmap = EngCreateBitmap(SIZEL{4, 2}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* so = EngLockSurface(bitmap);
  // Colour channels are 16-bit, red in the first and blue in the third.
  const TRIVERTEX v[2] = {{0, 0, 0xFF00, 0, 0, 0}, {4, 2, 0, 0, 0xFF00, 0}};  // red to blue
  const GRADIENT_RECT rect{0, 1};
  const RECTL bounds{0, 0, 4, 2};
  ASSERT_TRUE(EngGradientFill(so, nullptr, nullptr, v, 2, &rect, 1, &bounds, nullptr, GRADIENT_FILL_RECT_H));
  const auto* p = static_cast<const uint8_t*>(so->pvScan0);
  // Device bytes are blue first, so byte 2 of a pixel is red and byte 0 blue.
  EXPECT_GT(p[2], 0xC0);         // left pixel: mostly red
  EXPECT_LT(p[0], 0x40);
  // Byte 9 starts pixel 3 of the top row.
  EXPECT_GT(p[3 * 3], 0xC0);     // right pixel: mostly blue
  EXPECT_LT(p[3 * 3 + 2], 0x40);
  const TRIVERTEX bad[1] = {{0, 0, 0, 0, 0, 0}};
  const GRADIENT_RECT out_of_range{0, 5};
  EXPECT_TRUE(EngGradientFill(so, nullptr, nullptr, bad, 1, &out_of_range, 1, &bounds, nullptr, 0));
  // A mode outside the gradient fill modes makes the call fail.
  EXPECT_FALSE(EngGradientFill(so, nullptr, nullptr, v, 2, &rect, 1, &bounds, nullptr, 7));
  EngUnlockSurface(so);
  EngDeleteSurface(bitmap);
}

}  // namespace
