// Text in Type 1 faces registered through AFM metrics: characters beyond one group of
// 255 codes open a second font per group, each with its /Differences, subset program and
// ToUnicode, judged by pdffonts, pdftotext, fontTools and the check helper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "text_document_fixture.h"

namespace docforge::test {
namespace {

constexpr const char* kUrw = "/usr/share/fonts/type1/urw-base35/";

class Type1Folder : public testing::Environment {
 public:
  static std::string Folder() { return folder_; }
  void SetUp() override {
    std::string folder = dir_.file("fonts");
    folder_ = folder;
    pptest::RunCommand({"mkdir", "-p", folder});
    // The second is a raw program whose line end behind "closefile" encrypts to the digit 0.
    for (const char* face : {"NimbusSans-Regular", "NimbusMonoPS-Italic"})
      for (const char* ext : {".afm", ".t1"})
        pptest::RunCommand({"ln", "-s", std::string(kUrw) + face + ext, folder + "/"});
    // A name-keyed CFF face of the same foundry.
    pptest::RunCommand({"ln", "-s", "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf", folder + "/"});
    // A name-keyed CFF face whose cmap reaches no ligature, as no installed face has one.
    pptest::RunCommand({"/usr/bin/python3", "-c",
                        "import sys\n"
                        "from fontTools.ttLib import TTFont\n"
                        "f=TTFont(sys.argv[1])\n"
                        "for t in f['cmap'].tables:\n"
                        "  for u in (0xFB01, 0xFB02): t.cmap.pop(u, None)\n"
                        "for n in f['name'].names:\n"
                        "  if n.nameID in (1, 16): n.string='Cmapless Gothic'\n"
                        "  elif n.nameID == 4: n.string='Cmapless Gothic Book'\n"
                        "f.save(sys.argv[2])\n",
                        "/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf", folder + "/CmaplessGothic.otf"});
    // The face it was made from, whose cmap reaches the ligature.
    pptest::RunCommand({"ln", "-s", "/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf", folder + "/"});
    // No PFM is installed: FontForge writes one beside the program it generates.
    pptest::RunCommand({"fontforge", "-quiet", "-lang=ff", "-c",
                        "Open($1); SetFontNames(\"PfmSans-Regular\", \"Pfm Sans\", \"Pfm Sans\"); Generate($2, \"\", 0x02)",
                        std::string(kUrw) + "NimbusSans-Regular.t1", folder + "/PfmSans.pfb"});
    // A face with a glyph whose name readers take for a ligature they cannot parse.
    pptest::RunCommand({"fontforge", "-quiet", "-lang=ff", "-c",
                        "Open($1); SetFontNames(\"UnderSans-Regular\", \"Under Sans\", \"Under Sans\"); "
                        "Select(\"onesuperior\"); SetGlyphName(\"g_23\", 0); Generate($2, \"\", 0x01)",
                        std::string(kUrw) + "NimbusSans-Regular.t1", folder + "/UnderSans.pfb"});
    // A face whose accented letters are made by reference to a base and an accent.
    pptest::RunCommand({"/usr/bin/python3", pptest::SourcePath("tests/pdf/text/make_seac_type1.py"),
                        std::string(kUrw) + "NimbusSans-Regular.t1", std::string(kUrw) + "NimbusSans-Regular.afm",
                        folder});
    // Programs as type-design tools write them: hexadecimal data on the eexec line, an
    // encoding built without "dup" lines, a ligature name of glyphs no face has.
    pptest::RunCommand({"/usr/bin/python3", pptest::SourcePath("tests/pdf/text/make_type1_forms.py"),
                        std::string(kUrw) + "NimbusSans-Regular.t1", std::string(kUrw) + "NimbusSans-Regular.afm",
                        folder});
    UseOnlyFontFolder(dir_.file("font-config.xml"), folder);
  }

 private:
  pptest::TempDir dir_;
  static inline std::string folder_;
};

const testing::Environment* const kFolder = testing::AddGlobalTestEnvironment(new Type1Folder);

// Latin text, then the Latin Extended-A and Cyrillic letters: more characters beyond the
// Standard Encoding than the first group has codes for.
std::u16string TwoGroupText() {
  std::u16string text = u"Hello World ";
  for (char16_t c = 0x100; c < 0x180; ++c) text += c;
  for (char16_t c = 0x410; c < 0x450; ++c) text += c;
  return text;
}

std::string Utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void CheckTwoGroups(TextDocumentFile& doc, const std::u16string& text) {
  // Both groups: Type 1, embedded, subset, with ToUnicode.
  std::string fonts = doc.PdfFonts();
  int rows = 0;
  for (size_t at = fonts.find("+NimbusSans-Regular"); at != std::string::npos;
       at = fonts.find("+NimbusSans-Regular", at + 1)) {
    std::string row = FontRow(fonts.substr(at - 7), "+NimbusSans-Regular");
    EXPECT_NE(row.find("Type 1 "), std::string::npos) << row;
    EXPECT_NE(row.find("yes yes yes"), std::string::npos) << row;
    ++rows;
  }
  EXPECT_EQ(rows, 2) << fonts;
  std::string extracted = WithoutBlanks(doc.Run({"pdftotext"}));
  std::u16string expected;
  for (char16_t c : text)
    if (c != u' ') expected += c;
  EXPECT_EQ(extracted, Utf8(expected));
}

TEST(Type1Text, CharacterByCharacterTextOpensASecondGroup) {
  TextDocumentFile doc(1);
  std::u16string text = TwoGroupText();
  FontRequest r = Request(u"Nimbus Sans", 6);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ShowByCharacter(doc.h, text.substr(0, 80), 36, 700);
  ShowByCharacter(doc.h, text.substr(80), 36, 680);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  CheckTwoGroups(doc, text);
}

TEST(Type1Text, OneStringIsSplitWhereTheGroupChanges) {
  TextDocumentFile doc(1);
  std::u16string text = TwoGroupText();
  FontRequest r = Request(u"Nimbus Sans", 3.5f);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 20, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, text.c_str()), 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  CheckTwoGroups(doc, text);
  // Poppler and MuPDF draw the page alike.
  std::string png1 = doc.path() + "-poppler", png2 = doc.path() + "-mupdf.pgm";
  pptest::RunCommand({"pdftoppm", "-r", "200", "-gray", "-singlefile", doc.path(), png1});
  pptest::RunCommand({"mutool", "draw", "-q", "-r", "200", "-c", "gray", "-o", png2, doc.path(), "1"});
  pptest::CommandResult diff = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys\n"
       "def pgm(p):\n"
       "  d=open(p,'rb').read().split(b'\\n',3)\n"
       "  w,h=map(int,d[1].split()); return w,h,d[3]\n"
       "a=pgm(sys.argv[1]); b=pgm(sys.argv[2])\n"
       "assert a[:2]==b[:2], (a[:2], b[:2])\n"
       "ink=lambda x: sum(1 for v in x if v<128)\n"
       "ia,ib=ink(a[2]),ink(b[2])\n"
       "print(ia,ib); assert ia>500 and abs(ia-ib)<=0.15*max(ia,ib)\n",
       png1 + ".pgm", png2});
  EXPECT_EQ(diff.exit_code, 0) << diff.out << diff.err;
}

