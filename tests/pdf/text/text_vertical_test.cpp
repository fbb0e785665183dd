// Vertical writing: wide characters in the face's vertical form, narrow (half-width)
// characters turned along the column in the horizontal form, and the vertical metrics
// of the CIDFont, judged by poppler and pikepdf.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "text/font_output.h"
#include "text_document_fixture.h"

namespace docforge::test {
namespace {

// The glyph boxes that pdftotext -bbox reports for the page: (xMin, yMin, xMax, yMax).
std::vector<std::array<double, 4>> GlyphBoxes(TextDocumentFile& doc) {
  std::string xml = doc.Run({"pdftotext", "-bbox"});
  std::vector<std::array<double, 4>> boxes;
  auto attribute = [&](size_t at, const std::string& name) {
    size_t start = xml.find(name + "=\"", at) + name.size() + 2;
    return std::stod(xml.substr(start, xml.find('"', start) - start));
  };
  for (size_t at = xml.find("<word "); at != std::string::npos; at = xml.find("<word ", at + 1))
    boxes.push_back({attribute(at, "xMin"), attribute(at, "yMin"), attribute(at, "xMax"), attribute(at, "yMax")});
  return boxes;
}

// The dark pixels' column range of a gray PGM rendering at 72 dpi: (left, right).
std::pair<int, int> InkColumns(const std::string& pgm) {
  std::istringstream in(pgm);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int left = w, right = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (static_cast<unsigned char>(pixels[static_cast<size_t>(y * w + x)]) < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return {left, right};
}

class NarrowInColumnTest : public testing::TestWithParam<int32_t> {};

TEST_P(NarrowInColumnTest, NarrowCharactersAreTurnedInTheHorizontalFormAndStayInTheColumn) {
  TextDocumentFile doc(GetParam());
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, u"IPAGothic", 20, u"縦Ab書ｶﾅ字", 300, 760, true));
  std::string encodings = doc.Encodings();
  // Wide characters in the vertical form, Latin and half-width katakana in the horizontal one.
  EXPECT_NE(encodings.find("-V\n"), std::string::npos) << encodings;
  EXPECT_NE(encodings.find("-H\n"), std::string::npos) << encodings;
  std::string content = doc.Content();
  EXPECT_NE(content.find("0 -1 1 0 "), std::string::npos) << content;  // turned by -90 degrees
  std::string text = doc.Run({"pdftotext", "-raw"});
  for (const char* part : {"縦", "Ab", "書", "ｶﾅ", "字"}) EXPECT_NE(text.find(part), std::string::npos) << text;
  // Every glyph lies below the one before it, inside one column around x = 300.
  std::vector<std::array<double, 4>> boxes = GlyphBoxes(doc);
  ASSERT_GE(boxes.size(), 3u) << doc.Run({"pdftotext", "-bbox"});
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_GT(boxes[i][0], 300 - 21) << i;
    EXPECT_LT(boxes[i][2], 300 + 21) << i;
    if (i > 0) {
      EXPECT_GE(boxes[i][1], boxes[i - 1][1]) << i;
    }
  }
  std::pair<int, int> ink = InkColumns(pptest::RunCommand({"pdftoppm", "-r", "72", "-gray", doc.path()}).out);
  EXPECT_GE(ink.first, 300 - 21);
  EXPECT_LE(ink.second, 300 + 21);
}

INSTANTIATE_TEST_SUITE_P(IdentityAndPredefinedCMaps, NarrowInColumnTest, testing::Values(1, 0));

class VerticalMetricsTest : public testing::TestWithParam<int32_t> {};

TEST_P(VerticalMetricsTest, VerticalFormCarriesItsOriginAndAdvanceAsDW2) {
  TextDocumentFile doc(GetParam());
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, u"IPAGothic", 14, u"縦書き", 300, 700, true));
  std::string metrics = pptest::RunCommand({"/usr/bin/python3", "-c",
                                            "import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\n"
                                            "for k,f in pdf.pages[0].Resources.Font.items():\n"
                                            "  d=f.DescendantFonts[0] if '/DescendantFonts' in f else None\n"
                                            "  if d is None: continue\n"
                                            "  e=f.Encoding\n"
                                            "  w=str(e.CMapName if isinstance(e,pikepdf.Stream) else e).endswith('-V')\n"
                                            "  print(w, [int(v) for v in d.DW2] if '/DW2' in d else None, '/W2' in d)",
                                            doc.path()})
                            .out;
  // The origin is the face's vertical origin (its typographic ascender, 1802 of 2048 units
  // in IPA Gothic), the advance one em.
  EXPECT_NE(metrics.find("True [880, -1000] False"), std::string::npos) << metrics;
  EXPECT_EQ(metrics.find("False ["), std::string::npos) << metrics;  // horizontal forms have none
}

INSTANTIATE_TEST_SUITE_P(IdentityAndPredefinedCMaps, VerticalMetricsTest, testing::Values(1, 0));

// Where mupdf puts each character's origin down the page (mutool stext, points from the
// top), in the order shown.
std::vector<double> OriginsDown(TextDocumentFile& doc) {
  const std::string xml = doc.Run({"mutool", "draw", "-q", "-F", "stext", "-o", "-"});
  std::vector<double> origins;
  for (size_t at = xml.find("<char "); at != std::string::npos; at = xml.find("<char ", at + 1)) {
    const size_t y = xml.find(" y=\"", at) + 4;
    origins.push_back(std::stod(xml.substr(y, xml.find('"', y) - y)));
  }
  return origins;
}

