// The OpenType CFF class on installed fonts, judged by fontTools: name-keyed URW
// base-35 faces (charset, code groups, whole program) and a CID-keyed face of the Noto
// CJK collection (ROS, subset decompiled and compared glyph by glyph).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "font_fixtures.h"
#include "process.h"
#include "programs/cff/ps_outline_font.h"
#include "temp_dir.h"

namespace {

using fonttest::kNimbusSans;
using fonttest::kNotoCjk;
constexpr const char* kUrwGothic = "/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf";
constexpr uint32_t kNotoFirstFaceOffset = 52;  // face 0 of the collection

// Holds the loaded font together with the first nonzero status of the load steps; the font object
// is kept even when a step fails, so tests assert on result before using it.
struct PsFace {
  std::unique_ptr<zuf::CFS_PsOutline> font;
  int result = 0;
};

// A master loaded as the font database loads one.
PsFace LoadPsFace(const std::string& path, uint32_t faceOffset = 0) {
  PsFace face;
  face.font = std::make_unique<zuf::CFS_PsOutline>();
  face.font->InitTables();
  face.font->SetFaceOffset(faceOffset);
  face.font->OpenFontFile(path.c_str());
  zuf::FS_FACEINFO info;
  info.fontType = zuf::FS_RECORD_OPENTYPE_CFF;
  face.result = face.font->GetFontInfo(&info);
  face.font->CloseFontFile();
  // Each later step runs only while the earlier ones returned 0, so result ends as the first
  // failing code. CID-keyed faces skip the Latin string and SID loading.
  if (face.result == 0 && !face.font->IsCIDKeyed()) {
    face.result = face.font->LoadLatinFontStrings();
    if (face.result == 0) face.result = face.font->GetLatinFontSid();
  }
  return face;
}

// Splits a comma list into decimal numbers. strtol turns a non-numeric item into 0, and a trailing
// comma adds no item: "3,5," gives {3, 5}.
std::vector<long> Numbers(const std::string& list) {
  std::vector<long> out;
  std::istringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(std::strtol(item.c_str(), nullptr, 10));
  return out;
}

// Runs the fontTools script with the given arguments and reads its stdout as "key value" lines,
// split at the first space. Lines without a space are dropped. A nonzero exit is only an EXPECT
// failure, so the returned facts may then be empty.
fonttest::OracleFacts CffOracle(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/python3", pptest::SourcePath("tests/fonts/programs/cff_oracle.py")};
  argv.insert(argv.end(), args.begin(), args.end());
  pptest::CommandResult r = pptest::RunCommand(argv);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  fonttest::OracleFacts facts;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t space = line.find(' ');
    if (space != std::string::npos) facts.emplace(line.substr(0, space), line.substr(space + 1));
  }
  return facts;
}

TEST(PsOutlineFont, UrwFacesAreNameKeyedWithTheCharsetOfFontTools) {
  for (const char* path : {kNimbusSans, kUrwGothic}) {
    SCOPED_TRACE(path);
    PsFace face = LoadPsFace(path);
    ASSERT_EQ(face.result, 0);
    EXPECT_FALSE(face.font->IsCIDKeyed());
    int16_t kind = 0, scheme = 0;
    face.font->Type1EncodingScheme(&kind, &scheme);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(scheme, 4);
    fonttest::OracleFacts facts = CffOracle({path});
    std::vector<long> sids = Numbers(fonttest::OracleValue(facts, "sids"));
    // The counts are compared first, so the per-glyph loop indexes only glyphs the face has.
    ASSERT_EQ(static_cast<int>(sids.size()), face.font->GetGlyphCount());
    for (size_t g = 0; g < sids.size(); ++g)
      ASSERT_EQ(face.font->GlyphToSid(static_cast<uint16_t>(g)), sids[g]) << "glyph " << g;
    const char* registry = nullptr;
    // A name-keyed face answers the ROS query with the nonzero code 16 instead of filling it.
    EXPECT_EQ(face.font->GetCIDSystemInfo(&registry, nullptr, nullptr), 16);
  }
}

TEST(PsOutlineFont, WholeProgramOfANameKeyedFontIsItsCffTable) {
  PsFace face = LoadPsFace(kNimbusSans);
  ASSERT_EQ(face.result, 0);
  std::unique_ptr<zuf::CFS_BaseFont> copy = face.font->Clone();
  zuf::FS_CMemBlock block{0, 0, 0, nullptr};
  // The embedding block is taken from a clone, not from the loaded master. Its length is compared
  // as decimal text with the oracle's "cfflength".
  ASSERT_EQ(copy->GetLatinEmbInfo(nullptr, 0, &block), 0);
  fonttest::OracleFacts facts = CffOracle({kNimbusSans});
  EXPECT_EQ(std::to_string(block.length), fonttest::OracleValue(facts, "cfflength"));
  ASSERT_GE(block.length, 4u);
  EXPECT_EQ(block.data[0], 1);  // CFF major version
  zuf::FreeBlock(&block);
}

