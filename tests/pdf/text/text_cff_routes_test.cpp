// Faces with CFF outlines on each route to the PDF, made with fontTools before the font
// database is built: a name-keyed face as a simple font and on the composite route, a
// CID-keyed face whose CIDs are not its glyph ids, a CFF face in a file named .ttf, one
// glyph reached by two characters, and faces with CFF2 outlines. Every document passes
// the check helper and pdffonts without a word; pdftotext and mutool give the text back
// exactly; fontTools opens each embedded program, and every code the ToUnicode CMap
// names draws the face's glyph for that text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "text_document_fixture.h"

namespace docforge::test {
namespace {

class CffFaces : public testing::Environment {
 public:
  static std::string Folder() { return folder_; }
  void SetUp() override {
    folder_ = dir_.path();
    pptest::CommandResult made =
        pptest::RunCommand({"/usr/bin/python3", pptest::SourcePath("tests/pdf/text/make_cff_faces.py"), folder_});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    setenv("FONTWELL_FONTS_FOLDER", folder_.c_str(), 1);
  }

 private:
  pptest::TempDir dir_;
  static inline std::string folder_;
};
const testing::Environment* const kFaces = testing::AddGlobalTestEnvironment(new CffFaces);

// Opens each embedded CFF program and checks every code of each font's ToUnicode CMap
// that stands for one character: the program's glyph for the code (by CID, or by the
// name the simple font's encoding gives) must draw as the source face's glyph for the
// character, an accented glyph with the base and accent it names. Prints, per font, the program's ROS ("names" for a name-keyed one), its glyph
// count and the codes checked, then any code that draws otherwise.
constexpr const char* kProgramOracle = R"(import io, re, sys, pikepdf
from fontTools.ttLib import TTFont
from fontTools.cffLib import CFFFontSet
from fontTools.encodings.StandardEncoding import StandardEncoding
from fontTools.pens.recordingPen import DecomposingRecordingPen
pdf = pikepdf.open(sys.argv[1])
source = TTFont(sys.argv[2])
cmap = source.getBestCmap()
glyphs = source.getGlyphSet()
def drawn(glyph, glyph_set):
    pen = DecomposingRecordingPen(glyph_set)
    glyph.draw(pen)
    return pen.value
for key, font in sorted(pdf.pages[0].Resources.Font.items()):
    composite = '/DescendantFonts' in font
    descriptor = font.DescendantFonts[0].FontDescriptor if composite else font.FontDescriptor
    cff = CFFFontSet()
    cff.decompile(io.BytesIO(descriptor.FontFile3.read_bytes()), None)
    top = cff.topDictIndex[0]
    names = {}
    if not composite:
        names = {code: name for code, name in enumerate(StandardEncoding) if name != '.notdef'}
        encoding = font.get('/Encoding')
        if isinstance(encoding, pikepdf.Dictionary) and '/Differences' in encoding:
            code = 0
            for item in encoding.Differences:
                if isinstance(item, pikepdf.Name):
                    names[code] = str(item)[1:]
                    code += 1
                else:
                    code = int(item)
    text = font.ToUnicode.read_bytes().decode('latin-1')
    pairs = []
    for block in re.findall(r'beginbfchar(.*?)endbfchar', text, re.S):
        pairs += [(int(c, 16), int(u, 16)) for c, u in re.findall(r'<([0-9A-F]+)> <([0-9A-Fa-f]{4})>', block)]
    for block in re.findall(r'beginbfrange(.*?)endbfrange', text, re.S):
        for first, last, units in re.findall(r'<([0-9A-F]+)> <([0-9A-F]+)> \[([^\]]*)\]', block):
            singles = re.findall(r'<([0-9A-Fa-f]{4})>', units)
            pairs += [(int(first, 16) + i, int(u, 16)) for i, u in enumerate(singles)]
    bad = []
    for code, unit in pairs:
        name = 'cid%05d' % code if composite else names.get(code)
        if name not in top.CharStrings or (drawn(top.CharStrings[name], top.CharStrings) !=
                                           drawn(glyphs[cmap[unit]], glyphs)):
            bad.append('%04X' % code)
    ros = '-'.join(str(x) for x in top.ROS) if hasattr(top, 'ROS') else 'names'
    print(ros, len(top.charset), len(pairs), *bad)
)";

struct RouteCase {
  const char* label;
  const char16_t* face;
  const char* file;        // of the face in the fixture folder
  const char16_t* text;
  const char* expected;    // the text as the readers give it back, without blanks
  const char* font_type;   // as pdffonts names it
  const char* program;     // ROS, glyph count and codes checked, as the oracle prints them
};

std::ostream& operator<<(std::ostream& out, const RouteCase& c) { return out << c.label; }

class CffRouteTest : public testing::TestWithParam<RouteCase> {};

TEST_P(CffRouteTest, EmbeddedSubsetDrawsAndGivesBackEveryText) {
  const RouteCase& c = GetParam();
  TextDocumentFile doc(1);
  // Strict embedding: a face that may be embedded must not be refused.
  EmbedOptions options{};
  options.mode = 1;
  options.strict = 1;
  ASSERT_EQ(pl_PutEmbOpt(doc.h, &options), 0);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, c.face, 16, c.text, 72, 760));
  pptest::CommandResult fonts = pptest::RunCommand({"pdffonts", doc.path()});
  EXPECT_EQ(fonts.err, "");
  // Embedded, subset, with a ToUnicode CMap.
  std::string row = FontRow(fonts.out, "+CffRoute");
  EXPECT_NE(row.find(c.font_type), std::string::npos) << fonts.out;
  EXPECT_NE(row.find("yes yes yes"), std::string::npos) << fonts.out;
  EXPECT_EQ(WithoutBlanks(doc.PdfToText()), c.expected);
  std::string mutool = pptest::RunCommand({"mutool", "draw", "-F", "txt", doc.path()}).out;
  EXPECT_EQ(WithoutBlanks(mutool), c.expected);
  pptest::CommandResult programs = pptest::RunCommand(
      {"/usr/bin/python3", "-c", kProgramOracle, doc.path(), CffFaces::Folder() + "/" + c.file});
  EXPECT_EQ(programs.out, std::string(c.program) + "\n") << programs.err;
}

