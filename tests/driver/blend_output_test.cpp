// Blended and transparent copies reach the page: the transparent colour of a copy is
// masked out and shows what lies under it, a blended copy is drawn at its opacity.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver_fixture.h"
#include "job_runner.h"
#include "process.h"
#include "settings_writer.h"

namespace {

class BlendOutput : public drivertest::DriverFixture {
 protected:
  // Prints one page on which `draw` runs with the device surface and a 4 x 4 bitmap whose
  // left half is green and right half the key colour magenta.
  template <typename Draw>
  std::string Print(Draw draw) {
    // PDF 1.4, so that opacity can be written.
    drivertest::CurrentSettingsWriter settings;
    settings.Int(0x008, 1);
    SetRegistry(win::Hive::kCurrentUser, u"PDFSettingTempFN", u"job.set");
    drivertest::WriteFile(product_ + "Settings/job.set", settings.Bytes());
    DHPDEV pdev = EnablePdev();
    HSURF surface = DrvEnableSurface(pdev);
    SURFOBJ* so = EngLockSurface(surface);
    std::u16string doc = u"blend";
    EXPECT_TRUE(DrvStartDoc(so, doc.data(), 1));
    EXPECT_TRUE(DrvStartPage(so));
    HSURF bitmap = EngCreateBitmap(SIZEL{4, 4}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* source = EngLockSurface(bitmap);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        auto* p = static_cast<uint8_t*>(source->pvScan0) + source->lDelta * y + 3 * x;
        const uint32_t c = x < 2 ? 0x00C000 : 0xFF00FF;  // device order: blue low
        p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
      }
    draw(so, source);
    EngUnlockSurface(source);
    EngDeleteSurface(bitmap);
    EXPECT_TRUE(DrvSendPage(so));
    EXPECT_TRUE(DrvEndDoc(so, 0));
    EngUnlockSurface(so);
    DrvDisableSurface(pdev);
    DrvDisablePDEV(pdev);
    return dir_.file("out.pdf");
  }
};

TEST_F(BlendOutput, TransparentColourIsMaskedOut) {
  const std::string pdf = Print([](SURFOBJ* so, SURFOBJ* source) {
    RECTL target{600, 600, 1000, 1000}, from{0, 0, 4, 4};
    EXPECT_TRUE(DrvTransparentBlt(so, source, nullptr, nullptr, &target, &from, 0xFF00FF, 0));
  });
  ASSERT_TRUE(pptest::FileExists(pdf));
  EXPECT_EQ(jobtest::PixelAt(pdf, 1, 700, 800), "00C000");
  EXPECT_EQ(jobtest::PixelAt(pdf, 1, 900, 800), "FFFFFF");  // the key colour shows the white page
}

TEST_F(BlendOutput, BlendedCopyIsDrawnAtItsConstantAlpha) {
  const std::string pdf = Print([](SURFOBJ* so, SURFOBJ* source) {
    RECTL target{600, 600, 1000, 1000}, from{0, 0, 4, 4};
    BLENDOBJ blend{{0, 0, 128, 0}};
    EXPECT_TRUE(DrvAlphaBlend(so, source, nullptr, nullptr, &target, &from, &blend));
  });
  ASSERT_TRUE(pptest::FileExists(pdf));
  const std::string half = jobtest::PixelAt(pdf, 1, 700, 800);
  EXPECT_NE(half, "00C000");
  EXPECT_NE(half, "FFFFFF");
}

// Drawings reaching far beyond the page are drawn by their part on the page (no bitmap
// of their whole size is made): the 4 x 4 bitmap spread over a million pixels shows its
// last column (the key colour) there, a gradient its last colour.
TEST_F(BlendOutput, DrawingsFarBeyondThePageDrawTheirPartOnIt) {
  constexpr int32_t kFar = 1000000;
  struct Case {
    const char* name;
    int (*draw)(SURFOBJ*, SURFOBJ*);
    uint32_t rgb;
  } cases[] = {
      {"alpha blend",
       [](SURFOBJ* so, SURFOBJ* source) {
         RECTL target{-kFar, -kFar, 1000, 1000}, from{0, 0, 4, 4};
         BLENDOBJ blend{{0, 0, 255, 0}};
         return DrvAlphaBlend(so, source, nullptr, nullptr, &target, &from, &blend);
       },
       0xFF00FF},
      {"transparent copy keyed by green",
       [](SURFOBJ* so, SURFOBJ* source) {
         RECTL target{-kFar, -kFar, 1000, 1000}, from{0, 0, 4, 4};
         return DrvTransparentBlt(so, source, nullptr, nullptr, &target, &from, 0x00C000, 0);
       },
       0xFF00FF},
      {"gradient from red to blue",
       [](SURFOBJ* so, SURFOBJ*) {
         TRIVERTEX v[2] = {{-kFar, -kFar, 0xFF00, 0, 0, 0}, {1000, 1000, 0, 0, 0xFF00, 0}};
         GRADIENT_RECT mesh{0, 1};
         RECTL bounds{-kFar, -kFar, 1000, 1000};
         POINTL origin{0, 0};
         return DrvGradientFill(so, nullptr, nullptr, v, 2, &mesh, 1, &bounds, &origin, GRADIENT_FILL_RECT_H);
       },
       0x0000FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = Print([&](SURFOBJ* so, SURFOBJ* source) { EXPECT_TRUE(c.draw(so, source)); });
    ASSERT_TRUE(pptest::FileExists(pdf));
    const uint32_t got = uint32_t(std::stoul(jobtest::PixelAt(pdf, 1, 700, 800), nullptr, 16));
    for (int shift : {0, 8, 16}) EXPECT_NEAR(int(got >> shift & 0xFF), int(c.rgb >> shift & 0xFF), 2);
  }
}

}  // namespace
