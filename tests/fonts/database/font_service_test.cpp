/*
 * Exercises the font service end to end on the fixture folder. It covers enumeration and font
 * creation through CFS_FontInfo and FS_EnumFontFamilies, compared where possible with fontconfig's
 * fc-scan and fc-query. It also checks the error code, index and message a handle records,
 * re-entry from callbacks, the local font list and EUDC mapping. Finally it checks how
 * initialisation fails for bad or missing configuration and how later calls recover. The font
 * system is process-wide: FontService builds and activates the standard fixture before each test,
 * and both fixtures reset the system afterwards. Initialisation is lazy, run by the first
 * FS_FontInit, creation or enumeration.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "database/font_database.h"
#include "database/font_system.h"
#include "descriptors_used_up.h"
#include "font_fixture.h"
#include "fontwell.h"
#include "process.h"
#include "zylbase.h"

using namespace zuf;
using namespace fontdb_test;

namespace {

// Converts UTF-16 text to UTF-8 so names compare with std::string and print in failure messages.
std::string U8(std::u16string_view text) { return ZLToUtf8(text); }

// One enumerated entry; styleClass and charset are carried for the tests that check them.
struct Record {
  std::string family;
  int weight;
  bool italic;
  int styleClass;
  int charset;
};

// Enumeration callback whose lParam points at a vector of Record. Every call is expected with type
// 1, and returning 0 lets enumeration continue.
int32_t Collect(FS_LOGFONT* lf, FS_NEWTEXTMETRICEX*, int32_t type, intptr_t lParam) {
  EXPECT_EQ(type, 1);
  reinterpret_cast<std::vector<Record>*>(lParam)->push_back(
      {U8(lf->familyName), lf->weight, lf->italic != 0, lf->styleClass, lf->charset});
  return 0;
}

// Counts its calls through lParam and returns 1, which stops enumeration after the first entry.
int32_t StopAtOnce(FS_LOGFONT*, FS_NEWTEXTMETRICEX*, int32_t, intptr_t lParam) {
  ++*reinterpret_cast<int*>(lParam);
  return 1;
}

// fontconfig's weight scale back to OS/2 weight classes.
int OpenTypeWeight(int fcWeight) {
  static const std::map<int, int> table{{0, 100},  {40, 200},  {50, 300},  {80, 400}, {100, 500},
                                        {180, 600}, {200, 700}, {205, 800}, {210, 900}};
  // Only the nine listed values map. Any other gives -1, which matches no face's weight, so an
  // unexpected fontconfig weight makes the comparison fail rather than match by chance.
  auto it = table.find(fcWeight);
  return it != table.end() ? it->second : -1;
}

struct FcFace {
  std::vector<std::string> families;
  int weight;
  bool italic;
};

std::vector<FcFace> FcScan(const std::string& file) {
  // Each face becomes one line of families|weight|slant. families is comma-separated because
  // fontconfig can list several names for one face.
  auto r = pptest::RunCommand({"fc-scan", "--format", "%{family}|%{weight}|%{slant}\n", file});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<FcFace> faces;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string families, weight, slant;
    std::getline(fields, families, '|');
    std::getline(fields, weight, '|');
    std::getline(fields, slant, '|');
    // Any slant above 0 counts as italic.
    FcFace face{{}, OpenTypeWeight(std::stoi(weight)), std::stoi(slant) > 0};
    std::istringstream names(families);
    for (std::string name; std::getline(names, name, ',');) face.families.push_back(name);
    faces.push_back(face);
  }
  return faces;
}

class FontService : public ::testing::Test {
 protected:
  // Each test starts from the standard folder and configuration. TearDown resets the singleton so
  // the next test initialises again.
  void SetUp() override {
    fixture.Standard();
    fixture.Activate();
  }
  void TearDown() override { CFS_FontSystem::ResetForTests(); }
  FontFixture fixture;
};

TEST_F(FontService, EnumerationListsWhatFcScanReports) {
  std::vector<Record> records;
  ASSERT_EQ(FS_EnumFontFamilies(nullptr, Collect, reinterpret_cast<intptr_t>(&records)), 0);
  // One entry per face, whatever its character sets; the alias families list faces
  // under their own family names, so they add nothing here.
  std::set<std::tuple<std::string, int, bool>> ours;
  // Charset and style class are dropped here, so repeated records of one face collapse into one
  // tuple.
  for (const Record& r : records) ours.insert({r.family, r.weight, r.italic});

  std::vector<std::string> files(std::begin(kDejaVu), std::end(kDejaVu));
  files.insert(files.end(), {kLiberationSansBold, kIpaGothic, kWqyZenHei});
  size_t fcFaces = 0;
  for (const std::string& file : files) {
    // A fontconfig face passes when any of its names matches one of ours with the same weight and
    // slant.
    for (const FcFace& face : FcScan(file)) {
      ++fcFaces;
      bool found = false;
      for (const auto& [family, weight, italic] : ours)
        if (std::find(face.families.begin(), face.families.end(), family) != face.families.end() &&
            weight == face.weight && italic == face.italic)
          found = true;
      EXPECT_TRUE(found) << file << " " << face.families.front() << " " << face.weight;
    }
  }
  // The excluded file is not there, the heavy fixture font is.
  std::set<std::string> families;
  for (const auto& entry : ours) families.insert(std::get<0>(entry));
  EXPECT_EQ(families.count("DejaVu Sans Mono"), 0u);
  EXPECT_EQ(families.count("ZZ Heavy"), 1u);
  // The +1 is ZZ Heavy, which fc-scan is not run on. The excluded mono file is neither scanned nor
  // enumerated, so an exact count also shows that no extra faces come from aliases.
  EXPECT_EQ(ours.size(), fcFaces + 1);
}

TEST_F(FontService, CollectionFaceCountAgreesWithFcQuery) {
  auto r = pptest::RunCommand({"fc-query", "--format", "%{index}\n", kWqyZenHei});
  ASSERT_EQ(r.exit_code, 0);
  // fc-query prints one index line per face in the collection.
  size_t fcCount = static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
  ASSERT_EQ(FS_FontInit(), 0);
  std::set<int> locators;
  // The collection's faces are found by file path across all families, since one file can feed
  // several families. Distinct faceLocator values count its faces.
  for (const auto& [name, family] : FontDatabase()->families)
    for (int i = 0; i < family->VariantCount(); ++i) {
      CFS_FontStyle* style = family->GetVariant(i);
      if (style->filePath.EndsWith(CFS_DualString(u"wqy-zenhei.ttc"))) locators.insert(style->faceLocator);
    }
  EXPECT_EQ(fcCount, 3u);
  EXPECT_EQ(locators.size(), fcCount);
}

TEST_F(FontService, CreateFontResultsName8And27AndTheSubstitutedClass) {
  struct Case {
    const char16_t* name;
    int weight;
    bool italic;
    int result;
    const char* family;
  } cases[] = {
      {u"DejaVu Sans", 400, false, 0, "DejaVu Sans"},
      {u"DejaVu Sans", 700, true, 0, "DejaVu Sans"},
      {u"IPAGothic", 400, true, -5, "IPAGothic"},
      {u"Liberation Sans", 400, false, -6, "Liberation Sans"},
      {u"Slanted", 400, false, -7, "DejaVu Sans"},
      {u"My Mono", 400, false, -8, "WenQuanYi Zen Hei Mono"},
      {u"IPA\u30b4\u30b7\u30c3\u30af", 400, false, 0, "IPAGothic"},  // local family name
      {u"No Such Family", 400, false, 8, ""},
      {u"ZZ Heavy", 400, false, 27, ""},
  };
  for (const Case& c : cases) {
    CFS_FontInfo info;
    // 8 and 27 are the codes the database records for an unknown name and for a known family with
    // no usable variant. A zero result is an exact match, and negative results still create the
    // font.
    EXPECT_EQ(info.FS_CreateFont(c.name, c.weight, c.italic), c.result) << U8(c.name);
    char16_t family[80] = {};
    // On failure the family name comes back empty, yet the name query itself returns 0. The
    // aliases report the real family behind them.
    EXPECT_EQ(info.FS_GetFamilyName(family), 0);
    EXPECT_EQ(U8(family), c.family);
    EXPECT_EQ(info.FS_IsCreatedFont(), c.result <= 0);
    // A failed creation records index 46 and the creation method's name on the handle.
    if (c.result > 0) {
      EXPECT_EQ(info.FS_GetErrCode(), c.result);
      EXPECT_EQ(info.FS_GetErrIndex(), 46);
      EXPECT_EQ(std::u16string_view(info.FS_GetErrMsg()), u"CFS_FontInfo::FS_CreateFont");
    } else {
      EXPECT_EQ(info.FS_GetFontType(), 2);
    }
  }
}

TEST_F(FontService, QueriesAnswerThroughTheFontObject) {
  CFS_FontInfo info;
  ASSERT_EQ(info.FS_CreateFont(u"DejaVu Sans", 700, true), 0);
  // Values for the bold oblique DejaVu face. The glyph query returns codes rather than a plain yes
  // or no: -4 for 'A' and something else for U+4E00.
  EXPECT_EQ(info.FS_GetUnitsPerEm(), 2048);
  EXPECT_EQ(info.FS_QueryGlyphExists(u'A'), -4);
  EXPECT_NE(info.FS_QueryGlyphExists(u'\u4e00'), -4);
  int weight = 0;
  bool italic = false;
  EXPECT_EQ(info.FS_GetFontStyle(&weight, &italic), 0);
  EXPECT_EQ(weight, 700);
  EXPECT_TRUE(italic);
  EXPECT_TRUE(info.FS_QuerySameFontFamily(u"DejaVu Sans", 700, true));
  EXPECT_FALSE(info.FS_QuerySameFontFamily(u"DejaVu Sans", 700, false));
  EXPECT_FALSE(info.FS_QuerySameFontFamily(u"Other", 700, true));
  char ps[80];
  // The bold oblique face's PostScript name is what FS_QuerySameFontPS compares against.
  EXPECT_EQ(info.FS_GetPSName(ps), 0);
  EXPECT_STREQ(ps, "DejaVuSans-BoldOblique");
  EXPECT_TRUE(info.FS_QuerySameFontPS("DejaVuSans-BoldOblique"));
  // Name copies stay inside the caller's buffer.
  char16_t small[6];
  std::fill(std::begin(small), std::end(small), u'#');
  // A size of 5 copies four characters and a terminator, so small[5] keeps its '#'. With size 4
  // the narrow copy keeps three characters.
  info.FS_GetFamilyName(small, 5);
  EXPECT_EQ(std::u16string_view(small), u"Deja");
  EXPECT_EQ(small[5], u'#');
  char tiny[4];
  info.FS_GetPSName(tiny, 4);
  EXPECT_STREQ(tiny, "Dej");

  uint16_t width = 0;
  const char16_t a = u'A';
  EXPECT_EQ(info.FS_GetCharWidth(&a, 1, true, nullptr, -1000, &width, false), 0);
  EXPECT_GT(width, 0);

  // Each embedding query replaces the kept block of the one before (the sanitizer
  // checks that nothing leaks or is freed twice).
  uint16_t glyphs[2] = {0, 0};
  // Real glyph ids for 'A' and 'B' are taken from the face, so the index queries below use ids the
  // face has.
  EXPECT_EQ(info.FS_GetTrueTypeGlyphIndex(u"AB", 2, glyphs), 0);
  // A glyph id is drawn when the face has it, and lacking at or beyond its glyph count.
  EXPECT_EQ(info.FS_QueryGlyphIndexExists(glyphs[0]), 0);
  const int count = info.FS_GetGlyphCount();
  ASSERT_GT(count, 0);
  ASSERT_LT(count, 65536);
  // Valid ids run from 0 to count - 1, so count - 1 gives 0 while count and 0xFFFF give 4. count
  // is checked below 65536 so that it fits in uint16_t.
  EXPECT_EQ(info.FS_QueryGlyphIndexExists(static_cast<uint16_t>(count - 1)), 0);
  EXPECT_EQ(info.FS_QueryGlyphIndexExists(static_cast<uint16_t>(count)), 4);
  EXPECT_EQ(info.FS_QueryGlyphIndexExists(0xFFFF), 4);
  FS_CMemBlock block{0, 0, 0, nullptr};
  // The first query fills block and the second fills the same block again. A third goes into a
  // fresh block, so the handle's kept data is replaced twice.
  EXPECT_EQ(info.FS_GetTrueTypeEmbInfo(glyphs, 2, &block), 0);
  EXPECT_GT(block.length, 0u);
  EXPECT_EQ(info.FS_GetTrueTypeEmbInfo(glyphs, 1, &block), 0);
  FS_CMemBlock second{0, 0, 0, nullptr};
  EXPECT_EQ(info.FS_GetTrueTypeEmbInfo(glyphs, 2, &second), 0);

  // Outlines kept by the handle are never adopted twice.
  PfbBoundaryBox box;
  PfbGlyphMetrics metrics;
  FS_TYPE1_GLYF_INFO outline{nullptr, 0};
  // outline is reused for three calls, each handing in what the previous call filled.
  EXPECT_EQ(info.FS_GetCharFontInfo(u'A', box, metrics, outline, false), 0);
  EXPECT_GT(outline.contourCount, 0);
  EXPECT_EQ(info.FS_GetCharFontInfo(u'B', box, metrics, outline, false), 0);
  EXPECT_EQ(info.FS_GetCharFontInfo4GIndex(glyphs[0], box, metrics, outline), 0);

  // A copy has its own font object.
  CFS_FontInfo copy(info);
  // Copy construction and copy assignment from a handle with a font both give a working handle.
  EXPECT_EQ(copy.FS_GetUnitsPerEm(), 2048);
  copy = info;
  EXPECT_EQ(copy.FS_GetFontType(), 2);
}

TEST_F(FontService, TwoHandlesOfOneFaceShareOneMaster) {
  CFS_FontInfo a, b;
  // The database's own style for DejaVu Sans 400 upright is read directly, so its master can be
  // compared before and after a second handle creates the same face.
  ASSERT_EQ(a.FS_CreateFont(u"DejaVu Sans", 400, false), 0);
  CFS_FontFamily* family = FontDatabase()->FindFamily(CFS_DualString(u"DejaVu Sans"));
  int32_t result;
  CFS_FontStyle* style = family->SelectVariant(400, false, &result);
  ASSERT_TRUE(style->IsLoaded());
  const CFS_BaseFont* master = style->master.get();
  ASSERT_EQ(b.FS_CreateFont(u"DejaVu Sans", 400, false), 0);
  // Pointer identity shows that b reused the loaded master.
  EXPECT_EQ(style->master.get(), master);
  // A second creation on one handle replaces its font.
  EXPECT_EQ(a.FS_CreateFont(u"IPAGothic", 400, false), 0);
  // The family name now reports IPAGothic, so the handle uses the second font it created.
  char16_t name[80];
  a.FS_GetFamilyName(name);
  EXPECT_EQ(U8(name), "IPAGothic");
}

TEST_F(FontService, HandleWithoutFontReportsTheOperation) {
  struct Case {
    std::function<int(CFS_FontInfo&)> call;
    int index;
    const char16_t* message;
  } cases[] = {
      {[](CFS_FontInfo& i) {
         uint16_t w;
         return i.FS_GetCharWidth(u"A", 1, true, nullptr, -1000, &w, false);
       },
       55, u"CFS_FontInfo::FS_GetCharWidth"},
      {[](CFS_FontInfo& i) {
         uint16_t w, g = 3;
         return i.FS_GetGlyphWidth(&g, 1, -1000, &w);
       },
       133, u"CFS_FontInfo::FS_GetGlyphWidth"},
      {[](CFS_FontInfo& i) {
         FS_CMemBlock b{0, 0, 0, nullptr};
         uint16_t g = 3;
         return i.FS_GetTrueTypeEmbInfo(&g, 1, &b);
       },
       75, u"CFS_FontInfo::FS_GetTrueTypeEmbInfo"},
      {[](CFS_FontInfo& i) {
         FS_CMemBlock b{0, 0, 0, nullptr};
         FS_GLYF_POS_INFO p{nullptr, 0, 0};
         return i.FS_GetTrueTypeEmbAndPosInfo(u"A", 1, &b, &p);
       },
       73, u"CFS_FontInfo::FS_GetTrueTypeEmbInfo"},
      {[](CFS_FontInfo& i) { return i.FS_GetUnitsPerEm(); }, 47, u"CFS_FontInfo::FS_GetUnitsPerEm"},
      {[](CFS_FontInfo& i) { return i.FS_QueryGlyphIndexExists(3); }, 64, u"CFS_FontInfo::FS_QueryGlyphIndexExists"},
      {[](CFS_FontInfo& i) {
         FS_CMemBlock b{0, 0, 0, nullptr};
         FS_GLYF_POS_INFO p{nullptr, 0, 0};
         uint16_t g = 3;
         return i.FS_GetTrueTypeEmbAndPosInfo4GIndex(&g, 1, &b, &p);
       },
       74, u"CFS_FontInfo::FS_GetTrueTypeEmbInfo"},
      {[](CFS_FontInfo& i) {
         float w;
         return i.FS_GetTextWidth(u"A", 1, true, nullptr, -1000, &w, false);
       },
       56, u"CFS_FontInfo::FS_GetTextWidth"},
      {[](CFS_FontInfo& i) {
         uint16_t w;
         return i.FS_GetTrueTypeDefaultCharWidth(-1000, &w);
       },
       62, u"CFS_FontInfo::FS_GetTrueTypeDefaultCharWidth"},
      {[](CFS_FontInfo& i) {
         FS_FONTSIGNATURE sig;
         return i.FS_GetTrueTypeFontSignature(&sig);
       },
       61, u"CFS_FontInfo::FS_GetTrueTypeFontSignature"},
      {[](CFS_FontInfo& i) {
         uint16_t bits;
         return i.FS_QueryEmbedStatus(bits);
       },
       51, u"CFS_FontInfo::FS_QueryEmbedStatus"},
      {[](CFS_FontInfo& i) {
         FS_CMemBlock b{0, 0, 0, nullptr};
         uint8_t code = 65;
         int l1, l2, l3;
         return i.FS_GetType1EmbInfo(0, &code, 1, &b, &l1, &l2, &l3);
       },
       50, u"CFS_FontInfo::FS_GetType1EmbInfo"},
      {[](CFS_FontInfo& i) {
         uint8_t code, group;
         return i.FS_GetType1CharacterCode(u"A", 1, true, nullptr, &code, &group);
       },
       52, u"CFS_FontInfo::FS_GetType1CharacterCode"},
      {[](CFS_FontInfo& i) {
         CFS_Type1CharCodeMap* map;
         return i.FS_GetType1CharacterCodeAssignMap(&map);
       },
       53, u"CFS_FontInfo::FS_GetType1CharacterCodeAssignMap"},
      {[](CFS_FontInfo& i) {
         int16_t kind, scheme;
         return i.FS_Type1EncodingScheme(&kind, &scheme);
       },
       54, u"CFS_FontInfo::FS_Type1EncodingScheme"},
      {[](CFS_FontInfo& i) {
         int16_t scheme;
         return i.FS_Type1PFBEncodingScheme(&scheme);
       },
       75, u"CFS_FontInfo::FS_Type1PFBEncodingScheme"},
      {[](CFS_FontInfo& i) {
         const char *registry, *ordering;
         int supplement;
         return i.FS_GetCIDSystemInfo(&registry, &ordering, &supplement);
       },
       80, u"CFS_FontInfo::FS_GetCIDSystemInfo"},
      {[](CFS_FontInfo& i) {
         PfbBoundaryBox box;
         PfbGlyphMetrics m;
         FS_TYPE1_GLYF_INFO o{nullptr, 0};
         return i.FS_GetCharFontInfo(u'A', box, m, o, false);
       },
       76, u"CFS_FontInfo::FS_GetCharFontInfo"},
      {[](CFS_FontInfo& i) {
         PfbBoundaryBox box;
         PfbGlyphMetrics m;
         FS_TYPE1_GLYF_INFO o{nullptr, 0};
         return i.FS_GetCharFontInfo4GIndex(3, box, m, o);
       },
       77, u"CFS_FontInfo::FS_GetCharFontInfo4GIndex"},
      {[](CFS_FontInfo& i) {
         char16_t name[80];
         int w;
         bool it;
         return i.FS_GetEudcFontName(0xE000, name, w, it);
       },
       70, u"CFS_FontInfo::FS_GetEudcFontName"},
      {[](CFS_FontInfo& i) { return static_cast<int>(i.FS_GetFontLanType()); }, 58, u"CFS_FontInfo::FS_GetFontLanType"},
      {[](CFS_FontInfo& i) { return i.FS_GetFontAttrs(); }, 59, u"CFS_FontInfo::FS_GetFontAttrs"},
      {[](CFS_FontInfo& i) { return i.FS_GetArabicUnicode(5); }, 62, u"CFS_FontInfo::FS_GetArabicUnicode"},
      {[](CFS_FontInfo& i) {
         uint16_t g;
         return i.FS_GetTrueTypeGlyphIndex(u"A", 1, &g);
       },
       63, u"CFS_FontInfo::FS_GetTrueTypeGlyphIndex"},
      {[](CFS_FontInfo& i) { return i.FS_QueryGlyphExists(u'A'); }, 64, u"CFS_FontInfo::FS_QueryGlyphExists"},
      {[](CFS_FontInfo& i) {
         uint8_t code, group;
         return i.FS_GetType1GlyphCode(3, &code, &group);
       },
       63, u"CFS_FontInfo::FS_GetType1GlyphCode"},
      {[](CFS_FontInfo& i) {
         char16_t text[8];
         int length;
         return i.FS_GetGlyphText(3, text, 8, &length);
       },
       63, u"CFS_FontInfo::FS_GetGlyphText"},

      {[](CFS_FontInfo& i) { return i.FS_GetFontType(); }, 47, u"CFS_FontInfo::FS_GetFontType"},
      {[](CFS_FontInfo& i) { return i.FS_GetFontStyle(nullptr, nullptr); }, 60, u"CFS_FontInfo::FS_GetFontStyle"},
      {[](CFS_FontInfo& i) {
         FS_OUTLINETEXTMETRIC m;
         return i.FS_GetOutlineTextMetrics(&m, -1000);
       },
       57, u"CFS_FontInfo::FS_GetOutlineTextMetrics"},
  };
  // Each call runs on a fresh handle with no font created. All of them return 1 and set error code
  // 1, with the index and message matched per case as listed.
  for (const Case& c : cases) {
    CFS_FontInfo info;
    // The streamed message names the case that failed.
    EXPECT_EQ(c.call(info), 1) << U8(c.message);
    EXPECT_EQ(info.FS_GetErrCode(), 1);
    EXPECT_EQ(info.FS_GetErrIndex(), c.index) << U8(c.message);
    EXPECT_EQ(std::u16string_view(info.FS_GetErrMsg()), c.message);
  }
  // These queries need no font: they return false or null and leave the error code at 0.
  CFS_FontInfo info;
  EXPECT_FALSE(info.FS_HasVerticalGlyph());
  EXPECT_FALSE(info.FS_IsFixedWidthFont());
  EXPECT_EQ(info.FS_GetErrCode(), 0);
  EXPECT_EQ(info.FS_GetGsub(), nullptr);
  EXPECT_TRUE(info.FS_FontLoaded() == false);
}

TEST_F(FontService, EnumerationWithoutCallbackOnlyLooksTheFamilyUp) {
  const struct {
    const char16_t* family;
    int32_t result;
  } cases[] = {{nullptr, 0}, {u"", 0}, {u"My Mono", 0}, {u"Unknown", 18}};
  // Without a callback the call only looks the family up. No name or an empty one succeeds, an
  // alias is found, and an unknown family returns 18.
  for (const auto& c : cases) EXPECT_EQ(FS_EnumFontFamilies(c.family, nullptr, 0), c.result);
}

TEST_F(FontService, EnumerationStopsAndFindsAliases) {
  int calls = 0;
  // The callback returns 1, so exactly one call is made.
  EXPECT_EQ(FS_EnumFontFamilies(nullptr, StopAtOnce, reinterpret_cast<intptr_t>(&calls)), 0);
  EXPECT_EQ(calls, 1);
  calls = 0;
  // An unknown family returns 18 before any callback is made.
  EXPECT_EQ(FS_EnumFontFamilies(u"Unknown", StopAtOnce, reinterpret_cast<intptr_t>(&calls)), 18);
  EXPECT_EQ(calls, 0);
  std::vector<Record> records;
  // The collection's local family name is tried in two spellings. || evaluates the second spelling
  // only when the first returns nonzero.
  EXPECT_EQ(FS_EnumFontFamilies(u"\u6587\u6cc9\u9a5b\u7b49\u5bec\u6b63\u9ed1", Collect,
                                reinterpret_cast<intptr_t>(&records)) == 0 ||
                FS_EnumFontFamilies(u"\u6587\u6cc9\u9a7f\u7b49\u5bbd\u6b63\u9ed1", Collect,
                                    reinterpret_cast<intptr_t>(&records)) == 0,
            true);
  ASSERT_FALSE(records.empty());
  // Looking up a local name lists the faces under their family name.
  EXPECT_EQ(records.front().family, "WenQuanYi Zen Hei Mono");
  records.clear();
  EXPECT_EQ(FS_EnumFontFamilies(u"My Mono", Collect, reinterpret_cast<intptr_t>(&records)), 0);
  ASSERT_FALSE(records.empty());
  // The alias's entries carry the face's own weight and class, not the 700 italic the alias
  // declares.
  EXPECT_EQ(records.front().weight, 500);
  EXPECT_EQ(records.front().styleClass, 0);
}

TEST_F(FontService, CallbackMayCallBackIntoTheLibrary) {
  auto reenter = [](FS_LOGFONT* lf, FS_NEWTEXTMETRICEX*, int32_t, intptr_t lParam) -> int32_t {
    // Creating a font inside the callback must work while enumeration is still running. Returning
    // 1 ends enumeration after the first face.
    CFS_FontInfo info;
    *reinterpret_cast<int*>(lParam) = info.FS_CreateFont(lf->familyName, lf->weight, lf->italic != 0);
    return 1;
  };
  int result = 99;
  // result starts at 99, so 0 shows that the nested creation ran and succeeded.
  EXPECT_EQ(FS_EnumFontFamilies(u"DejaVu Sans", reenter, reinterpret_cast<intptr_t>(&result)), 0);
  EXPECT_EQ(result, 0);
}

TEST_F(FontService, LocalFontListFollowsItsCallingOrder) {
  CFS_FontInfo info;
  FS_NEWTEXTMETRICEX metrics;
  FS_LOGFONT logfont;
  // Next fails before Init, and again after Init until Enum has filled the list.
  EXPECT_FALSE(info.NextLocalFontDB(&metrics, &logfont));
  ASSERT_TRUE(info.InitLocalFontDB());
  EXPECT_FALSE(info.NextLocalFontDB(&metrics, &logfont));
  EXPECT_TRUE(info.EnumLocalFontDB());
  int once = 0;
  while (info.NextLocalFontDB(&metrics, &logfont)) ++once;
  // A full pass yields as many entries as FS_EnumFontFamilies reports.
  std::vector<Record> records;
  FS_EnumFontFamilies(nullptr, Collect, reinterpret_cast<intptr_t>(&records));
  EXPECT_EQ(static_cast<size_t>(once), records.size());
  // A second Init and Enum without Term append to the list, so the next pass sees every entry
  // twice. Term empties the list.
  ASSERT_TRUE(info.InitLocalFontDB());
  info.EnumLocalFontDB();
  int twice = 0;
  while (info.NextLocalFontDB(&metrics, &logfont)) ++twice;
  EXPECT_EQ(twice, 2 * once);
  info.TermLocalFontDB();
  EXPECT_FALSE(info.NextLocalFontDB(&metrics, &logfont));
}

TEST_F(FontService, EudcMapRegistersTheFileUnderAUniqueName) {
  // The folder already holds DejaVuSans.ttf from the standard setup, so this second copy brings a
  // family name that is already taken.
  fixture.Link(kDejaVu[0], "eudc.tte");
  // The system is reset before the configuration is rewritten; the new file is read by the lazy
  // initialisation at FS_FontInit.
  UseConfig(fixture.config);
  // This configuration has no XML declaration and turns EUDC mapping on for IPAGothic, using the
  // linked file.
  std::ofstream(fixture.config, std::ios::trunc)
      << "<font-config><windows-registry reference='disable'/>"
         "<eudc-processing mapping='enable'><eudc-map family-name='IPAGothic' file-path='"
      << fixture.folder << "/eudc.tte'/></eudc-processing>"
      << "<font-folder path='" << fixture.folder << "'/></font-config>";
  ASSERT_EQ(FS_FontInit(), 0);
  CFS_FontDatabase* db = FontDatabase();
  // The second copy's family is registered as DejaVu Sans1. IPAGothic's EUDC font names that
  // family and has a cmap.
  EXPECT_NE(db->FindFamily(CFS_DualString(u"DejaVu Sans1")), nullptr);
  EudcFont eudc;
  ASSERT_TRUE(db->GetFamilyEudcFont(CFS_DualString(u"IPAGothic"), eudc));
  EXPECT_EQ(U8(eudc.family.view()), "DejaVu Sans1");
  EXPECT_TRUE(eudc.cmap != nullptr);
}

// ---- initialisation failures ----

class FontSystemInit : public ::testing::Test {
 protected:
  // Variables set by a test are removed, so later tests read the configuration their fixture
  // names.
  void TearDown() override {
    unsetenv("ZU_FONT_CONFIGFILE");
    unsetenv("FONTWELL_FONTS_FOLDER");
    CFS_FontSystem::ResetForTests();
  }
  FontFixture fixture;
};

TEST_F(FontSystemInit, EmptyFolderFailsWith25AndTheFolder) {
  fixture.WriteConfig("<font-folder path='" + fixture.folder + "'/>");
  fixture.Activate();
  CFS_FontInfo info;
  // Creation records 25 with index 99. The database message adds the folder path with a trailing
  // backslash.
  EXPECT_EQ(info.FS_CreateFont(u"DejaVu Sans", 400, false), 25);
  EXPECT_EQ(info.FS_GetErrIndex(), 99);
  EXPECT_EQ(std::u16string_view(info.FS_GetErrMsg()), u"Font File Not Found!");
  EXPECT_EQ(U8(FontDatabase()->GetMessage().view()), "Font File Not Found!\n" + fixture.folder + "\\");
  uint16_t w;
  // The failure stays for later calls: each further call returns 25, enumeration makes no
  // callback, and the local list cannot start.
  EXPECT_EQ(info.FS_GetCharWidth(u"A", 1, true, nullptr, -1000, &w, false), 25);
  EXPECT_EQ(FS_FontInit(), 25);
  int calls = 0;
  EXPECT_EQ(FS_EnumFontFamilies(nullptr, StopAtOnce, reinterpret_cast<intptr_t>(&calls)), 25);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(info.InitLocalFontDB());
  EXPECT_FALSE(info.FS_FontLoaded());
  EXPECT_EQ(std::u16string_view(info.FS_GetErrMsg()), u"Font File Not Found!");
}

TEST_F(FontSystemInit, ConfigurationWithoutFolderFailsWith25) {
  // A configuration without a font-folder fails the same way, but its message names no folder.
  fixture.WriteConfig("");
  fixture.Activate();
  EXPECT_EQ(FS_FontInit(), 25);
  EXPECT_EQ(U8(FontDatabase()->GetMessage().view()), "Font File Not Found!");
}

TEST_F(FontSystemInit, MalformedConfigurationFailsWith6144) {
  fixture.WriteConfig("<font-folder/>");
  fixture.Activate();
  CFS_FontInfo info;
  // A font-folder without a path attribute gives 6144. The handle's message names FS_CreateFont,
  // while the database keeps the parser's text.
  EXPECT_EQ(info.FS_CreateFont(u"DejaVu Sans", 400, false), 6144);
  EXPECT_EQ(std::u16string_view(info.FS_GetErrMsg()), u"CFS_FontInfo::FS_CreateFont");
  EXPECT_EQ(U8(FontDatabase()->GetMessage().view()), "Empty attribute : <font-folder path>");
  // The failure sticks even when the file is corrected.
  fixture.Standard();
  // No Activate follows Standard, so there is no reset and FS_FontInit returns the stored 6144.
  EXPECT_EQ(FS_FontInit(), 6144);
}

TEST_F(FontSystemInit, ConfigurationThatIsNotXmlFailsWith6144) {
  // Two texts that are not well-formed XML: a key = value line and an unclosed element. Each pass
  // points ZU_FONT_CONFIGFILE at the file and then resets, choosing the configuration without
  // UseConfig.
  for (const char* text : {"font-folder = /usr/share/fonts\n", "<font-config><font-folder path='x'></font-config>"}) {
    std::string path = fixture.dir.file("font-config.xml");
    std::ofstream(path, std::ios::trunc) << text;
    setenv("ZU_FONT_CONFIGFILE", path.c_str(), 1);
    CFS_FontSystem::ResetForTests();
    CFS_FontInfo info;
    EXPECT_EQ(info.FS_CreateFont(u"DejaVu Sans", 400, false), 6144) << text;
    EXPECT_NE(U8(FontDatabase()->GetMessage().view()).find("not well-formed"), std::string::npos) << text;
  }
}

TEST_F(FontSystemInit, CjkConflictInAFamilyFailsWith20) {
  // A Latin and a CJK face aliased into one family: the face is still added, and the
  // scan records 20, which fails an initialisation from a configuration file.
  fixture.Link(kDejaVu[0]);
  fixture.Link(kIpaGothic);
  // Both files are aliased into Mixed, DejaVu Sans at its own key and IPAGothic at weight 900.
  fixture.WriteConfig("<windows-registry reference='disable'/><font-folder path='" + fixture.folder +
                      "'><font-alias file='dejavusans.ttf'><alias family-name='Mixed'/></font-alias>"
                      "<font-alias file='ipag.ttf'><alias family-name='Mixed' weight='900'/></font-alias>"
                      "</font-folder>");
  fixture.Activate();
  // The whole initialisation reports 20. A later creation of an unrelated family reports 20 too,
  // with the message "Language Set Error!".
  EXPECT_EQ(FS_FontInit(), 20);
  CFS_FontInfo info;
  EXPECT_EQ(info.FS_CreateFont(u"DejaVu Sans", 400, false), 20);
  EXPECT_EQ(std::u16string_view(info.FS_GetErrMsg()), u"Language Set Error!");
}

TEST_F(FontSystemInit, TwoAliasesWithOneKeyFailWith23) {
  fixture.Link(kDejaVu[0]);
  fixture.Link(kDejaVu[2]);
  // Both faces end up at 400 upright in Twice, because the oblique file is declared with
  // italic='false'.
  fixture.WriteConfig("<windows-registry reference='disable'/><font-folder path='" + fixture.folder +
                      "'><font-alias file='dejavusans.ttf'><alias family-name='Twice' weight='400'/></font-alias>"
                      "<font-alias file='dejavusans-oblique.ttf'><alias family-name='Twice' weight='400' "
                      "italic='false'/></font-alias></font-folder>");
  fixture.Activate();
  EXPECT_EQ(FS_FontInit(), 23);
  EXPECT_EQ(U8(FontDatabase()->GetMessage().view()), "ZU_FONT_CONFIGFILE Alias Set Error!");
}

TEST_F(FontSystemInit, NoConfigurationScansTheFontsFolder) {
  fixture.Link(kIpaGothic);
  // The named configuration does not exist and FONTWELL_FONTS_FOLDER points at the fixture folder,
  // so initialisation scans that folder instead.
  setenv("ZU_FONT_CONFIGFILE", fixture.dir.file("absent.xml").c_str(), 1);
  setenv("FONTWELL_FONTS_FOLDER", fixture.folder.c_str(), 1);
  CFS_FontSystem::ResetForTests();
  EXPECT_EQ(FS_FontInit(), 0);
  CFS_FontInfo info;
  EXPECT_EQ(info.FS_CreateFont(u"IPAGothic", 400, false), 0);
  // The system's font list (fontconfig) is read too.
  EXPECT_NE(FontDatabase()->FindFamily(CFS_DualString(u"Liberation Serif")), nullptr);
}

TEST_F(FontSystemInit, StartKeepsTheFacesOfItsFoldersInTheUserCache) {
  // The cache setting is saved here and restored at the end, so other tests keep their own cache
  // folder.
  const char* setting = std::getenv("FONTWELL_CACHE_FOLDER");
  const std::string before = setting ? setting : "";
  const std::string cache = fixture.dir.file("cache") + "/";
  setenv("FONTWELL_CACHE_FOLDER", cache.c_str(), 1);
  fixture.Standard();
  // Two starts in a row: the first writes the folder's cache file and the second finds it. Both
  // must still create the alias face and a regular family.
  for (int start = 0; start < 2; ++start) {
    fixture.Activate();
    EXPECT_EQ(FS_FontInit(), 0);
    // The cache file name is derived from the folder path with a trailing '/'.
    EXPECT_TRUE(pptest::FileExists(cache + CFS_FaceCache::FileNameFor(fixture.folder + "/")));
    CFS_FontInfo info;
    // The alias names the collection's second face, which the second start takes from
    // the cache.
    EXPECT_EQ(info.FS_CreateFont(u"My Mono", 700, true), 0);
    EXPECT_EQ(info.FS_CreateFont(u"DejaVu Sans", 700, false), 0);
  }
  if (setting) setenv("FONTWELL_CACHE_FOLDER", before.c_str(), 1);
  else unsetenv("FONTWELL_CACHE_FOLDER");
}

TEST_F(FontSystemInit, MissingFontsFolderFailsWith24) {
  std::string absent = fixture.dir.file("absent.xml");
  // Neither the named configuration nor the fonts folder exists. Initialisation fails with 24 and
  // the message names the absent configuration file.
  setenv("ZU_FONT_CONFIGFILE", absent.c_str(), 1);
  setenv("FONTWELL_FONTS_FOLDER", fixture.dir.file("nowhere").c_str(), 1);
  CFS_FontSystem::ResetForTests();
  EXPECT_EQ(FS_FontInit(), 24);
  EXPECT_EQ(U8(FontDatabase()->GetMessage().view()), "ZU_FONT_CONFIGFILE Not Exist!\n" + absent);
  CFS_FontInfo info;
  // The handle reports its own message for the same code.
  EXPECT_EQ(info.FS_CreateFont(u"DejaVu Sans", 400, false), 24);
  EXPECT_EQ(std::u16string_view(info.FS_GetErrMsg()), u"Init File Not Found!");
}

TEST_F(FontSystemInit, EmptyVariableFallsBackToTheLibraryFolder) {
  // An empty value is treated as unset and the library's default path is used. Only the end of the
  // path is checked, since the folder part depends on where the library sits.
  setenv("ZU_FONT_CONFIGFILE", "", 1);
  setenv("FONTWELL_FONTS_FOLDER", fixture.dir.file("nowhere").c_str(), 1);
  CFS_FontSystem::ResetForTests();
  EXPECT_EQ(FS_FontInit(), 24);
  std::string message = U8(FontDatabase()->GetMessage().view());
  EXPECT_EQ(message.rfind("/font-config.xml"), message.size() - std::string("/font-config.xml").size());
}

}  // namespace

namespace {

TEST_F(FontService, FailedMasterLoadIsTriedAgain) {
  // The face is indexed first and its file removed afterwards, so name lookup succeeds but loading
  // the file fails.
  ASSERT_EQ(FS_FontInit(), 0);
  std::string link = fixture.folder + "/ipag.ttf";
  ASSERT_EQ(unlink(link.c_str()), 0);
  CFS_FontInfo info;
  int rc = info.FS_CreateFont(u"IPAGothic", 400, false);
  EXPECT_EQ(rc, 19);
  EXPECT_FALSE(info.FS_IsCreatedFont());
  // The handle says what failed: the load of the face's file, not the lookup of its name.
  EXPECT_EQ(info.FS_GetErrCode(), 19);
  EXPECT_EQ(info.FS_GetErrIndex(), 72);
  EXPECT_EQ(std::u16string_view(info.FS_GetErrMsg()), u"CFS_Truetype::GetFontInfo");
  // With the file back, the same handle succeeds, so the failed load was not kept.
  fixture.Link(kIpaGothic);
  EXPECT_EQ(info.FS_CreateFont(u"IPAGothic", 400, false), 0);
  EXPECT_TRUE(info.FS_IsCreatedFont());
}

// A start that meets a file the system cannot read (the descriptors run out as the
// configuration is opened) fails that call with the configuration's code, naming the file
// and the reason; no faulty configuration was read, so the next call starts again.
TEST_F(FontSystemInit, StartTheSystemCannotReadFailsThatCallAlone) {
  fixture.Standard();
  // A start first: the sanitizer's first look at each type of the start needs a descriptor
  // of its own.
  fixture.Activate();
  ASSERT_EQ(FS_FontInit(), 0);
  // The first start is done; Activate resets the system so the next call starts again under the
  // descriptor limit.
  fixture.Activate();
  CFS_FontInfo info;
  {
    // While the guard is in scope no descriptor is free, so opening the configuration fails. The
    // handle records EMFILE and the configuration's path.
    pptest::DescriptorsUsedUp used_up;
    EXPECT_EQ(info.FS_CreateFont(u"DejaVu Sans", 400, false), 6144);
  }
  EXPECT_EQ(info.FS_GetSystemError(), EMFILE);
  EXPECT_EQ(std::string(info.FS_GetSystemErrorPath()), fixture.config);
  // Once the guard is gone, the next creation starts again and clears the system error.
  EXPECT_EQ(info.FS_CreateFont(u"DejaVu Sans", 400, false), 0);
  EXPECT_EQ(info.FS_GetSystemError(), 0);
}

// A TrueType face's outline parser that cannot open the face's file fails the outline query
// with the file and the reason, not as a glyph without an outline, and is opened again by
// the next query.
TEST_F(FontService, OutlineTheSystemCannotReadFailsAndIsOpenedAgain) {
  PfbBoundaryBox box{};
  PfbGlyphMetrics metrics{};
  FS_TYPE1_GLYF_INFO outline{};
  // Another face's outline first: the sanitizer's first look at the parser's type needs a
  // descriptor of its own.
  CFS_FontInfo bold;
  ASSERT_EQ(bold.FS_CreateFont(u"DejaVu Sans", 700, false), 0);
  // Glyph 36 is asked of both handles. The regular face's parser has not been opened yet when the
  // descriptors run out.
  ASSERT_EQ(bold.FS_GetCharFontInfo4GIndex(36, box, metrics, outline), 0);
  CFS_FontInfo info;
  ASSERT_EQ(info.FS_CreateFont(u"DejaVu Sans", 400, false), 0);
  {
    pptest::DescriptorsUsedUp used_up;
    // The call returns FS_ERR_READ rather than success with an empty outline. The recorded path
    // names the regular face's file.
    EXPECT_EQ(info.FS_GetCharFontInfo4GIndex(36, box, metrics, outline), FS_ERR_READ);
  }
  EXPECT_EQ(info.FS_GetSystemError(), EMFILE);
  EXPECT_NE(std::string(info.FS_GetSystemErrorPath()).find("DejaVuSans.ttf"), std::string::npos);
  // The retry opens the file again and returns a real outline.
  ASSERT_EQ(info.FS_GetCharFontInfo4GIndex(36, box, metrics, outline), 0);
  EXPECT_GT(outline.contourCount, 0);
}

}  // namespace
