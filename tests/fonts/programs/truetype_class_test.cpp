// The TrueType class on small synthetic fonts: loading, the face description, glyph
// lookup, widths, metrics and the defaults of the base class.
#include <gtest/gtest.h>

#include <cstring>

#include "font_fixtures.h"
#include "sfnt_builder.h"
#include "temp_dir.h"

using namespace fonttest;
using zuf::CFS_Truetype;

namespace {

// Writes the spec into the test folder and fully loads the written file through LoadFace, so a
// spec changed between calls is loaded afresh.
LoadedFace LoadSpec(const FontSpec& spec, const pptest::TempDir& dir) {
  return LoadFace(spec.Write(dir.path()));
}

// Runs only the face scan: the tables are allocated before the file is opened, then GetInfo fills
// the description. The status goes out through result, and the description is returned whatever
// that status is.
zuf::FS_FACEINFO ScanSpec(const FontSpec& spec, const pptest::TempDir& dir, int* result) {
  CFS_Truetype font;
  font.AllocTables();
  font.OpenFontFile(spec.Write(dir.path()).c_str());
  zuf::FS_FACEINFO info;
  // GetInfo is given a description already marked as a TrueType record.
  info.fontType = zuf::FS_RECORD_TRUETYPE;
  *result = font.GetInfo(&info);
  return info;
}

TEST(TrueTypeClassTest, WeightClassMapsToHundreds) {
  pptest::TempDir dir;
  struct Case {
    uint16_t weightClass;
    int weight;
  };
  // The load is expected to turn 4 into 400, raise 0 and 50 to 100, and keep 950 and 700 as they
  // are.
  for (Case c : {Case{4, 400}, Case{0, 100}, Case{50, 100}, Case{950, 950}, Case{700, 700}}) {
    FontSpec spec;
    spec.weightClass = c.weightClass;
    // Seeding with -99 makes a GetInfo that never writes its status fail the ASSERT.
    int rc = -99;
    zuf::FS_FACEINFO info = ScanSpec(spec, dir, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(info.weight, c.weight) << c.weightClass;
  }
}

TEST(TrueTypeClassTest, FsTypeDecidesEmbeddable) {
  pptest::TempDir dir;
  struct Case {
    uint16_t fsType;
    int embeddable;
  };
  // The reserved bits (0x0001, 0x00F0, 0xFC00) forbid nothing, with a restriction or without.
  for (Case c : {Case{0x0000, 1}, Case{0x0002, 0}, Case{0x0006, 1}, Case{0x000A, 1}, Case{0x0100, 0},
                 Case{0x0200, 0}, Case{0x0001, 1}, Case{0x0101, 0}, Case{0x0003, 0}, Case{0xFCF1, 1}}) {
    // 0x0002 alone, or with 0x0100 or 0x0200, or with reserved bit 0x0001, is expected to forbid
    // embedding. Adding 0x0004 or 0x0008 to 0x0002, as in 0x0006 and 0x000A, allows it again.
    FontSpec spec;
    spec.fsType = c.fsType;
    int rc = -99;
    zuf::FS_FACEINFO info = ScanSpec(spec, dir, &rc);
    ASSERT_EQ(rc, 0);
    // The flags are printed in hex on failure, so the bit pattern can be read.
    EXPECT_EQ(info.embeddable, c.embeddable) << std::hex << c.fsType;
  }
}

TEST(TrueTypeClassTest, SignatureCheckAcceptsTrueTypeAndOtto) {
  pptest::TempDir dir;
  // The first signature holds NUL bytes, so it is built with an explicit length of 4. Without that
  // length the string would stop at the first NUL.
  for (const char* sig : {"\0\1\0\0", "true", "OTTO", "wOFF"}) {
    FontSpec spec;
    spec.signature = std::string(sig, 4);
    int rc = -99;
    zuf::FS_FACEINFO info = ScanSpec(spec, dir, &rc);
    bool good = spec.signature != "wOFF";
    // The three sfnt signatures scan with status 0; a WOFF signature is refused with status 8.
    EXPECT_EQ(rc, good ? 0 : 8) << spec.signature;
    // A CFF face is not offered to the glyf subsetter of this class.
    if (good) {
      EXPECT_EQ(info.embeddable, spec.signature == "OTTO" ? 0 : 1);
    }
  }
}

TEST(TrueTypeClassTest, OttoFaceIsReportedNotEmbeddableRatherThanSubset) {
  pptest::TempDir dir;
  FontSpec spec;
  spec.signature = "OTTO";
  LoadedFace face = LoadSpec(spec, dir);
  ASSERT_EQ(face.result, 0);
  uint16_t bits = 0;
  // For a CFF face, the embedding query answers -2 with the restricted bit 0x0002. The embedding
  // data call returns 18 and leaves the block empty.
  EXPECT_EQ(face.font->QueryEmbedStatus(bits), -2);
  EXPECT_EQ(bits, 0x0002);
  zuf::FS_CMemBlock block{};
  uint16_t glyph = 1;
  EXPECT_EQ(face.font->GetFontEmbInfo(&glyph, 1, &block), 18);
  EXPECT_EQ(block.length, 0u);
  // The block is freed even though it holds no bytes.
  zuf::FreeBlock(&block);
}

TEST(TrueTypeClassTest, BadSignatureFailsScanWithIndex4) {
  pptest::TempDir dir;
  FontSpec spec;
  spec.signature = "ABCD";
  int rc = 0;
  // No AllocTables here: the signature check fails GetInfo before any table is read.
  CFS_Truetype font;
  font.OpenFontFile(spec.Write(dir.path()).c_str());
  zuf::FS_FACEINFO info;
  rc = font.GetInfo(&info);
  EXPECT_EQ(rc, 8);
  // The error index and the message locate the failure in GetInfo itself.
  EXPECT_EQ(font.GetErrIndex(), 4);
  EXPECT_EQ(Utf8(font.GetErrMsg()), "CFS_Truetype::GetInfo");
}

TEST(TrueTypeClassTest, MissingTablesFailWithTheirOwnIndex) {
  pptest::TempDir dir;
  struct Case {
    const char* table;
    int index;
    const char* message;
  };
  // Each case drops one required table. The full load is then expected to fail with status 8, and
  // the index and message name the loader of that table. A missing name table is reported by
  // GetFontName with index 5.
  for (Case c : {Case{"head", 7, "CFS_Truetype::LoadHeadTable"},
                 Case{"hhea", 8, "CFS_Truetype::LoadHheaTable"}, Case{"post", 9, "CFS_Truetype::LoadPostTable"},
                 Case{"hmtx", 10, "CFS_Truetype::LoadHmtxTable"}, Case{"maxp", 11, "CFS_Truetype::LoadMaxpTable"},
                 Case{"cmap", 13, "CFS_Truetype::LoadCMapTable"}, Case{"name", 5, "CFS_Truetype::GetFontName"}}) {
    FontSpec spec;
    spec.dropTables = {c.table};
    LoadedFace face = LoadSpec(spec, dir);
    EXPECT_EQ(face.result, 8) << c.table;
    EXPECT_EQ(face.font->GetErrIndex(), c.index) << c.table;
    EXPECT_EQ(Utf8(face.font->GetErrMsg()), c.message);
  }
  // OS/2 is the one table a face may lack: its values come from head and hhea.
  FontSpec spec;
  // Without OS/2 the scan is expected to give weight 400 and a positive ascent, and the full load
  // still succeeds.
  spec.dropTables = {"OS/2"};
  int rc = -99;
  const zuf::FS_FACEINFO info = ScanSpec(spec, dir, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(info.weight, 400);
  EXPECT_GT(info.ascent, 0);
  EXPECT_EQ(LoadSpec(spec, dir).result, 0);
}

TEST(TrueTypeClassTest, ZeroUnitsPerEmIsMalformedNotADivision) {
  pptest::TempDir dir;
  FontSpec spec;
  // An em of zero fails the scan with 8, yet the full load succeeds. Every width and metric call
  // on that face must then report 8 instead of dividing by the em.
  spec.unitsPerEm = 0;
  int rc = 0;
  ScanSpec(spec, dir, &rc);
  EXPECT_EQ(rc, 8);
  LoadedFace face = LoadSpec(spec, dir);
  ASSERT_EQ(face.result, 0);
  char16_t text[] = u"A";
  uint16_t width = 0;
  EXPECT_EQ(face.font->GetCharWidthMP(text, 1, false, nullptr, -1000, &width, false), 8);
  float total = 0;
  EXPECT_EQ(face.font->GetTextWidth(text, 1, false, nullptr, -1000, &total, false), 8);
  uint16_t def = 0;
  EXPECT_EQ(face.font->GetTrueTypeDefaultCharWidth(-1000, &def), 8);
  zuf::FS_OUTLINETEXTMETRIC tm{};
  EXPECT_EQ(face.font->GetOutlineTextMetrics(&tm, -1000), 8);
}

TEST(TrueTypeClassTest, ZeroCellHeightIsMalformed) {
  pptest::TempDir dir;
  FontSpec spec;
  // Win ascent plus win descent gives a cell height of 0. A positive size such as 12 scales by
  // that height, so it fails with index 16.
  spec.winAscent = 0;
  spec.winDescent = 0;
  LoadedFace face = LoadSpec(spec, dir);
  ASSERT_EQ(face.result, 0);
  char16_t text[] = u"A";
  uint16_t width = 0;
  EXPECT_EQ(face.font->GetCharWidthMP(text, 1, false, nullptr, 12, &width, false), 8);
  EXPECT_EQ(face.font->GetErrIndex(), 16);
  zuf::FS_OUTLINETEXTMETRIC tm{};
  EXPECT_EQ(face.font->GetOutlineTextMetrics(&tm, -1000), 8);
}

TEST(TrueTypeClassTest, NamesComeFromWindowsEnglishRecords) {
  pptest::TempDir dir;
  FontSpec spec;
  // Each record reads as platform, encoding, language, name id, text. Platform 1 is the Mac
  // record, and 0x0411 and 0x0409 are Windows Japanese and English.
  spec.names = {{1, 0, 0, 1, u"Mac Name"},
                {3, 1, 0x0411, 1, u"Local One"},
                {3, 1, 0x0411, 1, u"Local Two"},
                {3, 1, 0x0411, 6, u"PSLocal"},
                {3, 1, 0x0409, 6, u"PSEnglish"},
                {3, 1, 0x0409, 4, u"Full"}};
  LoadedFace face = LoadSpec(spec, dir);
  ASSERT_EQ(face.result, 0);
  // No English family record exists, so the family stays empty. Of the two Japanese family records
  // the later one, "Local Two", becomes the local family.
  EXPECT_TRUE(face.info.familyName.IsEmpty());
  EXPECT_EQ(Utf8(face.info.localFamilyName), "Local Two");
  EXPECT_EQ(Utf8(face.info.fullName), "Full");
  // A local PostScript name taken first is not replaced by the English one.
  EXPECT_EQ(Utf8(face.info.postScriptName), "PSLocal");
  // Japanese (bit 13) and English (bit 6); the record carries them with a local family.
  EXPECT_EQ(face.font->GetFontLanType(), (1u << 13) | (1u << 6));
  EXPECT_EQ(face.info.languageMask, (1u << 13) | (1u << 6));
}

TEST(TrueTypeClassTest, CodePagesComeFromLanguagesForVersion0AndFromTheCmapWhenNoneAreNamed) {
  pptest::TempDir dir;
  FontSpec spec;
  // An OS/2 table of version 0 carries no code page fields. The expected range is bit 0 plus bit
  // 17 from the face's name languages, and the face is marked CJK.
  spec.os2Version = 0;
  spec.names.push_back({3, 1, 0x0411, 1, u"Local"});
  int rc = 0;
  zuf::FS_FACEINFO info = ScanSpec(spec, dir, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(info.codePageRange[0], 1u | (1u << 17));
  EXPECT_EQ(info.cjk, 1);

  // A later table that names no code page at all gets the code pages its cmap serves,
  // never those of its name languages, and Latin 1 when its characters name none.
  struct Case {
    std::vector<CmapSegment> segments;
    uint32_t codePages;
  };
  // Segments are start, end, delta and range offset, so 0x41 + (-0x40) maps A to glyph 1. The
  // expected pages are: Basic Latin gives bit 0, Cyrillic bit 2, Greek with Hebrew bits 3 and 5,
  // and punctuation alone falls back to Latin 1, bit 0.
  const Case cases[] = {
      {{{0x41, 0x43, -0x40, 0}, {0xFFFF, 0xFFFF, 1, 0}}, 1u},
      {{{0x410, 0x412, -0x40F, 0}, {0xFFFF, 0xFFFF, 1, 0}}, 1u << 2},
      {{{0x3B1, 0x3B1, -0x3B0, 0}, {0x5D0, 0x5D1, -0x5CE, 0}, {0xFFFF, 0xFFFF, 1, 0}}, 1u << 3 | 1u << 5},
      {{{0x2000, 0x2002, -0x1FFF, 0}, {0xFFFF, 0xFFFF, 1, 0}}, 1u},
  };
  for (const Case& c : cases) {
    FontSpec v1;
    v1.os2Version = 1;
    v1.codePage1 = 0;
    v1.codePage2 = 0;
    v1.names.push_back({3, 1, 0x0411, 1, u"Local"});
    v1.segments = c.segments;
    // Version 1 with both code page words zero has a Japanese local family name. The expected
    // range still follows the cmap, with CJK off.
    info = ScanSpec(v1, dir, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(info.codePageRange[0], c.codePages);
    EXPECT_EQ(info.codePageRange[1], 0u);
    EXPECT_EQ(info.cjk, 0);
  }
}

// A glyph readers could not load is missing for the character that reaches it, alone or
// as a component of the character's composite glyph, and for its own glyph id, as a
// glyph id beyond the face is.
TEST(TrueTypeClassTest, DamagedGlyphsAreMissing) {
  pptest::TempDir dir;
  FontSpec spec;
  // Six simple glyphs: A, B and C map to glyphs 1, 2 and 3, glyph 2 is damaged, and glyph 3 is a
  // composite of glyphs 1 and 2.
  spec.glyphs.assign(6, SimpleGlyph());
  spec.glyphs[2] = SimpleGlyph();
  spec.glyphs[2][13] = 0x40;                     // B: instructions past the glyph's end
  spec.glyphs[3] = CompositeGlyph({{1}, {2}});  // C: made with B's glyph
  LoadedFace face = LoadSpec(spec, dir);
  ASSERT_EQ(face.result, 0);
  const char16_t text[] = {u'A', u'B', u'C'};
  uint16_t glyphs[3] = {}, firstMissing = 9;
  // Without the stop flag the call returns -1 and names B, at index 1, as the first missing
  // character. With the flag it returns 4 with index 18. In both cases B and C get glyph 0.
  EXPECT_EQ(face.font->GetTrueTypeGlyphIndex(text, 3, false, &firstMissing, false, glyphs), -1);
  EXPECT_EQ(firstMissing, 1);
  EXPECT_EQ(face.font->GetTrueTypeGlyphIndex(text, 3, true, &firstMissing, false, glyphs), 4);
  EXPECT_EQ(face.font->GetErrIndex(), 18);
  EXPECT_EQ(std::vector<uint16_t>(glyphs, glyphs + 3), (std::vector<uint16_t>{1, 0, 0}));
  uint16_t glyph = 9;
  // C reaches the damaged glyph only through its composite, yet it is still reported missing with
  // glyph 0.
  EXPECT_EQ(face.font->GetSequenceGlyphIndex(u'C', 0, false, &glyph), -1);
  EXPECT_EQ(glyph, 0);
  EXPECT_EQ(face.font->GetSequenceGlyphIndex(u'A', 0, false, &glyph), 0);
  EXPECT_EQ(glyph, 1);
  // Indexed by glyph id 0 to 6: the valid ids answer 0, the damaged glyph 2 and its composite 3
  // answer 4, and id 6 lies beyond the six glyphs.
  const std::vector<int> expected = {0, 0, 4, 4, 0, 0, 4};
  for (uint16_t g = 0; g < expected.size(); ++g) {
    EXPECT_EQ(face.font->QueryGlyphIdExists(g), expected[g]) << g;
    // Asked again, the glyph's answer stays.
    EXPECT_EQ(face.font->QueryGlyphIdExists(g), expected[g]) << g;
  }
  EXPECT_EQ(face.font->QueryGlyphIdExists(0xFFFF), 4);
  EXPECT_EQ(face.font->GetErrIndex(), 18);
}

TEST(TrueTypeClassTest, SymbolFontShiftsIntoPrivateArea) {
  pptest::TempDir dir;
  FontSpec spec;
  // Platform 3, encoding 0 marks the face as a symbol font, which GetFontAttrs reports as 1.
  spec.names.push_back({3, 0, 0x0409, 2, u"Regular"});
  spec.segments = {{0xF020, 0xF042, static_cast<int16_t>(-0xF040), 0}, {0xFFFF, 0xFFFF, 1, 0}};
  LoadedFace face = LoadSpec(spec, dir);
  ASSERT_EQ(face.result, 0);
  EXPECT_EQ(face.font->GetFontAttrs(), 1);
  uint16_t g = 0;
  EXPECT_EQ(face.font->GetCMapGlyphIndex(0x41, &g, false), 0);
  // A code of 0x41 is looked up as 0xF041. A code already in the private area, such as 0xF042, is
  // looked up unchanged.
  EXPECT_EQ(g, 1);  // 0xF041 - 0xF040
  EXPECT_EQ(face.font->GetCMapGlyphIndex(0xF042, &g, false), 0);
  EXPECT_EQ(g, 2);
}

TEST(TrueTypeClassTest, RangeOffsetsOutsideTheSubtableAreUnmapped) {
  pptest::TempDir dir;
  FontSpec spec;
  // Segment 0 points into the glyph array, segment 1 far past it.
  spec.segments = {{0x41, 0x42, 0, 6}, {0x43, 0x44, 0, 0x7FF0}, {0xFFFF, 0xFFFF, 1, 0}};
  spec.glyphIdArray = {3, 0};
  LoadedFace face = LoadSpec(spec, dir);
  ASSERT_EQ(face.result, 0);
  struct Case {
    int code, result, glyph;
  };
  // 0x41 reads array entry 3. 0x42 reads entry 0 and is reported unmapped with -1. 0x43 and 0x44
  // point outside the subtable, and 0x45 lies in no segment, so all three are unmapped too.
  for (Case c : {Case{0x41, 0, 3}, Case{0x42, -1, 0}, Case{0x43, -1, 0}, Case{0x44, -1, 0}, Case{0x45, -1, 0}}) {
    uint16_t g = 99;
    EXPECT_EQ(face.font->GetCMapGlyphIndex(c.code, &g, false), c.result) << c.code;
    EXPECT_EQ(g, c.glyph) << c.code;
  }
}

TEST(TrueTypeClassTest, CmapSubtableTooShortForItsSegmentsMapsNothing) {
  pptest::TempDir dir;
  FontSpec spec;
  zuf::CFS_Truetype probe;
  Bytes cmap = CmapTable(spec.segments, {}, 1);
  // The first encoding subtable starts at byte 12, after the 4-byte header and one 8-byte record.
  // Its big-endian length sits at bytes 14 and 15.
  cmap[12 + 2] = 0;  // subtable length 16: no room for two segments
  cmap[12 + 3] = 16;
  spec.extraTables["cmap"] = cmap;
  LoadedFace face = LoadSpec(spec, dir);
  ASSERT_EQ(face.result, 0);
  uint16_t g = 0;
  // The short subtable makes the lookup report -1 instead of reading past its stated length.
  EXPECT_EQ(face.font->GetCMapGlyphIndex(0x41, &g, false), -1);
}

TEST(TrueTypeClassTest, WidthsOfControlAndMissingCharacters) {
  pptest::TempDir dir;
  FontSpec spec;
  LoadedFace face = LoadSpec(spec, dir);
  ASSERT_EQ(face.result, 0);
  // At -1000, A and B take their advances of 600 and 700. The tab gets width 0 and is counted as
  // the first missing character, at index 1.
  char16_t text[] = {u'A', 0x0009, u'B'};
  uint16_t widths[3] = {9, 9, 9};
  uint16_t firstMissing = 99;
  EXPECT_EQ(face.font->GetCharWidthMP(text, 3, false, &firstMissing, -1000, widths, false), -1);
  EXPECT_EQ(widths[0], 600);
  EXPECT_EQ(widths[1], 0);
  EXPECT_EQ(widths[2], 700);
  EXPECT_EQ(firstMissing, 1);

  char16_t missing[] = {u'A', u'Z', u'C'};
  // Z has no mapping; with the stop flag set the width call returns 4 with index 17.
  EXPECT_EQ(face.font->GetCharWidthMP(missing, 3, true, &firstMissing, -1000, widths, false), 4);
  EXPECT_EQ(face.font->GetErrIndex(), 17);
  EXPECT_EQ(firstMissing, 1);

  float total = 0;
  EXPECT_EQ(face.font->GetTextWidth(missing, 3, false, nullptr, -1000, &total, false), -1);
  EXPECT_FLOAT_EQ(total, 600 + 500 + 800);  // Z takes glyph 0
  EXPECT_EQ(face.font->GetTextWidth(missing, 3, true, nullptr, -1000, &total, false), 4);
  // The text width call reports the same stop with its own index, 93.
  EXPECT_EQ(face.font->GetErrIndex(), 93);

  uint16_t glyphs[3] = {};
  // Even when it reports a missing character, the glyph call completes the output for the
  // remaining characters.
  EXPECT_EQ(face.font->GetTrueTypeGlyphIndex(missing, 3, true, &firstMissing, false, glyphs), 4);
  EXPECT_EQ(face.font->GetErrIndex(), 18);
  EXPECT_EQ(glyphs[2], 3);  // the array is completed
  // Positive sizes scale by the cell height (1000 here): 600 / 1000 x 12 = 7.2 -> 7.
  EXPECT_EQ(face.font->GetCharWidthMP(text, 1, false, nullptr, 12, widths, false), 0);
  // At size 12 the width comes out as 7.
  EXPECT_EQ(widths[0], 7);
}

TEST(TrueTypeClassTest, GlyphWidthsBeyondTheTableTakeTheLastAdvance) {
  pptest::TempDir dir;
  FontSpec spec;
  // Only two advances exist, so glyph 3 takes the last one, 600. At -2000 the units double, 500 to
  // 1000 and 600 to 1200; at size 0, glyph 1 reads 600.
  spec.advances = {500, 600};
  LoadedFace face = LoadSpec(spec, dir);
  ASSERT_EQ(face.result, 0);
  uint16_t glyphs[] = {0, 1, 3};
  uint16_t widths[3] = {};
  EXPECT_EQ(face.font->GetGlyphWidth(glyphs, 3, -2000, widths), 0);
  EXPECT_EQ(widths[0], 1000);
  EXPECT_EQ(widths[2], 1200);
  EXPECT_EQ(face.font->GetGlyphWidth(glyphs, 3, 0, widths), 0);
  EXPECT_EQ(widths[1], 600);
}

TEST(TrueTypeClassTest, DefaultWidthIsTheMostFrequentAdvance) {
  pptest::TempDir dir;
  struct Case {
    int numGlyphs;
    uint16_t width;
  };
  for (Case c : {Case{20, 600}, Case{12, 500}}) {
    FontSpec spec;
    // Ten advances hold 500 four times, 1000 four times and 600 twice. With 20 glyphs the trailing
    // 600 repeats for ten more glyphs, 12 in all, so 600 wins. With 12 glyphs each width appears
    // four times, and 500 is expected.
    spec.advances = {500, 1000, 500, 1000, 500, 1000, 500, 1000, 600, 600};
    spec.numGlyphs = c.numGlyphs;
    LoadedFace face = LoadSpec(spec, dir);
    ASSERT_EQ(face.result, 0);
    uint16_t width = 0;
    EXPECT_EQ(face.font->GetTrueTypeDefaultCharWidth(-1000, &width), 0);
    EXPECT_EQ(width, c.width) << c.numGlyphs;
  }
}

TEST(TrueTypeClassTest, OutlineTextMetricsScaleToTheEm) {
  pptest::TempDir dir;
  FontSpec spec;
  spec.winAscent = 900;
  spec.winDescent = 300;
  // -12 << 16 is -12.0 in 16.16 fixed point.
  spec.italicAngle = -12 << 16;
  LoadedFace face = LoadSpec(spec, dir);
  ASSERT_EQ(face.result, 0);
  zuf::FS_OUTLINETEXTMETRIC tm{};
  ASSERT_EQ(face.font->GetOutlineTextMetrics(&tm, -1000), 0);
  // Values are scaled from an em of 833 to 1000. The leading of 167 is ascent 750 plus descent 250
  // less 833.
  double k = 1000.0 / 833.0;
  EXPECT_EQ(tm.ascent, static_cast<int>(750 * k));
  EXPECT_EQ(tm.descent, static_cast<int>(250 * k));
  EXPECT_EQ(tm.internalLeading, static_cast<int>(167 * k));
  EXPECT_EQ(tm.italic, 1);
  EXPECT_EQ(tm.italicAngle, -15);
  EXPECT_EQ(tm.firstChar, 0x1E);
  EXPECT_EQ(tm.lastChar, 0x7A);
}

TEST(TrueTypeClassTest, FixedWidthComparesLAndM) {
  pptest::TempDir dir;
  FontSpec spec;
  // The l and m characters, 0x6C and 0x6D, map to glyphs 1 and 2. The face counts as fixed width
  // exactly when those two advances match.
  spec.segments = {{0x6C, 0x6D, -0x6B, 0}, {0xFFFF, 0xFFFF, 1, 0}};
  spec.advances = {500, 600, 600, 800};
  EXPECT_TRUE(LoadSpec(spec, dir).font->IsFixedWidthFont());
  spec.advances = {500, 600, 700, 800};
  EXPECT_FALSE(LoadSpec(spec, dir).font->IsFixedWidthFont());
}

TEST(TrueTypeClassTest, EudcLookupWithoutDatabaseFindsNoFont) {
  pptest::TempDir dir;
  LoadedFace face = LoadSpec(FontSpec(), dir);
  zuf::CFS_DualString family(u"x");
  int weight = 0;
  bool italic = false;
  // No EUDC source is set. A non-EUDC character answers 0 and clears the family; 0xE001 answers 1.
  EXPECT_EQ(face.font->GetEudcCharFontInfo(u'A', family, weight, italic), 0);
  EXPECT_TRUE(family.IsEmpty());
  EXPECT_EQ(face.font->GetEudcCharFontInfo(0xE001, family, weight, italic), 1);
}

TEST(TrueTypeClassTest, EudcLookupUsesTheFamilyFontOfTheSource) {
  pptest::TempDir dir;
  FontSpec eudcSpec;
  // The delta maps 0xE000 through 0xE010 to glyphs 1 through 17.
  eudcSpec.segments = {{0xE000, 0xE010, static_cast<int16_t>(-0xDFFF), 0}, {0xFFFF, 0xFFFF, 1, 0}};
  CFS_Truetype eudcFont;
  eudcFont.OpenFontFile(eudcSpec.Write(dir.path(), "eudc.ttf").c_str());
  std::shared_ptr<const zuf::CmapSubtable> cmap;
  // The EUDC font's cmap is loaded once and shared with the source below.
  ASSERT_EQ(eudcFont.LoadEudcCMap(cmap), 0);

  struct Source : zuf::EudcSource {
    std::shared_ptr<const zuf::CmapSubtable> cmap;
    // The source treats 0xE000 up to but not including 0xE100 as EUDC.
    bool IsEudcChar(char16_t c) const override { return c >= 0xE000 && c < 0xE100; }
    bool GetFamilyEudcFont(const zuf::CFS_DualString& family, zuf::EudcFont& out) override {
      if (!family.EqualsWide(u"Test Sans")) return false;
      out.family = zuf::CFS_DualString(u"EUDC Font");
      out.weight = 700;
      out.cmap = cmap;
      return true;
    }
    const zuf::EudcFont* GetSystemEudcFont() override { return nullptr; }
  } source;
  source.cmap = cmap;
  // The source is process-wide, so it is cleared at the end of the test to keep it from reaching
  // the tests that follow.
  zuf::SetEudcSource(&source);
  LoadedFace face = LoadSpec(FontSpec(), dir);
  // The lookup matches on the requested name, so the source's "Test Sans" family applies to this
  // face.
  face.font->SetRequestedName(zuf::CFS_DualString(u"Test Sans"));
  zuf::CFS_DualString family;
  int weight = 0;
  bool italic = true;
  // 0xE005 is in the shared cmap, so the family font's name and weight of 700 come back, and
  // italic is reset to false.
  EXPECT_EQ(face.font->GetEudcCharFontInfo(0xE005, family, weight, italic), 0);
  EXPECT_EQ(Utf8(family), "EUDC Font");
  EXPECT_EQ(weight, 700);
  EXPECT_FALSE(italic);
  // 0xE050 is an EUDC character but has no glyph in that cmap, so the call answers 1.
  EXPECT_EQ(face.font->GetEudcCharFontInfo(0xE050, family, weight, italic), 1);
  zuf::SetEudcSource(nullptr);
}

TEST(TrueTypeClassTest, CopiesShareTablesButNotTheirGsub) {
  LoadedFace face = LoadFace(kDejaVuSans);
  ASSERT_EQ(face.result, 0);
  std::unique_ptr<zuf::CFS_BaseFont> a = face.font->Clone();
  std::unique_ptr<zuf::CFS_BaseFont> b = face.font->Clone();
  // The copy holds the very table object of the master, while each copy gets its own GSUB
  // instance.
  EXPECT_EQ(static_cast<CFS_Truetype*>(a.get())->Tables(), face.font->Tables());
  ASSERT_NE(a->GetGsub(), nullptr);
  EXPECT_NE(a->GetGsub(), b->GetGsub());
  face.font.reset();  // the master may go first; the copies keep the tables
  char16_t text[] = u"A";
  uint16_t width = 0;
  EXPECT_EQ(b->GetCharWidthMP(text, 1, false, nullptr, -1000, &width, false), 0);
  // After the master is gone, the copy still measures A at 684 from the shared tables.
  EXPECT_EQ(width, 684);
}

// Writes font bytes made by a test into the folder; returns the path.
std::string WriteFont(const pptest::TempDir& dir, const char* name, const Bytes& font) {
  // The file is written in binary mode so that the font bytes stay exact.
  std::string path = dir.file(name);
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(font.data(), 1, font.size(), f);
  std::fclose(f);
  return path;
}

TEST(TrueTypeClassTest, TruncatedTableFailsWithReadError) {
  pptest::TempDir dir;
  FontSpec spec;
  Bytes font = spec.Build();
  // With the last 40 bytes removed, the load fails with read status 19, index 72, in GetFontInfo.
  font.resize(font.size() - 40);  // cuts into the last tables
  LoadedFace face = LoadFace(WriteFont(dir, "cut.ttf", font));
  EXPECT_EQ(face.result, 19);
  EXPECT_EQ(face.font->GetErrIndex(), 72);
  EXPECT_EQ(Utf8(face.font->GetErrMsg()), "CFS_Truetype::GetFontInfo");
}

TEST(TrueTypeClassTest, UnreadableFileFailsWithReadError) {
  CFS_Truetype font;
  // A path that cannot be opened makes GetInfo report 19 with index 66.
  font.OpenFontFile("/nonexistent/font.ttf");
  zuf::FS_FACEINFO info;
  EXPECT_EQ(font.GetInfo(&info), 19);
  EXPECT_EQ(font.GetErrIndex(), 66);
}

// A class that offers nothing but what the base gives.
class BareFont : public zuf::CFS_BaseFont {
 public:
  // Clone is the only member the base leaves to subclasses; everything else here comes from
  // CFS_BaseFont.
  std::unique_ptr<zuf::CFS_BaseFont> Clone() const override { return std::make_unique<BareFont>(); }
};

TEST(BaseFontTest, OperationsNotOfferedFailWithFixedPairs) {
  BareFont font;
  char16_t text[] = u"A";
  uint16_t glyph = 0;
  // The base answers 3 with index 38 for glyph lookup and for glyph existence.
  EXPECT_EQ(font.GetTrueTypeGlyphIndex(text, 1, false, nullptr, false, &glyph), 3);
  EXPECT_EQ(font.GetErrIndex(), 38);
  EXPECT_EQ(Utf8(font.GetErrMsg()), "CFS_BaseFont::GetTrueTypeGlyphIndex");
  uint16_t width = 0;
  EXPECT_EQ(font.GetGlyphWidth(&glyph, 1, -1000, &width), 3);
  // The width call reports index 139 under the message of GetFontEmbInfo.
  EXPECT_EQ(font.GetErrIndex(), 139);
  EXPECT_EQ(Utf8(font.GetErrMsg()), "CFS_BaseFont::GetFontEmbInfo");
  // The glyph count is 2 and sets index 45.
  EXPECT_EQ(font.GetGlyphCount(), 2);
  EXPECT_EQ(font.GetErrIndex(), 45);
  EXPECT_EQ(font.QueryGlyphIdExists(1), 3);
  EXPECT_EQ(font.GetErrIndex(), 38);
  zuf::FS_CMemBlock block{};
  // These three return their own fixed codes: 9, 16 and 5.
  EXPECT_EQ(font.GetLatinEmbInfo(&glyph, 1, &block), 9);
  EXPECT_EQ(font.GetCIDSystemInfo(nullptr, nullptr, nullptr), 16);
  EXPECT_EQ(font.QueryOtfTextExist(u'A'), 5);
  // These answer without touching the triple.
  EXPECT_EQ(font.LoadLatinFontStrings(), 9);
  EXPECT_EQ(font.GetErrIndex(), 80);
  EXPECT_EQ(font.GetArabicUnicode(5), 10);
  EXPECT_EQ(font.GetGsub(), nullptr);
  // The base measures characters with status 0.
  EXPECT_EQ(font.GetCharWidthMP(text, 1, false, nullptr, -1000, &width, false), 0);
}

}  // namespace

namespace {

TEST(TrueTypeClassTest, MissingCharactersTakeTheDefaultCharacterGlyph) {
  pptest::TempDir dir;
  FontSpec spec;
  // The default character C stands in for anything unmapped.
  spec.defaultChar = u'C';
  LoadedFace face = LoadFace(spec.Write(dir.path()));
  ASSERT_EQ(face.result, 0);
  char16_t text[] = {u'Z', u'A'};
  uint16_t glyphs[2] = {};
  uint16_t firstMissing = 99;
  EXPECT_EQ(face.font->GetTrueTypeGlyphIndex(text, 2, false, &firstMissing, false, glyphs), -1);
  // Z gets C's glyph 3 and is still reported missing at index 0; its width is C's advance, 800.
  EXPECT_EQ(glyphs[0], 3);
  EXPECT_EQ(glyphs[1], 1);
  EXPECT_EQ(firstMissing, 0);
  uint16_t widths[2] = {};
  EXPECT_EQ(face.font->GetCharWidthMP(text, 2, false, nullptr, -1000, widths, false), -1);
  EXPECT_EQ(widths[0], 800);
}

TEST(TrueTypeClassTest, MortPairsReplaceVerticalGlyphs) {
  pptest::TempDir dir;
  FontSpec spec;
  // 76 zero bytes, followed by the pairs 1 to 3 and 2 to 1 appended as big-endian words.
  Bytes mort(76, 0);
  for (uint16_t v : {1, 3, 2, 1}) PutU16(mort, v);
  spec.extraTables["mort"] = mort;
  LoadedFace face = LoadFace(spec.Write(dir.path()));
  ASSERT_EQ(face.result, 0);
  EXPECT_TRUE(face.font->HasVerticalGlyph());
  uint16_t g = 0;
  // Only the vertical lookup applies the pairs: A's glyph 1 becomes 3, and the horizontal lookup
  // keeps 1.
  EXPECT_EQ(face.font->GetCMapGlyphIndex(u'A', &g, true), 0);
  EXPECT_EQ(g, 3);
  EXPECT_EQ(face.font->GetCMapGlyphIndex(u'A', &g, false), 0);
  EXPECT_EQ(g, 1);

  spec.extraTables["mort"] = Bytes(78, 0);  // not 76 + 4n bytes
  LoadedFace malformed = LoadFace(spec.Write(dir.path()));
  // A malformed mort fails the load with status 1, not 8.
  EXPECT_EQ(malformed.result, 1);
  // The failure says which table was malformed.
  EXPECT_EQ(malformed.font->GetErrIndex(), 12);
  EXPECT_EQ(malformed.font->GetErrMsg().view(), u"CFS_Truetype::LoadMortTable");
}

TEST(TrueTypeClassTest, TableLengthsBeyondTheFileFailWithReadError) {
  for (const char* tag : {"mort", "glyf", "loca"}) {
    SCOPED_TRACE(tag);
    pptest::TempDir dir;
    FontSpec spec;
    // An 80-byte mort puts all three tags into the table directory.
    spec.extraTables["mort"] = Bytes(80, 0);
    Bytes font = spec.Build();
    // The directory entry of the table claims 0xFFFFFFF0 bytes.
    for (size_t at = 12; at + 16 <= font.size(); at += 16) {
      // Directory entries are 16 bytes each, starting at byte 12, and the length field is the last
      // 4 bytes of an entry.
      if (std::memcmp(&font[at], tag, 4) == 0) {
        for (int i = 0; i < 4; ++i) font[at + 12 + i] = i == 3 ? 0xF0 : 0xFF;
      }
    }
    LoadedFace face = LoadFace(WriteFont(dir, "lying.ttf", font));
    // Each inflated length is expected to fail the load as a read error, 19 with index 72.
    EXPECT_EQ(face.result, 19);
    EXPECT_EQ(face.font->GetErrIndex(), 72);
  }
}

TEST(TrueTypeClassTest, WidthsBeyondSixteenBitsAreHeldAtTheLargest) {
  pptest::TempDir dir;
  FontSpec spec;
  spec.unitsPerEm = 16;
  // The em is 16 and glyph 2 (B) advances 8, which is 500 thousandths.
  spec.advances = {500, 60000, 8, 700};
  LoadedFace face = LoadFace(spec.Write(dir.path()));
  ASSERT_EQ(face.result, 0);
  const char16_t text[] = u"AB";
  uint16_t widths[2] = {};
  // At -1000 widths are in thousandths of the em: 60000 / 16 em is far beyond 16 bits.
  ASSERT_EQ(face.font->GetCharWidthMP(text, 2, false, nullptr, -1000, widths, false), 0);
  // A's 60000 units come to 3,750,000 thousandths and are held at 65535, while B's 8 units give
  // 500.
  EXPECT_EQ(widths[0], 65535);
  EXPECT_EQ(widths[1], 500);
}

}  // namespace