INSTANTIATE_TEST_SUITE_P(
    Faces, CffRouteTest,
    testing::Values(
        // Name-keyed CFF as a simple font: the subset holds .notdef and the five glyphs.
        RouteCase{"NameKeyedSimple", u"CffRoute Names", "Names.otf", u"Route text", "Routetext", "Type 1C",
                  "names 8 7"},
        // The same program in a file named .ttf takes the same route.
        RouteCase{"CffInTtfFile", u"CffRoute Ttf", "NamesAsTrueType.ttf", u"Route text", "Routetext", "Type 1C",
                  "names 8 7"},
        // A Japanese name-keyed face is written as a CID-keyed program whose CIDs are
        // the codes.
        RouteCase{"NameKeyedComposite", u"CffRoute Kana", "Kana.otf", u"あいうAB", "あいうAB", "CID Type 0C",
                  "Adobe-Identity-0 6 5"},
        // Adobe-Japan1 CIDs unlike the glyph ids: the codes are the program's CIDs.
        RouteCase{"CidKeyedOtherCids", u"CffRoute Cid", "Cid.otf", u"あいうAB", "あいうAB", "CID Type 0C",
                  "Adobe-Identity-0 6 5"},
        // 'A' and the fullwidth 'Ａ' share one glyph: the second gets a second CID.
        RouteCase{"SharedGlyphNameKeyed", u"CffRoute Kana", "Kana.otf", u"AＡあＡA", "AＡあＡA", "CID Type 0C",
                  "Adobe-Identity-0 4 3"},
        RouteCase{"SharedGlyphCidKeyed", u"CffRoute Cid", "Cid.otf", u"AＡあＡA", "AＡあＡA", "CID Type 0C",
                  "Adobe-Identity-0 4 3"},
        // Accented glyphs made by reference to a base and an accent: the simple font's
        // program keeps both under their names; the composite font's draws them flattened.
        RouteCase{"AccentedByReferenceSimple", u"CffRoute Accents", "Accents.otf", u"\u00c0\u00c9B",
                  "\u00c0\u00c9B", "Type 1C", "names 8 3"},
        RouteCase{"AccentedByReferenceComposite", u"CffRoute AccentsKana", "AccentsKana.otf",
                  u"\u3042\u00c0\u00c9", "\u3042\u00c0\u00c9", "CID Type 0C", "Adobe-Identity-0 4 3"},
        // 'g_23' is written as 'g-23' in the /Differences and the subset alike, which no
        // reader takes for a ligature; 'A_B' keeps its name.
        RouteCase{"NamesReadersWouldMisparse", u"CffRoute Underscores", "Underscores.otf", u"\u2708A\u2709\u2708",
                  "\u2708A\u2709\u2708", "Type 1C", "names 4 3"},
        // Glyph names outside the Standard Encoding and the glyph list: the program's own
        // encoding gives each code its glyph, so that FreeType has a character map.
        RouteCase{"NamesNoReaderMaps", u"CffRoute OddNames", "OddNames.otf", u" \u263A \u263A", "\u263A\u263A",
                  "Type 1C", "names 3 2"}),
    [](const testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.label); });

