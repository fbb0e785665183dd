#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine.h"

namespace {

TEST(EngineRop, ThreeOperandTableMatchesTheCommonCodes) {
  struct Case { uint8_t rop, d, s, p, out; } cases[] = {
      {0xCC, 0x0F, 0x33, 0x55, 0x33},  // source copy
      {0xF0, 0x0F, 0x33, 0x55, 0x55},  // pattern copy
      {0x66, 0x0F, 0x33, 0x55, 0x3C},  // source xor destination
      {0x00, 0x0F, 0x33, 0x55, 0x00},  // blackness
      {0xFF, 0x0F, 0x33, 0x55, 0xFF},  // whiteness
      {0x88, 0x0F, 0x33, 0x55, 0x03},  // source and destination
      {0x5A, 0x0F, 0x33, 0x55, 0x5A},  // pattern xor destination
  };
  for (const Case& c : cases) EXPECT_EQ(EngApplyRop3(c.rop, c.d, c.s, c.p), c.out) << int(c.rop);
}

// Bit k of these operands indexes entry k of a rop's table, so every rop gives back its
// own code, and the complement of the operands its code's bits in reverse.
TEST(EngineRop, EveryOperationFollowsItsOwnTable) {
  for (int rop = 0; rop < 256; ++rop) {
    EXPECT_EQ(EngApplyRop3(uint8_t(rop), 0xAA, 0xCC, 0xF0), rop) << rop;
    uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit) reversed = uint8_t(reversed | (((rop >> bit) & 1) << (7 - bit)));
    EXPECT_EQ(EngApplyRop3(uint8_t(rop), 0x55, 0x33, 0x0F), reversed) << rop;
  }
}

// A driver whose copy hook records what it was handed.
struct Copied {
  int calls = 0;
  RECTL rect{};
  std::vector<uint32_t> pixels;
};
Copied copied;

int RecordCopyBits(SURFOBJ*, SURFOBJ* source, CLIPOBJ*, XLATEOBJ*, RECTL* rect, POINTL*) {
  ++copied.calls;
  copied.rect = *rect;
  copied.pixels.clear();
  for (int y = 0; y < source->sizlBitmap.cy; ++y)
    for (int x = 0; x < source->sizlBitmap.cx; ++x) {
      const uint8_t* p = static_cast<uint8_t*>(source->pvScan0) + source->lDelta * y + 3 * x;
      copied.pixels.push_back(p[0] | (p[1] << 8) | (p[2] << 16));
    }
  return 1;
}