class SecondValuesTest : public testing::TestWithParam<const char16_t*> {};

TEST_P(SecondValuesTest, AreShownInTheFaceEachWithACodeOfItsOwn) {
  // No-break space, soft hyphen, Greek mu, division slash and bullet operator share the
  // glyphs space, hyphen, mu, fraction and periodcentered of the face with the
  // characters those names stand for, shown after them in the same text: each character
  // keeps a code of its own.
  TextDocumentFile doc(1);
  const std::u16string text = u"a\u00A0b\u00ADc\u03BCd\u2215e\u2219f g-h\u00B5i\u2044j\u00B7k";
  FontRequest r = Request(GetParam(), 12);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 36, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, text.c_str()), 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  // Every character in the one Type 1 font, none in a stand-in face.
  std::string fonts = doc.PdfFonts();
  EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n'), 3) << fonts;  // two heading lines and one row
  EXPECT_NE(fonts.find(GetParam() == std::u16string(u"Pfm Sans") ? "+PfmSans-Regular" : "+NimbusSans-Regular"),
            std::string::npos)
      << fonts;
  // Readers give the no-break space as a space.
  std::u16string read = text;
  read[1] = u' ';
  EXPECT_EQ(pptest::RunCommand({"pdftotext", doc.path(), "-"}).out.substr(0, Utf8(read).size()), Utf8(read));
  // Each shared glyph's code carries the character shown.
  pptest::CommandResult names = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import pikepdf,re,sys\n"
       "pdf=pikepdf.open(sys.argv[1])\n"
       "fonts=pdf.pages[0].Resources.Font\n"
       "f=fonts[list(fonts.keys())[0]]\n"
       "uni={int(c,16):u for c,u in re.findall(r'<([0-9A-F]{2})> <([0-9A-F]{4})>',f.ToUnicode.read_bytes().decode())}\n"
       "code=0\n"
       "for d in f.Encoding.Differences:\n"
       "  if isinstance(d,int): code=d; continue\n"
       "  if code in uni: print(str(d)[1:], uni[code])\n"
       "  code+=1\n",
       doc.path()});
  // The second values take new codes; the face's own codes stay with the characters
  // their names stand for.
  EXPECT_EQ(names.out,
            "space 00A0\nhyphen 00AD\nmu 03BC\nfraction 2215\nperiodcentered 2219\nmu 00B5\nspace 0020\n"
            "hyphen 002D\nfraction 2044\nperiodcentered 00B7\n")
      << names.err;
}
INSTANTIATE_TEST_SUITE_P(AfmAndPfm, SecondValuesTest, testing::Values(u"Nimbus Sans", u"Pfm Sans"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Afm" : "Pfm"); });

// Every /FontFile of the document: its three lengths split the stream into the clear
// text, the binary eexec part and the zeros with cleartomark, and t1disasm reads it.
// One line per program: "FontName clear eexec trailer" or what failed.
// Sets `f` to the page's first font and `names` to the glyph names of the codes its text
// shows, from the font's /Differences or else the standard encoding.
constexpr const char* kShownGlyphNames = R"(import pikepdf,sys
from fontTools.encodings.StandardEncoding import StandardEncoding as std
pdf=pikepdf.open(sys.argv[1])
fs=pdf.pages[0].Resources.Font
f=fs[list(fs.keys())[0]]
codes=[b for b in pikepdf.parse_content_stream(pdf.pages[0]) if str(b.operator) in ('Tj','TJ')]
shown=b''.join(bytes(o) for b in codes for o in (b.operands[0] if str(b.operator)=='TJ' else b.operands) if isinstance(o, pikepdf.String))
enc={}
e=f.get('/Encoding')
if isinstance(e, pikepdf.Dictionary) and '/Differences' in e:
  code=0
  for d in e.Differences:
    if isinstance(d,int): code=d; continue
    enc[code]=str(d)[1:]; code+=1
names=[enc.get(b, std[b]) for b in shown]
)";

constexpr const char* kCheckType1Programs = R"(
import pikepdf, subprocess, sys, tempfile
pdf = pikepdf.open(sys.argv[1])
fonts = pdf.pages[0].Resources.Font
for font in (fonts[k] for k in fonts.keys()):
    d = font.get('/FontDescriptor')
    if d is None or '/FontFile' not in d:
        continue
    s = d.FontFile
    data = s.read_bytes()
    l1, l2, l3 = int(s.Length1), int(s.Length2), int(s.Length3)
    clear, trailer = data[:l1], data[l1 + l2:]
    ok = (l1 + l2 + l3 == len(data) and data[:2] == b'%!' and clear.rstrip().endswith(b'eexec')
          and trailer.lstrip().startswith(b'0000') and trailer.rstrip().endswith(b'cleartomark'))
    with tempfile.NamedTemporaryFile(suffix='.pfa') as f:
        f.write(data)
        f.flush()
        dis = subprocess.run(['t1disasm', f.name], capture_output=True)
    ok = ok and dis.returncode == 0 and b'/CharStrings' in dis.stdout and not dis.stderr
    print(str(d.FontName)[1:].split('+')[-1], 'split' if ok else 'BROKEN', l1 > 0, l2 > 0, l3 > 0)
)";

struct ProgramCase {
  const char16_t* family;
  const char* ps_name;
  int32_t mode;
};

