// Glyph outlines through the parser: every glyph of DejaVu Sans decomposes into the
// segments FreeType's own FT_Outline_Decompose gives; collection faces by index.
#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <vector>

#include "font_fixtures.h"
#include "programs/outline/ctype1_parser.h"
#include "sfnt_builder.h"
#include "temp_dir.h"

using namespace fonttest;

namespace {

// One outline segment: type 0 is a line, 1 a conic and 2 a cubic, as Decompose assigns them; xy
// holds the control points and the end point, never the start.
struct Segment {
  int type;
  std::vector<long> xy;  // control points and end
  bool operator==(const Segment& o) const { return type == o.type && xy == o.xy; }
};
using Contour = std::vector<Segment>;

// Collects FreeType's decomposition into contours. funcs{} zeroes shift and delta, so coordinates
// arrive unchanged; move_to opens a new contour without storing its point, so contours compare by
// their segments only.
std::vector<Contour> Decompose(FT_Outline* outline) {
  std::vector<Contour> contours;
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector*, void* user) {
    static_cast<std::vector<Contour>*>(user)->emplace_back();
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* user) {
    static_cast<std::vector<Contour>*>(user)->back().push_back({0, {to->x, to->y}});
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
    static_cast<std::vector<Contour>*>(user)->back().push_back({1, {c->x, c->y, to->x, to->y}});
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<std::vector<Contour>*>(user)->back().push_back(
        {2, {c1->x, c1->y, c2->x, c2->y, to->x, to->y}});
    return 0;
  };
  // EXPECT rather than ASSERT: a failed decomposition is recorded, but whatever was collected is
  // still returned.
  EXPECT_EQ(FT_Outline_Decompose(outline, &funcs, &contours), 0);
  return contours;
}

// Converts the library's outline into the same shape Decompose gives. A segment of type t has t +
// 2 points, with x[0], y[0] as its start, so p begins at 1; a conic (type 1) copies x[1], y[1],
// x[2], y[2].
std::vector<Contour> FromInfo(const zuf::FS_TYPE1_GLYF_INFO& info) {
  std::vector<Contour> contours;
  for (int k = 0; k < info.contourCount; ++k) {
    Contour c;
    const zuf::FS_OUTLINE_CONTOUR& src = info.contours[k];
    for (int i = 0; i < src.count; ++i) {
      const zuf::FS_OUTLINE_SEGMENT& s = src.segments[i];
      int points = s.type + 2;
      Segment seg{s.type, {}};
      for (int p = 1; p < points; ++p) {
        seg.xy.push_back(s.x[p]);
        seg.xy.push_back(s.y[p]);
      }
      c.push_back(seg);
    }
    contours.push_back(c);
  }
  return contours;
}

// Owns an FS_TYPE1_GLYF_INFO and releases it with FreeType1GlyfInfo when the scope ends, including
// on an early ASSERT return.
struct GlyfInfo {
  zuf::FS_TYPE1_GLYF_INFO info{};
  ~GlyfInfo() { zuf::FreeType1GlyfInfo(&info); }
};

TEST(OutlineTest, EveryDejaVuGlyphMatchesFreeTypeDecomposition) {
  LoadedFace face = LoadFace(kDejaVuSans);
  ASSERT_EQ(face.result, 0);
  std::unique_ptr<zuf::CFS_BaseFont> handle = face.font->Clone();

  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face ft = nullptr;
  ASSERT_EQ(FT_New_Face(lib, kDejaVuSans, 0, &ft), 0);
  int mismatches = 0, segments = 0;
  for (FT_Long g = 0; g < ft->num_glyphs; ++g) {
    zuf::PfbBoundaryBox box{};
    zuf::PfbGlyphMetrics metrics{};
    GlyfInfo info;
    // The box filled here is compared below with FreeType's face-wide bbox, not with a per-glyph
    // box.
    ASSERT_EQ(handle->GetCharFontInfo4GIndex(static_cast<int>(g), box, metrics, info.info), 0) << g;
    // FT_LOAD_NO_SCALE keeps FreeType in font units, so its outline and advance are compared
    // unscaled with the parser's.
    ASSERT_EQ(FT_Load_Glyph(ft, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE), 0);
    std::vector<Contour> expected = Decompose(&ft->glyph->outline);
    std::vector<Contour> got = FromInfo(info.info);
    for (const Contour& c : got) segments += static_cast<int>(c.size());
    if (got != expected || metrics.horiAdvance != ft->glyph->metrics.horiAdvance ||
        box.xMax != ft->bbox.xMax) {
      if (++mismatches < 5) ADD_FAILURE() << "glyph " << g;
    }
  }
  EXPECT_EQ(mismatches, 0);
  // Over 100000 segments shows that real outlines were compared, not empty ones on both sides.
  EXPECT_GT(segments, 100000);
  FT_Done_Face(ft);
  FT_Done_FreeType(lib);
}