TEST(EngineBlt, BlitToDeviceSurfaceGoesThroughTheCopyHook) {
  DRVFN fns[] = {{INDEX_DrvCopyBits, reinterpret_cast<void*>(&RecordCopyBits)}};
  DRVENABLEDATA data{0x20000, 1, fns};
  HDEV device = EngHostCreateDevice(&data);
  HSURF surface = EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_24BPP);
  ASSERT_TRUE(EngAssociateSurface(surface, device, HOOK_COPYBITS | HOOK_BITBLT));
  SURFOBJ* target = EngLockSurface(surface);

  const uint32_t colours[] = {0x000000, 0x0000FF};  // black, red (device order)
  HPALETTE pal = EngCreatePalette(PAL_INDEXED, 2, colours, 0, 0, 0);
  XLATEOBJ* xlate = EngCreateXlate(pal, nullptr);
  HSURF mono = EngCreateBitmap(SIZEL{2, 2}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* source = EngLockSurface(mono);
  static_cast<uint8_t*>(source->pvScan0)[0] = 0x80;  // (0,0) set

  const RECTL rect{10, 20, 12, 22};
  const POINTL origin{0, 0};
  copied = Copied{};
  ASSERT_TRUE(EngBitBlt(target, source, nullptr, nullptr, xlate, &rect, &origin, nullptr, nullptr,
                        nullptr, 0xCCCC));
  EXPECT_EQ(copied.calls, 1);
  EXPECT_EQ(copied.rect.left, 10);
  EXPECT_EQ(copied.pixels, (std::vector<uint32_t>{0x0000FF, 0, 0, 0}));

  // Stretching a 2x2 source over 4x4 repeats each pixel twice each way.
  const RECTL big{0, 0, 4, 4}, small{0, 0, 2, 2};
  ASSERT_TRUE(EngStretchBlt(target, source, nullptr, nullptr, xlate, nullptr, nullptr, &big,
                            &small, nullptr, 3));
  ASSERT_EQ(copied.pixels.size(), 16u);
  EXPECT_EQ(copied.pixels[0], 0x0000FFu);
  EXPECT_EQ(copied.pixels[5], 0x0000FFu);
  EXPECT_EQ(copied.pixels[2], 0u);

  // A brush fill (pattern copy) needs no source.
  BRUSHOBJ* brush = EngCreateSolidBrush(0x00FF00, 0x00FF00);
  ASSERT_TRUE(EngBitBlt(target, nullptr, nullptr, nullptr, nullptr, &small, nullptr, nullptr,
                        brush, nullptr, 0xF0F0));
  EXPECT_EQ(copied.pixels, (std::vector<uint32_t>(4, 0x00FF00)));
  EXPECT_FALSE(EngBitBlt(target, nullptr, nullptr, nullptr, nullptr, &small, nullptr, nullptr,
                         brush, nullptr, 0xCCCC));  // a source rop without a source

  EngDeleteBrush(brush);
  EngUnlockSurface(source);
  EngDeleteSurface(mono);
  EngDeleteXlate(xlate);
  EngDeletePalette(pal);
  EngUnlockSurface(target);
  EngDeleteSurface(surface);
  EngHostDeleteDevice(device);
}

TEST(EngineBlt, ClipLimitsTheBitmapTarget) {
  HSURF bitmap = EngCreateBitmap(SIZEL{4, 1}, 0, BMF_24BPP, BMF_TOPDOWN | BMF_ZEROINIT, nullptr);
  SURFOBJ* so = EngLockSurface(bitmap);
  CLIPOBJ* clip = EngCreateClip();
  const RECTL inside{1, 0, 3, 1};
  EngClipSetRects(clip, &inside, 1);
  const RECTL all{-5, -5, 10, 10};
  ASSERT_TRUE(EngBitBlt(so, nullptr, nullptr, clip, nullptr, &all, nullptr, nullptr, nullptr,
                        nullptr, 0xFFFF));
  const uint8_t* p = static_cast<uint8_t*>(so->pvScan0);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[3], 0xFF);
  EXPECT_EQ(p[8], 0xFF);
  EXPECT_EQ(p[9], 0);
  EngDeleteClip(clip);
  EngUnlockSurface(so);
  EngDeleteSurface(bitmap);
}