class Type1ProgramTest : public testing::TestWithParam<ProgramCase> {};

TEST_P(Type1ProgramTest, ProgramIsEmbeddedAsBareSegmentsWithItsThreeLengths) {
  const ProgramCase& c = GetParam();
  TextDocumentFile doc(c.mode);
  const std::u16string text = u"Hello W\u00F6rld fi\u00A0\u0141";
  WriteText(doc, c.family, 14, text, 36, 700);
  // Both readers give the text back exactly.
  std::string expected = WithoutBlanks(Utf8(text));
  std::string nbsp = "\xC2\xA0";
  expected.replace(expected.find(nbsp), nbsp.size(), "");
  auto squeezed = [&](std::string s) {
    for (size_t at; (at = s.find(nbsp)) != std::string::npos;) s.erase(at, nbsp.size());
    return WithoutBlanks(s);
  };
  EXPECT_EQ(squeezed(doc.Run({"pdftotext"})), expected);
  EXPECT_EQ(squeezed(pptest::RunCommand({"mutool", "draw", "-q", "-F", "txt", doc.path()}).out), expected);
  EXPECT_EQ(squeezed(pptest::PdfJsText(doc.path())), expected);
  // poppler reads the program's clear text without a word.
  EXPECT_EQ(pptest::RunCommand({"pdftotext", doc.path(), "-"}).err, "");
  pptest::CommandResult programs = pptest::RunCommand({"/usr/bin/python3", "-c", kCheckType1Programs, doc.path()});
  EXPECT_EQ(programs.exit_code, 0) << programs.err;
  // Mode 1 embeds the program; mode 0 leaves the unlisted face to the reader.
  EXPECT_EQ(programs.out, c.mode == 1 ? std::string(c.ps_name) + " split True True True\n" : "") << programs.err;
}

INSTANTIATE_TEST_SUITE_P(MetricsAndModes, Type1ProgramTest,
                         testing::Values(ProgramCase{u"Nimbus Sans", "NimbusSans-Regular", 0},
                                         ProgramCase{u"Nimbus Sans", "NimbusSans-Regular", 1},
                                         ProgramCase{u"Nimbus Mono PS", "NimbusMonoPS-Italic", 1},
                                         ProgramCase{u"Pfm Sans", "PfmSans-Regular", 0},
                                         ProgramCase{u"Pfm Sans", "PfmSans-Regular", 1},
                                         ProgramCase{u"Same Line Sans", "SameLineSans-Regular", 1},
                                         ProgramCase{u"Empty Encoding Sans", "EmptyEncodingSans-Regular", 1},
                                         ProgramCase{u"Ligature Sans", "LigatureSans-Regular", 1}));

// The glyph indices of the named glyphs of a face: the CFF charset's order of the
// OpenType face, or for a Type 1 program the order of its CharStrings with .notdef moved
// to 0.
std::vector<uint32_t> GlyphIds(const std::string& path, const std::string& names) {
  pptest::CommandResult ids = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys\n"
       "p=sys.argv[1]\n"
       "if p.endswith('.otf'):\n"
       "  from fontTools.ttLib import TTFont\n"
       "  order=TTFont(p).getGlyphOrder()\n"
       "else:\n"
       "  from fontTools import t1Lib\n"
       "  f=t1Lib.T1Font(p); f.parse(); order=list(f.font['CharStrings'].keys())\n"
       "  n=order.index('.notdef'); order[0],order[n]=order[n],order[0]\n"
       "print(*[order.index(g) for g in sys.argv[2].split()])\n",
       path, names});
  std::istringstream in(ids.out);
  std::vector<uint32_t> out;
  for (uint32_t id; in >> id;) out.push_back(id);
  return out;
}

TEST(Type1Text, GlyphIndicesShowTheirGlyphsWithTheClusterText) {
  // The Type 1 face reaches its glyphs through the characters of the glyph-name table,
  // the OpenType face through its cmap, which also holds the fi ligature.
  const struct {
    const char16_t* family;
    std::string program;
    const char* glyph_names;
    const char16_t* text;
    const char* extracted;
  } cases[] = {
      {u"Nimbus Sans", std::string(kUrw) + "NimbusSans-Regular.t1", "H i Lslash", u"Hi\u0141i", "Hi\u0141i"},
      {u"Nimbus Roman", "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf", "H i fi", u"Hifi", "Hifi"},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> ids = GlyphIds(c.program, c.glyph_names);
    ASSERT_EQ(ids.size(), 3u) << c.program;
    TextDocumentFile doc(1);
    FontRequest r = Request(c.family, 24);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
    // Three glyphs, the last one standing for the last two characters of the text.
    uint32_t glyphs[3] = {ids[0] | 722u << 16, ids[1] | 222u << 16, ids[2] | 556u << 16};
    ClusterRecord clusters[3] = {{0, 0}, {1, 1}, {2, 2}};
    ASSERT_EQ(pl_ShowTextGI(doc.h, c.text, 3, glyphs, 3, clusters), 0);
    ASSERT_EQ(doc.Close(), 0);
    pptest::ExpectValidPdf(doc.path());
    EXPECT_EQ(WithoutBlanks(doc.Run({"pdftotext"})), c.extracted) << c.program;
    EXPECT_EQ(WithoutBlanks(pptest::RunCommand({"mutool", "draw", "-q", "-F", "txt", doc.path()}).out), c.extracted)
        << c.program;
    // The glyphs drawn are the face's: its /Differences or the standard encoding name them.
    pptest::CommandResult names = pptest::RunCommand(
        {"/usr/bin/python3", "-c", std::string(kShownGlyphNames) + "print(' '.join(names))\n", doc.path()});
    EXPECT_EQ(names.out, std::string(c.glyph_names) + "\n") << c.program << names.err;
  }
}

