#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "header_face.h"
#include "process.h"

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

// The face standing in for one that cannot draw a character has that character: the one
// already standing in while it has it, else an installed face of its script.
TEST(FallbackFace, HasTheCharacterItShows) {
  const std::u16string latin = printbridge::FallbackFaceFor(U'A', u"");
  EXPECT_EQ(latin, printbridge::FallbackFaceName());
  EXPECT_EQ(printbridge::FallbackFaceFor(U'B', u"DejaVu Sans"), u"DejaVu Sans");
  for (char32_t c : {U'\uAC00', U'\u0E2A', U'\u0928', U'\u1230'}) {
    const std::u16string face = printbridge::FallbackFaceFor(c, latin);
    EXPECT_NE(face, latin) << std::hex << uint32_t(c);
    std::string narrow(face.begin(), face.end());
    char charset[16];
    std::snprintf(charset, sizeof charset, ":charset=%x", unsigned(c));
    EXPECT_NE(pptest::RunCommand({"fc-list", charset, "family"}).out.find(narrow), std::string::npos)
        << narrow << " " << charset;
  }
}

}  // namespace
