// Resource-fork fonts: a suitcase the test builds from Liberation Sans Regular and Bold
// (the Bold face with a Macintosh full name outside ASCII), read through CFS_DFont and
// compared with the .ttf files it was made from; damaged maps give codes.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "font_fixtures.h"
#include "process.h"
#include "programs/dfont/dfont_font.h"
#include "temp_dir.h"

namespace {

// The source faces, passed to make_dfont.py in this order; the Bold one gets a ":name" suffix that
// sets the Macintosh full name checked for face 1.
constexpr const char* kRegular = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";

// Builds the suitcase in a fresh temp dir by running make_dfont.py, which prints one data offset
// per 'sfnt' resource on stdout; the tests also open path + ".0.ttf" and path + ".1.ttf" beside it
// as the reference faces.
struct Suitcase {
  // Must stay declared before path: members initialise in declaration order, and path's
  // initialiser calls dir.file().
  pptest::TempDir dir;
  std::string path;
  std::vector<uint32_t> offsets;  // font data of each 'sfnt' resource
  Suitcase() : path(dir.file("liberation.dfont")) {
    // \xC3\x84 is the UTF-8 form of U+00C4, so the full name carries one letter outside ASCII.
    pptest::CommandResult r =
        pptest::RunCommand({"/usr/bin/python3", pptest::SourcePath("tests/fonts/programs/make_dfont.py"), path,
                            kRegular, std::string(kBold) + ":Liberation Sans Bold \xC3\x84"});
    // EXPECT rather than ASSERT, since a constructor cannot return early; a failed build leaves
    // offsets short, which the offset test then reports.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::istringstream in(r.out);
    // Reads whitespace-separated integers until extraction fails, so any non-numeric output ends
    // the list.
    for (uint32_t v; in >> v;) offsets.push_back(v);
  }
};

// Opens a face the way LoadFace opens a TrueType file: the resource map has to be read before
// GetSfntOffset can give the face offset, and that offset is set before GetFontInfo. rc is the
// map's code when the map fails, with info left unfilled, and otherwise the GetFontInfo result;
// the file is closed and the object returned either way.
std::unique_ptr<zuf::CFS_DFont> OpenFace(const std::string& path, int index, zuf::FS_FACEINFO& info, int& rc) {
  auto font = std::make_unique<zuf::CFS_DFont>();
  font->AllocTables();
  font->OpenFontFile(path.c_str());
  rc = font->ReadResourceMap();
  if (rc == 0) {
    font->SetFaceOffset(font->GetSfntOffset(index));
    info.fontType = zuf::FS_RECORD_DFONT;
    rc = font->GetFontInfo(&info);
  }
  font->CloseFontFile();
  return font;
}

// Copies length bytes from data so two blocks compare by content with ==.
std::vector<uint8_t> BlockBytes(const zuf::FS_CMemBlock& block) { return {block.data, block.data + block.length}; }

TEST(DFontFont, ResourceMapGivesTheFaceCountAndDataOffsets) {
  Suitcase s;
  ASSERT_EQ(s.offsets.size(), 2u);
  zuf::CFS_DFont font;
  font.OpenFontFile(s.path.c_str());
  ASSERT_EQ(font.ReadResourceMap(), 0);
  EXPECT_EQ(font.GetSfntCount(), 2);
  EXPECT_EQ(font.GetSfntOffset(0), s.offsets[0]);
  EXPECT_EQ(font.GetSfntOffset(1), s.offsets[1]);
  // An index past the last face gives offset 0, here index 2 of two faces.
  EXPECT_EQ(font.GetSfntOffset(2), 0u);
  font.CloseFontFile();
}

// Reads face 1 through GetInfo on a stack object rather than through OpenFace, with the file kept
// open until after the call.
TEST(DFontFont, SecondFaceHasItsMacintoshNamesStyleAndLicence) {
  Suitcase s;
  zuf::CFS_DFont font;
  font.AllocTables();
  font.OpenFontFile(s.path.c_str());
  ASSERT_EQ(font.ReadResourceMap(), 0);
  font.SetFaceOffset(font.GetSfntOffset(1));
  zuf::FS_FACEINFO info;
  info.fontType = zuf::FS_RECORD_DFONT;
  ASSERT_EQ(font.GetInfo(&info), 0);
  font.CloseFontFile();
  EXPECT_EQ(fonttest::Utf8(info.familyName), "Liberation Sans");
  // Script 0 names are Mac Roman: byte 0x80 is U+00C4.
  EXPECT_EQ(info.fullName.view(), std::u16string_view(u"Liberation Sans Bold \u00C4"));
  EXPECT_EQ(fonttest::Utf8(info.postScriptName), "LiberationSans-Bold");
  EXPECT_EQ(info.weight, 700);
  EXPECT_EQ(info.italic, 0);
  EXPECT_EQ(info.embeddable, 1);
  EXPECT_EQ(info.metricsValid, 1);
  EXPECT_GT(info.ascent, 0);
}

TEST(DFontFont, SubsetOfTheSecondFaceEqualsTheSubsetOfItsTtf) {
  Suitcase s;
  zuf::FS_FACEINFO info;
  int rc = 0;
  auto face = OpenFace(s.path, 1, info, rc);
  ASSERT_EQ(rc, 0);
  // 99 is a sentinel: expecting 0 shows that QueryEmbedStatus wrote the value even though it
  // returns -2.
  uint16_t embedding = 99;
  EXPECT_EQ(face->QueryEmbedStatus(embedding), -2);
  EXPECT_EQ(embedding, 0);  // the face's own OS/2 fsType
  // The Bold face exactly as the suitcase stores it.
  fonttest::LoadedFace ttf = fonttest::LoadFace(s.path + ".1.ttf");
  ASSERT_EQ(ttf.result, 0);
  std::u16string text = u"Suitcase";
  // Glyph ids are compared first so that the subset requests below pass the same ids to both
  // fonts.
  std::vector<uint16_t> glyphs(text.size()), ttfGlyphs(text.size());
  ASSERT_EQ(face->GetTrueTypeGlyphIndex(text.data(), static_cast<int>(text.size()), true, nullptr, false, glyphs.data()), 0);
  ASSERT_EQ(ttf.font->GetTrueTypeGlyphIndex(text.data(), static_cast<int>(text.size()), true, nullptr, false,
                                            ttfGlyphs.data()),
            0);
  EXPECT_EQ(glyphs, ttfGlyphs);
  zuf::FS_CMemBlock a{0, 0, 0, nullptr}, b{0, 0, 0, nullptr};
  // The subset is taken from a clone of a face whose file OpenFace already closed, and must match
  // the .ttf's subset byte for byte.
  std::unique_ptr<zuf::CFS_BaseFont> copy = face->Clone();
  ASSERT_EQ(copy->GetFontEmbInfo(glyphs.data(), static_cast<int>(glyphs.size()), &a), 0);
  ASSERT_EQ(ttf.font->GetFontEmbInfo(glyphs.data(), static_cast<int>(glyphs.size()), &b), 0);
  EXPECT_EQ(BlockBytes(a), BlockBytes(b));
  zuf::FreeBlock(&a);
  zuf::FreeBlock(&b);
}

TEST(DFontFont, OutlineTextMetricsComeFromHheaAndCoverCodesZeroTo255) {
  Suitcase s;
  zuf::FS_FACEINFO info;
  int rc = 0;
  auto face = OpenFace(s.path, 1, info, rc);
  ASSERT_EQ(rc, 0);
  zuf::FS_OUTLINETEXTMETRIC m{};
  ASSERT_EQ(face->GetOutlineTextMetrics(&m, 1000), 0);
  pptest::CommandResult hhea = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom fontTools.ttLib import TTFont\nh=TTFont(sys.argv[1])['hhea']\n"
       "print(h.ascent, h.descent)",
       s.path + ".1.ttf"});
  std::istringstream in(hhea.out);
  double ascender = 0, descender = 0;
  in >> ascender >> descender;
  // Guards the division below: a failed fontTools run leaves both values 0.
  ASSERT_GT(ascender, 0);
  // hhea descent is negative, so ascent - descent is the full height: with ascent 1800 and descent
  // -400, 1800 * 1000 / 2200 = 818.18 rounds to 818, and descent must then be 182 for the sum to
  // reach 1000.
  EXPECT_EQ(m.ascent, std::lround(ascender * 1000 / (ascender - descender)));
  EXPECT_EQ(m.ascent + m.descent, 1000);
  EXPECT_EQ(m.firstChar, 0);
  EXPECT_EQ(m.lastChar, 255);
  EXPECT_GT(m.avgCharWidth, 0);
}