TEST(Type1Text, GlyphShownByIdForTwoCharactersReadsBackAsEach) {
  // fraction stands for U+2044 and U+2215, periodcentered for U+00B7 and U+2219: shown by
  // glyph id with each character as its cluster, in either order, each reads back as
  // itself and the face's glyph is drawn for both.
  const std::vector<uint32_t> ids = GlyphIds(std::string(kUrw) + "NimbusSans-Regular.t1", "fraction periodcentered");
  ASSERT_EQ(ids.size(), 2u);
  const std::u16string text = u"\u2215\u2044\u00B7\u2219";
  TextDocumentFile doc(1);
  FontRequest r = Request(u"Nimbus Sans", 24);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  const uint32_t glyphs[4] = {ids[0] | 167u << 16, ids[0] | 167u << 16, ids[1] | 278u << 16, ids[1] | 278u << 16};
  const ClusterRecord clusters[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  ASSERT_EQ(pl_ShowTextGI(doc.h, text.c_str(), 4, glyphs, 4, clusters), 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  EXPECT_EQ(WithoutBlanks(doc.Run({"pdftotext"})), Utf8(text));
  EXPECT_EQ(WithoutBlanks(pptest::RunCommand({"mutool", "draw", "-q", "-F", "txt", doc.path()}).out), Utf8(text));
  pptest::CommandResult names = pptest::RunCommand(
      {"/usr/bin/python3", "-c", std::string(kShownGlyphNames) + "print(' '.join(names))\n", doc.path()});
  EXPECT_EQ(names.out, "fraction fraction periodcentered periodcentered\n") << names.err;
}

// The faces of the single-byte route: Type 1 through AFM and through PFM metrics, and a
// name-keyed CFF face; each embedded and not embedded.
struct SimpleRouteFace {
  const char16_t* family;
  std::string program;  // the program fontTools reads glyph ids from; a bare name lies in the fonts folder
  int32_t embed_mode;
  std::string Program() const { return program[0] == '/' ? program : Type1Folder::Folder() + "/" + program; }
};

std::ostream& operator<<(std::ostream& out, const SimpleRouteFace& f) {
  return out << f.program.substr(f.program.rfind('/') + 1) << (f.embed_mode ? " embedded" : " not embedded");
}

std::vector<SimpleRouteFace> SimpleRouteFaces() {
  std::vector<SimpleRouteFace> faces;
  for (int32_t mode : {1, 0}) {
    faces.push_back({u"Nimbus Sans", std::string(kUrw) + "NimbusSans-Regular.t1", mode});
    faces.push_back({u"Pfm Sans", "PfmSans.pfb", mode});
    faces.push_back({u"Nimbus Roman", "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf", mode});
  }
  return faces;
}

class SimpleRouteCodesTest : public testing::TestWithParam<SimpleRouteFace> {};

// Characters the face lacks are drawn as its .notdef, a copy of which the subset holds
// under a name of its own, and read back as themselves in every reader, as the characters
// around them do.
TEST_P(SimpleRouteCodesTest, LackingCharactersAreDrawnAsNotdefAndReadBack) {
  const SimpleRouteFace& f = GetParam();
  TextDocumentFile doc(f.embed_mode);
  FontRequest r = Request(f.family, 24);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  const std::u16string text = u"\u2269 Hello \u2708\u2269B";
  ASSERT_EQ(pl_ShowTextU(doc.h, text.c_str()), 0);
  uint16_t missing = 0;
  ASSERT_EQ(pl_GetMissGlyphChar(doc.h, &missing), 0);
  EXPECT_TRUE(missing == 0x2269 || missing == 0x2708) << missing;
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdfShowing(doc.path(), text);
  const std::string expected = Utf8(u"\u2269Hello\u2708\u2269B");
  EXPECT_EQ(WithoutBlanks(doc.Run({"pdftotext"})), expected);
  EXPECT_EQ(WithoutBlanks(pptest::RunCommand({"mutool", "draw", "-q", "-F", "txt", doc.path()}).out), expected);
  EXPECT_EQ(WithoutBlanks(pptest::PdfJsText(doc.path())), expected);
  // The program embedded, mupdf draws the copy of .notdef for each.
  if (f.embed_mode == 1) {
    const std::vector<std::string> drawn = DrawnGlyphs(doc.path());
    ASSERT_EQ(drawn.size(), 11u) << testing::PrintToString(drawn);
    for (size_t k : {0u, 8u, 9u}) EXPECT_EQ(drawn[k].substr(drawn[k].find(' ')), " notdef.missing") << drawn[k];
    pptest::CommandResult copies = pptest::RunCommand({"/usr/bin/python3", "-c", kMissingGlyphCopies, doc.path()});
    EXPECT_EQ(copies.out, "same\n") << copies.err;
  }
}

// Glyph text whose clusters stand for other characters than the glyphs' own takes codes
// of its own: plain text shown after it with the same glyphs reads back as itself. The
// face's .notdef shown by id reads back as its cluster too.
TEST_P(SimpleRouteCodesTest, GlyphTextForOtherCharactersLeavesThePlainTextsCodesAlone) {
  const SimpleRouteFace& f = GetParam();
  const std::vector<uint32_t> ids = GlyphIds(f.Program(), "quotedbl .notdef space");
  ASSERT_EQ(ids.size(), 3u);
  TextDocumentFile doc(f.embed_mode);
  FontRequest r = Request(f.family, 24);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  const uint32_t glyphs[3] = {ids[0] | 408u << 16, ids[1] | 500u << 16, ids[2] | 250u << 16};
  const ClusterRecord clusters[3] = {{0, 0}, {1, 1}, {2, 2}};
  ASSERT_EQ(pl_ShowTextGI(doc.h, u"ABC", 3, glyphs, 3, clusters), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 650), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"The quick \"fox\" 123"), 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdfShowing(doc.path(), u"ABCThe quick \"fox\" 123");
  EXPECT_EQ(WithoutBlanks(doc.Run({"pdftotext"})), "ABCThequick\"fox\"123");
}

INSTANTIATE_TEST_SUITE_P(AfmPfmAndCff, SimpleRouteCodesTest, testing::ValuesIn(SimpleRouteFaces()));

// A glyph named "g_23" or "lam_meem_jeem", which readers take for a ligature of names
// they cannot parse, is written with hyphens in the /Differences and in the subset
// program alike: every reader draws it by that name without a word. The second face's
// own encoding names the glyph too; the subset's encoding does so by the written name.
TEST(Type1Text, NamesReadersWouldMisparseAreWrittenWithHyphens) {
  const struct {
    const char* program;
    const char16_t* family;
    const char* name;
    std::string written;
    const char* ps_name;
  } cases[] = {
      {"UnderSans.pfb", u"Under Sans", "g_23", "g-23", "UnderSans-Regular"},
      {"LigatureSans-Regular.pfb", u"Ligature Sans", "lam_meem_jeem", "lam-meem-jeem", "LigatureSans-Regular"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const std::vector<uint32_t> ids = GlyphIds(Type1Folder::Folder() + "/" + c.program, std::string(c.name) + " A");
    ASSERT_EQ(ids.size(), 2u);
    TextDocumentFile doc(1);
    FontRequest r = Request(c.family, 24);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
    const uint32_t glyphs[3] = {ids[0] | 333u << 16, ids[1] | 667u << 16, ids[0] | 333u << 16};
    const ClusterRecord clusters[3] = {{0, 0}, {1, 1}, {2, 2}};
    ASSERT_EQ(pl_ShowTextGI(doc.h, u"\u00b9A\u00b9", 3, glyphs, 3, clusters), 0);
    ASSERT_EQ(doc.Close(), 0);
    pptest::ExpectValidPdfShowing(doc.path(), u"\u00b9A\u00b9");
    EXPECT_EQ(pptest::RunCommand({"pdftotext", doc.path(), "-"}).err, "");
    EXPECT_EQ(WithoutBlanks(pptest::PdfJsText(doc.path())), "\u00b9A\u00b9");
    pptest::CommandResult names = pptest::RunCommand(
        {"/usr/bin/python3", "-c", std::string(kShownGlyphNames) + "print(' '.join(names))\n", doc.path()});
    EXPECT_EQ(names.out, c.written + " A " + c.written + "\n") << names.err;
    pptest::CommandResult program =
        pptest::RunCommand({"/usr/bin/python3", "-c", kCheckType1Programs, doc.path()});
    EXPECT_EQ(program.out, std::string(c.ps_name) + " split True True True\n") << program.err;
    pptest::TempDir scratch;
    pptest::CommandResult charstrings = pptest::RunCommand(
        {"/usr/bin/python3", "-c",
         "import pikepdf, sys\nfrom fontTools import t1Lib\n"
         "pdf = pikepdf.open(sys.argv[1])\nfont = pdf.pages[0].Resources.Font\n"
         "open(sys.argv[2], 'wb').write(font[list(font.keys())[0]].FontDescriptor.FontFile.read_bytes())\n"
         "t = t1Lib.T1Font(sys.argv[2], kind='OTHER')\nt.parse()\nprint(*sorted(t.font['CharStrings'].keys()))\n"
         "e = set(t.font['Encoding'])\n"
         "print(*sorted(n for n in e if n in t.font['CharStrings'] and n != '.notdef'), *sorted(n for n in e if '_' in n))\n",
         doc.path(), scratch.file("program.t1")});
    // The encoding names the subset's glyphs as its CharStrings do, never by an
    // underscore: the first face's is the standard one, which has no g-23.
    EXPECT_EQ(charstrings.out, ".notdef A " + c.written + "\n" + (c.written == "g-23" ? "A\n" : "A " + c.written + "\n"))
        << charstrings.err;
  }
}

TEST(Type1Text, DescriptorTakesTheMetricsFilesOwnValues) {
  // The AFM's FontBBox -210 -299 1032 1075, CapHeight 729, XHeight 524, zero Ascender
  // and Descender (the box stands in) and ItalicAngle 0; the PFM's extended metrics give
  // its heights, its lower-case ascent and descent, and the program its box.
  const struct {
    const char16_t* family;
    const char* expected;
  } cases[] = {
      {u"Nimbus Sans", "[-210, -299, 1032, 1075] 729 524 1075 -299 0"},
      {u"Pfm Sans", "[-210, -299, 1032, 1075] 729 524 729 -218 0"},
  };
  for (const auto& c : cases) {
    TextDocumentFile doc(1);
    WriteText(doc, c.family, 12, u"Hx", 36, 700);
    pptest::CommandResult values = pptest::RunCommand(
        {"/usr/bin/python3", "-c",
         "import pikepdf,sys\n"
         "pdf=pikepdf.open(sys.argv[1])\n"
         "fs=pdf.pages[0].Resources.Font\n"
         "f=fs[list(fs.keys())[0]]\n"
         "d=f.FontDescriptor\n"
         "print([round(float(v)) for v in d.FontBBox], int(d.CapHeight), int(d.XHeight), int(d.Ascent),\n"
         "      int(d.Descent), round(float(d.ItalicAngle)))\n",
         doc.path()});
    EXPECT_EQ(values.out, std::string(c.expected) + "\n") << values.err;
  }
}

// Dark pixels in three columns of the page, [x, x + w), [x + w, x + 2w) and
// [x + 2w, x + 3w) in points, as poppler and mupdf render it in grey at 144 dpi:
// "poppler a b c mupdf a b c".
constexpr const char* kInkByColumn = R"(
import subprocess, sys, tempfile
from PIL import Image
x, w = float(sys.argv[2]), float(sys.argv[3])
out = []
with tempfile.TemporaryDirectory() as d:
    subprocess.run(['pdftoppm', '-gray', '-r', '144', '-png', '-singlefile', sys.argv[1], d + '/p'], check=True)
    subprocess.run(['mutool', 'draw', '-q', '-c', 'gray', '-r', '144', '-o', d + '/m.png', sys.argv[1], '1'], check=True)
    for name, png in (('poppler', d + '/p.png'), ('mupdf', d + '/m.png')):
        im = Image.open(png).convert('L')
        cells = []
        for k in range(3):
            box = im.crop((int((x + k * w) * 2), 0, int((x + (k + 1) * w) * 2), im.height))
            cells.append(sum(1 for p in box.getdata() if p < 128))
        out.append(name + ' ' + ' '.join(str(c) for c in cells))
print(' '.join(out))
)";

struct LigatureCase {
  const char16_t* family;
  std::string program;  // the file whose glyph order numbers the glyphs; relative: in the fonts folder
  bool clusters;
};

class Type1LigatureTest : public testing::TestWithParam<LigatureCase> {};

TEST_P(Type1LigatureTest, GlyphNoCharacterReachesIsShownByItsNameAndExtractsAsItsLetters) {
  const LigatureCase& c = GetParam();
  const std::string program = c.program[0] == '/' ? c.program : Type1Folder::Folder() + "/" + c.program;
  std::vector<uint32_t> ids = GlyphIds(program, "H i fi");
  ASSERT_EQ(ids.size(), 3u) << program;
  TextDocumentFile doc(1);
  FontRequest r = Request(c.family, 48);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  // Each glyph in a column of its own, 150 points wide, with its letters as its cluster
  // or with no cluster map at all. The face's own widths move each glyph by less than 15
  // points from where the given advances would put it.
  const char16_t* texts[3] = {u"H", u"i", u"fi"};
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(pl_TextTo(doc.h, 72 + 150.0f * k, 700), 0);
    uint32_t glyph = ids[static_cast<size_t>(k)] | 500u << 16;
    ClusterRecord cluster{0, 0};
    ASSERT_EQ(pl_ShowTextGI(doc.h, texts[k], 1, &glyph, c.clusters ? 1 : 0, c.clusters ? &cluster : nullptr), 0);
  }
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  EXPECT_EQ(WithoutBlanks(doc.Run({"pdftotext"})), "Hifi") << program;
  EXPECT_EQ(WithoutBlanks(pptest::RunCommand({"mutool", "draw", "-q", "-F", "txt", doc.path()}).out), "Hifi")
      << program;
  // The ligature is named in the font's encoding, and the embedded program holds it.
  pptest::CommandResult named = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       std::string(kShownGlyphNames) +
       "import io\n"
       "d=f.FontDescriptor\n"
       "if '/FontFile' in d:\n"
       "  import tempfile\n"
       "  from fontTools import t1Lib\n"
       "  with tempfile.NamedTemporaryFile(suffix='.pfa') as t:\n"
       "    t.write(d.FontFile.read_bytes()); t.flush()\n"
       "    p=t1Lib.T1Font(t.name); p.parse(); held='fi' in p.font['CharStrings']\n"
       "else:\n"
       "  from fontTools.cffLib import CFFFontSet\n"
       "  cff=CFFFontSet(); cff.decompile(io.BytesIO(d.FontFile3.read_bytes()), None)\n"
       "  held='fi' in cff[cff.fontNames[0]].CharStrings\n"
       "print(' '.join(names), held)\n",
       doc.path()});
  EXPECT_EQ(named.out, "H i fi True\n") << program << named.err;
  // Both renderers draw ink in each glyph's column, the ligature's included.
  pptest::CommandResult ink = pptest::RunCommand({"/usr/bin/python3", "-c", kInkByColumn, doc.path(), "52", "150"});
  std::istringstream cells(ink.out);
  for (int k = 0; k < 2; ++k) {
    std::string renderer;
    int a = 0, b = 0, d = 0;
    ASSERT_TRUE(cells >> renderer >> a >> b >> d) << ink.out << ink.err;
    EXPECT_GT(a, 100) << renderer << " " << ink.out;
    EXPECT_GT(b, 100) << renderer << " " << ink.out;
    EXPECT_GT(d, 100) << renderer << " " << ink.out;
  }
}