// A rectangle whose edges run right to left (or bottom to top) mirrors the image that way,
// its first edge the exclusive one, every target pixel drawn; a mirrored source mirrors
// it too, and both together cancel out.
TEST(EngineBlt, StretchMirrorsWhereARectangleRunsBackwards) {
  struct Case {
    const char* name;
    bool column;  // the bitmaps are a column of four pixels, else a row
    RECTL target, source;
    std::vector<uint32_t> pixels;  // the target's four pixels, left to right or top down
  } cases[] = {
      {"in order", false, {0, 0, 4, 1}, {0, 0, 4, 1}, {1, 2, 3, 4}},
      {"target right to left", false, {4, 0, 0, 1}, {0, 0, 4, 1}, {4, 3, 2, 1}},
      {"source right to left", false, {0, 0, 4, 1}, {4, 0, 0, 1}, {4, 3, 2, 1}},
      {"both right to left", false, {4, 0, 0, 1}, {4, 0, 0, 1}, {1, 2, 3, 4}},
      {"doubled right to left", false, {4, 0, 0, 1}, {0, 0, 2, 1}, {2, 2, 1, 1}},
      {"halved right to left", false, {2, 0, 0, 1}, {0, 0, 4, 1}, {4, 2, 0, 0}},
      {"target bottom to top", true, {0, 4, 1, 0}, {0, 0, 1, 4}, {4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SIZEL line = c.column ? SIZEL{1, 4} : SIZEL{4, 1};
    HSURF from = EngCreateBitmap(line, 0, BMF_24BPP, BMF_TOPDOWN | BMF_ZEROINIT, nullptr);
    HSURF to = EngCreateBitmap(line, 0, BMF_24BPP, BMF_TOPDOWN | BMF_ZEROINIT, nullptr);
    SURFOBJ* source = EngLockSurface(from);
    SURFOBJ* target = EngLockSurface(to);
    auto pixel = [](SURFOBJ* so, int i) {
      return static_cast<uint8_t*>(so->pvScan0) + (so->sizlBitmap.cx == 1 ? so->lDelta * i : 3 * i);
    };
    for (int i = 0; i < 4; ++i) *pixel(source, i) = uint8_t(i + 1);
    ASSERT_TRUE(EngStretchBlt(target, source, nullptr, nullptr, nullptr, nullptr, nullptr, &c.target, &c.source,
                              nullptr, 3));
    std::vector<uint32_t> got;
    for (int i = 0; i < 4; ++i) got.push_back(*pixel(target, i));
    EXPECT_EQ(got, c.pixels);
    EngUnlockSurface(target);
    EngUnlockSurface(source);
    EngDeleteSurface(to);
    EngDeleteSurface(from);
  }
}

// Realisation through the driver: the engine asks the device's hook once.
int realize_calls = 0;
int Realize(BRUSHOBJ* brush, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ*, uint32_t hatch) {
  ++realize_calls;
  auto* r = static_cast<uint32_t*>(BRUSHOBJ_pvAllocRbrush(brush, 8));
  r[0] = hatch;
  r[1] = uint32_t(pattern->sizlBitmap.cx);
  return 1;
}

TEST(EngineBrush, PatternBrushIsRealisedByTheDriverOnce) {
  DRVFN fns[] = {{INDEX_DrvRealizeBrush, reinterpret_cast<void*>(&Realize)}};
  DRVENABLEDATA data{0x20000, 1, fns};
  HDEV device = EngHostCreateDevice(&data);
  HSURF surface = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_24BPP);
  EngAssociateSurface(surface, device, 0);
  SURFOBJ* target = EngLockSurface(surface);
  HSURF pattern = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, 0, nullptr);
  BRUSHOBJ* brush = EngCreatePatternBrush(target, pattern, 6, nullptr, 0x123456);
  EXPECT_EQ(brush->iSolidColor, 0xFFFFFFFFu);
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(brush), 0x123456u);
  auto* r = static_cast<uint32_t*>(BRUSHOBJ_pvGetRbrush(brush));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[0], 6u);
  EXPECT_EQ(r[1], 8u);
  BRUSHOBJ_pvGetRbrush(brush);
  EXPECT_EQ(realize_calls, 1);
  BRUSHOBJ* solid = EngCreateSolidBrush(0, 0);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(solid), nullptr);
  EngDeleteBrush(solid);
  EngDeleteBrush(brush);
  EngDeleteSurface(pattern);
  EngUnlockSurface(target);
  EngDeleteSurface(surface);
  EngHostDeleteDevice(device);
}