TEST(OutlineTest, ContourStartsFollowTheOnCurveRules) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> points;
    std::vector<bool> onCurve;
    std::vector<int> types;
    std::pair<int, int> start;
  };
  // Each case fixes the start of the first segment. With no on-curve point the start is the
  // midpoint of the last and first points: (0, 401) and (0, 0) give (0, 200). When only the first
  // point is off-curve, the start is the last point, (0, 300).
  std::vector<Case> cases = {
      {"triangle", {{0, 0}, {500, 0}, {250, 500}}, {true, true, true}, {0, 0, 0}, {0, 0}},
      {"square repeating its first point",
       {{0, 0}, {400, 0}, {400, 400}, {0, 400}, {0, 0}},
       {true, true, true, true, true},
       {0, 0, 0, 0, 0},
       {0, 0}},
      {"all conic controls", {{0, 0}, {400, 0}, {400, 400}, {0, 401}}, {false, false, false, false},
       {1, 1, 1, 1}, {0, 200}},
      {"conic first, on-curve last", {{100, 0}, {400, 300}, {0, 300}}, {false, true, true}, {1, 0}, {0, 300}},
  };
  pptest::TempDir dir;
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  for (const Case& c : cases) {
    FontSpec spec;
    // Only glyph 1 is replaced; the rest of the default FontSpec stays as it is.
    spec.glyphs[1] = ContourGlyph(c.points, c.onCurve);
    std::string path = spec.Write(dir.path(), "outline.ttf");
    zuf::CType1Parser parser(path.c_str(), nullptr);
    ASSERT_EQ(parser.LoadGlyph(1, false), 0) << c.name;
    // DecomposeContour for contour 0 must run before NextSegment yields anything.
    ASSERT_EQ(parser.DecomposeContour(0), 0) << c.name;
    std::vector<int> types;
    int32_t type = 0, xy[8];
    bool first = true;
    while (parser.NextSegment(type, xy)) {
      types.push_back(type);
      if (first) {
        EXPECT_EQ(std::make_pair(int(xy[0]), int(xy[1])), c.start) << c.name;
      }
      first = false;
    }
    EXPECT_EQ(types, c.types) << c.name;
    FT_Face ft = nullptr;
    ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &ft), 0);
    ASSERT_EQ(FT_Load_Glyph(ft, 1, FT_LOAD_NO_SCALE), 0);
    // The glyph is loaded again, so FillGlyfInfo works from a fresh load rather than after the
    // segment walk above.
    ASSERT_EQ(parser.LoadGlyph(1, false), 0);
    GlyfInfo info;
    ASSERT_EQ(parser.FillGlyfInfo(info.info), 0);
    EXPECT_EQ(FromInfo(info.info), Decompose(&ft->glyph->outline)) << c.name;
    FT_Done_Face(ft);
  }
  FT_Done_FreeType(lib);
}

TEST(OutlineTest, CharacterOutlineUsesTheCharacterGlyph) {
  LoadedFace face = LoadFace(kLiberationSans);
  ASSERT_EQ(face.result, 0);
  zuf::PfbBoundaryBox box{};
  zuf::PfbGlyphMetrics metrics{};
  GlyfInfo o, space;
  ASSERT_EQ(face.font->GetCharFontInfo(u'O', box, metrics, o.info, false), 0);
  // 'O' has an outer and an inner contour; the space glyph has none, and its contours pointer is
  // then left null.
  EXPECT_EQ(o.info.contourCount, 2);
  EXPECT_EQ(metrics.horiAdvance, 1593);
  ASSERT_EQ(face.font->GetCharFontInfo(u' ', box, metrics, space.info, false), 0);
  EXPECT_EQ(space.info.contourCount, 0);
  EXPECT_EQ(space.info.contours, nullptr);
}