INSTANTIATE_TEST_SUITE_P(AfmPfmAndCff, Type1LigatureTest,
                         testing::Values(LigatureCase{u"Nimbus Sans", std::string(kUrw) + "NimbusSans-Regular.t1", false},
                                         LigatureCase{u"Nimbus Sans", std::string(kUrw) + "NimbusSans-Regular.t1", true},
                                         LigatureCase{u"Pfm Sans", "PfmSans.pfb", false},
                                         LigatureCase{u"Cmapless Gothic", "CmaplessGothic.otf", false},
                                         LigatureCase{u"Cmapless Gothic", "CmaplessGothic.otf", true}),
                         [](const testing::TestParamInfo<LigatureCase>& info) {
                           std::string name;
                           for (const char16_t* p = info.param.family; *p; ++p)
                             if (*p != u' ') name += static_cast<char>(*p);
                           return name + (info.param.clusters ? "WithClusters" : "ByName");
                         });

// The ligature shown by its glyph id in the face whose cmap lacks it looks exactly as the
// same program's ligature shown by its character in the face it was made from.
TEST(Type1Text, LigatureByGlyphIdDrawsAsTheLigatureByCharacter) {
  std::vector<uint32_t> ids = GlyphIds(Type1Folder::Folder() + "/CmaplessGothic.otf", "fi");
  ASSERT_EQ(ids.size(), 1u);
  TextDocumentFile by_id(1), by_character(1);
  FontRequest cmapless = Request(u"Cmapless Gothic", 48), original = Request(u"URW Gothic", 48);
  ASSERT_EQ(pl_SetFont(by_id.h, &cmapless), 0);
  ASSERT_EQ(pl_TextTo(by_id.h, 72, 700), 0);
  uint32_t glyph = ids[0] | 487u << 16;
  ASSERT_EQ(pl_ShowTextGI(by_id.h, u"fi", 1, &glyph, 0, nullptr), 0);
  ASSERT_EQ(pl_SetFont(by_character.h, &original), 0);
  ASSERT_EQ(pl_TextTo(by_character.h, 72, 700), 0);
  ASSERT_EQ(pl_ShowTextU(by_character.h, u"\uFB01"), 0);
  ASSERT_EQ(by_id.Close(), 0);
  ASSERT_EQ(by_character.Close(), 0);
  pptest::ExpectValidPdf(by_id.path());
  pptest::ExpectValidPdf(by_character.path());
  pptest::CommandResult same = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import subprocess, sys, tempfile\n"
       "from PIL import Image, ImageChops\n"
       "with tempfile.TemporaryDirectory() as d:\n"
       "  out=[]\n"
       "  for k, pdf in enumerate(sys.argv[1:3]):\n"
       "    subprocess.run(['pdftoppm','-gray','-r','144','-png','-singlefile',pdf,d+'/p%d'%k],check=True)\n"
       "    subprocess.run(['mutool','draw','-q','-c','gray','-r','144','-o',d+'/m%d.png'%k,pdf,'1'],check=True)\n"
       "  for r in ('p', 'm'):\n"
       "    a=Image.open(d+'/%s0.png'%r).convert('L'); b=Image.open(d+'/%s1.png'%r).convert('L')\n"
       "    ink=sum(1 for p in a.getdata() if p<128)\n"
       "    out.append('%s %s %s' % (r, ink>200, ImageChops.difference(a,b).getbbox() is None))\n"
       "  print(' '.join(out))\n",
       by_id.path(), by_character.path()});
  EXPECT_EQ(same.out, "p True True m True True\n") << same.err;
}

