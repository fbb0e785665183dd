// Faces as users install them: every cmap format, a glyph reached by several characters
// shown with the caller's clusters, a Type 1 face given display text, a face whose licence
// forbids embedding and one without outlines, vertical marks shown one at a time,
// characters beyond the Basic Multilingual Plane and variation sequences. Each document
// passes the check helper, pdffonts has nothing to say, poppler and mupdf give the text
// back exactly and fontTools opens every embedded program. The fixture faces are made
// with fontTools into a folder the font configuration names before the font database is
// built.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "descriptors_used_up.h"
#include "fontwell.h"
#include "text_document_fixture.h"

namespace docforge::test {
namespace {

constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
constexpr const char* kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* kUrw = "/usr/share/fonts/type1/urw-base35/";

class WildFaces : public testing::Environment {
 public:
  void SetUp() override {
    const std::string folder = dir_.file("fonts");
    pptest::RunCommand({"mkdir", "-p", folder});
    pptest::RunCommand({"/usr/bin/python3", pptest::SourcePath("tests/pdf/text/make_cmap_faces.py"), kLiberation,
                        folder});
    for (const char* face : {"NimbusSans-Regular", "D050000L", "StandardSymbolsPS"})
      for (const char* ext : {".afm", ".t1"})
        pptest::RunCommand({"ln", "-s", std::string(kUrw) + face + ext, folder + "/"});
    for (const char* face : {kIpaGothic, kLiberation}) pptest::RunCommand({"ln", "-s", face, folder + "/"});
    // The dingbats face again through Windows metrics: FontForge writes the PFM, whose
    // character set is the symbol set, beside the program it generates.
    pptest::RunCommand({"fontforge", "-quiet", "-lang=ff", "-c",
                        "Open($1); SetFontNames(\"PfmDingbats\", \"Pfm Dingbats\", \"Pfm Dingbats\"); "
                        "Generate($2, \"\", 0x02)",
                        std::string(kUrw) + "D050000L.t1", folder + "/PfmDingbats.pfb"});
    // A face without an OS/2 table, as older Mac faces and some test faces come.
    pptest::RunCommand({"/usr/bin/python3", "-c",
                        "import sys\nfrom fontTools.ttLib import TTFont\n"
                        "f = TTFont(sys.argv[1])\ndel f['OS/2']\n"
                        "for n in f['name'].names:\n"
                        "  if n.nameID in (1, 16): n.string = 'Bare Sans'\n"
                        "  elif n.nameID == 4: n.string = 'Bare Sans Regular'\n"
                        "  elif n.nameID == 6: n.string = 'BareSans-Regular'\n"
                        "f.save(sys.argv[2])\n",
                        kLiberation, folder + "/BareSans.ttf"});
    // Faces users install whose glyphs are not plain static outlines.
    const struct {
      const char* kind;
      const char* file;
    } made[] = {{"colr-empty", "colr-empty.ttf"},     {"variable-thin", "variable-thin.ttf"},
                {"cff2", "cff2.otf"},                 {"cbdt-outlined", "cbdt-outlined.ttf"},
                {"ebdt-only", "ebdt-only.otb"},       {"letters", "letters.ttf"},
                {"no-hmtx", "no-hmtx.ttf"},           {"bad-mort", "bad-mort.ttf"},
                {"no-advances", "no-advances.ttf"},   {"zero-cell", "zero-cell.ttf"},
                {"damaged-cff", "damaged-cff.otf"},   {"short-loca", "short-loca.ttf"},
                {"cff-no-advances", "cff-no-advances.otf"}, {"random-glyf", "random-glyf.ttf"},
                {"zero-glyf", "zero-glyf.ttf"},       {"zero-loca", "zero-loca.ttf"},
                {"flipped-loca", "flipped-loca.ttf"}};
    for (const auto& m : made)
      pptest::RunCommand({"/usr/bin/python3", pptest::SourcePath("tests/support/font_fixtures.py"), m.kind,
                          folder + "/" + m.file});
    UseOnlyFontFolder(dir_.file("font-config.xml"), folder);
    folder_ = folder;
  }
  static const std::string& Folder() { return folder_; }

 private:
  pptest::TempDir dir_;
  static inline std::string folder_;
};
const testing::Environment* const kFaces = testing::AddGlobalTestEnvironment(new WildFaces);

// Opens every embedded program with fontTools and draws each glyph; prints the count of
// programs, or fails with the reader's complaint.
constexpr const char* kOpenPrograms = R"(import io, sys, pikepdf
from fontTools.ttLib import TTFont
from fontTools.cffLib import CFFFontSet
from fontTools import t1Lib
from fontTools.pens.boundsPen import BoundsPen
pdf = pikepdf.open(sys.argv[1])
count = 0
for obj in pdf.objects:
    if not isinstance(obj, pikepdf.Dictionary) or obj.get('/Type') != '/FontDescriptor':
        continue
    if '/FontFile2' in obj:
        font = TTFont(io.BytesIO(obj.FontFile2.read_bytes()))
        glyphs = font.getGlyphSet()
        for name in font.getGlyphOrder():
            glyphs[name].draw(BoundsPen(glyphs))
        count += 1
    if '/FontFile3' in obj:
        cff = CFFFontSet()
        cff.decompile(io.BytesIO(obj.FontFile3.read_bytes()), None)
        count += 1
    if '/FontFile' in obj:
        with open(sys.argv[2], 'wb') as out:
            out.write(obj.FontFile.read_bytes())
        program = t1Lib.T1Font(sys.argv[2], kind='OTHER')
        program.parse()
        glyphs = program.getGlyphSet()
        for name in glyphs.keys():
            glyphs[name].draw(BoundsPen(glyphs))
        count += 1
print(count)
)";

// The checks every document of these tests passes: the check helper, pdffonts without a
// warning, the text from poppler and mupdf exactly as shown, and fontTools opening the
// `programs` embedded programs.
void ExpectReadable(TextDocumentFile& doc, const std::string& want, int programs) {
  pptest::ExpectValidPdf(doc.path());
  pptest::CommandResult fonts = pptest::RunCommand({"pdffonts", doc.path()});
  EXPECT_EQ(fonts.err, "") << fonts.out;
  EXPECT_EQ(WithoutBlanks(pptest::RunCommand({"pdftotext", "-raw", doc.path(), "-"}).out), want);
  EXPECT_EQ(WithoutBlanks(pptest::RunCommand({"mutool", "draw", "-q", "-F", "txt", doc.path()}).out), want);
  pptest::TempDir scratch;
  pptest::CommandResult opened =
      pptest::RunCommand({"/usr/bin/python3", "-c", kOpenPrograms, doc.path(), scratch.file("program.t1")});
  EXPECT_EQ(opened.out, std::to_string(programs) + "\n") << opened.err;
}

struct CmapCase {
  const char16_t* face;
  const char16_t* text;
  const char* expected;
};

std::ostream& operator<<(std::ostream& out, const CmapCase& c) {
  for (const char16_t* u = c.face; *u; ++u) out << static_cast<char>(*u);
  return out;
}

class CmapFormatTest : public testing::TestWithParam<CmapCase> {};

// Whatever the format of its only cmap subtable, the face is found and every character
// reaches its glyph, shown a character at a time as the driver does.
TEST_P(CmapFormatTest, EveryCharacterReachesItsGlyph) {
  TextDocumentFile doc(1);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, GetParam().face, 14, GetParam().text, 72, 700));
  ExpectReadable(doc, GetParam().expected, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CmapFormatTest,
    testing::Values(CmapCase{u"Cmap Format 0", u"Format zero", "Formatzero"},
                    CmapCase{u"Cmap Format 2", u"456萲萳萴鈲鈳鈴", "456萲萳萴鈲鈳鈴"},
                    CmapCase{u"Cmap Format 4", u"Format four 萲鈴", "Formatfour萲鈴"},
                    CmapCase{u"Cmap Format 6", u"Format six", "Formatsix"},
                    CmapCase{u"Cmap Format 10", u"Format ten", "Formatten"},
                    CmapCase{u"Cmap Format 12", u"Format twelve 萲鈴", "Formattwelve萲鈴"},
                    CmapCase{u"Cmap Format 13", u"Format thirteen 萲鈴", "Formatthirteen萲鈴"},
                    CmapCase{u"Cmap Mac Roman", u"Caf\u00e9 \u00fcber", "Caf\u00e9\u00fcber"}));

