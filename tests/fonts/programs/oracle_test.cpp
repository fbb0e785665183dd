// The TrueType class against fontTools: every (3,1) cmap code, widths at -1000, the
// default width, metrics in 1/32 em, names, vertical substitutions and the Arabic map.
#include <gtest/gtest.h>

#include <sstream>

#include "font_fixtures.h"

using namespace fonttest;

namespace {

// One parameterised case: the font file and the face index passed to RunOracle, whose "faceoffset"
// fact then gives the byte offset the library loads.
struct FaceCase {
  const char* path;
  int faceIndex;  // -1 for a single font
};

class OracleTest : public ::testing::TestWithParam<FaceCase> {};

TEST_P(OracleTest, FaceAnswersAsFontToolsReadsIt) {
  const FaceCase& c = GetParam();
  OracleFacts facts = RunOracle(c.path, c.faceIndex);
  // The loaded face and the scanner below are both opened at this offset, so in a collection they
  // read the same face fontTools reported.
  uint32_t faceOffset = static_cast<uint32_t>(std::stoul(OracleValue(facts, "faceoffset")));
  LoadedFace face = LoadFace(c.path, faceOffset);
  ASSERT_EQ(face.result, 0) << Utf8(face.font->GetErrMsg());
  zuf::CFS_Truetype& font = *face.font;

  EXPECT_EQ(Utf8(face.info.familyName), OracleValue(facts, "family"));
  EXPECT_EQ(Utf8(face.info.fullName), OracleValue(facts, "full"));
  EXPECT_EQ(Utf8(face.info.postScriptName), OracleValue(facts, "ps"));
  EXPECT_EQ(Utf8(face.info.localFamilyName), OracleValue(facts, "localfamily"));
  EXPECT_EQ(font.GetUnitsPerEm(), std::stoi(OracleValue(facts, "upem")));

  // A second, independent instance is opened by path and offset; GetInfo fills scan with an ascent
  // and a descent that must equal fontTools' values in 1/32 em.
  zuf::FS_FACEINFO scan;
  scan.fontType = zuf::FS_RECORD_TRUETYPE;
  auto scanner = std::make_unique<zuf::CFS_Truetype>();
  scanner->OpenFontFile(c.path);
  scanner->SetFaceOffset(faceOffset);
  ASSERT_EQ(scanner->GetInfo(&scan), 0);
  EXPECT_EQ(scan.ascent, std::stoi(OracleValue(facts, "ascent32")));
  EXPECT_EQ(scan.descent, std::stoi(OracleValue(facts, "descent32")));
  // height must be exactly ascent plus descent, with nothing else added.
  EXPECT_EQ(scan.height, scan.ascent + scan.descent);
  EXPECT_EQ(Utf8(scan.familyName), OracleValue(facts, "family"));

  // Every lookup from here on goes through the clone, not through face.font.
  std::unique_ptr<zuf::CFS_BaseFont> handle = font.Clone();
  int mismatches = 0, codes = 0;
  // Each "cmap" fact is a line "code glyph width", and equal_range visits all of them.
  auto [first, last] = facts.equal_range("cmap");
  for (auto it = first; it != last; ++it) {
    std::istringstream in(it->second);
    uint32_t code = 0, glyph = 0, width = 0;
    in >> code >> glyph >> width;
    // The lookups take a single char16_t, so codes beyond the BMP are skipped and not counted.
    if (code > 0xFFFF) continue;
    ++codes;
    char16_t ch = static_cast<char16_t>(code);
    uint16_t g = 0, w = 0;
    int rcGlyph = handle->GetTrueTypeGlyphIndex(&ch, 1, false, nullptr, false, &g);
    int rcWidth = handle->GetCharWidthMP(&ch, 1, false, nullptr, -1000, &w, false);
    // For U+0001 to U+001F only the glyph is compared: U+0009 must map to the same glyph but its
    // width is ignored, while U+0000 is checked in full.
    bool control = code >= 1 && code < 0x20;
    if (rcGlyph != 0 || g != glyph || (!control && (rcWidth != 0 || w != width))) {
      // Every mismatch is counted, but only the first nine are reported.
      if (++mismatches < 10)
        ADD_FAILURE() << "U+" << std::hex << code << std::dec << ": glyph " << g << " (" << glyph
                      << "), width " << w << " (" << width << ")";
    }
  }
  EXPECT_EQ(mismatches, 0);
  // Guards against a near-empty oracle answer letting the loop pass with nothing compared.
  EXPECT_GT(codes, 100);

  uint16_t defaultWidth = 0;
  ASSERT_EQ(handle->GetTrueTypeDefaultCharWidth(-1000, &defaultWidth), 0);
  EXPECT_EQ(defaultWidth, std::stoi(OracleValue(facts, "defaultwidth")));

  // GetCMapGlyphIndex is reached through the CFS_Truetype type, so the clone is cast down to it.
  auto* tt = static_cast<zuf::CFS_Truetype*>(handle.get());
  int vertMismatches = 0;
  auto [vfirst, vlast] = facts.equal_range("vert");
  for (auto it = vfirst; it != vlast; ++it) {
    std::istringstream in(it->second);
    int code = 0, glyph = 0;
    in >> code >> glyph;
    uint16_t g = 0;
    // With the last argument true, the lookup must give the glyph that fontTools' vertical
    // substitution gives for that code.
    if (tt->GetCMapGlyphIndex(code, &g, true) != 0 || g != glyph) ++vertMismatches;
  }
  EXPECT_EQ(vertMismatches, 0);
  // HasVerticalGlyph is required only for faces where fontTools found at least one substitution.
  if (vfirst != vlast) {
    EXPECT_TRUE(handle->HasVerticalGlyph());
  }

  if (facts.count("arabic")) {
    std::map<int, int> arabic;
    auto [afirst, alast] = facts.equal_range("arabic");
    for (auto it = afirst; it != alast; ++it) {
      std::istringstream in(it->second);
      int glyph = 0, code = 0;
      in >> glyph >> code;
      arabic[glyph] = code;
    }
    // GetGsub must come before GetArabicUnicode: DejaVuSansHasAnArabicMap shows that no glyph has
    // an Arabic value until it is called.
    ASSERT_NE(handle->GetGsub(), nullptr);
    int numGlyphs = std::stoi(OracleValue(facts, "numglyphs"));
    int arabicMismatches = 0;
    for (int g = 0; g < numGlyphs; ++g) {
      // count is checked before indexing so operator[] inserts nothing; a glyph fontTools did not
      // list must return 10.
      int expected = arabic.count(g) ? arabic[g] : 10;
      if (handle->GetArabicUnicode(static_cast<uint16_t>(g)) != expected) ++arabicMismatches;
    }
    EXPECT_EQ(arabicMismatches, 0);
  }
}

// kWqyZenHei is tested through face 1 of its collection, the other fonts as single fonts.
INSTANTIATE_TEST_SUITE_P(DebianFonts, OracleTest,
                         ::testing::Values(FaceCase{kDejaVuSans, -1}, FaceCase{kLiberationSans, -1},
                                           FaceCase{kIpaGothic, -1}, FaceCase{kWqyZenHei, 1}));

// Ensures that the vertical loop above compares real substitutions for at least IPA Gothic.
TEST(OracleTest, IpaGothicHasVerticalSubstitutions) {
  OracleFacts facts = RunOracle(kIpaGothic);
  EXPECT_GT(facts.count("vert"), 50u);
}

TEST(OracleTest, DejaVuSansHasAnArabicMap) {
  LoadedFace face = LoadFace(kDejaVuSans);
  ASSERT_EQ(face.result, 0);
  // Before the GSUB table is loaded no glyph has an Arabic value.
  uint16_t alef = 0;
  // With the last argument false this is the plain cmap lookup of U+0627.
  ASSERT_EQ(face.font->GetCMapGlyphIndex(0x0627, &alef, false), 0);
  EXPECT_EQ(face.font->GetArabicUnicode(alef), 10);
  ASSERT_NE(face.font->GetGsub(), nullptr);
  EXPECT_EQ(face.font->GetArabicUnicode(alef), 0x0627);
}

}  // namespace