TEST(OutlineTest, CollectionFaceIsOpenedByItsIndex) {
  OracleFacts facts = RunOracle(kWqyZenHei, 1);
  // The face offset for face 1 comes from the oracle, while FreeType below is opened by the index
  // itself.
  LoadedFace face = LoadFace(kWqyZenHei, static_cast<uint32_t>(std::stoul(OracleValue(facts, "faceoffset"))));
  ASSERT_EQ(face.result, 0);
  // The second face shares the family's first word with the first one; the outline
  // parser must still read face 1.
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face ft = nullptr;
  ASSERT_EQ(FT_New_Face(lib, kWqyZenHei, 1, &ft), 0);
  FT_UInt g = FT_Get_Char_Index(ft, 'M');
  ASSERT_EQ(FT_Load_Glyph(ft, g, FT_LOAD_NO_SCALE), 0);
  zuf::PfbBoundaryBox box{};
  zuf::PfbGlyphMetrics metrics{};
  GlyfInfo info;
  ASSERT_EQ(face.font->GetCharFontInfo(u'M', box, metrics, info.info, false), 0);
  EXPECT_EQ(metrics.horiAdvance, ft->glyph->metrics.horiAdvance);
  EXPECT_EQ(FromInfo(info.info), Decompose(&ft->glyph->outline));
  FT_Done_Face(ft);
  FT_Done_FreeType(lib);
}

TEST(OutlineTest, ParserWithUnknownFamilyStaysOnTheLastFace) {
  zuf::CType1Parser parser(kWqyZenHei, "No Such Family");
  // An unknown family name still leaves the parser with a face and a nonzero glyph count.
  ASSERT_TRUE(parser.HasFace());
  zuf::CType1Parser first(kWqyZenHei, nullptr, 0);
  EXPECT_GT(parser.GetGlyphCount(), 0);
  std::string windowsStyle = kDejaVuSans;
  for (char& c : windowsStyle)
    if (c == '/') c = '\\';
  // A path with backslash separators still opens.
  EXPECT_TRUE(zuf::CType1Parser(windowsStyle.c_str(), nullptr).HasFace());
  zuf::CType1Parser missing("/nonexistent.ttf", nullptr);
  // A file that cannot be opened gives no face and zero counts rather than failing these calls.
  EXPECT_FALSE(missing.HasFace());
  EXPECT_EQ(missing.GetContourCount(), 0);
  EXPECT_EQ(missing.GetGlyphCount(), 0);
  zuf::UnicodeGlyphPair pairs[4];
  EXPECT_EQ(missing.GetUnicodeMap(pairs, 4), 1);
}

TEST(OutlineTest, ReloadingResetsTheIteration) {
  zuf::CType1Parser parser(kDejaVuSans, nullptr);
  ASSERT_EQ(parser.LoadGlyph(parser.GetCharIndex('A'), false), 0);
  ASSERT_EQ(parser.DecomposeContour(0), 0);
  int32_t type = 0, xy[8];
  // NextSegment returns 1 while a segment is available.
  EXPECT_EQ(parser.NextSegment(type, xy), 1);
  ASSERT_EQ(parser.LoadGlyph(parser.GetCharIndex('B'), false), 0);
  // Loading another glyph ends the earlier walk: NextSegment gives 0 until DecomposeContour is
  // called again.
  EXPECT_EQ(parser.NextSegment(type, xy), 0);
  // Contour indices run from 0 to GetContourCount() - 1; one past the end returns 1 instead of 0.
  EXPECT_EQ(parser.DecomposeContour(parser.GetContourCount()), 1);
}

TEST(OutlineTest, GlyphNamesAndCharacterWalk) {
  zuf::CType1Parser parser(kDejaVuSans, nullptr);
  char name[64];
  uint32_t a = parser.GetCharIndex('A');
  ASSERT_EQ(parser.GetGlyphName(a, name), 0);
  EXPECT_STREQ(name, "A");
  // The name lookup and the index lookup must be inverse for "A".
  EXPECT_EQ(parser.GetNameIndex("A"), a);
  parser.GetGlyphCount();
  EXPECT_EQ(parser.GetCharCodeOfGlyph(static_cast<int>(a)), uint32_t('A'));
  // A negative glyph index gives character code 0.
  EXPECT_EQ(parser.GetCharCodeOfGlyph(-1), 0u);
}

}  // namespace