// Every face the font service lists opens: one whose only cmap is a (3,10) format-12
// subtable is listed and found, one whose cmap serves no Unicode text is not listed.
TEST(CmapFormats, EveryListedFaceOpens) {
  for (const char16_t* family : {u"Cmap Format 12", u"Cmap Big Five"}) {
    int listed = 0;
    auto count = [](zuf::FS_LOGFONT*, zuf::FS_NEWTEXTMETRICEX*, int32_t, intptr_t user) -> int32_t {
      ++*reinterpret_cast<int*>(user);
      return 0;
    };
    FS_EnumFontFamilies(family, count, reinterpret_cast<intptr_t>(&listed));
    const bool usable = family[5] == u'F';
    EXPECT_EQ(listed > 0, usable);
    TextDocumentFile doc(1);
    FontRequest r = Request(family, 12);
    EXPECT_EQ(pl_SetFont(doc.h, &r), usable ? 0 : 1001);
    if (usable) {
      EXPECT_EQ(doc.Close(), 0);
    }
  }
}

// A face without an OS/2 table is found and embedded; every reader, pdf.js among them,
// gives its text back.
TEST(WildFaces, FaceWithoutOs2ShowsItsText) {
  for (int32_t mode : {1, 0}) {
    TextDocumentFile doc(mode);
    ASSERT_NO_FATAL_FAILURE(WriteText(doc, u"Bare Sans", 14, u"Invoice 42: caf\u00e9", 72, 700));
    ExpectReadable(doc, "Invoice42:caf\u00e9", mode);
    EXPECT_EQ(WithoutBlanks(pptest::PdfJsText(doc.path())), "Invoice42:caf\u00e9");
  }
}

bool Listed(const char16_t* family) {
  int listed = 0;
  auto count = [](zuf::FS_LOGFONT*, zuf::FS_NEWTEXTMETRICEX*, int32_t, intptr_t user) -> int32_t {
    ++*reinterpret_cast<int*>(user);
    return 0;
  };
  FS_EnumFontFamilies(family, count, reinterpret_cast<intptr_t>(&listed));
  return listed > 0;
}

std::string Utf8(const char16_t* text) {
  std::string out;
  for (; *text; ++text) out += *text < 0x80 ? char(*text) : '?';
  return out;
}

// A face the database listed whose file no longer holds it when it is first used is
// refused at pl_SetFont with 1025, whose message says the face is installed but its file
// cannot be used; nothing of it is written, so the document goes on in the face in force
// and its close writes the file.
TEST(CmapFormats, ListedFaceSpoiledBeforeUseIsRefusedAndTheDocumentKept) {
  ASSERT_TRUE(Listed(u"Spoiled Sans"));
  std::ofstream(WildFaces::Folder() + "/SpoiledSans.ttf", std::ios::trunc) << std::string(64, 'x');
  TextDocumentFile doc(1);
  FontRequest r = Request(u"Liberation Sans", 12);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  r = Request(u"Spoiled Sans", 12);
  EXPECT_EQ(pl_SetFont(doc.h, &r), 1025);
  const std::string message = Utf8(pl_GetErrorMessage(doc.h));
  EXPECT_NE(message.find("Spoiled Sans"), std::string::npos) << message;
  EXPECT_NE(message.find("the face is installed"), std::string::npos) << message;
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"Kept"), 0);
  ASSERT_EQ(doc.Close(), 0);
  ExpectReadable(doc, "Kept", 1);
}

// Faces the font service lists whose files it cannot use, each refused by pl_SetFont with
// the code of what failed and a message naming the face and the operation that met the
// damage: when the face is first created (a table missing or malformed), or by a query of
// the selection (no advance widths, no cell height, no program that can be embedded).
struct BrokenFace {
  const char* label;
  const char16_t* family;
  int code;
  const char* operation;  // the font service's operation the message names
};

std::ostream& operator<<(std::ostream& out, const BrokenFace& f) { return out << f.label; }

// How the broken face is asked for.
enum class Asking {
  kUpright,       // after a face in force
  kVertical,      // in vertical writing, after a face in force
  kSuperscript,   // as a superscript, after a face in force
  kTwice,         // twice in a row: refused again, with the same code
  kAsFirstFont,   // with no font in force yet; another face is then set
  kListed,        // listed for embedding (classified by pl_InitFonts), after a face in force
};

struct AskingCase {
  Asking asking;
  int32_t embed_mode;
};

class BrokenFaceTest : public testing::TestWithParam<std::tuple<BrokenFace, AskingCase>> {};

// Writes text in Liberation Sans around a request for `face` as `asking` says, or without
// the request (`request` false): the twin of a document whose request is refused. The
// codes of the requests for `face`.
std::vector<int> WriteAround(TextDocumentFile& doc, const char16_t* face, Asking asking, bool request) {
  std::vector<int> codes;
  FontRequest liberation = Request(u"Liberation Sans", 20);
  FontRequest broken = Request(face, 20, 400, asking == Asking::kSuperscript ? PL_FONT_SUPERSCRIPT : 0);
  auto ask = [&](int times) {
    for (int i = 0; request && i < times; ++i) codes.push_back(pl_SetFont(doc.h, &broken));
  };
  if (asking == Asking::kListed) {
    // Both documents list the face: the twin differs by the request alone.
    PL_EmbedFontEntry entry{};
    std::copy(std::begin(broken.face), std::end(broken.face), entry.name);
    EmbedOptions options{};
    options.count = 1;
    options.fonts = &entry;
    EXPECT_EQ(pl_PutEmbOpt(doc.h, &options), 0);
    EXPECT_EQ(pl_InitFonts(doc.h), 0);
  }
  if (asking == Asking::kAsFirstFont) ask(1);
  EXPECT_EQ(pl_SetFont(doc.h, &liberation), 0);
  EXPECT_EQ(pl_TextTo(doc.h, 72, 760), 0);
  EXPECT_EQ(pl_ShowTextU(doc.h, u"Before"), 0);
  if (asking == Asking::kVertical) {
    EXPECT_EQ(pl_SetWriteDirect(doc.h, 1, 0), 0);
  }
  if (asking != Asking::kAsFirstFont) ask(asking == Asking::kTwice ? 2 : 1);
  // The text goes on in the face in force, shown, measured and given as glyphs.
  EXPECT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  EXPECT_EQ(pl_ShowTextU(doc.h, u"Kept"), 0);
  float width = 0;
  EXPECT_EQ(pl_GetStrWidthU(doc.h, u"Kept", &width), 0);
  EXPECT_GT(width, 0);
  EXPECT_EQ(pl_SetWriteDirect(doc.h, 0, 0), 0);
  static const std::vector<uint32_t> glyphs = FaceGlyphEntries(kLiberation, "Too", 556);
  const ClusterRecord clusters[] = {{0, 0}, {1, 1}, {2, 2}};
  EXPECT_EQ(pl_TextTo(doc.h, 72, 640), 0);
  EXPECT_EQ(pl_ShowTextGI(doc.h, u"Too", 3, glyphs.data(), 3, clusters), 0);
  return codes;
}

std::string BrokenFaceCaseName(const testing::TestParamInfo<BrokenFaceTest::ParamType>& info) {
  static const char* const kAsking[] = {"Upright", "Vertical", "Superscript", "Twice", "AsFirstFont", "Listed"};
  const AskingCase& how = std::get<1>(info.param);
  return std::string(std::get<0>(info.param).label) + kAsking[static_cast<int>(how.asking)] +
         (how.embed_mode == 1 ? "EmbedAll" : "EmbedListed");
}

