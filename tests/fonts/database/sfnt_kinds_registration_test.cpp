// OpenType CFF files, 'OTTO' faces of a collection and resource-fork files in the font
// database: registered by family and style, created with the right font kind.
#include <gtest/gtest.h>

#include <string>

#include "database/font_database.h"
#include "database/font_style.h"
#include "font_fixture.h"
#include "fontwell.h"
#include "process.h"
#include "programs/tables/standard_tables.h"

using namespace zuf;
using namespace fontdb_test;

namespace {

constexpr const char* kUrw = "/usr/share/fonts/opentype/urw-base35/";
constexpr const char* kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

void CffFolder(FontFixture& fixture) {
  for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"})
    fixture.Link(std::string(kUrw) + "NimbusSans-" + style + ".otf");
  fixture.Link(kNotoCjk);
  fixture.WriteConfig("<windows-registry reference='disable'/><font-folder path='" + fixture.folder + "'/>");
  fixture.Activate();
}

TEST(SfntKindsRegistration, NimbusSansHasFourNameKeyedStyles) {
  FontFixture fixture;
  CffFolder(fixture);
  struct Style {
    int weight;
    bool italic;
    const char* psName;
  };
  for (const Style& s : {Style{400, false, "NimbusSans-Regular"}, Style{700, false, "NimbusSans-Bold"},
                         Style{400, true, "NimbusSans-Italic"}, Style{700, true, "NimbusSans-BoldItalic"}}) {
    SCOPED_TRACE(s.psName);
    CFS_FontInfo info;
    ASSERT_EQ(info.FS_CreateFont(u"Nimbus Sans", s.weight, s.italic), 0);
    EXPECT_EQ(info.FS_GetFontType(), FS_KIND_CFF);
    char ps[80] = {};
    info.FS_GetPSName(ps, sizeof ps);
    EXPECT_STREQ(ps, s.psName);
    int16_t kind = 0, scheme = 0;
    EXPECT_EQ(info.FS_Type1EncodingScheme(&kind, &scheme), 0);
    EXPECT_EQ(kind, 3);
    uint8_t code = 0, group = 9;
    EXPECT_EQ(info.FS_GetType1CharacterCode(u"A", 1, true, nullptr, &code, &group), 0);
    EXPECT_EQ(code, 65);
    EXPECT_EQ(group, 0);
    FS_CMemBlock block{0, 0, 0, nullptr};
    ASSERT_EQ(info.FS_GetTrueTypeEmbInfo(nullptr, 0, &block), 0);
    EXPECT_GT(block.length, 1000u);
  }
}

TEST(SfntKindsRegistration, NameKeyedGlyphsGetCodesAndTextByTheirNames) {
  FontFixture fixture;
  CffFolder(fixture);
  CFS_FontInfo info;
  ASSERT_EQ(info.FS_CreateFont(u"Nimbus Sans", 400, false), 0);
  // Glyphs 109 fi, 231 ffi and 671 uni0400 of Nimbus Sans: the Standard Encoding's
  // code for fi, free codes for the others, each with the text its name stands for.
  const struct {
    uint16_t glyph;
    int code;  // -1: a free code
    std::u16string text;
  } cases[] = {{109, 174, u"fi"}, {231, -1, u"ffi"}, {671, -1, u"\u0400"}};
  for (const auto& c : cases) {
    uint8_t code = 0, group = 9;
    ASSERT_EQ(info.FS_GetType1GlyphCode(c.glyph, &code, &group), 0) << c.glyph;
    EXPECT_EQ(group, 0);
    if (c.code >= 0) EXPECT_EQ(code, c.code);
    else EXPECT_EQ(StandardEncodingName(code), nullptr) << int(code);
    char16_t text[8] = {};
    int length = -1;
    ASSERT_EQ(info.FS_GetGlyphText(c.glyph, text, 8, &length), 0);
    EXPECT_EQ(std::u16string(text, static_cast<size_t>(length)), c.text);
  }
  uint8_t code = 0, group = 0;
  char16_t text[8] = {};
  int length = 0;
  for (uint16_t glyph : {uint16_t{0}, uint16_t{855}}) {
    EXPECT_EQ(info.FS_GetType1GlyphCode(glyph, &code, &group), FS_ERR_MISSING_GLYPH) << glyph;
    EXPECT_EQ(info.FS_GetGlyphText(glyph, text, 8, &length), FS_ERR_MISSING_GLYPH) << glyph;
  }
  // A CID-keyed face shows glyph ids through its Identity form and has no glyph names.
  CFS_FontInfo cid;
  ASSERT_EQ(cid.FS_CreateFont(u"Noto Sans CJK JP", 400, false), 0);
  EXPECT_EQ(cid.FS_GetType1GlyphCode(100, &code, &group), FS_ERR_NOT_OFFERED_TYPE1);
  EXPECT_EQ(cid.FS_GetGlyphText(100, text, 8, &length), FS_ERR_NOT_OFFERED_TYPE1);
}

TEST(SfntKindsRegistration, CollectionFacesWithCffOutlinesAreCidKeyed) {
  FontFixture fixture;
  CffFolder(fixture);
  for (const char16_t* family : {u"Noto Sans CJK JP", u"Noto Sans Mono CJK KR"}) {
    CFS_FontInfo info;
    ASSERT_EQ(info.FS_CreateFont(family, 400, false), 0);
    EXPECT_EQ(info.FS_GetFontType(), FS_KIND_CID_CFF);
    const char *registry = nullptr, *ordering = nullptr;
    int supplement = -1;
    ASSERT_EQ(info.FS_GetCIDSystemInfo(&registry, &ordering, &supplement), 0);
    EXPECT_STREQ(registry, "Adobe");
    EXPECT_STREQ(ordering, "Identity");
    uint16_t glyph = 0;
    ASSERT_EQ(info.FS_GetTrueTypeGlyphIndex(u"語", 1, &glyph), 0);
    FS_CMemBlock block{0, 0, 0, nullptr};
    ASSERT_EQ(info.FS_GetTrueTypeEmbInfo(&glyph, 1, &block), 0);
    ASSERT_GT(block.length, 4u);
    EXPECT_EQ(block.data[0], 1);
  }
}

TEST(SfntKindsRegistration, ResourceForkFacesAreRegisteredByTheirMacintoshNames) {
  FontFixture fixture;
  // Built outside the folder: the script also writes each face as a .ttf beside it.
  std::string suitcase = fixture.dir.file("Liberation.dfont");
  pptest::CommandResult made = pptest::RunCommand(
      {"/usr/bin/python3", pptest::SourcePath("tests/fonts/programs/make_dfont.py"), suitcase,
       "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
       "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  fixture.Link(suitcase);
  fixture.WriteConfig("<windows-registry reference='disable'/><font-folder path='" + fixture.folder + "'/>");
  fixture.Activate();
  for (int weight : {400, 700}) {
    CFS_FontInfo info;
    ASSERT_EQ(info.FS_CreateFont(u"Liberation Sans", weight, false), 0);
    EXPECT_EQ(info.FS_GetFontType(), FS_KIND_TRUETYPE);
    char ps[80] = {};
    info.FS_GetPSName(ps, sizeof ps);
    EXPECT_STREQ(ps, weight == 700 ? "LiberationSans-Bold" : "LiberationSans");
    uint16_t glyphs[2] = {};
    ASSERT_EQ(info.FS_GetTrueTypeGlyphIndex(u"Ab", 2, glyphs), 0);
    FS_CMemBlock block{0, 0, 0, nullptr};
    ASSERT_EQ(info.FS_GetTrueTypeEmbInfo(glyphs, 2, &block), 0);
    EXPECT_GT(block.length, 1000u);
    // Outlines of the face's own glyphs: the Bold 'A' is wider than the Regular one.
    PfbBoundaryBox box{};
    PfbGlyphMetrics metrics{};
    FS_TYPE1_GLYF_INFO outline{};
    ASSERT_EQ(info.FS_GetCharFontInfo(u'A', box, metrics, outline, false), 0);
    EXPECT_GT(outline.contourCount, 0);
    EXPECT_EQ(metrics.horiAdvance, weight == 700 ? 1479 : 1366);
    // The style is entered with the resource-fork record type.
    CFS_DualString names[4];
    int32_t result = -1;
    CFS_FontStyle* style = FontDatabase()->FindFontStyle(CFS_DualString(u"Liberation Sans"), weight, false, names, &result);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->GetRecordType(), FS_RECORD_DFONT);
  }
  static_assert(FS_RECORD_DFONT == 18 && FS_RECORD_RESOURCE_FORK == FS_RECORD_DFONT);
}

}  // namespace

namespace {

TEST(SfntKindsRegistration, SuitcaseFacesJoinTheFamilyThatOnlyTheFirstNamesLocally) {
  // The first face carries a Japanese family name beside its English one, the second
  // face only the English name; either order must give one family with both styles.
  const std::string regular = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
  const std::string bold = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
  const std::string local = "::\u30EA\u30D9\u30EC\u30FC\u30B7\u30E7\u30F3";
  const std::vector<std::vector<std::string>> orders = {{regular + local, bold}, {bold, regular + local}};
  for (const auto& faces : orders) {
    FontFixture fixture;
    std::string suitcase = fixture.dir.file("Liberation.dfont");
    std::vector<std::string> argv = {"/usr/bin/python3", pptest::SourcePath("tests/fonts/programs/make_dfont.py"),
                                     suitcase};
    argv.insert(argv.end(), faces.begin(), faces.end());
    pptest::CommandResult made = pptest::RunCommand(argv);
    ASSERT_EQ(made.exit_code, 0) << made.err;
    fixture.Link(suitcase);
    fixture.WriteConfig("<windows-registry reference='disable'/><font-folder path='" + fixture.folder + "'/>");
    fixture.Activate();
    for (const char16_t* family : {u"Liberation Sans", u"\u30EA\u30D9\u30EC\u30FC\u30B7\u30E7\u30F3"}) {
      for (int weight : {400, 700}) {
        CFS_FontInfo info;
        ASSERT_EQ(info.FS_CreateFont(family, weight, false), 0) << faces[0] << " " << weight;
        char ps[80] = {};
        info.FS_GetPSName(ps, sizeof ps);
        EXPECT_STREQ(ps, weight == 700 ? "LiberationSans-Bold" : "LiberationSans") << faces[0];
      }
    }
  }
}

}  // namespace

namespace {

// The outlines of a face decide how it is read, never its file's name: CFF outlines in a
// .ttf file are a name-keyed CFF face with its own licence bits, TrueType outlines in an
// .otf file a TrueType face, and faces with CFF2 outlines, which fontwell cannot embed,
// are not listed under either name: a request for their family says so.
TEST(SfntKindsRegistration, OutlinesNotFileNamesDecideTheKindOfFace) {
  FontFixture fixture;
  std::string made = fixture.dir.file("made");
  pptest::RunCommand({"mkdir", "-p", made});
  pptest::CommandResult result =
      pptest::RunCommand({"/usr/bin/python3", pptest::SourcePath("tests/pdf/text/make_cff_faces.py"), made});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  for (const char* file : {"NamesAsTrueType.ttf", "Two.otf", "TwoAsTrueType.ttf"}) fixture.Link(made + "/" + file);
  fixture.Link("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", "LiberationSans-Regular.otf");
  fixture.WriteConfig("<windows-registry reference='disable'/><font-folder path='" + fixture.folder + "'/>");
  fixture.Activate();
  struct Case {
    const char16_t* family;
    int kind;  // FS_KIND_NONE: not listed
  };
  for (const Case& c : {Case{u"CffRoute Ttf", FS_KIND_CFF}, Case{u"Liberation Sans", FS_KIND_TRUETYPE},
                        Case{u"CffRoute Two", FS_KIND_NONE}, Case{u"CffRoute TwoTtf", FS_KIND_NONE}}) {
    SCOPED_TRACE(c.kind);
    CFS_FontInfo info;
    if (c.kind == FS_KIND_NONE) {
      EXPECT_EQ(info.FS_CreateFont(c.family, 400, false), FS_ERR_CFF2_OUTLINES);
      continue;
    }
    ASSERT_EQ(info.FS_CreateFont(c.family, 400, false), 0);
    EXPECT_EQ(info.FS_GetFontType(), c.kind);
    uint16_t bits = 0xFFFF;
    info.FS_QueryEmbedStatus(bits);
    EXPECT_EQ(bits, 0);  // both faces allow installable embedding
    uint16_t glyph = 0;
    ASSERT_EQ(info.FS_GetTrueTypeGlyphIndex(u"A", 1, &glyph), 0);
    EXPECT_NE(glyph, 0);
  }
}

// A folder holding only faces with CFF2 outlines serves nothing, and says why, on the
// first start and on the next, which takes the folder's other files from the face cache.
TEST(SfntKindsRegistration, FolderOfCff2FacesAloneNamesTheOutlines) {
  FontFixture fixture;
  const std::string made = fixture.dir.file("made");
  pptest::RunCommand({"mkdir", "-p", made});
  const pptest::CommandResult result =
      pptest::RunCommand({"/usr/bin/python3", pptest::SourcePath("tests/pdf/text/make_cff_faces.py"), made});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  fixture.Link(made + "/Two.otf");
  fixture.WriteConfig("<windows-registry reference='disable'/><font-folder path='" + fixture.folder + "'/>");
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    fixture.Activate();
    CFS_FontInfo info;
    EXPECT_EQ(info.FS_CreateFont(u"CffRoute Two", 400, false), 25);
    EXPECT_EQ(std::u16string_view(info.FS_GetErrMsg()),
              u"Font File Not Found!\nCFF2 outlines are not read: " +
                  std::u16string(CFS_DualString((fixture.folder + "/Two.otf").c_str()).view()));
  }
}

}  // namespace