// Upright glyphs stand where the face puts their vertical origin (Noto Sans CJK's em box
// reaches 880 units up, its horizontal ascent 1160): each kana's origin, on the baseline
// of its em box, lies above the turned Latin letters after it, so that no glyph reaches
// into the next one's place.
TEST(VerticalMetrics, UprightGlyphsOfAColumnStayAboveTheLettersAfterThem) {
  for (const char16_t* face : {u"Noto Sans CJK JP", u"IPAGothic"}) {
    SCOPED_TRACE(face[0] == u'N' ? "Noto Sans CJK JP" : "IPAGothic");
    TextDocumentFile doc(1);
    ASSERT_NO_FATAL_FAILURE(WriteText(doc, face, 20, u"漢字かなCD", 300, 760, true));
    const std::vector<double> origins = OriginsDown(doc);
    ASSERT_EQ(origins.size(), 6u) << doc.Run({"mutool", "draw", "-q", "-F", "stext", "-o", "-"});
    for (size_t i = 1; i < origins.size(); ++i) EXPECT_LT(origins[i - 1], origins[i]) << i;
  }
}

TEST(VerticalMetrics, GlyphsShownWithOtherAdvancesGetW2Entries) {
  std::map<uint32_t, int32_t> advances = {{10, 500}, {11, 600}, {20, 800}};
  std::map<uint32_t, UsedCode> used = {{10, {0, 10, 1000}}, {20, {0, 20, 400}}};
  std::vector<WidthEntry> w2 = BuildW2Array(advances, used, 1000, 880);
  ASSERT_EQ(w2.size(), 2u);
  EXPECT_EQ(w2[0].first, 10);
  EXPECT_EQ(w2[0].widths, (std::vector<int32_t>{-500, 500, 880, -600, 500, 880}));
  EXPECT_EQ(w2[1].first, 20);
  EXPECT_EQ(w2[1].widths, (std::vector<int32_t>{-800, 200, 880}));
}

TEST(VerticalMetrics, VerticalGlyphTextWritesW2ThatReadersAccept) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"IPAGothic", 14);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_SetWriteDirect(doc.h, 1, 0), 0);
  std::string ids = pptest::RunCommand({"/usr/bin/python3", "-c",
                                        "from fontTools.ttLib import TTFont\n"
                                        "f=TTFont('/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf')\n"
                                        "m=f.getBestCmap()\nprint(' '.join(str(f.getGlyphID(m[ord(c)])) "
                                        "for c in '縦書'))"})
                        .out;
  std::vector<uint32_t> glyphs;
  size_t space = ids.find(' ');
  glyphs.push_back((800u << 16) | static_cast<uint32_t>(std::stoul(ids.substr(0, space))));
  glyphs.push_back((1000u << 16) | static_cast<uint32_t>(std::stoul(ids.substr(space + 1))));
  std::vector<ClusterRecord> clusters = {{0, 0}, {1, 1}};
  ASSERT_EQ(pl_TextTo(doc.h, 300, 700), 0);
  ASSERT_EQ(pl_ShowTextGI(doc.h, u"縦書", 2, glyphs.data(), 2, clusters.data()), 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  std::string w2 = pptest::RunCommand({"/usr/bin/python3", "-c",
                                       "import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\n"
                                       "for k,f in pdf.pages[0].Resources.Font.items():\n"
                                       "  d=f.DescendantFonts[0]\n"
                                       "  if '/W2' in d: print([int(v) for v in d.W2[1]])",
                                       doc.path()})
                           .out;
  EXPECT_NE(w2.find("[-800, "), std::string::npos) << w2;
}

// The character, its vertical glyph, its horizontal glyph and the code the vertical form
// wrote for it, as tests/support/vertical_codes.py reads them.
struct ColumnCode {
  std::string character;
  int vertical = 0, horizontal = 0, written = 0;
};

std::vector<ColumnCode> ColumnCodes(const std::string& pdf, const std::string& face_file, const std::string& family,
                                    const std::string& text) {
  const std::string script = pptest::SourcePath("tests/support/vertical_codes.py");
  std::istringstream lines(pptest::RunCommand({"/usr/bin/python3", script, pdf, face_file, family, text}).out);
  std::vector<ColumnCode> codes;
  for (ColumnCode c; lines >> c.character >> c.vertical >> c.horizontal >> c.written;) codes.push_back(c);
  return codes;
}

struct VerticalFace {
  const char16_t* face;
  const char* file;
  const char* family;
};

class VerticalGlyphTest : public testing::TestWithParam<VerticalFace> {};

// Punctuation, brackets and the long vowel mark turn or move in a column: the vertical form
// writes the glyphs the face's 'vert' feature gives for them, not the horizontal ones.
TEST_P(VerticalGlyphTest, ColumnFormWritesTheFacesVerticalGlyphs) {
  TextDocumentFile doc(1);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, GetParam().face, 20, u"縦、「ー」。", 300, 760, true));
  EXPECT_EQ(WithoutBlanks(doc.PdfToText()), "縦、「ー」。");
  std::vector<ColumnCode> codes = ColumnCodes(doc.path(), GetParam().file, GetParam().family, "縦、「ー」。");
  ASSERT_EQ(codes.size(), 6u);
  int turned = 0;
  for (const ColumnCode& c : codes) {
    EXPECT_EQ(c.written, c.vertical) << c.character << " horizontal glyph " << c.horizontal;
    turned += c.vertical != c.horizontal;
  }
  EXPECT_EQ(turned, 5) << "the face turns every mark but the kanji";
}

INSTANTIATE_TEST_SUITE_P(
    TrueTypeAndCidKeyedCff, VerticalGlyphTest,
    testing::Values(VerticalFace{u"IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "IPAGothic"},
                    VerticalFace{u"Noto Sans CJK JP", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                                 "Noto Sans CJK JP"}));

}  // namespace
}  // namespace docforge::test
