#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "engine.h"
#include "process.h"
#include "temp_dir.h"

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::u16string Name(const char16_t* field) { return std::u16string(field); }

TEST(EngineFont, MetricsAndGlyphSetComeFromTheFontFile) {
  const XFORML m{0.05f, 0, 0, 0.05f, 0, 0};
  FONTOBJ* font = EngHostCreateFont(kDejaVu, 0, &m, FO_SIM_ITALIC);
  ASSERT_NE(font, nullptr);
  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  EXPECT_EQ(Name(ifi->familyName), u"DejaVu Sans");
  EXPECT_EQ(Name(ifi->styleName), u"Book");
  EXPECT_EQ(ifi->usWinWeight, 400);
  EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);
  EXPECT_TRUE(font->flFontType & FO_SIM_ITALIC);
  XFORML out;
  EXPECT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font), &out), uint32_t(GX_SCALE));
  EXPECT_FLOAT_EQ(out.eM22, 0.05f);

  FD_GLYPHSET* set = FONTOBJ_pfdg(font);
  ASSERT_GT(set->cRuns, 0u);
  uint32_t total = 0, glyph_a = 0;
  for (uint32_t i = 0; i < set->cRuns; ++i) {
    const WCRUN& r = set->awcrun[i];
    total += r.cGlyphs;
    if (u'A' >= r.wcLow && u'A' < r.wcLow + r.cGlyphs) glyph_a = r.phg[u'A' - r.wcLow];
  }
  EXPECT_EQ(total, set->cGlyphsSupported);
  EXPECT_NE(glyph_a, 0u);

  const std::u16string text = u"AB";
  const POINTL pos[] = {{100, 200}, {130, 200}};
  STROBJ* s = EngHostCreateString(font, text.data(), 2, pos, 0, 1, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->cGlyphs, 2u);
  ASSERT_NE(s->pgp, nullptr);
  EXPECT_EQ(s->pgp[0].hg, glyph_a);
  EXPECT_EQ(s->pgp[1].ptl.x, 130);
  EngHostDeleteString(s);
  EngHostDeleteFont(font);
  EXPECT_EQ(EngHostCreateFont("/nonexistent.ttf", 0, nullptr, 0), nullptr);
}

// A face is named by its Windows family and style, as the font service lists it: the
// widths and weights of a family with a typographic family of its own stay apart, the
// English name of a face with names in several languages is the one, and a face without
// Windows names keeps FreeType's.
TEST(EngineFont, FacesAreNamedByTheirWindowsFamilyAndStyle) {
  const struct {
    const char* path;
    std::u16string family, style;
  } cases[] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf", u"DejaVu Sans Condensed", u"Book"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf", u"DejaVu Sans Light", u"ExtraLight"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-BoldOblique.ttf", u"DejaVu Sans Condensed",
       u"Bold Oblique"},
      {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", u"IPAGothic", u"Regular"},
      {"/usr/share/fonts/type1/urw-base35/NimbusRoman-Italic.t1", u"Nimbus Roman", u"Italic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FONTOBJ* font = EngHostCreateFont(c.path, 0, nullptr, 0);
    ASSERT_NE(font, nullptr);
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    EXPECT_EQ(Name(ifi->familyName), c.family);
    EXPECT_EQ(Name(ifi->styleName), c.style);
    EngHostDeleteFont(font);
  }
}