// A glyph id names a glyph of the face's program: the last one is shown, the first
// beyond it is refused by the call that shows it.
TEST(Type1Text, GlyphIdsBeyondTheFaceAreRefused) {
  const struct {
    const char16_t* family;
    std::string program;
  } cases[] = {
      {u"Nimbus Sans", std::string(kUrw) + "NimbusSans-Regular.t1"},
      {u"Pfm Sans", Type1Folder::Folder() + "/PfmSans.pfb"},
      {u"Cmapless Gothic", Type1Folder::Folder() + "/CmaplessGothic.otf"},
  };
  for (const auto& c : cases) {
    const std::string count_text = pptest::RunCommand({"/usr/bin/python3", "-c",
                                                       "import sys\n"
                                                       "p=sys.argv[1]\n"
                                                       "if p.endswith('.otf'):\n"
                                                       "  from fontTools.ttLib import TTFont\n"
                                                       "  print(len(TTFont(p).getGlyphOrder()))\n"
                                                       "else:\n"
                                                       "  from fontTools import t1Lib\n"
                                                       "  f=t1Lib.T1Font(p); f.parse(); print(len(f.font['CharStrings']))\n",
                                                       c.program})
                                       .out;
    const uint32_t count = static_cast<uint32_t>(std::stoul(count_text));
    ASSERT_LT(count, 65535u);
    for (uint32_t id : {count - 1, count, 65535u}) {
      SCOPED_TRACE(id);
      TextDocumentFile doc(1);
      FontRequest r = Request(c.family, 24);
      ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
      ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
      const uint32_t glyph = id | 500u << 16;
      const int shown = pl_ShowTextGI(doc.h, u"x", 1, &glyph, 0, nullptr);
      if (id < count) {
        EXPECT_EQ(shown, 0) << c.program;
        ASSERT_EQ(doc.Close(), 0);
        pptest::ExpectValidPdf(doc.path());
      } else {
        EXPECT_EQ(shown, 3010) << c.program;
        EXPECT_EQ(doc.Close(), 3010);  // the refused call's code
      }
    }
  }
}

