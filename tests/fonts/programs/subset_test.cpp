// TrueType subsets: judged by fontTools (tables, numGlyphs, byte-identical glyphs with
// their composite closure, every other glyph empty) and loaded by FreeType; synthetic
// fonts for the edge cases and the malformed ones.
#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

#include "font_fixtures.h"
#include "process.h"
#include "programs/truetype/glyph_check.h"
#include "programs/truetype/truetype_subset.h"
#include "sfnt_builder.h"
#include "temp_dir.h"

using namespace fonttest;

namespace {

// Frees the subset block when the test scope ends, including on an early ASSERT return.
struct MemBlock {
  zuf::FS_CMemBlock block{};
  ~MemBlock() { zuf::FreeBlock(&block); }
};

// Frees the position entries when the test scope ends.
struct PosInfo {
  zuf::FS_GLYF_POS_INFO info{};
  ~PosInfo() { zuf::FreeGlyfPosInfo(&info); }
};

// Writes length bytes, the font's own size, not the block's capacity.
std::string WriteBlock(const zuf::FS_CMemBlock& block, const pptest::TempDir& dir) {
  std::string path = dir.file("subset.ttf");
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(block.data, 1, block.length, f);
  std::fclose(f);
  return path;
}

// Glyph lengths of a subset read back through its own loca (long or short).
std::vector<uint32_t> GlyphLengths(const zuf::FS_CMemBlock& block) {
  const uint8_t* d = block.data;
  // numTables sits at offset 4; directory entries of 16 bytes start at 12, each with its table
  // offset at +8.
  uint16_t n = zuf::GetU16BE(d + 4);
  uint32_t head = 0, loca = 0, maxp = 0;
  for (uint16_t i = 0; i < n; ++i) {
    const uint8_t* e = d + 12 + 16 * i;
    uint32_t off = zuf::GetU32BE(e + 8);
    if (!std::memcmp(e, "head", 4)) head = off;
    if (!std::memcmp(e, "loca", 4)) loca = off;
    if (!std::memcmp(e, "maxp", 4)) maxp = off;
  }
  // indexToLocFormat sits at offset 50 of head; nonzero means 32-bit loca entries.
  bool longLoca = zuf::GetU16BE(d + head + 50) != 0;
  uint16_t numGlyphs = zuf::GetU16BE(d + maxp + 4);
  auto at = [&](uint32_t j) {
    return longLoca ? zuf::GetU32BE(d + loca + 4 * j) : 2u * zuf::GetU16BE(d + loca + 2 * j);
  };
  std::vector<uint32_t> lengths;
  // Each length is the difference of consecutive loca entries: short entries 10 and 25 give
  // offsets 20 and 50 and a length of 30.
  for (uint32_t j = 0; j < numGlyphs; ++j) lengths.push_back(at(j + 1) - at(j));
  return lengths;
}

struct DebianSubsetCase {
  const char* path;
  std::u16string text;
};

class DebianSubsetTest : public ::testing::TestWithParam<DebianSubsetCase> {};

TEST_P(DebianSubsetTest, SubsetKeepsCompositeClosure) {
  const DebianSubsetCase& c = GetParam();
  LoadedFace face = LoadFace(c.path);
  ASSERT_EQ(face.result, 0);
  std::unique_ptr<zuf::CFS_BaseFont> handle = face.font->Clone();
  // One glyph per UTF-16 code unit; every character of both strings lies in the BMP.
  std::vector<uint16_t> glyphs(c.text.size());
  ASSERT_EQ(handle->GetTrueTypeGlyphIndex(c.text.data(), static_cast<int>(c.text.size()), false,
                                          nullptr, false, glyphs.data()),
            0);
  std::vector<zuf::FS_GLYPH_CHAR> chars;
  // Each glyph is paired with the code unit it came from, so the positions can carry characters.
  for (std::size_t i = 0; i < glyphs.size(); ++i) chars.push_back({glyphs[i], static_cast<uint16_t>(c.text[i])});
  zuf::FS_GLYPH_CHAR_MAP charMap{chars.data(), static_cast<int>(chars.size())};
  MemBlock out;
  PosInfo pos;
  ASSERT_EQ(handle->GetFontEmbAndPosInfo(glyphs.data(), static_cast<int>(glyphs.size()), &out.block,
                                         &charMap, &pos.info),
            0)
      << Utf8(handle->GetErrMsg()) << " " << handle->GetErrIndex();
  // The block must hold no slack beyond the font bytes.
  EXPECT_EQ(out.block.size, out.block.length);

  pptest::TempDir dir;
  std::string subset = WriteBlock(out.block, dir);
  std::vector<std::string> argv = {"/usr/bin/python3", pptest::SourcePath("tests/fonts/programs/subset_check.py"),
                                   c.path, "-1", subset};
  for (uint16_t g : glyphs) argv.push_back(std::to_string(g));
  pptest::CommandResult r = pptest::RunCommand(argv);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The checker reports any disagreement in a line containing "problem", and one such line fails
  // the test.
  EXPECT_EQ(r.out.find("problem"), std::string::npos) << r.out;
  int closure = 0, composites = 0;
  // closure is the number of glyphs the checker counts as written; composites is how many of them
  // are composite.
  std::sscanf(r.out.c_str(), "closure %d composites %d", &closure, &composites);
  EXPECT_GT(composites, 2) << r.out;  // the text must exercise composites

  // One position entry per written glyph, each with its character when the map has it.
  EXPECT_EQ(pos.info.count, closure);
  std::set<uint16_t> requested(glyphs.begin(), glyphs.end());
  for (int i = 0; i < pos.info.count; ++i) {
    const zuf::FS_GLYF_POS& p = pos.info.entries[i];
    EXPECT_LE(p.start, p.end);
    EXPECT_LE(p.end, out.block.length);
    // Glyphs written only because a composite needs them have no character in the map, so theirs
    // stays 0.
    if (!requested.count(static_cast<uint16_t>(p.glyph))) {
      EXPECT_EQ(p.character, 0);
    }
  }

  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face ftFace = nullptr;
  ASSERT_EQ(FT_New_Memory_Face(lib, out.block.data, static_cast<FT_Long>(out.block.length), 0, &ftFace), 0);
  // Every requested glyph must load in FreeType from the subset held in memory.
  for (uint16_t g : glyphs) EXPECT_EQ(FT_Load_Glyph(ftFace, g, FT_LOAD_NO_SCALE), 0) << g;
  FT_Done_Face(ftFace);
  FT_Done_FreeType(lib);
}

INSTANTIATE_TEST_SUITE_P(
    LongAndShortLoca, DebianSubsetTest,
    ::testing::Values(DebianSubsetCase{kDejaVuSans, u"ÅÉñﬁ Ǻ Ḉ ǖ Ậ ẞ ő ŭ"},
                      DebianSubsetCase{kLiberationSans, u"ÅÉñﬁ À ç ŏ Ǻ ş ű"}));

// A subset of a synthetic font; returns the result and fills `out`.
int SubsetOf(const FontSpec& spec, std::vector<uint16_t> glyphs, MemBlock& out, int* errIndex = nullptr) {
  // The font is written to a temporary directory and loaded through the same LoadFace as the
  // system fonts.
  pptest::TempDir dir;
  LoadedFace face = LoadFace(spec.Write(dir.path()));
  EXPECT_EQ(face.result, 0);
  int rc = face.font->GetFontEmbInfo(glyphs.data(), static_cast<int>(glyphs.size()), &out.block);
  // The error index is read right after the call, while the face still exists.
  if (errIndex) *errIndex = face.font->GetErrIndex();
  return rc;
}

FontSpec EightGlyphs() {
  FontSpec spec;
  // Eight simple glyphs, while advances keeps its four entries.
  spec.glyphs.assign(8, SimpleGlyph());
  return spec;
}

TEST(SubsetTest, RequestedGlyphsAreSortedAndUnique) {
  MemBlock out;
  // Glyph 5 is asked for twice and out of order.
  ASSERT_EQ(SubsetOf(EightGlyphs(), {5, 3, 5}, out), 0);
  std::vector<uint32_t> lengths = GlyphLengths(out.block);
  ASSERT_EQ(lengths.size(), 6u);  // up to the highest glyph kept
  uint32_t simple = static_cast<uint32_t>(SimpleGlyph().size());
  for (uint32_t g = 0; g < 6; ++g)
    EXPECT_EQ(lengths[g], (g == 0 || g == 3 || g == 5) ? simple : 0u) << g;
}

TEST(SubsetTest, NestedCompositesAreFollowed) {
  FontSpec spec;
  spec.glyphs.assign(24, SimpleGlyph());
  // Glyph 7 uses 20 and 21, and 21 in turn uses 22 through a scaled component, so the closure must
  // reach two levels down.
  spec.glyphs[7] = CompositeGlyph({{20}, {21}});
  spec.glyphs[21] = CompositeGlyph({{22, 0x0008}});
  MemBlock out;
  ASSERT_EQ(SubsetOf(spec, {7}, out), 0);
  std::vector<uint32_t> lengths = GlyphLengths(out.block);
  std::set<uint32_t> kept;
  for (uint32_t g = 0; g < lengths.size(); ++g)
    if (lengths[g]) kept.insert(g);
  EXPECT_EQ(kept, (std::set<uint32_t>{0, 7, 20, 21, 22}));
}

// Offset and length of a table of a subset; {0, 0} when absent.
std::pair<uint32_t, uint32_t> TableOf(const zuf::FS_CMemBlock& block, const char* tag) {
  uint16_t n = zuf::GetU16BE(block.data + 4);
  for (uint16_t i = 0; i < n; ++i) {
    const uint8_t* e = block.data + 12 + 16 * i;
    if (!std::memcmp(e, tag, 4)) return {zuf::GetU32BE(e + 8), zuf::GetU32BE(e + 12)};
  }
  return {0, 0};
}

TEST(SubsetTest, GlyphIndexedTablesEndAtTheHighestGlyphKept) {
  FontSpec spec;
  spec.glyphs.assign(12, SimpleGlyph());
  spec.advances = {500, 600, 700, 800};  // glyphs 4 and up repeat the last advance
  struct Case {
    std::vector<uint16_t> glyphs;
    uint16_t kept, metrics;
  };
  // kept is numGlyphs after subsetting and metrics is numberOfHMetrics. {2} keeps glyphs 0 to 2,
  // giving 3 and 3. {9, 1} keeps 10 glyphs but only four long metrics, so hmtx is 4 * 4 + 2 * 6 =
  // 28 bytes. An empty request keeps glyph 0 alone.
  for (const Case& c : {Case{{2}, 3, 3}, Case{{9, 1}, 10, 4}, Case{{}, 1, 1}}) {
    MemBlock out;
    ASSERT_EQ(SubsetOf(spec, c.glyphs, out), 0);
    const uint8_t* d = out.block.data;
    EXPECT_EQ(zuf::GetU16BE(d + TableOf(out.block, "maxp").first + 4), c.kept);
    EXPECT_EQ(zuf::GetU16BE(d + TableOf(out.block, "hhea").first + 34), c.metrics);
    EXPECT_EQ(TableOf(out.block, "hmtx").second, 4u * c.metrics + 2u * (c.kept - c.metrics));
    EXPECT_EQ(TableOf(out.block, "loca").second, 4u * (c.kept + 1));
    // A glyph left out has no advance; the last long metric keeps its own.
    uint32_t hmtx = TableOf(out.block, "hmtx").first;
    for (uint16_t g = 0; g < c.metrics; ++g) {
      // Glyph 0, any requested glyph and the last long metric keep a nonzero advance: for {9, 1}
      // that is glyphs 0, 1 and 3, while glyph 2 reads 0.
      bool kept = g == 0 || std::count(c.glyphs.begin(), c.glyphs.end(), g) > 0 || g + 1 == c.metrics;
      EXPECT_EQ(zuf::GetU16BE(d + hmtx + 4 * g) != 0, kept) << g;
    }
    auto [post, postLength] = TableOf(out.block, "post");
    EXPECT_EQ(postLength, 32u);
    EXPECT_EQ(zuf::GetU32BE(d + post), 0x00030000u);
  }
}

TEST(SubsetTest, ChecksumsAreThoseOfTheBytesWritten) {
  FontSpec spec = EightGlyphs();
  // Three bytes, so one pad byte must follow.
  spec.extraTables["prep"] = Bytes{0xB0, 0x01, 0x2C};  // a length that needs padding
  MemBlock out;
  ASSERT_EQ(SubsetOf(spec, {3}, out), 0);
  const uint8_t* d = out.block.data;
  uint16_t n = zuf::GetU16BE(d + 4);
  // With nine tables the largest power of two is 8: searchRange is 8 * 16 = 128, entrySelector is
  // 3 and rangeShift is 144 - 128 = 16.
  EXPECT_EQ(zuf::GetU16BE(d + 6), 128);  // searchRange for 9 tables
  EXPECT_EQ(zuf::GetU16BE(d + 8), 3);
  EXPECT_EQ(zuf::GetU16BE(d + 10), 9 * 16 - 128);
  EXPECT_EQ(out.block.length % 4, 0u);
  uint32_t headAt = TableOf(out.block, "head").first;
  uint32_t adjustment = zuf::GetU32BE(d + headAt + 8);
  for (uint16_t i = 0; i < n; ++i) {
    const uint8_t* e = d + 12 + 16 * i;
    if (i > 0) {
      EXPECT_LT(std::memcmp(e - 16, e, 4), 0) << "directory sorted by tag";
    }
    uint32_t offset = zuf::GetU32BE(e + 8), length = zuf::GetU32BE(e + 12);
    EXPECT_EQ(offset % 4, 0u);
    uint32_t sum = zuf::SfntChecksum(d + offset, length);
    // head's own checksum is taken with checkSumAdjustment counted as zero, so that field is taken
    // back out of the sum.
    if (!std::memcmp(e, "head", 4)) sum -= adjustment;
    EXPECT_EQ(zuf::GetU32BE(e + 4), sum) << std::string(reinterpret_cast<const char*>(e), 4);
  }
  // With checkSumAdjustment set, the whole font sums to 0xB1B0AFBA, the value the sfnt format
  // fixes.
  EXPECT_EQ(zuf::SfntChecksum(d, out.block.length), 0xB1B0AFBAu);
}

TEST(SubsetTest, ChecksumSumsBigEndianWordsWithAPaddedTail) {
  struct Case {
    Bytes bytes;
    uint32_t sum;
  };
  // Sums wrap modulo 2^32 and a tail is padded with zero bytes on the right: 0x12 alone counts as
  // 0x12000000, 0xFFFFFFFF + 2 gives 1, and 0x00000100 plus the tail 0xABCD0000 gives 0xABCD0100.
  for (const Case& c : {Case{{}, 0}, Case{{0, 0, 0, 1, 0, 0, 0, 2}, 3}, Case{{0x12}, 0x12000000},
                        Case{{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2}, 1}, Case{{0, 0, 1, 0, 0xAB, 0xCD}, 0xABCD0100}})
    EXPECT_EQ(zuf::SfntChecksum(c.bytes.data(), c.bytes.size()), c.sum);
}

TEST(SubsetTest, MissingOptionalTablesShrinkTheDirectory) {
  MemBlock out;
  ASSERT_EQ(SubsetOf(EightGlyphs(), {1}, out), 0);
  // No cvt, fpgm or prep in the source: 8 of the 11 tables.
  EXPECT_EQ(zuf::GetU16BE(out.block.data + 4), 8);
  FontSpec spec = EightGlyphs();
  spec.extraTables["prep"] = Bytes{0xB0, 0x01};
  MemBlock withPrep;
  ASSERT_EQ(SubsetOf(spec, {1}, withPrep), 0);
  EXPECT_EQ(zuf::GetU16BE(withPrep.block.data + 4), 9);
}

TEST(SubsetTest, ShortLocaHoldsHalvedOffsets) {
  FontSpec spec = EightGlyphs();
  spec.longLoca = false;
  MemBlock out;
  // Glyph 4 lies between the two kept glyphs and must read back as zero length through the halved
  // offsets.
  ASSERT_EQ(SubsetOf(spec, {2, 6}, out), 0);
  std::vector<uint32_t> lengths = GlyphLengths(out.block);
  uint32_t simple = static_cast<uint32_t>(SimpleGlyph().size());
  EXPECT_EQ(lengths[2], simple);
  EXPECT_EQ(lengths[6], simple);
  EXPECT_EQ(lengths[4], 0u);
}

TEST(SubsetTest, EmptyGlyphZeroStaysEmpty) {
  FontSpec spec = EightGlyphs();
  spec.glyphs[0] = Bytes();
  MemBlock out;
  ASSERT_EQ(SubsetOf(spec, {1}, out), 0);
  EXPECT_EQ(GlyphLengths(out.block)[0], 0u);
}

TEST(SubsetTest, PositionsWithoutCharactersLeaveThemZero) {
  pptest::TempDir dir;
  LoadedFace face = LoadFace(EightGlyphs().Write(dir.path()));
  uint16_t glyphs[] = {4};
  MemBlock out;
  PosInfo pos;
  // No character map is given: the result has two entries, the second for glyph 4, with character
  // 0.
  ASSERT_EQ(face.font->GetFontEmbAndPosInfo4GIndex(glyphs, 1, &out.block, &pos.info), 0);
  ASSERT_EQ(pos.info.count, 2);
  EXPECT_EQ(pos.info.entries[1].glyph, 4u);
  EXPECT_EQ(pos.info.entries[1].character, 0);
  // The position spans exactly the glyph's bytes in the subset, 30 for SimpleGlyph.
  EXPECT_EQ(pos.info.entries[1].end - pos.info.entries[1].start, SimpleGlyph().size());
}

TEST(SubsetTest, MalformedSourcesAreRefused) {
  struct Case {
    const char* name;
    FontSpec spec;
    std::vector<uint16_t> glyphs;
  };
  std::vector<Case> cases;
  {
    // Glyph ids run from 0 to 7, so 9 lies outside the font.
    Case c{"glyph id beyond numGlyphs", EightGlyphs(), {9}};
    cases.push_back(c);
  }
  {
    Case c{"composite component beyond numGlyphs", EightGlyphs(), {3}};
    c.spec.glyphs[3] = CompositeGlyph({{200}});
    cases.push_back(c);
  }
  {
    Case c{"composite loop", EightGlyphs(), {3}};
    // Glyph 3 uses 4, which uses 3 again.
    c.spec.glyphs[3] = CompositeGlyph({{4}});
    c.spec.glyphs[4] = CompositeGlyph({{1}, {3}});
    cases.push_back(c);
  }
  {
    Case c{"composite referencing itself", EightGlyphs(), {2}};
    c.spec.glyphs[2] = CompositeGlyph({{2}});
    cases.push_back(c);
  }
  {
    Case c{"component list cut short", EightGlyphs(), {5}};
    Bytes cut = CompositeGlyph({{1}, {2}});
    // Each component here takes 8 bytes, so cutting 6 leaves the second component only its flags
    // word.
    cut.resize(cut.size() - 6);
    c.spec.glyphs[5] = cut;
    cases.push_back(c);
  }
  {
    Case c{"loca past the end of glyf", EightGlyphs(), {6}};
    Bytes glyf = c.spec.Build();  // only to size the table below
    Bytes loca;
    // Entry 7 points far past glyf, so glyph 6 ends outside the table.
    for (uint32_t j = 0; j <= 8; ++j) PutU32(loca, j == 7 ? 0x100000 : j * static_cast<uint32_t>(SimpleGlyph().size()));
    c.spec.extraTables["loca"] = loca;
    cases.push_back(c);
  }
  {
    Case c{"hmtx shorter than hhea's metric count", EightGlyphs(), {3}};
    // One long metric, while hhea still declares four.
    c.spec.extraTables["hmtx"] = Bytes{0x01, 0xF4, 0, 0};
    cases.push_back(c);
  }
  {
    Case c{"no loca", EightGlyphs(), {1}};
    c.spec.dropTables = {"loca"};
    cases.push_back(c);
  }
  for (Case& c : cases) {
    MemBlock out;
    int index = 0;
    // Every malformed source must give the same result code and the same error index.
    EXPECT_EQ(SubsetOf(c.spec, c.glyphs, out, &index), 18) << c.name;
    EXPECT_EQ(index, 163) << c.name;
  }
}

TEST(SubsetTest, CompositeComponentsAreReadWithTheirArgumentSizes) {
  struct Case {
    uint16_t flags;
    std::size_t extra;  // bytes after the 4-byte header and the arguments
  };
  // Scale 0x0008 adds 2 bytes, x and y scale 0x0040 adds 4, and a 2x2 matrix 0x0080 adds 8; the
  // reader must skip exactly that much to reach component 12.
  for (Case c : {Case{0x0000, 0}, Case{0x0008, 2}, Case{0x0040, 4}, Case{0x0080, 8}}) {
    // A 10-byte header of zeros, which the reader skips before the first component.
    Bytes g(10, 0);
    PutU16(g, 0x0020 | c.flags);  // byte arguments, more components follow
    PutU16(g, 11);
    // Two bytes of byte-sized arguments plus the transform bytes that the flag calls for.
    g.resize(g.size() + 2 + c.extra);
    PutU16(g, 0x0001);
    PutU16(g, 12);
    PutU32(g, 0);
    std::vector<uint16_t> components;
    EXPECT_TRUE(zuf::ReadCompositeComponents(g.data(), g.size(), components)) << c.flags;
    EXPECT_EQ(components, (std::vector<uint16_t>{11, 12})) << c.flags;
    components.clear();
    // One byte short, the last component's arguments are incomplete, so reading must fail.
    EXPECT_FALSE(zuf::ReadCompositeComponents(g.data(), g.size() - 1, components)) << c.flags;
  }
}

// Two contours of three points each with one-byte coordinates; `ends` are their end points.
Bytes TwoContours(uint16_t first, uint16_t second) {
  Bytes g;
  PutU16(g, 2);
  for (int i = 0; i < 4; ++i) PutU16(g, 0);
  PutU16(g, first);
  PutU16(g, second);
  PutU16(g, 0);  // no instructions
  // 0x37 sets on-curve, x short, y short, x positive and y positive, so each point takes one byte
  // for x and one for y.
  for (int i = 0; i < 6; ++i) g.push_back(0x37);  // on curve, short positive x and y
  // Six x bytes, then six y bytes, each a step of +10.
  for (int i = 0; i < 12; ++i) g.push_back(10);
  return g;
}

TEST(GlyphCheckTest, GlyphsReadersRefuseAreDamaged) {
  using zuf::GlyphShape;
  struct Case {
    const char* name;
    Bytes glyph;
    GlyphShape shape;
  };
  auto changed = [](Bytes g, std::size_t at, std::vector<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), g.begin() + static_cast<long>(at));
    return g;
  };
  auto cut = [](Bytes g, std::size_t size) {
    g.resize(size);
    return g;
  };
  auto grown = [](Bytes g, std::size_t more) {
    g.resize(g.size() + more, 0);
    return g;
  };
  // SimpleGlyph is 30 bytes: 29 bytes that the glyph describes, plus one pad byte.
  Bytes simple = SimpleGlyph();  // 3 points: flags at 14..16, word coordinates 17..40
  // Flag 0x0100 promises instructions but no length word follows; instructed appends a zero
  // length.
  Bytes withInstructions = CompositeGlyph({{1, 0x0100}});
  Bytes instructed = withInstructions;
  PutU16(instructed, 0);
  // Traced on the 30-byte simple glyph: 0x0040 at offset 12 asks for 64 instruction bytes; 0x09,
  // 0x05 makes the first flag repeat five times over three points; cutting to 15 keeps one flag,
  // and cutting to 28 drops the last y byte. Cutting to 29 drops the pad, after which 3 extra
  // bytes are accepted and 4 refused. 0xFFFA is a count of -6. 0x7FFF at offset 2 puts xMin above
  // xMax 500.
  const Case cases[] = {
      {"simple", simple, GlyphShape::kSimple},
      {"empty", {}, GlyphShape::kEmpty},
      {"shorter than its header", Bytes(8, 0), GlyphShape::kDamaged},
      {"header without contours", Bytes(10, 0), GlyphShape::kSimple},
      {"end points increasing", TwoContours(2, 5), GlyphShape::kSimple},
      {"end points going back", TwoContours(5, 2), GlyphShape::kDamaged},
      {"end points repeated", TwoContours(2, 2), GlyphShape::kDamaged},
      {"instructions past the end", changed(simple, 12, {0x00, 0x40}), GlyphShape::kDamaged},
      {"flags past the end", cut(simple, 15), GlyphShape::kDamaged},
      {"repeat past the point count", changed(simple, 14, {0x09, 0x05}), GlyphShape::kDamaged},
      {"coordinates past the end", cut(simple, 28), GlyphShape::kDamaged},
      {"composite", CompositeGlyph({{1}, {2, 0x0008}}), GlyphShape::kComposite},
      {"contour count below -1", changed(CompositeGlyph({{1}}), 0, {0xFF, 0xFA}), GlyphShape::kDamaged},
      {"component beyond numGlyphs", CompositeGlyph({{1}, {8}}), GlyphShape::kDamaged},
      {"component record cut", cut(CompositeGlyph({{1}}), 16), GlyphShape::kDamaged},
      {"composite instructions missing", withInstructions, GlyphShape::kDamaged},
      {"composite instructions present", instructed, GlyphShape::kComposite},
      // What a glyf table overwritten, or read through offsets it was not written with,
      // leaves: bytes beyond what a glyph describes and its padding, a box the wrong way.
      {"header without contours, padded", Bytes(15, 0), GlyphShape::kSimple},
      {"zeros where a glyph was", Bytes(24, 0), GlyphShape::kDamaged},
      {"coordinates padded", grown(cut(simple, 29), 3), GlyphShape::kSimple},
      {"bytes beyond the coordinates", grown(cut(simple, 29), 4), GlyphShape::kDamaged},
      {"box the wrong way round", changed(simple, 2, {0x7F, 0xFF}), GlyphShape::kDamaged},
      {"composite box the wrong way round", changed(CompositeGlyph({{1}}), 4, {0x7F, 0xFF}), GlyphShape::kDamaged},
  };
  // 8 is the glyph count the check uses, so component 8 lies beyond it.
  for (const Case& c : cases) EXPECT_EQ(zuf::CheckGlyphData(c.glyph.data(), c.glyph.size(), 8), c.shape) << c.name;
}