TEST(EngineFont, AdvancesRunAlongTheTurnedBaselineAndBoxTheGlyphCells) {
  const float s = 100.0f / 2048.0f;  // a 100-pixel em
  const XFORML upright{s, 0, 0, s, 0, 0}, turned{0, -s, s, 0, 0, 0};
  FONTOBJ* a = EngHostCreateFont(kDejaVu, 0, &upright, 0);
  FONTOBJ* b = EngHostCreateFont(kDejaVu, 0, &turned, 0);
  ASSERT_TRUE(a && b);
  const uint32_t glyph = EngHostGlyphOf(a, u'M');
  EXPECT_GT(EngHostGlyphAdvance(a, glyph), 0);
  EXPECT_EQ(EngHostGlyphAdvance(a, glyph), EngHostGlyphAdvance(b, glyph));
  uint32_t handle = glyph;
  void* data = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(b, FO_HGLYPHS, 1, &handle, &data), 1u);
  EXPECT_NEAR(static_cast<GLYPHDATA*>(data)->fxD / 16.0, EngHostGlyphAdvance(a, glyph), 1.0);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(b, FO_HGLYPHS, 2, &handle, &data), 0u);

  // The background box holds the cells from the ascender to the descender: above the
  // baseline upright, to the left of it when the font is turned counter-clockwise.
  const IFIMETRICS* ifi = FONTOBJ_pifi(a);
  const int32_t ascent = int32_t(ifi->fwdWinAscender * s), descent = int32_t(ifi->fwdWinDescender * s);
  const std::u16string text = u"M";
  const POINTL at[] = {{1000, 2000}};
  STROBJ* flat = EngHostCreateString(a, text.data(), 1, at, 0, 1, 0);
  STROBJ* up = EngHostCreateString(b, text.data(), 1, at, 0, 1, 0);
  const int32_t advance = EngHostGlyphAdvance(a, glyph);
  EXPECT_NEAR(flat->rclBkGround.left, 1000, 1);
  EXPECT_NEAR(flat->rclBkGround.right, 1000 + advance, 2);
  EXPECT_NEAR(flat->rclBkGround.top, 2000 - ascent, 2);
  EXPECT_NEAR(flat->rclBkGround.bottom, 2000 + descent, 2);
  EXPECT_NEAR(up->rclBkGround.left, 1000 - ascent, 2);
  EXPECT_NEAR(up->rclBkGround.right, 1000 + descent, 2);
  EXPECT_NEAR(up->rclBkGround.top, 2000 - advance, 2);
  EXPECT_NEAR(up->rclBkGround.bottom, 2000, 2);
  EngHostDeleteString(flat);
  EngHostDeleteString(up);
  EngHostDeleteFont(a);
  EngHostDeleteFont(b);
}

// A font scaled far beyond the device's range gives advances and string boxes held at
// the ends of the 32-bit range, never a conversion out of it.
TEST(EngineFont, AdvancesOfAFontBeyondTheRangeAreHeldAtItsEnds) {
  const float s = 1e30f / 2048.0f;
  const XFORML huge{s, 0, 0, s, 0, 0};
  FONTOBJ* font = EngHostCreateFont(kDejaVu, 0, &huge, 0);
  ASSERT_TRUE(font);
  const uint32_t glyph = EngHostGlyphOf(font, u'M');
  EXPECT_EQ(EngHostGlyphAdvance(font, glyph), INT32_MAX);
  uint32_t handle = glyph;
  void* data = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_HGLYPHS, 1, &handle, &data), 1u);
  EXPECT_EQ(static_cast<GLYPHDATA*>(data)->fxD, INT32_MAX);
  const std::u16string text = u"MM";
  const POINTL at[] = {{1000, 2000}, {INT32_MAX, 2000}};
  STROBJ* string = EngHostCreateString(font, text.data(), 2, at, 0, 1, 0);
  ASSERT_TRUE(string);
  EXPECT_EQ(string->rclBkGround.right, INT32_MAX);
  EXPECT_EQ(string->rclBkGround.top, INT32_MIN);
  EngHostDeleteString(string);
  EngHostDeleteFont(font);
}