// One glyph shown for several texts through the caller's clusters ('A' and the fullwidth
// 'Ａ' share a glyph): each text keeps its own code, drawing that glyph, so both come back.
TEST(CffRoute, SharedGlyphOfClustersKeepsEachText) {
  const std::u16string text = u"AＡあＡA";
  std::vector<ClusterRecord> clusters;
  for (uint16_t i = 0; i < text.size(); ++i) clusters.push_back({i, i});
  const int32_t count = static_cast<int32_t>(text.size());
  std::vector<uint32_t> glyphs = FaceGlyphEntries(CffFaces::Folder() + "/Kana.otf", "AＡあＡA", 1000);
  ASSERT_EQ(glyphs.size(), text.size());
  ASSERT_EQ(glyphs[0], glyphs[1]);
  for (const char* showing : {"clusters", "glyph ids"}) {
    SCOPED_TRACE(showing);
    TextDocumentFile doc(1);
    FontRequest r = Request(u"CffRoute Kana", 16);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
    if (std::string(showing) == "clusters")
      ASSERT_EQ(pl_ShowTextU2(doc.h, text.c_str(), text.c_str(), count, clusters.data()), 0);
    else
      ASSERT_EQ(pl_ShowTextGI(doc.h, text.c_str(), count, glyphs.data(), count, clusters.data()), 0);
    ASSERT_EQ(doc.Close(), 0);
    pptest::ExpectValidPdf(doc.path());
    pptest::CommandResult fonts = pptest::RunCommand({"pdffonts", doc.path()});
    EXPECT_EQ(fonts.err, "");
    EXPECT_NE(FontRow(fonts.out, "+CffRoute").find("CID Type 0C"), std::string::npos) << fonts.out;
    EXPECT_EQ(WithoutBlanks(doc.PdfToText()), "AＡあＡA");
    EXPECT_EQ(WithoutBlanks(pptest::RunCommand({"mutool", "draw", "-F", "txt", doc.path()}).out), "AＡあＡA");
    pptest::CommandResult programs = pptest::RunCommand(
        {"/usr/bin/python3", "-c", kProgramOracle, doc.path(), CffFaces::Folder() + "/Kana.otf"});
    EXPECT_EQ(programs.out, "Adobe-Identity-0 4 3\n") << programs.err;
  }
}

// Faces with CFF2 outlines are not listed: fontwell writes no CFF2 program, so a request
// for one is answered with the code of a face that is not installed, whatever the file's
// name, and a message that names the outlines.
TEST(CffRoute, FacesWithCff2OutlinesAreRefusedAtTheSelection) {
  for (const char16_t* face : {u"CffRoute Two", u"CffRoute TwoTtf"}) {
    TextDocumentFile doc(1);
    FontRequest r = Request(face, 16);
    EXPECT_EQ(pl_SetFont(doc.h, &r), 1001);
    const std::u16string message = pl_GetErrorMessage(doc.h);
    EXPECT_NE(message.find(face), std::u16string::npos);
    EXPECT_NE(message.find(u"CFF2 outlines are not read"), std::u16string::npos);
    EXPECT_EQ(message.find(u"no installed face"), std::u16string::npos);
  }
}

// An accented glyph made by reference draws in both readers on both routes, as the
// simple font's program and flattened in the composite font's.
TEST(CffRoute, AccentedGlyphsByReferenceDrawInEveryReader) {
  for (const char16_t* face : {u"CffRoute Accents", u"CffRoute AccentsKana"}) {
    SCOPED_TRACE(face[9] == 'A' && face[16] == 'K' ? "composite" : "simple");
    TextDocumentFile doc(1);
    ASSERT_NO_FATAL_FAILURE(WriteText(doc, face, 48, u"\u00c0", 72, 700));
    EXPECT_EQ(WithoutBlanks(doc.PdfToText()), "\u00c0");
    EXPECT_GT(DarkPixels(doc.path(), false), 100);
    EXPECT_GT(DarkPixels(doc.path(), true), 100);
  }
}

