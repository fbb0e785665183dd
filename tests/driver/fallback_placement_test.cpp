// Where the driver places the characters of a face it replaces: at the replacing face's
// own advances when the engine placed them, at the caller's positions when it gave them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver_fixture.h"
#include "job_runner.h"
#include "process.h"

namespace {

class FallbackPlacement : public drivertest::DriverFixture {};

// Han characters in a face the engine cannot read (its substitute steps half an em, where
// each Han glyph of the face drawn in its place is a whole em wide), on two lines: one
// the engine laid out, one at positions the caller gave, also half an em apart.
TEST_F(FallbackPlacement, ReplacedFaceAdvancesByItsOwnWidthsUnlessThePositionsWereGiven) {
  const std::string face = dir_.file("cut-directory.ttf");
  const auto made = pptest::RunCommand(
      {"/usr/bin/python3", pptest::SourcePath("tests/support/font_fixtures.py"), "cut-directory", face});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  DHPDEV pdev = EnablePdev();
  HSURF surface = DrvEnableSurface(pdev);
  SURFOBJ* so = EngLockSurface(surface);
  std::u16string doc = u"placement";
  EXPECT_TRUE(DrvStartDoc(so, doc.data(), 1));
  EXPECT_TRUE(DrvStartPage(so));
  // 100 device pixels an em (12 points at 600 dpi).
  const XFORML m{0.1f, 0, 0, 0.1f, 0, 0};
  FONTOBJ* font = EngHostCreateFont(face.c_str(), 0, &m, 0);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(EngHostFontTrouble(font), nullptr);
  const std::u16string text = u"\u65E5\u672C\u8A9E\u6587";
  BRUSHOBJ* fore = EngCreateSolidBrush(0, 0);
  POINTL origin{0, 0};
  STROBJ* laid_out = EngHostLayOutString(font, text.data(), uint32_t(text.size()), 600, 600, 0, 1, 0);
  const std::vector<POINTL> given = {{600, 1200}, {650, 1200}, {700, 1200}, {750, 1200}};
  STROBJ* placed = EngHostCreateString(font, text.data(), uint32_t(text.size()), given.data(), 0, 1, 0);
  ASSERT_TRUE(laid_out && placed);
  EXPECT_TRUE(laid_out->flAccel & SO_FLAG_DEFAULT_PLACEMENT);
  EXPECT_FALSE(placed->flAccel & SO_FLAG_DEFAULT_PLACEMENT);
  for (STROBJ* string : {laid_out, placed})
    EXPECT_TRUE(DrvTextOut(so, string, font, nullptr, nullptr, nullptr, fore, nullptr, &origin, 0x0D0D));
  EngHostDeleteString(laid_out);
  EngHostDeleteString(placed);
  EngDeleteBrush(fore);
  EngHostDeleteFont(font);
  EXPECT_TRUE(DrvSendPage(so));
  EXPECT_TRUE(DrvEndDoc(so, 0));
  EngUnlockSurface(so);
  DrvDisableSurface(pdev);
  DrvDisablePDEV(pdev);
  const std::string pdf = dir_.file("out.pdf");
  ASSERT_TRUE(pptest::FileExists(pdf));
  std::string read = pptest::RunCommand({"pdftotext", pdf, "-"}).out;
  EXPECT_NE(read.find("\u65E5\u672C\u8A9E\u6587"), std::string::npos) << read;
  // Points: the first line's baseline lies at 72, the second's at 144.
  std::vector<jobtest::CharBox> first, second;
  for (const jobtest::CharBox& b : jobtest::CharBoxes(pdf)) (b.bottom < 100 ? first : second).push_back(b);
  ASSERT_EQ(first.size(), text.size());
  ASSERT_EQ(second.size(), text.size());
  const float em = 12.0f;
  for (size_t i = 0; i < text.size(); ++i) {
    SCOPED_TRACE(i);
    // Laid out: each character where the one before it ends, an em on.
    EXPECT_NEAR(first[i].left, 72.0f + em * float(i), 0.05f);
    EXPECT_NEAR(first[i].right - first[i].left, em, 0.05f);
    // Given: where the caller put it, whatever it overlaps.
    EXPECT_NEAR(second[i].left, float(given[i].x) * 72.0f / 600.0f, 0.05f);
  }
}

}  // namespace