namespace {

// Writes `source` without its OS/2 table, its family renamed and head's macStyle set, as
// faces some older Mac tools and test suites make.
void WithoutOs2(const std::string& source, const std::string& target, const std::string& family, int mac_style) {
  pptest::CommandResult made = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom fontTools.ttLib import TTFont\n"
       "f = TTFont(sys.argv[1])\ndel f['OS/2']\nf['head'].macStyle = int(sys.argv[4])\n"
       "for n in f['name'].names:\n"
       "  if n.nameID in (1, 16): n.string = sys.argv[3]\n"
       "  elif n.nameID == 4: n.string = sys.argv[3] + ' Face'\n"
       "  elif n.nameID == 6: n.string = sys.argv[3].replace(' ', '') + '-Face'\n"
       "f.save(sys.argv[2])\n",
       source, target, family, std::to_string(mac_style)});
  ASSERT_EQ(made.exit_code, 0) << made.err;
}

// A face without an OS/2 table is listed: its weight and italic come from head's
// macStyle, its ascent and descent from hhea, and nothing restricts its embedding.
TEST(SfntKindsRegistration, FacesWithoutOs2AreListedWithTheirOtherTablesDefaults) {
  FontFixture fixture;
  const struct {
    const char* source;
    const char16_t* family;
    int mac_style;
    int weight;
    bool italic;
    int kind;
  } cases[] = {
      {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", u"Bare Sans", 0, 400, false,
       FS_KIND_TRUETYPE},
      {"/usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf", u"Bare Sans", 3, 700, true,
       FS_KIND_TRUETYPE},
      {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", u"Bare Cff", 0, 400, false, FS_KIND_CFF},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string family;
    for (const char16_t* u = c.family; *u; ++u) family += static_cast<char>(*u);
    const std::string ext = std::string(c.source).substr(std::string(c.source).size() - 4);
    WithoutOs2(c.source, fixture.folder + "/bare" + std::to_string(n++) + ext, family, c.mac_style);
  }
  fixture.WriteConfig("<windows-registry reference='disable'/><font-folder path='" + fixture.folder + "'/>");
  fixture.Activate();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    CFS_FontInfo info;
    ASSERT_EQ(info.FS_CreateFont(c.family, c.weight, c.italic), 0);
    EXPECT_EQ(info.FS_GetFontType(), c.kind);
    int weight = 0;
    bool italic = !c.italic;
    info.FS_GetFontStyle(&weight, &italic);
    EXPECT_EQ(weight, c.weight);
    EXPECT_EQ(italic, c.italic);
    uint16_t bits = 0xFFFF;
    EXPECT_EQ(info.FS_QueryEmbedStatus(bits), -2);
    EXPECT_EQ(bits, 0);
    // The ascent comes from hhea (1854 of 2048 units, 729 of 1000), not from the zeros
    // of an absent table.
    FS_OUTLINETEXTMETRIC m{};
    ASSERT_EQ(info.FS_GetOutlineTextMetrics(&m, -1000), 0);
    EXPECT_GT(m.ascent, 700);
    uint16_t width = 0;
    ASSERT_EQ(info.FS_GetCharWidth(u"A", 1, true, nullptr, -1000, &width, false), 0);
    EXPECT_GT(width, 600);
    uint16_t glyphs[2] = {};
    ASSERT_EQ(info.FS_GetTrueTypeGlyphIndex(u"Ab", 2, glyphs), 0);
    // A name-keyed CFF face hands out its whole CFF table, a TrueType face a subset.
    const bool cff = c.kind == FS_KIND_CFF;
    FS_CMemBlock block{0, 0, 0, nullptr};
    ASSERT_EQ(info.FS_GetTrueTypeEmbInfo(cff ? nullptr : glyphs, cff ? 0 : 2, &block), 0);
    EXPECT_GT(block.length, 500u);
  }
}

}  // namespace