// The refusal leaves the document as it was: the text around it in the face in force is
// written, the close writes the file, which passes every reader, and a twin document that
// never asked for the face writes the same bytes.
TEST_P(BrokenFaceTest, RefusalLeavesTheDocumentAsItWas) {
  const auto& [face, how] = GetParam();
  ASSERT_TRUE(Listed(face.family));
  TextDocumentFile doc(how.embed_mode), twin(how.embed_mode);
  const std::vector<int> codes = WriteAround(doc, face.family, how.asking, true);
  WriteAround(twin, face.family, how.asking, false);
  ASSERT_FALSE(codes.empty());
  for (int code : codes) EXPECT_EQ(code, face.code);
  const std::string message = Utf8(pl_GetErrorMessage(doc.h));
  EXPECT_NE(message.find(Utf8(face.family)), std::string::npos) << message;
  EXPECT_NE(message.find(face.operation), std::string::npos) << message;
  EXPECT_NE(message.find("the face is installed"), std::string::npos) << message;
  ASSERT_EQ(doc.Close(), 0) << Utf8(pl_GetErrorMessage(doc.h));
  ASSERT_EQ(twin.Close(), 0);
  // Liberation Sans's programs: one for the glyph ids, and one for the characters when
  // every font is embedded.
  ExpectReadable(doc, "BeforeKeptToo", how.embed_mode == 1 ? 2 : 1);
  EXPECT_TRUE(NormalisedPdf(doc.path()) == NormalisedPdf(twin.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Faces, BrokenFaceTest,
    testing::Combine(
        testing::Values(BrokenFace{"NoHmtx", u"Zq No Hmtx", 1025, "CFS_Truetype::LoadHmtxTable"},
                        BrokenFace{"BadMort", u"Zq Bad Mort", 1025, "CFS_Truetype::LoadMortTable"},
                        BrokenFace{"DamagedCff", u"Zq Damaged Cff", 1025, "CFS_PsOutline::LoadTopDict"},
                        BrokenFace{"NoAdvances", u"Zq No Advances", 1006, "CFS_Truetype::GetTrueTypeDefaultCharWidth"},
                        BrokenFace{"ZeroCell", u"Zq Zero Cell", 1009, "CFS_Truetype::GetOutlineTextMetrics"},
                        BrokenFace{"ShortLoca", u"Zq Short Loca", 1011, "CFS_Truetype::GetFontEmbInfo"},
                        BrokenFace{"CffNoAdvances", u"Zq Cff No Advances", 1006, "GetTrueTypeDefaultCharWidth"},
                        BrokenFace{"FlippedLoca", u"Zq Flipped Loca", 1011, "CFS_Truetype::GetFontEmbInfo"}),
        testing::Values(AskingCase{Asking::kUpright, 1}, AskingCase{Asking::kUpright, 0},
                        AskingCase{Asking::kVertical, 1}, AskingCase{Asking::kSuperscript, 1},
                        AskingCase{Asking::kTwice, 1}, AskingCase{Asking::kAsFirstFont, 1},
                        AskingCase{Asking::kListed, 0})),
    BrokenFaceCaseName);

// A face whose file is replaced or removed after its text was drawn no longer gives the
// subset of that text at the close: the program of .notdef made at its first selection
// is embedded instead, in which its glyphs draw nothing. The document is written and
// passes every reader; the face's text keeps its place and reads back.
TEST(BrokenFaces, FaceWhoseFileGoesAfterItsTextIsWrittenWithoutItsGlyphs) {
  const std::string file = WildFaces::Folder() + "/letters.ttf";
  const std::string kept = ReadAll(file);
  // The page of "Kept" alone, in Liberation Sans.
  TextDocumentFile alone(1);
  FontRequest r = Request(u"Liberation Sans", 20);
  ASSERT_EQ(pl_SetFont(alone.h, &r), 0);
  ASSERT_EQ(pl_TextTo(alone.h, 72, 760), 0);
  ASSERT_EQ(pl_ShowTextU(alone.h, u"Kept"), 0);
  ASSERT_EQ(alone.Close(), 0);
  for (const char* spoiling : {"overwritten", "removed"}) {
    SCOPED_TRACE(spoiling);
    TextDocumentFile doc(1);
    r = Request(u"Liberation Sans", 20);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 760), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, u"Kept"), 0);
    r = Request(u"Zq Plain Letters", 20);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, u"Plain"), 0);
    if (std::string(spoiling) == "overwritten")
      std::ofstream(file, std::ios::trunc) << std::string(64, 'x');
    else
      std::remove(file.c_str());
    const int closed = doc.Close();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << kept;
    ASSERT_EQ(closed, 0) << Utf8(pl_GetErrorMessage(doc.h));
    ExpectReadable(doc, "KeptPlain", 2);
    // The face's glyphs draw nothing: the page is the page of "Kept" alone.
    EXPECT_EQ(DarkPixels(doc.path(), false), DarkPixels(alone.path(), false));
    EXPECT_EQ(DarkPixels(doc.path(), true), DarkPixels(alone.path(), true));
  }
}

using pptest::DescriptorsUsedUp;

// The first font a new process selects (fault_document's) with the read of `file` failed
// by the fault injector as `error`, so that the font service meets it as it starts: its
// code and message, which fault_document gives as "<call> failed with <code>: <message>".
std::pair<int, std::string> StartingWithUnreadFile(const std::string& file, const char* error) {
  pptest::TempDir dir;
  const auto run = pptest::RunCommand(
      {"timeout", "-s", "KILL", "600", "env", "LD_PRELOAD=" + std::string(PP_TESTS_DIR) + "/libfault_injector.so",
       "PP_FAULT_CALL=read", "PP_FAULT_N=1", std::string("PP_FAULT_ERRNO=") + error, "PP_FAULT_PATH=" + file,
       std::string(PP_TESTS_DIR) + "/fault_document", dir.file("out.pdf"),
       pptest::SourcePath("samples/raster/photo24.bmp")});
  const std::string said = run.err;
  const std::string failed = "pl_SetFont(w.doc, &font) failed with ";
  const size_t code_at = said.find(failed);
  if (run.exit_code != 1 || code_at == std::string::npos) return {0, said};
  const size_t text_at = said.find(": ", code_at + failed.size());
  std::string message = text_at == std::string::npos ? said : said.substr(text_at + 2);
  while (!message.empty() && message.back() == '\n') message.pop_back();
  return {std::atoi(said.c_str() + code_at + failed.size()), message};
}

// A face whose file the system cannot open when the face or its glyphs are first read is
// no damaged face: the call fails with its code, its message's last line names the file and
// the system's reason, the failure counts, and the close writes no document that lacks it.
// A Type 1 face reads its metrics file when selected, and its program (through FreeType
// for a glyph shown by its index) when its glyphs are first shown. A file the font service
// reads as it starts (its configuration, a font's metrics during the scan) fails the first
// selection the same way, with the code of the file it was.
TEST(FontFileFaults, CallThatCannotReadTheFileFailsNamingItAndTheReason) {
  enum class Step { kStarting, kSelecting, kShowingText, kShowingGlyph };
  const struct {
    const char16_t* family;
    const char* file;  // the file the call names
    Step step;
  } cases[] = {{u"Zq Plain Letters", "letters.ttf", Step::kSelecting},
               {u"Zq Plain Letters", "letters.ttf", Step::kShowingText},
               {u"Nimbus Sans", "NimbusSans-Regular.afm", Step::kSelecting},
               {u"Nimbus Sans", "NimbusSans-Regular.t1", Step::kShowingText},
               {u"Nimbus Sans", "NimbusSans-Regular.t1", Step::kShowingGlyph},
               {u"Zq Bitmap Outlined", "cbdt-outlined.ttf", Step::kShowingText},
               {nullptr, "font-config.xml", Step::kStarting},
               {nullptr, "NimbusSans-Regular.afm", Step::kStarting}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ", step " + std::to_string(int(c.step)));
    if (c.step == Step::kStarting) {
      const auto [rc, message] = StartingWithUnreadFile(c.file, "EIO");
      // The code of the file that failed: the configuration's, or a font file's.
      EXPECT_EQ(rc, std::string(c.file) == "font-config.xml" ? 1021 : 1025) << message;
      const std::string last = message.substr(message.rfind('\n') + 1);
      EXPECT_NE(last.find(c.file), std::string::npos) << message;
      EXPECT_NE(last.find(std::strerror(EIO)), std::string::npos) << message;
      continue;
    }
    TextDocumentFile doc(1);
    FontRequest r = Request(u"Liberation Sans", 20);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 760), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, u"Kept"), 0);
    r = Request(c.family, 20);
    if (c.step != Step::kSelecting) {
      ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    }
    const uint32_t glyph = 1 | 500u << 16;
    const ClusterRecord cluster = {0, 0};
    int rc = 0;
    {
      DescriptorsUsedUp used_up;
      switch (c.step) {
        case Step::kSelecting: rc = pl_SetFont(doc.h, &r); break;
        case Step::kShowingText: rc = pl_ShowTextU(doc.h, u"Plain"); break;
        case Step::kShowingGlyph: rc = pl_ShowTextGI(doc.h, u"P", 1, &glyph, 1, &cluster); break;
        case Step::kStarting: break;  // in a process of its own, above
      }
    }
    EXPECT_GE(rc, 1001);
    EXPECT_LE(rc, 1027);
    const std::string message = Utf8(pl_GetErrorMessage(doc.h));
    const std::string last = message.substr(message.rfind('\n') + 1);
    EXPECT_NE(last.find(c.file), std::string::npos) << message;
    EXPECT_NE(last.find(std::strerror(EMFILE)), std::string::npos) << message;
    EXPECT_EQ(message.find("install the font again"), std::string::npos) << message;
    EXPECT_NE(doc.Close(), 0);
  }
}

// How many of the process's descriptors are open on a file whose name is `name`.
int DescriptorsOpenOn(const std::string& name) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable).filename() == name && !unreadable) ++count;
  }
  return count;
}

// The first `count` ideographs IPAGothic maps, as fontTools reads its cmap: as UTF-16 and
// as UTF-8.
std::pair<std::u16string, std::string> IpaIdeographs(int count) {
  std::istringstream listed(
      pptest::RunCommand({"/usr/bin/python3", "-c",
                          "import sys\nfrom fontTools.ttLib import TTFont\n"
                          "c=TTFont(sys.argv[1]).getBestCmap()\n"
                          "u=[u for u in sorted(c) if 0x4E00 <= u <= 0x9FFF][:int(sys.argv[2])]\n"
                          "print(''.join(map(chr, u)))\nprint(*u)",
                          kIpaGothic, std::to_string(count)})
          .out);
  std::pair<std::u16string, std::string> text;
  std::getline(listed, text.second);
  for (uint32_t c = 0; listed >> c;) text.first += static_cast<char16_t>(c);
  return text;
}

