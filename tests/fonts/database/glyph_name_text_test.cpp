// The text a glyph name stands for, by the Adobe glyph list's rules.
#include <gtest/gtest.h>

#include <string>

#include "database/glyph_names.h"

namespace zuf {
namespace {

TEST(GlyphNameText, NamesMapByTheGlyphListRules) {
  const struct {
    const char* name;
    std::u16string text;
  } cases[] = {
      {"A", u"A"},
      {"Lcommaaccent", u"\u013B"},
      {"space", u" "},  // the lower of its two values
      {"fi", u"fi"},
      {"ffl", u"ffl"},
      {"f_f_i", u"ffi"},
      {"T_h", u"Th"},
      {"uni0041", u"A"},
      {"uni00410042", u"AB"},
      {"uniFB01", u"\uFB01"},
      {"u1F600", u"\U0001F600"},
      {"u00C5", u"\u00C5"},
      {"A.sc", u"A"},
      {"f_i.alt", u"fi"},
      {"a_foo_b", u"ab"},   // an unknown component maps to nothing
      {"uniD800", u""},     // a surrogate is no character
      {"uni004", u""},      // digits in groups of four only
      {"uni004a", u""},     // upper-case digits only
      {"u110000", u""},     // beyond Unicode
      {"u12", u""},
      {"foo", u""},
      {".notdef", u""},
      {"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(GlyphNameText(c.name), c.text) << c.name;
}

// The names of a symbolic face also map through the ITC Zapf Dingbats list, where the
// glyph list has no such name.
TEST(GlyphNameText, SymbolicNamesMapThroughTheDingbatsList) {
  const struct {
    const char* name;
    std::u16string plain, symbolic;
  } cases[] = {
      {"a1", u"", u"\u2701"},
      {"a2", u"", u"\u2702"},
      {"a118", u"", u"\u2708"},
      {"a202", u"", u"\u2703"},
      {"a191", u"", u"\u27BE"},
      {"a0", u"", u""},
      {"a192", u"", u"\u279A"},
      {"a80", u"", u""},
      {"a207", u"", u""},
      {"alpha", u"\u03B1", u"\u03B1"},
      {"a", u"a", u"a"},
      {"space", u" ", u" "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GlyphNameText(c.name), c.plain) << c.name;
    EXPECT_EQ(GlyphNameText(c.name, true), c.symbolic) << c.name;
  }
}

// Names whose underscores join parts that stand for no text are written with hyphens,
// which readers take for no ligature; every other name stays as it is.
TEST(WrittenGlyphName, NamesReadersWouldMisparseLoseTheirUnderscores) {
  const struct {
    const char* name;
    const char* written;
  } cases[] = {
      {"g_23", "g-23"}, {"g_263a", "g-263a"}, {"_x", "-x"}, {"f_f_i", "f_f_i"}, {"uni0041_uni0042", "uni0041_uni0042"},
      {"f_i.alt_2", "f_i.alt_2"}, {"a_b.sc", "a_b.sc"}, {"space", "space"}, {".notdef", ".notdef"}, {"A_x_1", "A-x-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(WrittenGlyphName(c.name), c.written) << c.name;
}

}  // namespace
}  // namespace zuf
