/*
 * Unit tests for the font database's building blocks. They cover how CFS_FontFamily picks a
 * variant for a requested weight and slant, and how CFS_FontDatabase adds styles, resolves names
 * and keeps EUDC ranges and mappings. They also cover how a style turns into enumeration records,
 * how font file names are classified, and the built-in glyph-name table. Face builds a face and
 * Fixture adds one face per key into a fresh family through the database's AddStyle, so every case
 * starts from a family holding exactly the keys it lists.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string_view>

#include "database/font_database.h"
#include "database/font_family.h"
#include "temp_dir.h"

namespace zuf {
namespace {

// Builds a TrueType face of family "Family" whose weight and key weight agree and whose italic
// flag matches its key. codePageRange[0] is set to 1 so the face has a code page, unlike the bare
// face in FaceWithoutCodePagesIsNeverEnumerated.
FS_FACEINFO Face(int weight, bool italic, uint8_t alias = 0) {
  FS_FACEINFO face;
  face.fontType = FS_RECORD_TRUETYPE;
  face.familyName = CFS_DualString(u"Family");
  face.weight = face.keyWeight = weight;
  face.italic = face.keyItalic = italic ? 1 : 0;
  face.alias = alias;
  face.codePageRange[0] = 1;
  return face;
}

struct Fixture {
  CFS_FontDatabase db{CFS_DualString()};
  CFS_FontFamily family;
  // Keys: positive upright, negative italic.
  explicit Fixture(std::initializer_list<int> keys) {
    // A key of -700 becomes weight 700 italic, and 400 becomes weight 400 upright.
    for (int key : keys) db.AddStyle(family, Face(key < 0 ? -key : key, key < 0));
  }
  // The chosen face's key, or 0 with ok false; result in *result.
  int Pick(int weight, bool italic, int* result) {
    *result = 99;
    // result is preset to 99, so every expected value, 0 included, shows that SelectVariant wrote
    // it. A null style yields 1234567, which matches no key.
    CFS_FontStyle* style = family.SelectVariant(weight, italic, result);
    return style ? style->Key() : 1234567;
  }
};

TEST(FontFamily, SelectVariantFollowsTheWeightTable) {
  struct Case {
    std::initializer_list<int> keys;
    int weight;
    bool italic;
    int key;
    int result;
  } cases[] = {
      {{400, 700}, 300, false, 400, 0},
      {{400, 700}, 800, false, 700, 0},
      {{400, 700}, 400, true, 400, -5},
      {{400, 700}, 700, true, 700, -6},
      {{400, -700}, 900, false, -700, -8},
      {{300, 400}, 350, false, 300, 0},
      {{300, 400}, 351, false, 400, 0},
      {{-400, 400}, 30, true, 400, -5},
      {{320, 350}, 400, false, 320, 0},
      {{320, 350}, 350, false, 350, 0},
      {{700}, 400, false, 700, -6},
      {{-400}, 400, false, -400, -7},
      {{100, 900}, 500, false, 100, 0},
      {{100, 900}, 600, false, 900, 0},
      {{200}, 900, true, 200, -5},
      {{-200, 800}, 150, true, -200, 0},
  };
  // Each case builds its own family. Worked cases: with keys 300 and 400, a request of 350 picks
  // 300 and 351 picks 400. With keys 100 and 900, 500 picks 100 and 600 picks 900. With keys 320
  // and 350, a request of 400 picks 320.
  for (const Case& c : cases) {
    Fixture f(c.keys);
    int result = 0;
    // The streamed weight and slant name the case that failed.
    EXPECT_EQ(f.Pick(c.weight, c.italic, &result), c.key) << c.weight << (c.italic ? " italic" : "");
    EXPECT_EQ(result, c.result) << c.weight << (c.italic ? " italic" : "");
  }
}

TEST(FontFamily, WeightTableFillsBothHalvesAndSides) {
  // All 18 slots are filled from the two keys. In both the upright and the italic half, weights
  // 100 to 500 map to the upright 400 and 600 to 900 map to the italic -700.
  Fixture f({400, -700});
  std::map<int32_t, int32_t> expected{
      {100, 400},  {200, 400},  {300, 400},  {400, 400},  {500, 400},  {600, -700},
      {700, -700}, {800, -700}, {900, -700}, {-100, 400}, {-200, 400}, {-300, 400},
      {-400, 400}, {-500, 400}, {-600, -700}, {-700, -700}, {-800, -700}, {-900, -700}};
  EXPECT_EQ(f.family.WeightTable(), expected);
}

TEST(FontFamily, FamilyWithoutUsableKeyGivesNoVariant) {
  // 1000 lies outside the 100 to 900 slots, so a request of 400 finds nothing, while asking for
  // 1000 exactly still finds the face.
  Fixture f({1000});
  int result = 0;
  EXPECT_EQ(f.family.SelectVariant(400, false, &result), nullptr);
  EXPECT_NE(f.family.SelectVariant(1000, false, &result), nullptr);  // exact key
}

TEST(FontFamily, GetVariantWalksKeysInOrder) {
  // Added as 700, -700, 400 but read back in ascending key order, so the negative italic key comes
  // first.
  Fixture f({700, -700, 400});
  ASSERT_EQ(f.family.VariantCount(), 3);
  EXPECT_EQ(f.family.GetVariant(0)->Key(), -700);
  EXPECT_EQ(f.family.GetVariant(1)->Key(), 400);
  EXPECT_EQ(f.family.GetVariant(2)->Key(), 700);
}

TEST(FontFamily, TakenKeyIsRefusedAndTwoAliasesConflict) {
  CFS_FontDatabase db{CFS_DualString()};
  CFS_FontFamily family;
  EXPECT_TRUE(db.AddStyle(family, Face(400, false)));
  // A second face with a taken key is refused and errorCode stays 0. With alias set, the same
  // refusal records 23 and the alias message.
  EXPECT_FALSE(db.AddStyle(family, Face(400, false)));
  EXPECT_EQ(db.errorCode, 0);

  CFS_FontFamily aliased;
  EXPECT_TRUE(db.AddStyle(aliased, Face(700, true, 1)));
  EXPECT_FALSE(db.AddStyle(aliased, Face(700, true, 1)));
  EXPECT_EQ(db.errorCode, 23);
  EXPECT_EQ(db.GetMessage().view(), u"ZU_FONT_CONFIGFILE Alias Set Error!");
}

TEST(FontStyle, CharsetsFollowCodePageBits) {
  // Charsets come out in ascending bit order, first word then second. 0x3E << 16 | 0xFE sets bits
  // 1 to 7 and 17 to 21, giving seven values and then five. No bits gives an empty list.
  EXPECT_EQ(CharsetsFromCodePages(1, 0), (std::vector<int32_t>{0}));
  EXPECT_EQ(CharsetsFromCodePages(1u | (1u << 17) | (1u << 31), 1), (std::vector<int32_t>{0, 128, 2, 255}));
  EXPECT_EQ(CharsetsFromCodePages(0x3Eu << 16 | 0xFE, 0),
            (std::vector<int32_t>{238, 204, 161, 162, 177, 178, 186, 128, 134, 129, 136, 130}));
  EXPECT_TRUE(CharsetsFromCodePages(0, 0).empty());
}

TEST(FontStyle, EnumRecordsCarryStyleClassAndMetrics) {
  struct Case {
    int weight;
    bool italic;
    int styleClass;
  } cases[] = {{700, true, 3}, {699, true, 2}, {400, false, 0}, {900, false, 1}};
  for (const Case& c : cases) {
    CFS_FontStyle style;
    FS_FACEINFO face = Face(c.weight, c.italic);
    face.fullName = CFS_DualString(u"Full");
    face.height = 40;
    style.SetFromFaceInfo(face);
    FS_NEWTEXTMETRICEX metrics;
    FS_LOGFONT logfont;
    style.FillEnumRecords(metrics, logfont, 0);
    EXPECT_EQ(logfont.styleClass, c.styleClass);
    EXPECT_EQ(metrics.words[0], 40);
    EXPECT_EQ(metrics.words[4], c.weight);
    EXPECT_EQ(metrics.words[5], c.italic ? 1 : 0);
    EXPECT_EQ(std::u16string_view(logfont.fullName), u"Full");
    EXPECT_EQ(std::u16string_view(logfont.familyName), u"Family");
  }
}

TEST(FontDatabase, LookupCodesStayInTheDatabase) {
  CFS_FontDatabase db{CFS_DualString()};
  FS_FACEINFO face = Face(1000, false);
  face.localFamilyName = CFS_DualString(u"Local");
  // The family is registered by hand under both its family name and its local name, so the lookups
  // reach the alias path without a configuration.
  auto family = std::make_unique<CFS_FontFamily>();
  family->SetFromFaceInfo(face);
  db.AddStyle(*family, face);
  db.families.emplace(face.familyName, family.get());
  db.aliases.emplace(face.localFamilyName, family.get());
  CFS_DualString names[4];
  int32_t result = 0;
  // An unknown name records 8. A known name whose only key is 1000 cannot serve 400 and records
  // 27. Once a style is found, names[0] and names[1] hold the family and local names.
  EXPECT_EQ(db.FindFontStyle(CFS_DualString(u"Nope"), 400, false, names, &result), nullptr);
  EXPECT_EQ(db.errorCode, 8);
  EXPECT_EQ(db.FindFontStyle(CFS_DualString(u"Local"), 400, false, names, &result), nullptr);
  EXPECT_EQ(db.errorCode, 27);
  EXPECT_NE(db.FindFontStyle(CFS_DualString(u"Local"), 1000, false, names, &result), nullptr);
  EXPECT_EQ(names[0].view(), u"Family");
  EXPECT_EQ(names[1].view(), u"Local");
}

TEST(FontDatabase, EudcRangesAndMappings) {
  CFS_FontDatabase db{CFS_DualString()};
  // Before any range is added, a default range covering 0xE000 applies. Adding ranges replaces it,
  // so 0xE000 stops matching below.
  EXPECT_TRUE(db.IsEudcChar(0xE000));
  EXPECT_FALSE(db.IsEudcChar(0x4E00));
  // All eleven ranges are kept in the order added; the tenth runs from 0x900 to 0x910.
  for (int i = 0; i < 11; ++i) db.AddEudcRangeValues(0x100 * i, 0x100 * i + 0x10);
  ASSERT_EQ(db.eudcRanges.size(), 11u);
  EXPECT_EQ(db.eudcRanges[9], std::make_pair(0x900, 0x910));
  EXPECT_FALSE(db.IsEudcChar(0xE000));
  // Bounds are given as decimal text: 57344 and 57345 are 0xE000 and 0xE001.
  db.AddEudcRange(CFS_DualString(u"57344"), CFS_DualString(u"57345"));
  EXPECT_TRUE(db.IsEudcChar(0xE001));

  CFS_DualString existing(pptest::SourcePath("tests/fonts/database/CMakeLists.txt").c_str());
  CFS_DualString other(pptest::SourcePath("tests/fonts/database/font_family_test.cpp").c_str());
  // Map entries need an existing file. The first entry for A is kept and not replaced by the
  // second, and B's absent file adds nothing, leaving one entry.
  db.AddEudcMapEntry(CFS_DualString(u"A"), existing);
  db.AddEudcMapEntry(CFS_DualString(u"A"), other);
  db.AddEudcMapEntry(CFS_DualString(u"B"), CFS_DualString(u"/no/such/file.tte"));
  ASSERT_EQ(db.eudcMap.size(), 1u);
  EXPECT_EQ(db.eudcMap.begin()->second.view(), existing.view());
}

TEST(FontFileClass, ClassifiesByTheFirstTextOfTheTable) {
  struct Case {
    const char16_t* path;
    int type, subtype;
    bool known;
  } cases[] = {
      {u"/f/a.ttf.bak", 2, 0, true}, {u"C:\\F\\A.TTC", 2, 1, true}, {u"x.dfont", 2, 4, true},
      {u"x.otf", 17, 0, true},       {u"x.AFM", 5, 2, true},        {u"x.pfm", 5, 3, true},
      {u"x.txt", 2, 0, false},       {u".ttf", 2, 0, false},        {u"a.tte", 2, 0, true},
  };
  // Type and subtype are compared only for known names. a.ttf.bak is classed as TrueType while a
  // bare .ttf and x.txt are unknown, and letter case does not matter (A.TTC, x.AFM).
  for (const Case& c : cases) {
    FontFileClass k = ClassifyFontFile(CFS_DualString(c.path));
    EXPECT_EQ(k.known, c.known);
    if (c.known) {
      EXPECT_EQ(k.type, c.type);
      EXPECT_EQ(k.subtype, c.subtype);
    }
  }
}

TEST(GlyphNames, TableIsSortedEndsWithMarkerAndKeepsTheLastName) {
  // The entry at index kGlyphNameCount is a terminator holding 0xFFFF, one past the last real
  // entry.
  ASSERT_GT(kGlyphNameCount, 1000);
  EXPECT_EQ(kGlyphNameTable[kGlyphNameCount].unicode, 0xFFFF);
  // Sorted by name; a name stands twice only when it names two values.
  std::set<std::string_view> doubled;
  // Neighbouring names must not fall, and equal neighbours must rise in value. The doubled names
  // collected must be exactly the twelve listed.
  for (int i = 1; i < kGlyphNameCount; ++i) {
    std::string_view before(kGlyphNameTable[i - 1].name), name(kGlyphNameTable[i].name);
    EXPECT_LE(before, name);
    if (before == name) {
      EXPECT_LT(kGlyphNameTable[i - 1].unicode, kGlyphNameTable[i].unicode) << name;
      doubled.insert(name);
    }
  }
  EXPECT_EQ(doubled, (std::set<std::string_view>{"Delta", "Omega", "Scedilla", "Tcommaaccent", "fraction", "hyphen",
                                                  "macron", "mu", "periodcentered", "scedilla", "space",
                                                  "tcommaaccent"}));
  CFS_FontDatabase db{CFS_DualString()};
  db.BuildGlyphNameMap();
  // The map built from the table answers by value and gives null for a value that has no name.
  EXPECT_STREQ(db.GlyphNameFor(0x41), "A");
  EXPECT_STREQ(db.GlyphNameFor(0x410), "afii10017");
  EXPECT_EQ(db.GlyphNameFor(0x4E00), nullptr);
}

TEST(GlyphNames, BothValuesOfADoublyMappedNameFindTheName) {
  CFS_FontDatabase db{CFS_DualString()};
  db.BuildGlyphNameMap();
  struct Case {
    uint16_t first, second;
    const char* name;
  };
  // Each doubled name must be reached from both of its values.
  for (const Case& c : {Case{0x0020, 0x00A0, "space"}, Case{0x002D, 0x00AD, "hyphen"}, Case{0x00B5, 0x03BC, "mu"},
                        Case{0x2206, 0x0394, "Delta"}, Case{0x2126, 0x03A9, "Omega"},
                        Case{0x00AF, 0x02C9, "macron"}, Case{0x00B7, 0x2219, "periodcentered"},
                        Case{0x2044, 0x2215, "fraction"}, Case{0x015E, 0xF6C1, "Scedilla"},
                        Case{0x015F, 0xF6C2, "scedilla"}, Case{0x0162, 0x021A, "Tcommaaccent"},
                        Case{0x0163, 0x021B, "tcommaaccent"}}) {
    EXPECT_STREQ(db.GlyphNameFor(c.first), c.name) << c.name;
    EXPECT_STREQ(db.GlyphNameFor(c.second), c.name) << c.name;
  }
  // A value named twice keeps the name that comes later in order.
  EXPECT_STREQ(db.GlyphNameFor(0x20A4), "lira");
  EXPECT_STREQ(db.GlyphNameFor(0x0218), "Scommaaccent");
}

}  // namespace
}  // namespace zuf

namespace zuf {
namespace {

TEST(FontStyle, FaceWithoutCodePagesIsNeverEnumerated) {
  CFS_FontStyle style;
  FS_FACEINFO face;
  face.fontType = FS_RECORD_TRUETYPE;
  style.SetFromFaceInfo(face);
  int calls = 0;
  // The callback counts its calls through lParam. A face with no code-page bits makes EnumCharsets
  // return false without calling it, so the count stays zero.
  auto count = [](FS_LOGFONT*, FS_NEWTEXTMETRICEX*, int32_t, intptr_t lParam) -> int32_t {
    ++*reinterpret_cast<int*>(lParam);
    return 0;
  };
  EXPECT_FALSE(style.EnumCharsets(count, reinterpret_cast<intptr_t>(&calls)));
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace zuf