// A face the file holds but FreeType cannot read gives a substitute named by the file,
// every character its .notdef half an em wide, with the reason; a face index past the
// file's faces gives no font, errno 0.
TEST(EngineFont, FaceFreeTypeCannotReadIsSubstitutedAndAMissingIndexRefused) {
  pptest::TempDir dir;
  const std::string path = dir.file("cut-directory.ttf");
  const auto made = pptest::RunCommand(
      {"/usr/bin/python3", pptest::SourcePath("tests/support/font_fixtures.py"), "cut-directory", path});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const XFORML m{0.1f, 0, 0, 0.1f, 0, 0};
  FONTOBJ* font = EngHostCreateFont(path.c_str(), 0, &m, 0);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(EngHostFontTrouble(font), nullptr);
  EXPECT_EQ(Name(FONTOBJ_pifi(font)->familyName), u"cut-directory.ttf");
  EXPECT_EQ(FONTOBJ_pifi(font)->fwdUnitsPerEm, 1000);
  EXPECT_EQ(EngHostGlyphOf(font, 'A'), 0u);
  STROBJ* string = EngHostLayOutString(font, u"AB", 2, 100, 200, 0, 1, 0);
  ASSERT_NE(string, nullptr);
  EXPECT_EQ(string->pgp[1].ptl.x - string->pgp[0].ptl.x, 50);
  EngHostDeleteString(string);
  EngHostDeleteFont(font);

  FONTOBJ* sound = EngHostCreateFont(kDejaVu, 0, &m, 0);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(EngHostFontTrouble(sound), nullptr);
  EngHostDeleteFont(sound);
  errno = 0;
  EXPECT_EQ(EngHostCreateFont(kDejaVu, 3, &m, 0), nullptr);
  EXPECT_EQ(errno, 0);
}

// A face of colour bitmaps alone, which FreeType gives no units per em, is laid out in
// its own units and advances (its head and hmtx tables), as a face with outlines is: an
// emoji of 1275 units at 2048 units per em, 100 pixels an em, takes 62 pixels.
TEST(EngineFont, FaceOfBitmapStrikesKeepsItsOwnUnitsAndAdvances) {
  pptest::TempDir dir;
  const std::string path = dir.file("bitmap-only.ttf");
  const auto made = pptest::RunCommand(
      {"/usr/bin/python3", pptest::SourcePath("tests/support/font_fixtures.py"), "bitmap-only", path});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const float s = 100.0f / 2048;
  const XFORML m{s, 0, 0, s, 0, 0};
  FONTOBJ* font = EngHostCreateFont(path.c_str(), 0, &m, 0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(FONTOBJ_pifi(font)->fwdUnitsPerEm, 2048);
  const uint32_t emoji = EngHostGlyphOf(font, 0x1F600);
  ASSERT_NE(emoji, 0u);
  EXPECT_EQ(EngHostGlyphAdvance(font, emoji), 62);
  // A line of two emoji: the second starts where the first ends.
  const std::u16string text = u"\U0001F600\U0001F600";
  STROBJ* string = EngHostLayOutString(font, text.data(), uint32_t(text.size()), 100, 200, 0, 1, 0);
  ASSERT_NE(string, nullptr);
  EXPECT_EQ(string->pgp[2].ptl.x - string->pgp[0].ptl.x, 62);
  EngHostDeleteString(string);
  EngHostDeleteFont(font);
}

// Advances come from the horizontal metrics; FreeType's loaded glyph is the judge.
TEST(EngineFont, EveryGlyphAdvanceIsTheOneFreeTypeLoads) {
  for (const char* path : {kDejaVu, "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"}) {
    SCOPED_TRACE(path);
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, path, 0, &face), 0);
    const float s = 100.0f / float(face->units_per_EM);
    const XFORML m{s, 0, 0, s, 0, 0};
    FONTOBJ* font = EngHostCreateFont(path, 0, &m, 0);
    ASSERT_NE(font, nullptr);
    for (int pass = 0; pass < 2; ++pass) {  // the second pass answers from what the first read
      for (FT_Long g = 0; g < face->num_glyphs; ++g) {
        ASSERT_EQ(FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_SCALE), 0);
        const float pixels = float(face->glyph->advance.x) * s;
        ASSERT_EQ(EngHostGlyphAdvance(font, uint32_t(g)), int32_t(pixels + 0.5f)) << g;
        uint32_t handle = uint32_t(g);
        void* data = nullptr;
        ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_HGLYPHS, 1, &handle, &data), 1u);
        ASSERT_EQ(static_cast<GLYPHDATA*>(data)->fxD, FIX(std::lround(pixels * 16.0f))) << g;
      }
    }
    // A glyph the face does not have has no advance.
    EXPECT_EQ(EngHostGlyphAdvance(font, uint32_t(face->num_glyphs)), 0);
    uint32_t beyond = uint32_t(face->num_glyphs) + 5;
    void* data = nullptr;
    EXPECT_EQ(FONTOBJ_cGetGlyphs(font, FO_HGLYPHS, 1, &beyond, &data), 0u);
    EngHostDeleteFont(font);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
}