TEST(PsOutlineFont, CodesOutsideTheStandardEncodingFillGroupZeroThenOpenGroupOne) {
  PsFace face = LoadPsFace(kNimbusSans);
  ASSERT_EQ(face.result, 0);
  std::unique_ptr<zuf::CFS_BaseFont> copy = face.font->Clone();
  auto& font = static_cast<zuf::CFS_PsOutline&>(*copy);
  // Characters whose glyphs have no Standard Encoding code, in ascending order.
  std::u16string text;
  // Scans the BMP upward from U+00A0 and stops at 107 characters. Indexes 105 and 106 show that
  // this is one more than group 0 takes, so the last character must open group 1.
  for (char32_t c = 0xA0; c < 0xFFFF && text.size() < 107; ++c) {
    uint16_t glyph = 0;
    // A nonzero return means the character has no glyph in the cmap, so it is skipped.
    if (font.GetCMapGlyphIndex(static_cast<int>(c), &glyph, false) != 0) continue;
    // The test takes SIDs of 150 and above as strings with no Standard Encoding code.
    if (font.GlyphToSid(glyph) >= 150) text.push_back(static_cast<char16_t>(c));
  }
  ASSERT_EQ(text.size(), 107u);
  std::vector<uint8_t> codes(text.size()), groups(text.size());
  ASSERT_EQ(font.GetType1CharacterCode(text.data(), static_cast<int>(text.size()), true, nullptr, codes.data(),
                                       groups.data()),
            0);
  // The first character gets code 1 and the 31st gets 31. The 32nd jumps to 127 because 32 to 126
  // are reserved.
  EXPECT_EQ(codes[0], 1);
  EXPECT_EQ(codes[30], 31);
  EXPECT_EQ(codes[31], 127);  // 32-126 belong to the Standard Encoding
  EXPECT_EQ(groups[105], 0);
  EXPECT_EQ(groups[106], 1);
  EXPECT_EQ(codes[106], 1);
  // Code 1 of group 1 has a glyph name assigned, since the 107th character was given that code.
  ASSERT_NE(font.AssignedGlyphName(1, 1), nullptr);
  // A repeated character keeps its code; a standard one gets its Standard Encoding code.
  std::u16string again = {text[31], u'A'};
  uint8_t c2[2], g2[2];
  ASSERT_EQ(font.GetType1CharacterCode(again.data(), 2, true, nullptr, c2, g2), 0);
  EXPECT_EQ(c2[0], 127);
  EXPECT_EQ(c2[1], 65);
  EXPECT_EQ(g2[1], 0);
  // A Standard Encoding code in group 0 has no assigned name.
  EXPECT_EQ(font.AssignedGlyphName(0, 65), nullptr);
}

TEST(PsOutlineFont, MissingCharactersAreStickyMinusOneOrStopWithFour) {
  PsFace face = LoadPsFace(kNimbusSans);
  ASSERT_EQ(face.result, 0);
  std::u16string text = u"\u4E00A";  // no CJK glyph in a Latin face
  uint8_t codes[2], groups[2];
  uint16_t missing = 99;
  // When not stopping, a missing character makes the call return -1 and sets missing to its index
  // in the text (0 here).
  EXPECT_EQ(face.font->GetType1CharacterCode(text.data(), 2, false, &missing, codes, groups), -1);
  EXPECT_EQ(missing, 0);
  // When stopping, the same situation returns 4, and the error index reads 2.
  EXPECT_EQ(face.font->GetType1CharacterCode(u"\u4E01", 1, true, nullptr, codes, groups), 4);
  EXPECT_EQ(face.font->GetErrIndex(), 2);
}

TEST(PsOutlineFont, CollectionFaceWithCffOutlinesIsCidKeyedWithItsRos) {
  PsFace face = LoadPsFace(kNotoCjk, kNotoFirstFaceOffset);
  ASSERT_EQ(face.result, 0);
  EXPECT_TRUE(face.font->IsCIDKeyed());
  const char *registry = nullptr, *ordering = nullptr;
  int supplement = -1;
  ASSERT_EQ(face.font->GetCIDSystemInfo(&registry, &ordering, &supplement), 0);
  fonttest::OracleFacts facts = CffOracle({kNotoCjk, "0"});
  std::ostringstream ros;
  // The ROS is formatted as "registry ordering supplement" to match the oracle's "ros" line.
  ros << registry << ' ' << ordering << ' ' << supplement;
  EXPECT_EQ(ros.str(), fonttest::OracleValue(facts, "ros"));
  uint16_t embedding = 0;
  EXPECT_EQ(face.font->QueryEmbedStatus(embedding), -2);
  EXPECT_EQ(embedding, 0);
}