// Each new glyph a face shows is judged (can readers load its outline?) through the face's
// file, which the document opens once and holds for the face's next new glyphs: a run of
// ideographs shown a character a call, as the driver shows them, opens nothing after its
// first, even with no descriptor left. One face of the document holds its file at a time:
// the next face to meet new glyphs takes its place, and the close lets go of it.
TEST(JudgedGlyphs, RunOfNewGlyphsIsReadThroughOneOpenFileHeldByOneFace) {
  const std::pair<std::u16string, std::string> text = IpaIdeographs(1200);
  const std::u16string& ideographs = text.first;
  ASSERT_EQ(ideographs.size(), 1200u);
  TextDocumentFile doc(1);
  FontRequest r = Request(u"IPAGothic", 10);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  auto show = [&](size_t i) {
    const char16_t one[2] = {ideographs[i], 0};
    pl_TextTo(doc.h, 40 + float(i % 50) * 10, 800 - float(i / 50) * 12);
    return pl_ShowTextU(doc.h, one);
  };
  ASSERT_EQ(show(0), 0);
  EXPECT_EQ(DescriptorsOpenOn("ipag.ttf"), 1);
  size_t failed = 0, first_failed = 0;
  {
    DescriptorsUsedUp used_up;
    for (size_t i = 1; i < ideographs.size(); ++i)
      if (show(i) != 0 && failed++ == 0) first_failed = i;
  }
  EXPECT_EQ(failed, 0u) << "first at " << first_failed << ": " << Utf8(pl_GetErrorMessage(doc.h));
  EXPECT_EQ(DescriptorsOpenOn("ipag.ttf"), 1);
  r = Request(u"Liberation Sans", 10);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  // Letters no other test shows, so that their glyphs are new to the face in any order.
  ShowByCharacter(doc.h, u"ĦĸŊŦ", 40, 480);
  EXPECT_EQ(DescriptorsOpenOn("ipag.ttf"), 0);
  EXPECT_EQ(DescriptorsOpenOn("LiberationSans-Regular.ttf"), 1);
  ASSERT_EQ(doc.Close(), 0) << Utf8(pl_GetErrorMessage(doc.h));
  EXPECT_EQ(DescriptorsOpenOn("LiberationSans-Regular.ttf"), 0);
  pptest::ExpectValidPdf(doc.path());
  EXPECT_EQ(WithoutBlanks(pptest::RunCommand({"pdftotext", "-raw", doc.path(), "-"}).out),
            text.second + "ĦĸŊŦ");
}

// A read of the face's file that the system fails in the middle of a run of new glyphs
// fails the one show whose glyph was being judged, counted, with 1011 and a last line that
// names the file and the system's reason; the run's later glyphs are judged all the same,
// and the close writes no document. glyph_run shows the run in a process of its own,
// whose reads of the face's file the fault injector counts and fails.
TEST(JudgedGlyphs, ReadFailedInARunFailsItsShowWithTheReasonAndTheRunGoesOn) {
  const std::u16string ideographs = IpaIdeographs(300).first;
  ASSERT_EQ(ideographs.size(), 300u);
  pptest::TempDir dir;
  auto run = [&](long nth) {
    std::vector<std::string> command = {
        "timeout", "-s", "KILL", "600", "env", "LD_PRELOAD=" + std::string(PP_TESTS_DIR) + "/libfault_injector.so",
        "PP_FAULT_CALL=read", "PP_FAULT_N=" + std::to_string(nth), "PP_FAULT_ERRNO=EIO", "PP_FAULT_PATH=ipag.ttf",
        "PP_FAULT_REPORT=" + dir.file("report"), std::string(PP_TESTS_DIR) + "/glyph_run", dir.file("out.pdf"),
        "IPAGothic"};
    for (char16_t c : ideographs) command.push_back(std::to_string(int(c)));
    std::remove(dir.file("report").c_str());
    return pptest::RunCommand(command);
  };
  const pptest::CommandResult whole = run(0);
  ASSERT_EQ(whole.exit_code, 0) << whole.out << whole.err;
  ASSERT_TRUE(pptest::FileExists(dir.file("out.pdf")));
  pptest::ExpectValidPdf(dir.file("out.pdf"));
  std::remove(dir.file("out.pdf").c_str());
  const long reads = std::atol(ReadAll(dir.file("report")).c_str() + std::strlen("calls "));
  // Nearly every read of the run judges a new glyph: the middle one falls among them.
  const pptest::CommandResult failed = run(reads / 2);
  EXPECT_EQ(failed.exit_code, 1) << failed.out << failed.err;
  std::istringstream lines(failed.out);
  std::vector<std::string> shows;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("show ", 0) == 0) shows.push_back(line);
  ASSERT_EQ(shows.size(), 1u) << failed.out;
  const int at = std::atoi(shows[0].c_str() + 5);
  EXPECT_GT(at, 0) << failed.out;
  EXPECT_LT(at, 299) << failed.out;
  EXPECT_NE(shows[0].find("failed with 1011:"), std::string::npos) << failed.out;
  const std::string said = failed.out.substr(failed.out.find(shows[0]));
  const std::string last = said.substr(0, said.find("\nclosed with "));
  EXPECT_NE(last.substr(last.rfind('\n') + 1).find("ipag.ttf cannot be read: " + std::string(std::strerror(EIO))),
            std::string::npos)
      << failed.out;
  EXPECT_NE(failed.out.find("closed with 1011:"), std::string::npos) << failed.out;
  EXPECT_FALSE(pptest::FileExists(dir.file("out.pdf")));
}

// A face whose glyph data is damaged (noise or zeros in glyf, a zeroed loca, a glyph
// readers could not load) is selected, but each glyph whose outline cannot be read is a
// glyph the face cannot draw: the text call refuses it, shown as text, display text or
// glyphs, whatever the missing-glyph option, with 1011 and a message naming the face and
// the glyph, uncounted, every time it is shown, and though another face drew the same
// characters before. Nothing is written, so the document is its twin that never showed
// the text.
TEST(DamagedGlyphs, AreRefusedAndTheDocumentKept) {
  const struct {
    const char16_t* family;
    const char* file;
    const char16_t* damaged;  // two characters whose glyphs cannot be read
  } faces[] = {{u"Zq Random Glyf", "random-glyf.ttf", u"Ab"},
               {u"Zq Zero Glyf", "zero-glyf.ttf", u"Ab"},
               {u"Zq Zero Loca", "zero-loca.ttf", u"Ab"},
               {u"Damaged Glyph", "DamagedGlyph.ttf", u"BD"}};
  for (const auto& face : faces) {
    for (int32_t missing_is_error : {0, 1}) {
      SCOPED_TRACE(std::string(face.file) + (missing_is_error ? " missing glyphs are errors" : ""));
      TextDocumentFile doc(1), twin(1);
      for (TextDocumentFile* d : {&doc, &twin}) {
        ASSERT_EQ(pl_PutMissGlyphOpt(d->h, missing_is_error), 0);
        FontRequest r = Request(u"Liberation Sans", 20);
        ASSERT_EQ(pl_SetFont(d->h, &r), 0);
        ASSERT_EQ(pl_TextTo(d->h, 72, 760), 0);
        ASSERT_EQ(pl_ShowTextU(d->h, u"Kept AbBD"), 0);
        r = Request(face.family, 20);
        ASSERT_EQ(pl_SetFont(d->h, &r), 0);
        ASSERT_EQ(pl_TextTo(d->h, 72, 700), 0);
      }
      std::string utf8;
      for (const char16_t* c = face.damaged; *c; ++c) utf8 += static_cast<char>(*c);
      const std::vector<uint32_t> glyphs = FaceGlyphEntries(WildFaces::Folder() + "/" + face.file, utf8, 600);
      const ClusterRecord clusters[] = {{0, 0}, {1, 1}};
      EXPECT_EQ(pl_ShowTextU(doc.h, face.damaged), 1011);
      const std::string message = Utf8(pl_GetErrorMessage(doc.h));
      EXPECT_NE(message.find(Utf8(face.family)), std::string::npos) << message;
      EXPECT_NE(message.find("cannot be read"), std::string::npos) << message;
      EXPECT_EQ(pl_ShowTextU2(doc.h, face.damaged, face.damaged, 2, clusters), 1011);
      EXPECT_EQ(pl_ShowTextGI(doc.h, face.damaged, 2, glyphs.data(), 2, clusters), 1011);
      EXPECT_EQ(pl_ShowTextU(doc.h, face.damaged), 1011);
      ASSERT_EQ(doc.Close(), 0) << Utf8(pl_GetErrorMessage(doc.h));
      ASSERT_EQ(twin.Close(), 0);
      pptest::ExpectValidPdf(doc.path());
      EXPECT_TRUE(NormalisedPdf(doc.path()) == NormalisedPdf(twin.path()));
    }
  }
}