// Accented letters made by reference (seac) keep the base and accent they name in the
// subset program, so both readers draw them and give the text back.
TEST(Type1Text, AccentedGlyphsByReferenceKeepTheirBaseAndAccent) {
  TextDocumentFile doc(1);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, u"Seac Sans", 48, u"\u00c0\u00c1", 72, 700));
  EXPECT_EQ(WithoutBlanks(doc.Run({"pdftotext", "-raw"})), "\u00c0\u00c1");
  EXPECT_EQ(WithoutBlanks(doc.Run({"mutool", "draw", "-q", "-F", "txt"})), "\u00c0\u00c1");
  const int poppler = DarkPixels(doc.path(), false), mupdf = DarkPixels(doc.path(), true);
  EXPECT_GT(poppler, 100);
  EXPECT_GT(mupdf, 100);
  // The embedded program holds the two letters, their base and their accents.
  pptest::TempDir scratch;
  pptest::CommandResult names = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys, pikepdf\nfrom fontTools import t1Lib\npdf = pikepdf.open(sys.argv[1])\n"
       "for obj in pdf.objects:\n"
       "  if isinstance(obj, pikepdf.Dictionary) and '/FontFile' in obj:\n"
       "    open(sys.argv[2], 'wb').write(obj.FontFile.read_bytes())\n"
       "    f = t1Lib.T1Font(sys.argv[2], kind='OTHER'); f.parse()\n"
       "    print(*sorted(f.font['CharStrings'].keys()))\n",
       doc.path(), scratch.file("program.t1")});
  EXPECT_EQ(names.out, ".notdef A Aacute Agrave acute grave\n") << names.err;
}

// The glyph names of the first font's embedded program, each drawn by fontTools, then "|"
// and the names of its /Differences that the program lacks.
constexpr const char* kKeptGlyphs = R"(import sys, pikepdf
from fontTools import t1Lib
from fontTools.pens.boundsPen import BoundsPen
pdf = pikepdf.open(sys.argv[1])
fonts = pdf.pages[0].Resources.Font
font = fonts[list(fonts.keys())[0]]
open(sys.argv[2], 'wb').write(font.FontDescriptor.FontFile.read_bytes())
f = t1Lib.T1Font(sys.argv[2], kind='OTHER'); f.parse()
cs = f.font['CharStrings']
for name in cs.keys():
    cs[name].draw(BoundsPen(cs))
e = font.get('/Encoding')
named = [str(d)[1:] for d in e.Differences if not isinstance(d, int)] if isinstance(e, pikepdf.Dictionary) else []
print(*sorted(cs.keys()), '|', *[n for n in named if n not in cs])
)";

// The document passes the check helper, both readers draw its "H", and the embedded
// program holds .notdef and H, each of which draws, and what `also` names.
void ExpectOnlyHKeptAndDrawn(const std::string& path, const std::string& also = "") {
  pptest::ExpectValidPdf(path);
  EXPECT_GT(DarkPixels(path, false), 50);
  EXPECT_GT(DarkPixels(path, true), 50);
  pptest::TempDir scratch;
  pptest::CommandResult kept =
      pptest::RunCommand({"/usr/bin/python3", "-c", kKeptGlyphs, path, scratch.file("program.t1")});
  EXPECT_EQ(kept.out, ".notdef H " + also + "|\n") << kept.err;
}

struct UndrawableCase {
  const char* label;
  char16_t c;
};

std::ostream& operator<<(std::ostream& out, const UndrawableCase& c) { return out << c.label; }

class UndrawableGlyphTest : public testing::TestWithParam<UndrawableCase> {};