// A string laid out by the engine has each unit where the one before it ends: a glyph
// index advances by its glyph, a character by its glyph as EngHostGlyphAdvance gives it,
// a surrogate pair at its first unit by its character's glyph, and a variation selector
// (one the face has a glyph for too) and the pair's second unit take no room. The string
// is the one EngHostCreateString makes at those places, background box included, under
// every transform, marked as placed by the engine.
TEST(EngineString, LaidOutStringsAdvanceByEachCharactersGlyph) {
  const float s = 100.0f / 2048.0f, huge = 1e30f / 2048.0f;
  const float c = s * std::cos(0.5f), n = s * std::sin(0.5f);
  const XFORML transforms[] = {
      {s, 0, 0, s, 0, 0},  {0, -s, s, 0, 0, 0},  {c, -n, n, c, 0, 0},         {c, n, -n, c, 0, 0},
      {-s, 0, 0, s, 0, 0}, {s, 0, 0, -s, 0, 0},  {huge, 0, 0, huge, 0, 0}};
  for (const XFORML& m : transforms) {
    SCOPED_TRACE(m.eM11);
    FONTOBJ* font = EngHostCreateFont(kDejaVu, 0, &m, 0);
    ASSERT_NE(font, nullptr);
    auto of = [&](uint32_t ch) { return EngHostGlyphAdvance(font, EngHostGlyphOf(font, ch)); };
    ASSERT_NE(EngHostGlyphOf(font, 0x10300), 0u);
    ASSERT_NE(EngHostGlyphOf(font, 0xFE0F), 0u);
    const struct {
      std::u16string text;
      bool glyph_indices;
      std::vector<int32_t> advances;
    } cases[] = {
        {u"Ab", false, {of(u'A'), of(u'b')}},
        {u"A\xD800\xDF00" u"b", false, {of(u'A'), of(0x10300), 0, of(u'b')}},
        {u"M\xFE0F\xFE00m", false, {of(u'M'), 0, 0, of(u'm')}},
        {u"M\xDB40\xDD00\xDB40\xDDEF", false, {of(u'M'), 0, 0, 0, 0}},
        {u"\xDF00\xD800", false, {of(0xDF00), of(0xD800)}},
        {u"\xD800\xD800\xDF00", false, {of(0xD800), of(0x10300), 0}},
        {{char16_t(EngHostGlyphOf(font, u'W')), u'\xFFFF', u'\0'},
         true,
         {of(u'W'), 0, EngHostGlyphAdvance(font, 0)}},
        {u"", false, {}},
    };
    XFORML turned{};
    XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font), &turned);
    const double length = std::hypot(double(turned.eM11), double(turned.eM12));
    for (const auto& t : cases) {
      SCOPED_TRACE(testing::PrintToString(std::vector<int>(t.text.begin(), t.text.end())));
      std::vector<POINTL> expected;
      double x = 1000, y = -2000;
      for (int32_t advance : t.advances) {
        expected.push_back(POINTL{int32_t(std::lround(x)), int32_t(std::lround(y))});
        x += advance * (turned.eM11 / length);
        y += advance * (turned.eM12 / length);
      }
      const uint32_t count = uint32_t(t.text.size());
      STROBJ* laid = EngHostLayOutString(font, t.text.data(), count, 1000, -2000, t.glyph_indices, 1, 0);
      STROBJ* made = EngHostCreateString(font, t.text.data(), count, expected.data(), t.glyph_indices, 1, 0);
      ASSERT_TRUE(laid && made);
      ASSERT_EQ(laid->cGlyphs, count);
      for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(laid->pgp[i].ptl.x, expected[i].x) << i;
        EXPECT_EQ(laid->pgp[i].ptl.y, expected[i].y) << i;
        EXPECT_EQ(laid->pgp[i].hg, made->pgp[i].hg) << i;
      }
      const RECTL& a = laid->rclBkGround;
      const RECTL& b = made->rclBkGround;
      EXPECT_EQ(std::vector<int32_t>({a.left, a.top, a.right, a.bottom}),
                std::vector<int32_t>({b.left, b.top, b.right, b.bottom}));
      EXPECT_EQ(laid->flAccel, made->flAccel | SO_FLAG_DEFAULT_PLACEMENT);
      EXPECT_EQ(std::u16string(laid->pwszOrg, count), t.text);
      EngHostDeleteString(made);
      EngHostDeleteString(laid);
    }
    EngHostDeleteFont(font);
  }
  EXPECT_EQ(EngHostLayOutString(nullptr, u"A", 1, 0, 0, 0, 1, 0), nullptr);
}