// How a test shows its text.
enum class Showing {
  kVerticalDriver,  // a character at a time down a column as the driver does: state pushed,
                    // the place in the matrix, the vertical direction, the character
  kClusters,        // the whole text as display text with one cluster per character
  kGlyphs,          // the glyph of each character (as the face's cmap gives it), one cluster each
};

// The glyph ids of `text` in `face_file`'s cmap, as fontTools reads it.
std::vector<uint32_t> GlyphIds(const std::string& face_file, const std::u16string& text) {
  std::string utf8;
  for (char16_t c : text) utf8 += static_cast<char>(c);  // the texts of these tests are ASCII
  return FaceGlyphEntries(face_file, utf8, 600);
}

void Show(TextDocumentFile& doc, Showing showing, const std::u16string& text, const std::string& face_file) {
  std::vector<ClusterRecord> clusters;
  for (size_t i = 0; i < text.size(); ++i) clusters.push_back({static_cast<uint16_t>(i), static_cast<uint16_t>(i)});
  const int32_t count = static_cast<int32_t>(text.size());
  switch (showing) {
    case Showing::kVerticalDriver: {
      float y = 760;
      for (char16_t c : text) {
        const char16_t one[2] = {c, 0};
        ASSERT_EQ(pl_PushState(doc.h), 0);
        ASSERT_EQ(pl_SetCm(doc.h, 1, 0, 0, 1, 300, y), 0);
        ASSERT_EQ(pl_SetWriteDirect(doc.h, 1, 0), 0);
        ASSERT_EQ(pl_ShowTextU(doc.h, one), 0);
        ASSERT_EQ(pl_PopState(doc.h), 0);
        y -= 24;
      }
      break;
    }
    case Showing::kClusters:
      ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
      ASSERT_EQ(pl_ShowTextU2(doc.h, text.c_str(), text.c_str(), count, clusters.data()), 0);
      break;
    case Showing::kGlyphs: {
      std::vector<uint32_t> glyphs = GlyphIds(face_file, text);
      ASSERT_EQ(glyphs.size(), text.size());
      ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
      ASSERT_EQ(pl_ShowTextGI(doc.h, text.c_str(), count, glyphs.data(), count, clusters.data()), 0);
      break;
    }
  }
}

struct ShowCase {
  const char* label;
  const char16_t* face;
  std::string face_file;  // for glyph ids and vertical glyphs; empty: a fixture face
  Showing showing;
  std::vector<std::u16string> texts;  // shown one after the other
  const char* expected;
  int programs;
};

std::ostream& operator<<(std::ostream& out, const ShowCase& c) { return out << c.label; }

class ShowingTest : public testing::TestWithParam<ShowCase> {};

TEST_P(ShowingTest, TextComesBackExactlyAndEveryProgramOpens) {
  const ShowCase& c = GetParam();
  TextDocumentFile doc(1);
  FontRequest r = Request(c.face, 20);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  for (const std::u16string& text : c.texts) ASSERT_NO_FATAL_FAILURE(Show(doc, c.showing, text, c.face_file));
  ASSERT_EQ(doc.Close(), 0);
  ExpectReadable(doc, c.expected, c.programs);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, ShowingTest,
    testing::Values(
        // A lower-case letter reaches its capital's glyph: each text keeps its own code.
        ShowCase{"SharedGlyphClusters", u"Shared Caps", "", Showing::kClusters, {u"adhknruy", u"ADHKNRUY"},
                 "adhknruyADHKNRUY", 1},
        ShowCase{"SharedGlyphClustersOneString", u"Shared Caps", "", Showing::kClusters, {u"AaDdHh"}, "AaDdHh", 1},
        ShowCase{"SharedGlyphIds", u"Liberation Sans", kLiberation, Showing::kGlyphs, {u"ADHK", u"adhk"},
                 "ADHKadhk", 1},
        ShowCase{"Type1Clusters", u"Nimbus Sans", "", Showing::kClusters, {u"Hello", u"world"}, "Helloworld", 1}));

// The column's marks, shown a character at a time as the driver shows them, are the glyphs
// the face's 'vert' feature gives, as they are when the whole string is shown.
TEST(VerticalByCharacter, MarksTakeTheFacesVerticalGlyphs) {
  const std::u16string text = u"縦、「ー」。";
  TextDocumentFile doc(1);
  FontRequest r = Request(u"IPAGothic", 20);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_NO_FATAL_FAILURE(Show(doc, Showing::kVerticalDriver, text, kIpaGothic));
  ASSERT_EQ(doc.Close(), 0);
  ExpectReadable(doc, "縦、「ー」。", 1);
  std::istringstream lines(
      pptest::RunCommand({"/usr/bin/python3", pptest::SourcePath("tests/support/vertical_codes.py"), doc.path(),
                          kIpaGothic, "IPAGothic", "縦、「ー」。"})
          .out);
  int turned = 0, rows = 0;
  std::string character;
  for (int vertical = 0, horizontal = 0, written = 0; lines >> character >> vertical >> horizontal >> written; ++rows) {
    EXPECT_EQ(written, vertical) << character << " horizontal glyph " << horizontal;
    turned += vertical != horizontal;
  }
  EXPECT_EQ(rows, 6);
  EXPECT_EQ(turned, 5);
}

// A face that may not be embedded: its family and PostScript names.
struct UnembeddableFace {
  const char16_t* family;
  const char* ps_name;
};
constexpr UnembeddableFace kRestricted{u"Restricted Sans", "RestrictedSans"};  // fsType 2
constexpr UnembeddableFace kBitmapOnly{u"Bitmap Only", "BitmapOnly"};          // no outlines
constexpr UnembeddableFace kRestrictedVariation{u"Restricted Variation", "RestrictedVariation"};  // fsType 2

// Such a face and how the text is shown.
struct RestrictedCase {
  const char* label;
  UnembeddableFace face;
  int32_t embed_mode;
  int32_t strict;
  int32_t unicode_cmap_for_glyphs;
  Showing showing;   // kClusters or kGlyphs; kVerticalDriver stands for pl_ShowTextU here
  std::u16string text;
  int set_font;      // pl_SetFont's answer
  int show;          // the showing call's answer
  const char* expected;  // the text readers give back when the show is served
};

std::ostream& operator<<(std::ostream& out, const RestrictedCase& c) { return out << c.label; }

class RestrictedTest : public testing::TestWithParam<RestrictedCase> {};


// Without its program the face is written as a simple font with a named encoding, which
// readers render and extract; text that would need its glyph ids is refused with the call,
// which leaves the document as it was. Embedding required in strict mode refuses the face.
TEST_P(RestrictedTest, TextWithoutTheProgramIsNamedOrRefused) {
  const RestrictedCase& c = GetParam();
  TextDocumentFile doc(c.embed_mode);
  EmbedOptions options{};
  options.mode = c.embed_mode;
  options.strict = c.strict;
  options.unicodeCmapForGlyphs = c.unicode_cmap_for_glyphs;
  ASSERT_EQ(pl_PutEmbOpt(doc.h, &options), 0);
  FontRequest r = Request(c.face.family, 20);
  ASSERT_EQ(pl_SetFont(doc.h, &r), c.set_font);
  if (c.set_font != 0) return;  // the failure spoils the document, which its close reports
  ASSERT_EQ(pl_TextTo(doc.h, 72, 720), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"Named"), 0);
  const std::u16string& text = c.text;
  int shown = 0;
  std::vector<ClusterRecord> clusters;
  for (size_t i = 0; i < text.size(); ++i) clusters.push_back({static_cast<uint16_t>(i), static_cast<uint16_t>(i)});
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  if (c.showing == Showing::kVerticalDriver) {
    shown = pl_ShowTextU(doc.h, text.c_str());
  } else if (c.showing == Showing::kClusters) {
    shown = pl_ShowTextU2(doc.h, text.c_str(), text.c_str(), static_cast<int32_t>(text.size()), clusters.data());
  } else {
    std::vector<uint32_t> glyphs = GlyphIds(kLiberation, text);
    shown = pl_ShowTextGI(doc.h, text.c_str(), static_cast<int32_t>(glyphs.size()), glyphs.data(),
                          static_cast<int32_t>(clusters.size()), clusters.data());
  }
  EXPECT_EQ(shown, c.show);
  if (c.show != 0) {
    // The refusal wrote nothing and is not counted against the document, which keeps the
    // text shown before it.
    ASSERT_EQ(doc.Close(), 0);
    ExpectReadable(doc, "Named", 0);
    return;
  }
  ASSERT_EQ(doc.Close(), 0);
  ExpectReadable(doc, c.expected, 0);
  // No font of the document is a glyph-id form without its program.
  const std::string fonts = doc.PdfFonts();
  EXPECT_EQ(fonts.find("Identity"), std::string::npos) << fonts;
  EXPECT_NE(FontRow(fonts, c.face.ps_name).find("WinAnsi"), std::string::npos) << fonts;
}