TEST(PsOutlineFont, CidKeyedSubsetDecompilesWithTheSourceCharstringsAndFdSelect) {
  PsFace face = LoadPsFace(kNotoCjk, kNotoFirstFaceOffset);
  ASSERT_EQ(face.result, 0);
  std::unique_ptr<zuf::CFS_BaseFont> copy = face.font->Clone();
  // Glyphs from several Font DICTs, a run of consecutive ones, and the last glyph.
  std::vector<uint16_t> glyphs = {1, 2, 3, 34, 500, 501, 502, 14000, 30000, 45000, 65534};
  zuf::FS_CMemBlock block{0, 0, 0, nullptr};
  // On failure, the error index is printed to locate the glyph that was refused.
  ASSERT_EQ(copy->GetFontEmbInfo(glyphs.data(), static_cast<int>(glyphs.size()), &block), 0)
      << copy->GetErrIndex();
  pptest::TempDir dir;
  std::string path = dir.path() + "/subset.cff";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(block.data), block.length);
  zuf::FreeBlock(&block);
  std::string list;
  for (uint16_t g : glyphs) list += std::to_string(g) + ",";
  fonttest::OracleFacts facts = CffOracle({kNotoCjk, "0", path, list});
  // The oracle counts mismatches in "problems" and describes one of them in "problem".
  EXPECT_EQ(fonttest::OracleValue(facts, "problems"), "0") << fonttest::OracleValue(facts, "problem");
}

// A glyph id is drawn when its charstring runs; one whose charstring calls a subroutine
// the program lacks, and one beyond the face, are lacking.
TEST(PsOutlineFont, GlyphIdWhoseCharstringCannotRunIsLacking) {
  pptest::TempDir dir;
  // The fixture script writes Broken.otf into the temporary folder.
  pptest::CommandResult made = pptest::RunCommand(
      {"/usr/bin/python3", pptest::SourcePath("tests/pdf/text/make_cff_faces.py"), dir.path()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  PsFace face = LoadPsFace(dir.file("Broken.otf"));
  ASSERT_EQ(face.result, 0);
  // The glyph order of the fixture: .notdef space R o u t e x A B.
  for (uint16_t g : {0, 1, 6, 8, 9}) EXPECT_EQ(face.font->QueryGlyphIdExists(g), 0) << g;
  EXPECT_EQ(face.font->QueryGlyphIdExists(7), zuf::FS_ERR_MISSING_GLYPH);
  EXPECT_EQ(face.font->QueryGlyphIdExists(10), zuf::FS_ERR_MISSING_GLYPH);
  PsFace sound = LoadPsFace(kNimbusSans);
  ASSERT_EQ(sound.result, 0);
  // The same boundary holds on a sound face: glyph count-1 exists and glyph count does not.
  const int count = sound.font->GetGlyphCount();
  ASSERT_GT(count, 1);
  EXPECT_EQ(sound.font->QueryGlyphIdExists(static_cast<uint16_t>(count - 1)), 0);
  EXPECT_EQ(sound.font->QueryGlyphIdExists(static_cast<uint16_t>(count)), zuf::FS_ERR_MISSING_GLYPH);
}

TEST(PsOutlineFont, SubsetRefusesGlyphsOutsideTheFont) {
  PsFace face = LoadPsFace(kNotoCjk, kNotoFirstFaceOffset);
  ASSERT_EQ(face.result, 0);
  uint16_t glyph = 65535;  // the face has 65535 glyphs: 0..65534
  zuf::FS_CMemBlock block{0, 0, 0, nullptr};
  // A refused glyph leaves the block empty, so there is nothing to free.
  EXPECT_EQ(face.font->GetFontEmbInfo(&glyph, 1, &block), zuf::FS_ERR_MALFORMED);
  EXPECT_EQ(block.length, 0u);
  PsFace latin = LoadPsFace(kNimbusSans);
  uint16_t one = 1;
  // A name-keyed face also refuses this call with the malformed code, even for glyph 1; its load
  // status is not checked here.
  EXPECT_EQ(latin.font->GetFontEmbInfo(&one, 1, &block), zuf::FS_ERR_MALFORMED);
}

}  // namespace