// A glyph readers stop on, or a composite naming one, naming a composite or naming a code
// without a glyph, is a missing glyph of its character by either Unicode call, whether the
// face comes with AFM or PFM metrics: it is the missing character afterwards and refused
// when missing glyphs are errors, else drawn as the copy of .notdef, and the text before
// it draws in both readers from a program whose every glyph draws.
TEST_P(UndrawableGlyphTest, IsMissingWhenShownByCharacter) {
  const UndrawableCase& c = GetParam();
  const std::u16string text = std::u16string(u"H") + c.c;
  const ClusterRecord clusters[] = {{0, 0}, {1, 1}};
  for (int call = 0; call < 8; ++call) {
    // The AFM and the PFM registration of the program, by either call, refused or not.
    const bool pfm = call & 4, u2 = call & 2;
    const int32_t refuse = call & 1;
    SCOPED_TRACE(std::string(pfm ? "PFM, " : "AFM, ") + (u2 ? "pl_ShowTextU2" : "pl_ShowTextU") +
                 (refuse ? ", refused" : ""));
    TextDocumentFile doc(1);
    ASSERT_EQ(pl_PutMissGlyphOpt(doc.h, refuse), 0);
    FontRequest r = Request(pfm ? u"Broken Pfm" : u"Broken Sans", 72);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
    const int shown = u2 ? pl_ShowTextU2(doc.h, text.c_str(), text.c_str(), 2, clusters)
                         : pl_ShowTextU(doc.h, text.c_str());
    uint16_t missing = 0;
    ASSERT_EQ(pl_GetMissGlyphChar(doc.h, &missing), 0);
    EXPECT_EQ(missing, c.c);
    if (refuse) {
      EXPECT_EQ(shown, 1005);
      EXPECT_EQ(doc.Close(), 1005);
      continue;
    }
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(doc.Close(), 0);
    ExpectOnlyHKeptAndDrawn(doc.path(), "notdef.missing ");
  }
}

INSTANTIATE_TEST_SUITE_P(BrokenSans, UndrawableGlyphTest,
                         testing::Values(UndrawableCase{"OperatorShortOfOperands", u'B'},
                                         UndrawableCase{"SubroutineTheProgramLacks", u'C'},
                                         UndrawableCase{"CharstringRunsOffItsEnd", u'D'},
                                         UndrawableCase{"SubroutineCallsItself", u'E'},
                                         UndrawableCase{"CompositeOfABrokenBase", u'\u00c1'},
                                         UndrawableCase{"CompositeOfAComposite", u'\u00c2'},
                                         UndrawableCase{"CompositeOfACodeWithoutAGlyph", u'\u00c3'}),
                         [](const testing::TestParamInfo<UndrawableCase>& info) { return info.param.label; });

// Shown by glyph id, a glyph readers cannot draw is recorded as missing by its id, as a
// glyph the face lacks is, and the glyph before it still draws.
TEST(Type1Text, UndrawableGlyphIdsAreMissing) {
  const std::string program = Type1Folder::Folder() + "/BrokenSans-Regular.t1";
  const std::vector<uint32_t> ids = GlyphIds(program, "H B C D E Aacute Acircumflex Atilde");
  ASSERT_EQ(ids.size(), 8u);
  for (size_t i = 1; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    TextDocumentFile doc(1);
    FontRequest r = Request(u"Broken Sans", 72);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
    const uint32_t h = ids[0] | 722u << 16, broken = ids[i] | 667u << 16;
    ASSERT_EQ(pl_ShowTextGI(doc.h, u"H", 1, &h, 0, nullptr), 0);
    ASSERT_EQ(pl_ShowTextGI(doc.h, u"x", 1, &broken, 0, nullptr), 0);
    // Glyphs are looked up as the text is written, at the latest when the page closes.
    ASSERT_EQ(doc.Close(), 0);
    uint16_t missing = 0;
    ASSERT_EQ(pl_GetMissGlyphChar(doc.h, &missing), 0);
    EXPECT_EQ(missing, ids[i]);
    ExpectOnlyHKeptAndDrawn(doc.path());
  }
}

// Composites whose base and accent are simple glyphs draw, a basic letter made by
// reference among them, and keep exactly their components.
TEST(Type1Text, CompositesOfSimpleGlyphsDrawInAFaceWithBrokenOnes) {
  TextDocumentFile doc(1);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, u"Broken Sans", 48, u"a\u00c0", 72, 700));
  EXPECT_EQ(WithoutBlanks(doc.Run({"pdftotext", "-raw"})), "a\u00c0");
  EXPECT_EQ(WithoutBlanks(doc.Run({"mutool", "draw", "-q", "-F", "txt"})), "a\u00c0");
  EXPECT_GT(DarkPixels(doc.path(), false), 100);
  EXPECT_GT(DarkPixels(doc.path(), true), 100);
  pptest::TempDir scratch;
  pptest::CommandResult kept =
      pptest::RunCommand({"/usr/bin/python3", "-c", kKeptGlyphs, doc.path(), scratch.file("program.t1")});
  EXPECT_EQ(kept.out, ".notdef A Agrave a acute grave o |\n") << kept.err;
}

// A Type 1 face whose program file is replaced after its text was drawn cannot give its
// subset at the close: the face is written without its program, by its name and the
// names of its glyphs, as faces that are not embedded are, and the document is kept: it
// passes every reader and its text reads back.
TEST(Type1Text, ProgramThatGoesAfterItsTextIsLeftOutAndTheDocumentKept) {
  const std::string program = Type1Folder::Folder() + "/NimbusSans-Regular.t1";
  TextDocumentFile doc(1);
  FontRequest r = Request(u"Nimbus Sans", 20);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"Invoice 42"), 0);
  ASSERT_EQ(std::remove(program.c_str()), 0);
  std::ofstream(program) << "%!PS-AdobeFont-1.0: NimbusSans-Regular\n";
  const int closed = doc.Close();
  std::remove(program.c_str());
  pptest::RunCommand({"ln", "-s", std::string(kUrw) + "NimbusSans-Regular.t1", program});
  ASSERT_EQ(closed, 0);
  pptest::ExpectValidPdf(doc.path());
  const std::string fonts = doc.PdfFonts();
  const std::string row = FontRow(fonts, "NimbusSans-Regular");
  EXPECT_NE(row.find("Type 1 "), std::string::npos) << fonts;
  EXPECT_NE(row.find(" no  no  yes"), std::string::npos) << fonts;
  EXPECT_EQ(WithoutBlanks(doc.Run({"pdftotext"})), "Invoice42");
}

}  // namespace
}  // namespace docforge::test
