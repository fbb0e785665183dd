#include <gtest/gtest.h>

#include "header_face.h"

namespace {

TEST(HeaderFace, ChosenByTheLanguageOfTheDefaultLocale) {
  const struct {
    uint16_t lang;
    const char* face;
    int charset;
  } cases[] = {
      {0x0411, "MS Mincho", 128}, {0x0804, "SimSun", 134}, {0x0404, "MingLiu", 136},
      {0x0C04, "Arial", 0},       {0x1004, "Arial", 0},    {0x0409, "Arial", 0},
      {0x0412, "Arial", 0},       {0x0407, "Arial", 0},
  };
  for (const auto& c : cases) {
    const printbridge::HeaderFace f = printbridge::HeaderFaceFor(c.lang);
    EXPECT_STREQ(f.name, c.face) << std::hex << c.lang;
    EXPECT_EQ(f.charset, c.charset) << std::hex << c.lang;
  }
}

}  // namespace
