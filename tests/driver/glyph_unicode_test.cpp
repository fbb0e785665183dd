// Glyph-index text gets its characters through outpicker's glyph table, made on the
// first such string of a device; a damaged library is logged and refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document_close.h"
#include "pdev.h"
#include "process.h"
#include "temp_dir.h"
#include "text_output.h"
#include "win/module.h"

namespace {

// The font is read with the host's own font reader, so the glyph indexes below come from this
// face.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A bare PDEV with only a job log and an outpicker module, and no enabled device. Log flushes the
// file so the test sees everything written so far.
class GlyphUnicode : public ::testing::Test {
 protected:
  void SetUp() override {
    pdev_.job.log.reset(std::fopen(dir_.file("job.log").c_str(), "w"));
    const XFORML m{0.05f, 0, 0, 0.05f, 0, 0};
    font_ = EngHostCreateFont(kDejaVu, 0, &m, 0);
    ASSERT_NE(font_, nullptr);
  }
  void TearDown() override {
    // The glyph table is ended only when both it and the module are present, since it was made
    // from that module. The module is released in every case.
    if (pdev_.job.glyph_table && pdev_.job.outpicker_module) EndGlyphTable(&pdev_);
    ReleaseOutpicker(&pdev_);
    EngHostDeleteFont(font_);
  }
  std::string Log() {
    std::fflush(pdev_.job.log.get());
    return pptest::ReadFileBytes(dir_.file("job.log"));
  }

  pptest::TempDir dir_;
  printbridge::PDEV pdev_;
  FONTOBJ* font_ = nullptr;
};

// The first call makes the table, and the second call reuses the same pointer. An index past the
// font's glyphs gives U+FFFD, and nothing is logged on success.
TEST_F(GlyphUnicode, TranslatesThroughOneTableThatLearnsTheFaceOnce) {
  pdev_.job.outpicker_module = win::LoadLibrary(PP_PRODUCT_DIR "/liboutpicker.so");
  ASSERT_NE(pdev_.job.outpicker_module, nullptr);
  const std::vector<uint32_t> glyphs = {EngHostGlyphOf(font_, u'A'), EngHostGlyphOf(font_, u'b'),
                                        0xFFFFF};
  std::u16string text;
  ASSERT_TRUE(printbridge::GlyphsToUnicode(&pdev_, font_, u"DejaVu Sans", glyphs.data(), 3, &text));
  EXPECT_EQ(text, u"Ab\uFFFD");  // a glyph beyond the font has no character
  void* const table = pdev_.job.glyph_table;
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(printbridge::GlyphsToUnicode(&pdev_, font_, u"DejaVu Sans", glyphs.data(), 2, &text));
  EXPECT_EQ(text, u"Ab");
  EXPECT_EQ(pdev_.job.glyph_table, table);
  EXPECT_EQ(Log(), "");
}

TEST_F(GlyphUnicode, LibraryWithoutTheTableIsLoggedAndRefused) {
  // The engine library loads but does not give the table's functions. Translation fails, no table
  // is kept, and the log gets the failure block with its error code, followed by the closing line.
  pdev_.job.outpicker_module = win::LoadLibrary(PP_PRODUCT_DIR "/libengine.so");
  ASSERT_NE(pdev_.job.outpicker_module, nullptr);
  const uint32_t glyph = EngHostGlyphOf(font_, u'A');
  std::u16string text;
  EXPECT_FALSE(printbridge::GlyphsToUnicode(&pdev_, font_, u"DejaVu Sans", &glyph, 1, &text));
  EXPECT_EQ(pdev_.job.glyph_table, nullptr);
  EXPECT_NE(Log().find("\n/ ***   Glyph Index to Unicode Fail!  *** /\n"
                       "Cannot get Functions, Library is damaged. \nPls. reinstall the PDF Driver. \n"
                       "GetLastErrorCode = "),
            std::string::npos)
      << Log();
  EXPECT_NE(Log().find("\n/ ***   End of Fail Information  *** /"), std::string::npos);
}

}  // namespace