// The segments of an outline as flat numbers: per contour its count, then per segment
// its type and points.
std::vector<int32_t> Flatten(const zuf::FS_TYPE1_GLYF_INFO& info) {
  // Flattening lets == compare whole outlines and lets gtest print where they differ.
  std::vector<int32_t> out;
  for (int k = 0; k < info.contourCount; ++k) {
    const zuf::FS_OUTLINE_CONTOUR& c = info.contours[k];
    out.push_back(c.count);
    for (int i = 0; i < c.count; ++i) {
      const zuf::FS_OUTLINE_SEGMENT& seg = c.segments[i];
      out.push_back(seg.type);
      // A segment of type t carries t + 2 points: type 0 gives two, type 1 gives three.
      for (int p = 0; p < seg.type + 2; ++p) {
        out.push_back(seg.x[p]);
        out.push_back(seg.y[p]);
      }
    }
  }
  return out;
}

// Holds one glyph's outline from GetCharFontInfo; rc stays -1 unless the call returns, and the
// destructor frees info on every path, including an early ASSERT return, since info starts
// value-initialised.
struct Outline {
  zuf::PfbBoundaryBox box{};
  zuf::PfbGlyphMetrics metrics{};
  zuf::FS_TYPE1_GLYF_INFO info{};
  int rc = -1;
  Outline(zuf::CFS_BaseFont& font, char16_t c) { rc = font.GetCharFontInfo(c, box, metrics, info, false); }
  ~Outline() { zuf::FreeType1GlyfInfo(&info); }
};