INSTANTIATE_TEST_SUITE_P(
    Licence, RestrictedTest,
    testing::Values(
        RestrictedCase{"StrictEmbeddingRefusesTheFace", kRestricted, 1, 1, 0, Showing::kVerticalDriver, u"", 3025, 0,
                       ""},
        RestrictedCase{"WinAnsiText", kRestricted, 1, 0, 0, Showing::kVerticalDriver, u"Caf\u00e9", 0, 0,
                       "NamedCaf\u00e9"},
        RestrictedCase{"WinAnsiTextMode0", kRestricted, 0, 0, 0, Showing::kVerticalDriver, u"Caf\u00e9", 0, 0,
                       "NamedCaf\u00e9"},
        RestrictedCase{"DisplayText", kRestricted, 1, 0, 0, Showing::kClusters, u"Cafe", 0, 0, "NamedCafe"},
        RestrictedCase{"BeyondWinAnsi", kRestricted, 1, 0, 0, Showing::kVerticalDriver, u"\u0141\u0107", 0, 3025, ""},
        RestrictedCase{"BeyondWinAnsiMode0", kRestricted, 0, 0, 1, Showing::kVerticalDriver, u"A\u0141", 0, 3025, ""},
        RestrictedCase{"GlyphIds", kRestricted, 1, 0, 0, Showing::kGlyphs, u"Cafe", 0, 3025, ""},
        RestrictedCase{"GlyphIdsUnicodeCmap", kRestricted, 0, 0, 1, Showing::kGlyphs, u"Cafe", 0, 3025, ""},
        // A default sequence is its character; a pair with a glyph of its own, and a
        // character beyond the Basic Multilingual Plane, need glyph ids.
        RestrictedCase{"DefaultSequence", kRestrictedVariation, 1, 0, 0, Showing::kVerticalDriver, u"B\uFE00C", 0, 0,
                       "NamedBC"},
        RestrictedCase{"SequenceWithItsOwnGlyph", kRestrictedVariation, 1, 0, 0, Showing::kVerticalDriver,
                       u"A\uFE00", 0, 3025, ""},
        RestrictedCase{"BeyondTheBasicPlane", kRestrictedVariation, 1, 0, 0, Showing::kVerticalDriver, u"\U00020B9F",
                       0, 3025, ""}));

// A face without outlines draws nothing a document can hold, whatever the embedding
// options: it is refused as a face the library cannot use, the message says why, and the
// document goes on in another face.
// Faces of bitmap strikes alone are listed and refused so: one without glyf and loca
// tables, and an OpenType bitmap face (.otb) of black-and-white strikes beside an empty
// glyf table.
TEST(UndrawnGlyphs, FaceWithoutOutlinesIsRefusedAndTheDocumentGoesOn) {
  const struct {
    const char* label;
    int32_t mode, strict;
    const char16_t* face;
  } cases[] = {{"embed all, strict", 1, 1, kBitmapOnly.family}, {"embed all", 1, 0, kBitmapOnly.family},
               {"embed listed", 0, 0, kBitmapOnly.family},      {"bitmap strikes, embed all, strict", 1, 1,
                                                                u"Zq Screen Bitmaps"},
               {"bitmap strikes, embed listed", 0, 0, u"Zq Screen Bitmaps"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TextDocumentFile doc(c.mode);
    EmbedOptions options{};
    options.mode = c.mode;
    options.strict = c.strict;
    ASSERT_EQ(pl_PutEmbOpt(doc.h, &options), 0);
    FontRequest r = Request(c.face, 20);
    EXPECT_EQ(pl_SetFont(doc.h, &r), 1011);
    const std::string message = Utf8(pl_GetErrorMessage(doc.h));
    EXPECT_NE(message.find(Utf8(c.face)), std::string::npos) << message;
    EXPECT_NE(message.find("no outlines"), std::string::npos) << message;
    EXPECT_EQ(message.find("license"), std::string::npos) << message;
    r = Request(u"Liberation Sans", 20);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, u"Kept"), 0);
    ASSERT_EQ(doc.Close(), 0);
    ExpectReadable(doc, "Kept", c.mode == 1 ? 1 : 0);
  }
}

// A colour face whose colour glyphs have empty outlines under their layers: its letters
// are written; a shown character whose glyph has no outline is refused before anything
// is written, by character and by glyph id, and the document keeps what was shown.
TEST(UndrawnGlyphs, ColourGlyphWithoutOutlineIsRefusedAndItsLettersWritten) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"Zq Colour Layers", 40);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  // A space draws nothing in any face.
  ASSERT_EQ(pl_ShowTextU(doc.h, u"Heart "), 0);
  const struct {
    const char* label;
    std::u16string text;
    bool glyph_ids;
    const char* said;
  } refused[] = {{"heart", u"\u2764", false, "U+2764"},
                 {"star after a letter", u"A\u2B50", false, "U+2B50"},
                 {"a face beyond the basic plane", u"\U0001F600", false, "U+1F600 "},
                 {"heart by glyph id", u"\u2764", true, "glyph "}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 600), 0);
    int shown = 0;
    if (c.glyph_ids) {
      std::vector<uint32_t> glyphs = FaceGlyphEntries(WildFaces::Folder() + "/colr-empty.ttf", "\u2764", 600);
      ASSERT_EQ(glyphs.size(), 1u);
      const ClusterRecord cluster{0, 0};
      shown = pl_ShowTextGI(doc.h, c.text.c_str(), 1, glyphs.data(), 1, &cluster);
    } else {
      shown = pl_ShowTextU(doc.h, c.text.c_str());
    }
    EXPECT_EQ(shown, 1011);
    const std::string message = Utf8(pl_GetErrorMessage(doc.h));
    EXPECT_NE(message.find(c.said), std::string::npos) << message;
    EXPECT_NE(message.find("no outline"), std::string::npos) << message;
  }
  ASSERT_EQ(doc.Close(), 0);
  ExpectReadable(doc, "Heart", 1);
  // The letters are drawn: the boxes of five letters at 40 points.
  EXPECT_GT(DarkPixels(doc.path(), false), 200);
}

// A face of colour bitmaps whose glyphs have outlines under them draws those outlines,
// as its COLR twin does: only a glyph with no outline is refused.
TEST(UndrawnGlyphs, ColourBitmapGlyphWithAnOutlineIsDrawn) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"Zq Bitmap Outlined", 40);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  for (const char16_t* text : {u"Smile", u"\U0001F600"}) EXPECT_EQ(pl_ShowTextU(doc.h, text), 0);
  ASSERT_EQ(doc.Close(), 0);
  // The emoji, beyond WinAnsi, takes the face's glyph-id form: a second program.
  ExpectReadable(doc, "Smile\U0001F600", 2);
  // Five letters' boxes and the emoji's square at 40 points.
  EXPECT_GT(DarkPixels(doc.path(), false), 250);
}

// A variable face whose default instance is Thin is listed under its family ("Zq
// Varia"), which every weight reaches, drawn in that instance (bold simulated); the
// instance's own name ("Zq Varia Thin"), under which the engine knows the file, reaches
// it too.
TEST(VariableFaces, FaceIsListedUnderItsFamilyAndDrawnInItsDefaultInstance) {
  TextDocumentFile doc(1);
  const struct {
    const char16_t* face;
    int32_t weight;
  } cases[] = {{u"Zq Varia", 100}, {u"Zq Varia", 400}, {u"Zq Varia", 700}, {u"Zq Varia Thin", 100}};
  float y = 700;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weight);
    FontRequest r = Request(c.face, 20, c.weight);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0) << Utf8(pl_GetErrorMessage(doc.h));
    ASSERT_EQ(pl_TextTo(doc.h, 72, y), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, u"Varia"), 0);
    y -= 40;
  }
  ASSERT_EQ(doc.Close(), 0);
  ExpectReadable(doc, "VariaVariaVariaVaria", 1);
  const std::string fonts = doc.PdfFonts();
  EXPECT_NE(fonts.find("ZqVariaThin-Regular"), std::string::npos) << fonts;
}

// Prints, for each text of more than one unit in the ToUnicode CMaps of a PDF's Identity-H
// TrueType fonts, the text's code points and the name of the source face's glyph that
// the embedded program draws for its code, one line each, sorted.
constexpr const char* kSequenceOracle = R"(import io, re, sys, pikepdf
from fontTools.ttLib import TTFont
from fontTools.pens.recordingPen import RecordingPen
pdf = pikepdf.open(sys.argv[1])
source = TTFont(sys.argv[2])
glyphs = source.getGlyphSet()
def drawn(glyph_set, name):
    pen = RecordingPen()
    glyph_set[name].draw(pen)
    return repr(pen.value)