TEST(EngineString, GlyphIndexStringsAreEnumeratedInBatches) {
  const std::u16string glyphs = {u'\x24', u'\x25', u'\x26', u'\x27', u'\x28'};
  std::vector<POINTL> pos;
  for (int i = 0; i < 5; ++i) pos.push_back(POINTL{10 * i, 0});
  STROBJ* s = EngHostCreateString(nullptr, glyphs.data(), 5, pos.data(), 1, 0, 2);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pgp, nullptr);
  EXPECT_TRUE(s->flAccel & SO_GLYPHINDEX_TEXT);
  STROBJ_vEnumStart(s);
  std::vector<uint32_t> sizes;
  uint32_t count = 0;
  GLYPHPOS* gp = nullptr;
  int more = 1;
  while (more) {
    more = STROBJ_bEnum(s, &count, &gp);
    sizes.push_back(count);
  }
  EXPECT_EQ(sizes, (std::vector<uint32_t>{2, 2, 1}));
  EXPECT_EQ(gp[0].hg, 0x28u);
  EngHostDeleteString(s);
}

// The host draws string after string: one made after another was deleted, or while
// another lives, holds only its own characters, positions and enumeration.
TEST(EngineString, EachStringHoldsOnlyItsOwnGlyphs) {
  const std::u16string first = {u'\x24', u'\x25', u'\x26', u'\x27', u'\x28'};
  const std::u16string second = {u'\x30', u'\x31'};
  std::vector<POINTL> pos_first, pos_second = {{7, 8}, {9, 10}};
  for (int i = 0; i < 5; ++i) pos_first.push_back(POINTL{10 * i, 0});
  STROBJ* a = EngHostCreateString(nullptr, first.data(), 5, pos_first.data(), 1, 0, 2);
  ASSERT_NE(a, nullptr);
  STROBJ_vEnumStart(a);
  uint32_t count = 0;
  GLYPHPOS* gp = nullptr;
  while (STROBJ_bEnum(a, &count, &gp)) {
  }
  EngHostDeleteString(a);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    STROBJ* b = EngHostCreateString(nullptr, second.data(), 2, pos_second.data(), 1, 1, 0);
    // A second string while the first lives is a string of its own.
    STROBJ* c = round == 1 ? EngHostCreateString(nullptr, first.data(), 5, pos_first.data(), 1, 0, 2) : nullptr;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->cGlyphs, 2u);
    ASSERT_NE(b->pgp, nullptr);
    EXPECT_EQ(std::u16string(b->pwszOrg, 2), second);
    EXPECT_EQ(b->pgp[0].hg, 0x30u);
    EXPECT_EQ(b->pgp[1].ptl.x, 9);
    EXPECT_EQ(b->pgp[1].ptl.y, 10);
    STROBJ_vEnumStart(b);
    EXPECT_EQ(STROBJ_bEnum(b, &count, &gp), 0);
    EXPECT_EQ(count, 2u);
    if (c) {
      EXPECT_EQ(c->cGlyphs, 5u);
      EXPECT_EQ(c->pgp, nullptr);
      EXPECT_EQ(std::u16string(c->pwszOrg, 5), first);
      STROBJ_vEnumStart(c);
      EXPECT_EQ(STROBJ_bEnum(c, &count, &gp), 1);
      EXPECT_EQ(count, 2u);
      EXPECT_EQ(gp[1].hg, 0x25u);
      EngHostDeleteString(c);
    }
    EngHostDeleteString(b);
  }
}

}  // namespace