TEST(DFontFont, OutlinesOfEachFaceEqualThoseOfItsTtf) {
  Suitcase s;
  // Each face is compared with the .ttf of its own index on four characters, one of them outside
  // ASCII.
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    zuf::FS_FACEINFO info;
    int rc = 0;
    auto face = OpenFace(s.path, index, info, rc);
    ASSERT_EQ(rc, 0);
    // Outlines come from a clone of the closed face, as in the subset test.
    std::unique_ptr<zuf::CFS_BaseFont> copy = face->Clone();
    fonttest::LoadedFace ttf = fonttest::LoadFace(s.path + "." + std::to_string(index) + ".ttf");
    ASSERT_EQ(ttf.result, 0);
    for (char16_t c : std::u16string(u"Ag&\u00E9")) {
      Outline got(*copy, c), expected(*ttf.font, c);
      ASSERT_EQ(got.rc, 0) << int(c);
      ASSERT_EQ(expected.rc, 0);
      EXPECT_GT(got.info.contourCount, 0);
      EXPECT_EQ(Flatten(got.info), Flatten(expected.info)) << int(c);
      EXPECT_EQ(got.metrics.horiAdvance, expected.metrics.horiAdvance);
      EXPECT_EQ(got.box.xMax, expected.box.xMax);
    }
  }
  // The Regular and Bold faces are told apart, not both read from the first resource.
  zuf::FS_FACEINFO info;
  int rc = 0;
  auto regular = OpenFace(s.path, 0, info, rc);
  // info and rc are shared by both opens and not checked here; only the advances matter.
  auto bold = OpenFace(s.path, 1, info, rc);
  Outline r(*regular, u'A'), b(*bold, u'A');
  EXPECT_NE(r.metrics.horiAdvance, b.metrics.horiAdvance);
}

// Damages of the suitcase: (byte offset from the start or, when negative, from the end;
// new bytes).
struct Damage {
  const char* what;
  // Non-negative counts from the start; negative counts back from the end, so -20 means
  // file.size() - 20.
  long at;
  // Empty means truncate the file at `at`; otherwise these bytes overwrite the file from `at` on.
  std::vector<uint8_t> bytes;
};

class DFontDamageTest : public testing::TestWithParam<Damage> {};

// Builds a good suitcase, damages a copy of its bytes and expects opening face 1 of the copy to
// give a non-zero code.
TEST_P(DFontDamageTest, DamagedMapGivesACodeAndNoFace) {
  Suitcase s;
  std::ifstream in(s.path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Damage& d = GetParam();
  // For a 1000-byte file, at = -62 + 28 gives 1000 - 34 = 966, which is 28 bytes into the 62-byte
  // map.
  size_t at = d.at >= 0 ? static_cast<size_t>(d.at) : file.size() - static_cast<size_t>(-d.at);
  if (d.bytes.empty()) {
    file.resize(at);  // truncation
  } else {
    // Overwrites in place, so the damaged range must lie inside the file.
    for (size_t i = 0; i < d.bytes.size(); ++i) file[at + i] = d.bytes[i];
  }
  std::string damaged = s.dir.file("damaged.dfont");
  std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  zuf::FS_FACEINFO info;
  int rc = 0;
  // The returned object is dropped at once; only rc is checked.
  OpenFace(damaged, 1, info, rc);
  EXPECT_NE(rc, 0) << d.what;
}

// The map is 28 + 2 + 8 + 2 x 12 = 62 bytes at the end of the file.
INSTANTIATE_TEST_SUITE_P(
    Damages, DFontDamageTest,
    testing::Values(Damage{"truncated header", 10, {}}, Damage{"truncated map", -20, {}},
                    Damage{"map offset past the end", 4, {0x7F, 0xFF, 0xFF, 0xFF}},
                    Damage{"data length past the end", 8, {0x7F, 0xFF, 0xFF, 0xFF}},
                    Damage{"type count beyond the map", -62 + 28, {0x7F, 0xFF}},
                    Damage{"reference list offset beyond the map", -62 + 36, {0xFF, 0xF0}},
                    Damage{"resource data offset beyond the data", -62 + 38 + 12 + 5, {0xFF, 0xFF, 0xF0}},
                    Damage{"resource length beyond the data", 256, {0x7F, 0xFF, 0xFF, 0xFF}}),
    [](const testing::TestParamInfo<Damage>& info) {
      std::string name;
      // Parameter names allow only letters, digits and '_', so "truncated header" becomes
      // "truncated_header"; the cast keeps isalnum from getting a negative char.
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

}  // namespace