by_drawing = {}
for name in reversed(source.getGlyphOrder()):
    by_drawing[drawn(glyphs, name)] = name
lines = []
for _, font in pdf.pages[0].Resources.Font.items():
    descendant = font.DescendantFonts[0]
    program = TTFont(io.BytesIO(descendant.FontDescriptor.FontFile2.read_bytes()))
    order = program.getGlyphOrder()
    mapping = descendant.get('/CIDToGIDMap')
    to_gid = mapping.read_bytes() if isinstance(mapping, pikepdf.Stream) else None
    text = font.ToUnicode.read_bytes().decode('latin-1')
    for block in re.findall(r'beginbfchar(.*?)endbfchar', text, re.S):
        for code, units in re.findall(r'<([0-9A-Fa-f]+)>\s*<\s*([0-9A-Fa-f ]+?)\s*>', block):
            units = units.replace(' ', '')
            if len(units) <= 4:
                continue
            code = int(code, 16)
            gid = to_gid[2 * code] << 8 | to_gid[2 * code + 1] if to_gid else code
            chars = bytes.fromhex(units).decode('utf-16-be')
            lines.append(' '.join('%04X' % ord(c) for c in chars) + ' ' +
                         by_drawing.get(drawn(program.getGlyphSet(), order[gid]), '?'))
print('\n'.join(sorted(lines)))
)";

// The glyph names kSequenceOracle prints for `doc`, as one string.
std::string SequenceGlyphs(TextDocumentFile& doc, const std::string& face_file) {
  pptest::CommandResult r = pptest::RunCommand({"/usr/bin/python3", "-c", kSequenceOracle, doc.path(), face_file});
  EXPECT_EQ(r.err, "");
  return r.out;
}

struct SequenceCase {
  const char* label;
  std::u16string text;
  const char* expected;  // the text readers give back
  const char* glyphs;    // what kSequenceOracle prints
};

std::ostream& operator<<(std::ostream& out, const SequenceCase& c) { return out << c.label; }

class SequenceTest : public testing::TestWithParam<SequenceCase> {};

// Characters beyond the Basic Multilingual Plane and variation sequences are each shown
// as the glyph the face's cmap gives them (format 12 and format 14 subtables), and
// come back whole.
TEST_P(SequenceTest, EachSequenceShowsItsGlyphAndComesBack) {
  const SequenceCase& c = GetParam();
  TextDocumentFile doc(1);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, u"Variation Sans", 20, c.text, 72, 700));
  ExpectReadable(doc, c.expected, 2);
  EXPECT_EQ(SequenceGlyphs(doc, WildFaces::Folder() + "/VariationSans.ttf"), c.glyphs);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, SequenceTest,
    testing::Values(
        // A with U+FE00 has a glyph of its own; B with it is a default sequence.
        SequenceCase{"VariationSelectors", u"A\uFE00B\uFE00AB", "A\uFE00B\uFE00AB",
                     "0041 FE00 Z\n0042 FE00 B\n"},
        SequenceCase{"BeyondTheBasicPlane", u"x\U00020B9Fy\U0001D400", "x\U00020B9Fy\U0001D400",
                     "1D400 A\n20B9F K\n"},
        // A selector of the supplement is left out of a longer text, which some readers
        // could not decode.
        SequenceCase{"SupplementarySelector", u"a\U00020B9F\U000E0100\U00020B9F", "a\U00020B9F\U00020B9F",
                     "20B9F K\n20B9F W\n"},
        SequenceCase{"UnlistedSelector", u"C\uFE01C", "C\uFE01C", "0043 FE01 C\n"}));

// A character the face lacks is drawn as glyph 0, still standing for itself; a Type 1
// face, which has no such characters, leaves one it lacks out, as its code could stand
// for half of it only, and draws its own glyph for a character with a selector.
TEST(Sequences, MissingCharactersAndType1Faces) {
  {
    TextDocumentFile doc(1);
    ASSERT_NO_FATAL_FAILURE(WriteText(doc, u"Variation Sans", 20, u"a\U0001F600b", 72, 700));
    pptest::ExpectValidPdf(doc.path());
    EXPECT_EQ(WithoutBlanks(doc.Run({"pdftotext", "-raw"})), "a\U0001F600b");
  }
  TextDocumentFile doc(1);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, u"Nimbus Sans", 20, u"A\uFE00B\U0001F600", 72, 700));
  pptest::ExpectValidPdf(doc.path());
  // The face lacks the emoji: it is left out.
  EXPECT_EQ(WithoutBlanks(doc.Run({"pdftotext", "-raw"})), "AB");
}

// Display text with clusters: a cluster that holds a sequence keeps its text.
TEST(Sequences, DisplayTextKeepsTheClusterText) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"Variation Sans", 20);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  const std::u16string text = u"fA\uFE00\U00020B9Fg";
  const ClusterRecord clusters[] = {{0, 0}, {1, 1}, {3, 3}, {5, 5}};
  ASSERT_EQ(pl_ShowTextU2(doc.h, text.c_str(), text.c_str(), 4, clusters), 0);
  ASSERT_EQ(doc.Close(), 0);
  ExpectReadable(doc, "fA\uFE00\U00020B9Fg", 2);
  EXPECT_EQ(SequenceGlyphs(doc, WildFaces::Folder() + "/VariationSans.ttf"), "0041 FE00 Z\n20B9F K\n");
}

// A sequence is measured at its glyph's advance.
TEST(Sequences, WidthIsTheGlyphsAdvance) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"Variation Sans", 20);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  auto width = [&](const std::u16string& text) {
    float w = -1;
    EXPECT_EQ(pl_GetStrWidthU(doc.h, text.c_str(), &w), 0);
    return w;
  };
  EXPECT_FLOAT_EQ(width(u"A\uFE00"), width(u"Z"));
  EXPECT_FLOAT_EQ(width(u"B\uFE00"), width(u"B"));
  EXPECT_FLOAT_EQ(width(u"x\U00020B9F"), width(u"xK"));
  EXPECT_NE(width(u"A"), width(u"Z"));
}

// Prints the names of the glyphs the page's simple fonts draw, in content order: each
// shown code through the font's /Differences, one name a line.
constexpr const char* kDrawnNames = R"(import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
fonts = page.Resources.Font
names = []
for operands, operator in pikepdf.parse_content_stream(page):
    if str(operator) == 'Tf':
        font = fonts[str(operands[0])]
        by_code = {}
        encoding = font.get('/Encoding')
        if isinstance(encoding, pikepdf.Dictionary):
            code = 0
            for item in encoding.get('/Differences', []):
                if isinstance(item, pikepdf.Name):
                    by_code[code] = str(item)[1:]
                    code += 1
                else:
                    code = int(item)
    elif str(operator) in ('Tj', 'TJ'):
        parts = operands[0] if str(operator) == 'TJ' else [operands[0]]
        for part in parts:
            if isinstance(part, pikepdf.String):
                names += [by_code.get(b, '<%d>' % b) for b in bytes(part)]
print('\n'.join(names))
)";

// How a symbolic case shows its text.
enum class Call { kShowTextU, kShowTextU2 };

struct SymbolicCase {
  const char* label;
  const char16_t* face;
  Call call;
  std::u16string text;
  const char* expected;  // the text readers give back
  const char* drawn;     // the glyph names drawn, one a line
};

std::ostream& operator<<(std::ostream& out, const SymbolicCase& c) { return out << c.label; }

class SymbolicType1Test : public testing::TestWithParam<SymbolicCase> {};