TEST(SubsetTest, GlyphsReadersRefuseAreWrittenEmpty) {
  FontSpec spec = EightGlyphs();
  Bytes damaged = SimpleGlyph();
  // The low byte of the instruction length, which then asks for 64 bytes in a 30-byte glyph.
  damaged[13] = 0x40;  // instructions past the glyph's end
  spec.glyphs[0] = damaged;
  spec.glyphs[3] = damaged;
  spec.glyphs[6] = CompositeGlyph({{3}, {5}});  // kept, with its damaged component empty
  MemBlock out;
  ASSERT_EQ(SubsetOf(spec, {6, 4}, out), 0);
  std::vector<uint32_t> lengths = GlyphLengths(out.block);
  const uint32_t simple = static_cast<uint32_t>(SimpleGlyph().size());
  // Glyphs 0 and 3 are damaged and written empty, 1 and 2 were not needed, 4 was requested, and 5
  // and 6 come with the composite at full size.
  EXPECT_EQ(lengths, (std::vector<uint32_t>{0, 0, 0, 0, simple, simple, static_cast<uint32_t>(spec.glyphs[6].size())}));
}

TEST(SubsetTest, CompositesNestedTooDeeplyAreWrittenEmpty) {
  // Glyph g is made of glyph g + 1 down to the simple glyph 35: glyph 1 nests 34 deep.
  FontSpec spec;
  spec.glyphs.assign(36, SimpleGlyph());
  for (uint16_t g = 1; g < 35; ++g) spec.glyphs[g] = CompositeGlyph({{static_cast<uint16_t>(g + 1)}});
  // From root 1, glyphs 1 and 2, nesting 34 and 33 deep, are written empty while 3 to 35 keep
  // their data; from root 3, 32 deep, nothing is emptied.
  for (uint16_t root : {1, 3}) {
    MemBlock out;
    ASSERT_EQ(SubsetOf(spec, {root}, out), 0);
    std::vector<uint32_t> lengths = GlyphLengths(out.block);
    for (uint16_t g = root; g <= 35; ++g) EXPECT_EQ(lengths[g] == 0, g < 3) << root << " " << g;
  }
}

}  // namespace