// Alpha blending of one pixel over a grey destination: a per-pixel source is
// premultiplied by its alpha, the constant alpha scales the whole source.
TEST(EngineAlphaBlend, SourceOverDestinationByItsAlphas) {
  struct Case {
    const char* name;
    uint8_t source[4];  // blue, green, red, alpha
    uint8_t constant, format;
    uint8_t out[3];
  } cases[] = {
      {"own alpha, opaque constant", {0, 64, 128, 128}, 255, AC_SRC_ALPHA, {100, 164, 228}},
      {"own alpha and half constant", {0, 64, 128, 128}, 128, AC_SRC_ALPHA, {150, 182, 214}},
      {"constant only, the alpha byte ignored", {0, 64, 128, 0}, 51, AC_SRC_OVER, {160, 173, 186}},
      {"transparent pixel", {0, 0, 0, 0}, 255, AC_SRC_ALPHA, {200, 200, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HSURF dest = EngCreateBitmap(SIZEL{1, 1}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    HSURF src = EngCreateBitmap(SIZEL{1, 1}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* target = EngLockSurface(dest);
    SURFOBJ* source = EngLockSurface(src);
    std::memset(target->pvScan0, 200, 3);
    std::memcpy(source->pvScan0, c.source, 4);
    const RECTL rect{0, 0, 1, 1};
    BLENDOBJ blend{{0, 0, c.constant, c.format}};
    ASSERT_TRUE(EngAlphaBlend(target, source, nullptr, nullptr, &rect, &rect, &blend));
    const auto* p = static_cast<const uint8_t*>(target->pvScan0);
    EXPECT_EQ(std::vector<int>(p, p + 3), std::vector<int>(c.out, c.out + 3));
    EngUnlockSurface(source);
    EngUnlockSurface(target);
    EngDeleteSurface(src);
    EngDeleteSurface(dest);
  }
}

}  // namespace

namespace {

// The rectangles and bitmap sizes a copy hook was handed.
struct Bands {
  std::vector<RECTL> rects;
  std::vector<int64_t> bytes;
};
Bands bands;

int RecordBand(SURFOBJ*, SURFOBJ* source, CLIPOBJ*, XLATEOBJ*, RECTL* rect, POINTL*) {
  bands.rects.push_back(*rect);
  bands.bytes.push_back(int64_t(source->lDelta) * source->sizlBitmap.cy);
  return 1;
}

}  // namespace

// A drawing as wide as the page reaches the device in bands of at most 2 MB whatever its clip,
// and a band the clip hides wholly is not handed over.
TEST(EngineBlt, WideDrawingsReachTheCopyHookInBandsUnderEveryClip) {
  DRVFN fns[] = {{INDEX_DrvCopyBits, reinterpret_cast<void*>(&RecordBand)}};
  DRVENABLEDATA data{0x20000, 1, fns};
  HDEV device = EngHostCreateDevice(&data);
  HSURF surface = EngCreateDeviceSurface(nullptr, SIZEL{4961, 600}, BMF_24BPP);
  ASSERT_TRUE(EngAssociateSurface(surface, device, HOOK_COPYBITS | HOOK_BITBLT));
  SURFOBJ* target = EngLockSurface(surface);
  BRUSHOBJ* brush = EngCreateSolidBrush(0x00FF00, 0x00FF00);
  const RECTL page{0, 0, 4961, 600};

  CLIPOBJ* few = EngCreateClip();
  const RECTL ends[] = {{0, 0, 4961, 10}, {0, 590, 4961, 600}};  // the top and bottom rows only
  ASSERT_TRUE(EngClipSetRects(few, ends, 2));
  ASSERT_EQ(few->iDComplexity, DC_COMPLEX);
  for (CLIPOBJ* clip : {static_cast<CLIPOBJ*>(nullptr), few}) {
    SCOPED_TRACE(clip ? "two rectangles" : "no clip");
    bands = Bands{};
    ASSERT_TRUE(EngBitBlt(target, nullptr, nullptr, clip, nullptr, &page, nullptr, nullptr, brush, nullptr, 0xF0F0));
    ASSERT_FALSE(bands.rects.empty());
    for (int64_t b : bands.bytes) EXPECT_LE(b, 0x200000);
    for (size_t i = 1; i < bands.rects.size(); ++i) EXPECT_GE(bands.rects[i].top, bands.rects[i - 1].bottom);
    if (clip) {
      ASSERT_EQ(bands.rects.size(), 2u);
      EXPECT_EQ(bands.rects.front().top, 0);
      EXPECT_EQ(bands.rects.back().bottom, 600);
    } else {
      EXPECT_EQ(bands.rects.front().top, 0);
      EXPECT_EQ(bands.rects.back().bottom, 600);
      for (size_t i = 1; i < bands.rects.size(); ++i) EXPECT_EQ(bands.rects[i].top, bands.rects[i - 1].bottom);
    }
  }

  EngDeleteClip(few);
  EngDeleteBrush(brush);
  EngUnlockSurface(target);
  EngDeleteSurface(surface);
  EngHostDeleteDevice(device);
}