// A symbolic Type 1 face shown by Unicode draws the glyph its own names give each
// character (the ITC Zapf Dingbats list for a dingbats face, the glyph list for Greek).
TEST_P(SymbolicType1Test, UnicodeReachesTheFacesOwnGlyph) {
  const SymbolicCase& c = GetParam();
  TextDocumentFile doc(1);
  FontRequest r = Request(c.face, 20);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  std::vector<ClusterRecord> clusters;
  for (size_t i = 0; i < c.text.size(); ++i) clusters.push_back({static_cast<uint16_t>(i), static_cast<uint16_t>(i)});
  const int32_t count = static_cast<int32_t>(c.text.size());
  if (c.call == Call::kShowTextU) {
    ASSERT_EQ(pl_ShowTextU(doc.h, c.text.c_str()), 0);
  } else {
    ASSERT_EQ(pl_ShowTextU2(doc.h, c.text.c_str(), c.text.c_str(), count, clusters.data()), 0);
  }
  uint16_t missing = 0xFFFF;
  ASSERT_EQ(pl_GetMissGlyphChar(doc.h, &missing), 0);
  EXPECT_EQ(missing, 0);
  ASSERT_EQ(doc.Close(), 0);
  ExpectReadable(doc, c.expected, 1);
  EXPECT_EQ(pptest::RunCommand({"/usr/bin/python3", "-c", kDrawnNames, doc.path()}).out, c.drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, SymbolicType1Test,
    testing::Values(
        SymbolicCase{"DingbatsShowTextU", u"D050000L", Call::kShowTextU, u"\u2702\u2708", "\u2702\u2708",
                     "a2\na118\n"},
        SymbolicCase{"DingbatsShowTextU2", u"D050000L", Call::kShowTextU2, u"\u2708\u2702\u2708",
                     "\u2708\u2702\u2708", "a118\na2\na118\n"},
        // The same face registered through its Windows metrics.
        SymbolicCase{"PfmDingbatsShowTextU", u"Pfm Dingbats", Call::kShowTextU, u"\u2702\u2708", "\u2702\u2708",
                     "a2\na118\n"},
        SymbolicCase{"PfmDingbatsShowTextU2", u"Pfm Dingbats", Call::kShowTextU2, u"\u2708\u2702\u2708",
                     "\u2708\u2702\u2708", "a118\na2\na118\n"},
        SymbolicCase{"GreekShowTextU", u"Standard Symbols PS", Call::kShowTextU, u"\u03b1\u03b2\u03a9\u2211",
                     "\u03b1\u03b2\u03a9\u2211", "alpha\nbeta\nOmega\nsummation\n"},
        SymbolicCase{"GreekShowTextU2", u"Standard Symbols PS", Call::kShowTextU2, u"\u03c0\u0394",
                     "\u03c0\u0394", "pi\nDelta\n"}));

// A character a symbolic face has no glyph for is missing as in any other face: it is
// the missing character afterwards, and refused when missing glyphs are errors.
TEST(SymbolicType1, CharacterWithoutAGlyphIsMissing) {
  struct Case {
    const char16_t* face;
    int32_t refuse;
  };
  for (Case c : {Case{u"D050000L", 0}, Case{u"D050000L", 1}, Case{u"Pfm Dingbats", 0}, Case{u"Pfm Dingbats", 1}}) {
    SCOPED_TRACE(c.face[0] == u'D' ? "AFM" : "PFM");
    SCOPED_TRACE(c.refuse);
    const int32_t refuse = c.refuse;
    TextDocumentFile doc(1);
    ASSERT_EQ(pl_PutMissGlyphOpt(doc.h, refuse), 0);
    FontRequest r = Request(c.face, 20);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
    const int shown = pl_ShowTextU(doc.h, u"\u2702Z");
    uint16_t missing = 0;
    ASSERT_EQ(pl_GetMissGlyphChar(doc.h, &missing), 0);
    EXPECT_EQ(missing, u'Z');
    if (refuse) {
      EXPECT_EQ(shown, 1005);
      EXPECT_EQ(doc.Close(), 1005);
      continue;
    }
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(doc.Close(), 0);
    pptest::ExpectValidPdf(doc.path());
    EXPECT_EQ(pptest::RunCommand({"/usr/bin/python3", "-c", kDrawnNames, doc.path()}).out.substr(0, 3), "a2\n");
  }
}

// Characters a symbolic face lacks are drawn as its .notdef and read back as themselves,
// never as the first character it lacked: "✈ Hello" in the dingbats face reads back whole.
TEST(SymbolicType1, LackingCharactersAreDrawnAsNotdefAndReadBack) {
  struct Case {
    const char16_t* face;
    std::u16string text;
    const char* expected;  // pdftotext's text, without blanks
  };
  const Case cases[] = {
      {u"D050000L", u"\u2708 Hello", "\u2708Hello"},
      {u"Pfm Dingbats", u"\u2708 Hello \u2702", "\u2708Hello\u2702"},
      {u"Standard Symbols PS", u"\u03b1 Hello \u2269\u03b2", "\u03b1Hello\u2269\u03b2"},
  };
  for (const Case& c : cases) {
    for (int32_t embed : {1, 0}) {
      SCOPED_TRACE(embed);
      TextDocumentFile doc(embed);
      FontRequest r = Request(c.face, 20);
      ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
      ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
      ASSERT_EQ(pl_ShowTextU(doc.h, c.text.c_str()), 0);
      ASSERT_EQ(doc.Close(), 0);
      pptest::ExpectValidPdfShowing(doc.path(), c.text);
      EXPECT_EQ(WithoutBlanks(pptest::RunCommand({"pdftotext", "-raw", doc.path(), "-"}).out), c.expected);
    }
  }
}

// The dingbats face measures each character at its own glyph's width through either
// metrics file.
TEST(SymbolicType1, WindowsMetricsMeasureAsTheAfmDoes) {
  TextDocumentFile doc(1);
  auto width = [&](const char16_t* face, const char16_t* text) {
    FontRequest r = Request(face, 10);
    EXPECT_EQ(pl_SetFont(doc.h, &r), 0);
    float w = -1;
    EXPECT_EQ(pl_GetStrWidthU(doc.h, text, &w), 0);
    return w;
  };
  // a2 and a118 in the face's AFM: 961 and 791 thousandths of an em.
  EXPECT_FLOAT_EQ(width(u"D050000L", u"\u2702"), 9.61f);
  EXPECT_FLOAT_EQ(width(u"D050000L", u"\u2708"), 7.91f);
  for (const char16_t* text : {u"\u2702", u"\u2708", u"\u2702\u2708\u2702"})
    EXPECT_FLOAT_EQ(width(u"Pfm Dingbats", text), width(u"D050000L", text));
  uint16_t missing = 0xFFFF;
  ASSERT_EQ(pl_GetMissGlyphChar(doc.h, &missing), 0);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(doc.Close(), 0);
}

// Text made only of characters a face lacks, whose .notdef has no outline, embeds a
// program of that empty glyph alone: its glyf table still holds a glyph, as readers take
// an empty table for a missing one, and every reader takes the file.
TEST(EmptyNotdef, SubsetOfItAloneKeepsAGlyfTable) {
  const std::string face_file = WildFaces::Folder() + "/EmptyNotdef.ttf";
  const std::vector<uint32_t> notdef = {600u << 16, 600u << 16};
  const ClusterRecord clusters[] = {{0, 0}, {1, 1}};
  for (Showing showing : {Showing::kVerticalDriver, Showing::kGlyphs}) {
    TextDocumentFile doc(1);
    FontRequest r = Request(u"Empty Notdef", 20);
    ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
    if (showing == Showing::kGlyphs)
      ASSERT_EQ(pl_ShowTextGI(doc.h, u"\u2708\u2708", 2, notdef.data(), 2, clusters), 0);
    else
      ASSERT_EQ(pl_ShowTextU(doc.h, u"\u2708\u2708"), 0);
    ASSERT_EQ(doc.Close(), 0);
    pptest::ExpectValidPdf(doc.path());
    pptest::CommandResult glyf = pptest::RunCommand(
        {"/usr/bin/python3", "-c",
         "import io,sys,pikepdf\nfrom fontTools.ttLib import TTFont\npdf=pikepdf.open(sys.argv[1])\n"
         "for o in pdf.objects:\n  if isinstance(o,pikepdf.Dictionary) and '/FontFile2' in o:\n"
         "    f=TTFont(io.BytesIO(o.FontFile2.read_bytes()))\n"
         "    print(f.reader.tables['glyf'].length>0, f['glyf']['.notdef'].numberOfContours)",
         doc.path()});
    EXPECT_EQ(glyf.out, "True 0\n") << glyf.err;
  }
}

// A face whose OS/2 table names no code page is listed, with the character sets its cmap
// serves, so a document that lists it for embedding embeds it.
TEST(ZeroCodePages, FaceIsListedAndEmbeddedWhenListed) {
  int listed = 0;
  auto count = [](zuf::FS_LOGFONT* face, zuf::FS_NEWTEXTMETRICEX*, int32_t, intptr_t user) -> int32_t {
    if (face->charset == 0) ++*reinterpret_cast<int*>(user);
    return 0;
  };
  ASSERT_EQ(FS_EnumFontFamilies(u"Zero Code Pages", count, reinterpret_cast<intptr_t>(&listed)), 0);
  EXPECT_EQ(listed, 1);
  TextDocumentFile doc(0);
  EmbedOptions options{};
  PL_EmbedFontEntry entry{};
  std::u16string family = u"Zero Code Pages";
  family.copy(entry.name, family.size());
  options.mode = 0;
  options.count = 1;
  options.fonts = &entry;
  options.strict = 1;
  ASSERT_EQ(pl_PutEmbOpt(doc.h, &options), 0);
  ASSERT_EQ(pl_InitFonts(doc.h), 0);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, family, 20, u"Listed", 72, 700));
  ExpectReadable(doc, "Listed", 1);
  EXPECT_NE(FontRow(doc.PdfFonts(), "+ZeroCodePages ").find("yes yes"), std::string::npos) << doc.PdfFonts();
}

}  // namespace
}  // namespace docforge::test