// A glyph whose charstring cannot be run is a missing glyph: its character is reported,
// drawn as .notdef and read back as itself, and every reader reads the document without
// a complaint.
TEST(CffRoute, GlyphThatCannotBeDrawnIsAMissingGlyph) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"CffRoute Broken", 16);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  EXPECT_EQ(pl_ShowTextU(doc.h, u"Bxe"), 0);
  uint16_t missing = 0;
  EXPECT_EQ(pl_GetMissGlyphChar(doc.h, &missing), 0);
  EXPECT_EQ(missing, u'x');
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdfShowing(doc.path(), u"Bxe");
  EXPECT_EQ(WithoutBlanks(doc.PdfToText()), "Bxe");
  EXPECT_GT(DarkPixels(doc.path(), true), 0);
  EXPECT_GT(DarkPixels(doc.path(), false), 0);
}

// Shown by glyph id on the composite route, a glyph whose charstring cannot be run is
// written empty and reported missing by its glyph id, never refused whatever the
// missing-glyph option; its text still comes back and the other glyphs draw.
TEST(CffRoute, GlyphIdThatCannotBeDrawnIsReportedMissing) {
  const std::u16string text = u"あいう";
  const std::vector<uint32_t> glyphs = FaceGlyphEntries(CffFaces::Folder() + "/BrokenKana.otf", "あいう", 1000);
  ASSERT_EQ(glyphs.size(), text.size());
  const ClusterRecord clusters[] = {{0, 0}, {1, 1}, {2, 2}};
  for (int32_t refuse : {0, 1}) {
    SCOPED_TRACE(refuse);
    TextDocumentFile doc(1);
    ASSERT_EQ(pl_PutMissGlyphOpt(doc.h, refuse), 0);
    FontRequest r = Request(u"CffRoute BrokenKana", 16);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
    EXPECT_EQ(pl_ShowTextGI(doc.h, text.c_str(), 3, glyphs.data(), 3, clusters), 0);
    uint16_t missing = 0;
    EXPECT_EQ(pl_GetMissGlyphChar(doc.h, &missing), 0);
    EXPECT_EQ(missing, glyphs[1] & 0xFFFF);
    ASSERT_EQ(doc.Close(), 0);
    pptest::ExpectValidPdf(doc.path());
    pptest::CommandResult fonts = pptest::RunCommand({"pdffonts", doc.path()});
    EXPECT_EQ(fonts.err, "");
    EXPECT_NE(FontRow(fonts.out, "+CffRoute").find("CID Type 0C"), std::string::npos) << fonts.out;
    EXPECT_EQ(WithoutBlanks(doc.PdfToText()), "あいう");
    EXPECT_EQ(WithoutBlanks(pptest::RunCommand({"mutool", "draw", "-F", "txt", doc.path()}).out), "あいう");
    EXPECT_GT(DarkPixels(doc.path(), true), 0);
    EXPECT_GT(DarkPixels(doc.path(), false), 0);
  }
}

// Text made only of characters the face lacks embeds a program of .notdef alone, which
// readers still map: every reader takes the file without a word.
TEST(CffRoute, SubsetOfNotdefAloneIsMappable) {
  for (const char16_t* face : {u"CffRoute Names", u"CffRoute OddNames"}) {
    TextDocumentFile doc(1);
    ASSERT_NO_FATAL_FAILURE(WriteText(doc, face, 16, u"\u2708\u2708", 72, 700));
    pptest::CommandResult fonts = pptest::RunCommand({"pdffonts", doc.path()});
    EXPECT_EQ(fonts.err, "");
    EXPECT_NE(FontRow(fonts.out, "+CffRoute").find("Type 1C"), std::string::npos) << fonts.out;
  }
}

// A CFF table must hold exactly one font: a face whose table names two is refused, as a
// face that is installed but cannot be used, and the document goes on.
TEST(CffRoute, TableNamingTwoFontsIsRefusedAtTheSelection) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"CffRoute TwoFonts", 16);
  EXPECT_EQ(pl_SetFont(doc.h, &r), 1025);
  const std::u16string_view message = pl_GetErrorMessage(doc.h);
  EXPECT_NE(message.find(u"CffRoute TwoFonts"), std::u16string_view::npos);
  EXPECT_NE(message.find(u"the face is installed"), std::u16string_view::npos);
  EXPECT_EQ(doc.Close(), 0);
}

}  // namespace
}  // namespace docforge::test
