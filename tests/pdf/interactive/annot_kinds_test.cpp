/*
 * Writes annotations of every kind through the pl_Annot_* calls and checks the written PDF with
 * outside tools. A pikepdf script dumps each annotation's keys and chosen values, pdfdetach
 * extracts attachments, qpdf's JSON shows decrypted strings, and render comparisons check
 * appearances. Each annotation follows one call order inside a Doc page (NewPage … ClosePage):
 * pl_Annot_Bgn with a kind, pl_Annot_SetCommData, the setter matching that kind, then
 * pl_Annot_End. Other tests call the docforge helpers that build single entries or content
 * directly, and one checks the codes returned for refused calls.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "docforge.h"
#include "interactive/annot_entries.h"
#include "interactive/annot_kind_writer.h"
#include "interactive_doc.h"

namespace {

using namespace pptest::interactive;

// Each annotation of the file: its subtype, its keys, and the values the tests look at.
constexpr const char* kKindScript = R"(
import sys, pikepdf
def num(x):
    v = float(x)
    return str(int(v)) if v == int(v) else ('%.3f' % v).rstrip('0')
with pikepdf.open(sys.argv[1], password=sys.argv[2] if len(sys.argv) > 2 else '') as p:
    for page in p.pages:
        annots = list(page.obj.get('/Annots', []))
        for i, a in enumerate(annots):
            keys = sorted(k for k in a.keys() if k not in ('/Type', '/M', '/CreationDate', '/Subtype', '/Rect'))
            line = [str(a.Subtype)[1:], ' '.join(keys)]
            if '/Parent' in a:
                line.append('parent=%d' % [j for j, b in enumerate(annots) if b.objgen == a.Parent.objgen][0])
            for k in ('/QuadPoints', '/Vertices', '/L', '/IC', '/RD'):
                if k in a: line.append(k[1:] + '=' + ' '.join(num(x) for x in a[k]))
            if '/LE' in a: line.append('LE=' + ' '.join(str(x) for x in a.LE))
            for k in ('/Name', '/Sy'):
                if k in a: line.append(k[1:] + '=' + str(a[k]))
            if '/T' in a: line.append('T=' + str(a.T))
            if '/DA' in a: line.append('DA=' + str(a.DA))
            print(' | '.join(line))
)";

// Runs kKindScript under python3 with the file and the password as arguments. The script skips
// /Type, /M, /CreationDate, /Subtype and /Rect, so timestamps and rectangles never enter the
// expected text. Stderr is appended to stdout so that a Python traceback shows up in a failed
// comparison instead of an empty string.
std::string KindDump(const Doc& doc, const std::string& password = "") {
  auto r = pptest::RunCommand({"/usr/bin/python3", "-c", kKindScript, doc.path(), password});
  return r.out + r.err;
}

// Common data for most annotations here: the rectangle from Rect, a contents text, mask 1 and a
// first colour component of 1. This is why /C and /Contents appear in the key list of every dumped
// annotation built from it.
AnnotCommonParams Common(float x1, float y1, float x2, float y2, const char16_t* contents = u"note") {
  AnnotCommonParams c = Rect(x1, y1, x2, y2);
  c.contents = contents;
  c.mask = 1;
  c.color[0] = 1;
  return c;
}

// ASSERT in a void helper returns only from this helper, so the calling test goes on after a
// failure here. Message appends the handle's error text to the failure.
void Begin(Doc& doc, int kind, const AnnotCommonParams& common) {
  ASSERT_EQ(pl_Annot_Bgn(doc.h(), kind, 0), 0) << Message(doc.h());
  ASSERT_EQ(pl_Annot_SetCommData(doc.h(), &common), 0) << Message(doc.h());
}

// One annotation of every kind on one page, written at each PDF version.
void AddEveryKind(Doc& doc) {
  // The popup of the first Text annotation. In the dump it becomes the second annotation, a Popup
  // whose /Parent is index 0.
  PopupRectParams popup_rect{{300, 300, 400, 400}, 1};
  // Per the expected dumps, the title is written as /T at every version and /CA appears from PDF14
  // on. The subject is written as /Subj only at PDF15.
  MarkupParams markup{1, &popup_rect, u"Author", 0.5f, u"Subject"};
  // No popup, and 1.0 where markup has 0.5. The Line and Square dumps show T=Plain but never /CA.
  MarkupParams plain{0, nullptr, u"Plain", 1.0f, nullptr};
  AnnotIconParams icon{"Comment"};
  Begin(doc, 1, Common(10, 10, 30, 30));
  ASSERT_EQ(pl_Annot_SetText(doc.h(), &icon, &markup), 0);
  pl_Annot_End(doc.h());
  AnnotIconParams stamp{"Approved"};
  Begin(doc, 4, Common(40, 10, 90, 30));
  ASSERT_EQ(pl_Annot_SetStamp(doc.h(), &stamp, nullptr), 0);
  pl_Annot_End(doc.h());
  // Holds the /L endpoints, an interior colour flagged on, and line endings 6 and 2. PDF13 writes
  // only /L. PDF14 adds /IC and /LE /None /Circle, and PDF15 writes /LE /Butt /Circle, so ending 6
  // has no name at PDF14.
  LineAnnotParams line{{10, 50, 100, 60}, {1, {0.5f, 0.2f, 0, 0}}, 6, 2, {}};
  Begin(doc, 5, Common(10, 40, 100, 70));
  ASSERT_EQ(pl_Annot_SetLine(doc.h(), &line, &plain), 0);
  pl_Annot_End(doc.h());
  // Holds an interior colour, rect differences of 2 on each side and border effect values. /IC
  // appears from PDF14, while /RD and /BE appear only at PDF15.
  SquareAnnotParams square{{1, {0, 0, 1, 0}}, {2, 2, 2, 2}, 1, 1.5f};
  Begin(doc, 6, Common(10, 80, 60, 120));
  ASSERT_EQ(pl_Annot_SetSquare(doc.h(), &square, &plain), 0);
  pl_Annot_End(doc.h());
  // Everything is off and no markup record is given, so Circle keeps only the common keys at every
  // version.
  SquareAnnotParams circle{{0, {0, 0, 0, 0}}, {0, 0, 0, 0}, 0, 0};
  Begin(doc, 7, Common(70, 80, 120, 120));
  ASSERT_EQ(pl_Annot_SetCirle(doc.h(), &circle, nullptr), 0);
  pl_Annot_End(doc.h());
  // A single quadrilateral given as 1 2 3 4 5 6 7 8. The dumps expect it back as 7 8 5 6 1 2 3 4:
  // the fourth and third points come ahead of the first two.
  const float quad[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  QuadAnnotParams quads{1, quad};
  Begin(doc, 9, Common(0, 0, 10, 10));
  ASSERT_EQ(pl_Annot_SetHighlight(doc.h(), &quads, nullptr), 0);
  pl_Annot_End(doc.h());
  // Squiggly reuses the same quads. It is missing from the PDF13 dump, although the call still
  // returns 0 there.
  Begin(doc, 15, Common(0, 0, 10, 10));
  ASSERT_EQ(pl_Annot_SetSquiggly(doc.h(), &quads, nullptr), 0);
  pl_Annot_End(doc.h());
  const float pts[6] = {10, 10, 20, 30, 40, 10};
  // Three vertices. The PolyLine appears only in the PDF15 dump, with /BS and /LE /Square
  // /RClosedArrow.
  PolyLineAnnotParams polyline{3, pts, 1, 8, {1, 2, 0, nullptr, 0}, {0, {}}};
  Begin(doc, 16, Common(0, 0, 50, 50));
  ASSERT_EQ(pl_Annot_SetPolyLine(doc.h(), &polyline, nullptr), 0);
  pl_Annot_End(doc.h());
  // The flagged colour 0.2 0.4 0.6 is written as /IC, together with a /BE. Like PolyLine, this is
  // written only at PDF15.
  PolygonAnnotParams polygon{3, pts, {}, {1, {0.2f, 0.4f, 0.6f, 0}}, 1, 2};
  Begin(doc, 17, Common(0, 0, 50, 50));
  ASSERT_EQ(pl_Annot_SetPolygon(doc.h(), &polygon, nullptr), 0);
  pl_Annot_End(doc.h());
  // The PDF15 dump shows RD=1 1 1 1 and Sy=/P. Caret is absent from the PDF13 and PDF14 dumps.
  CaretAnnotParams caret{{1, 1, 1, 1}, 1};
  Begin(doc, 18, Common(0, 0, 20, 20));
  ASSERT_EQ(pl_Annot_SetCaret(doc.h(), &caret, nullptr), 0);
  pl_Annot_End(doc.h());
  // Font(10) comes out as /F0 10.000 Tf in /DA at every version. The /DA colour 0.000 0.000 0.600
  // rg differs from the /C that Common sets.
  FreeTextParams free_text{Font(10), 1};
  // The popup flag is 1 but no rectangle is given, and the FreeText dump has no /Popup at any
  // version.
  MarkupParams writer{1, nullptr, u"Writer", 0.5f, u"Topic"};
  Begin(doc, 13, Common(100, 400, 300, 450, u"Free text"));
  ASSERT_EQ(pl_Annot_SetFText(doc.h(), &free_text, &writer), 0) << Message(doc.h());
  pl_Annot_End(doc.h());
  // A stand-alone Popup begun with an empty common rectangle. It dumps as two annotations: a Text
  // with /Open and /Popup, then the Popup whose parent is that Text.
  PopupRectParams own{{200, 200, 300, 260}, 1};
  PopupTextParams text{u"kept"};
  Begin(doc, 14, Common(0, 0, 0, 0));
  ASSERT_EQ(pl_Annot_SetPopUp(doc.h(), &own, &text), 0);
  pl_Annot_End(doc.h());
}

// Each expected string is the whole dump of one page, in /Annots order. Kinds a version can't hold
// drop out and shift the later indices, so the last Popup's parent is 8 at PDF13, 9 at PDF14 and
// 12 at PDF15.
TEST(AnnotKinds, EachKindWritesItsEntriesPerPdfVersion) {
  struct Case {
    int32_t level;
    const char* expected;
  };
  const Case cases[] = {
      {PL_PDF13,
       "Text | /Border /C /Contents /Name /Popup /T | Name=/Comment | T=Author\n"
       "Popup | /Open /Parent | parent=0\n"
       "Stamp | /Border /C /Contents /Name | Name=/Approved\n"
       "Line | /Border /C /Contents /L /T | L=10 50 100 60 | T=Plain\n"
       "Square | /Border /C /Contents /T | T=Plain\n"
       "Circle | /Border /C /Contents\n"
       "Highlight | /Border /C /Contents /QuadPoints | QuadPoints=7 8 5 6 1 2 3 4\n"
       "FreeText | /AP /Border /C /Contents /DA /T | T=Writer | DA=0.000 0.000 0.600 rg /F0 10.000 Tf\n"
       "Text | /Border /C /Contents /Open /Popup\n"
       "Popup | /Border /C /Contents /Open /Parent | parent=8\n"},
      {PL_PDF14,
       "Text | /Border /C /CA /Contents /Name /Popup /T | Name=/Comment | T=Author\n"
       "Popup | /Open /Parent | parent=0\n"
       "Stamp | /Border /C /Contents /Name | Name=/Approved\n"
       "Line | /Border /C /Contents /IC /L /LE /T | L=10 50 100 60 | IC=0.5 0.2 0 | LE=/None /Circle | T=Plain\n"
       "Square | /Border /C /Contents /IC /T | IC=0 0 1 | T=Plain\n"
       "Circle | /Border /C /Contents\n"
       "Highlight | /Border /C /Contents /QuadPoints | QuadPoints=7 8 5 6 1 2 3 4\n"
       "Squiggly | /Border /C /Contents /QuadPoints | QuadPoints=7 8 5 6 1 2 3 4\n"
       "FreeText | /AP /Border /C /CA /Contents /DA /T | T=Writer | DA=0.000 0.000 0.600 rg /F0 10.000 Tf\n"
       "Text | /Border /C /Contents /Open /Popup\n"
       "Popup | /Border /C /Contents /Open /Parent | parent=9\n"},
      {PL_PDF15,
       "Text | /Border /C /CA /Contents /Name /Popup /Subj /T | Name=/Comment | T=Author\n"
       "Popup | /Open /Parent | parent=0\n"
       "Stamp | /Border /C /Contents /Name | Name=/Approved\n"
       "Line | /Border /C /Contents /IC /L /LE /T | L=10 50 100 60 | IC=0.5 0.2 0 | LE=/Butt /Circle | T=Plain\n"
       "Square | /BE /Border /C /Contents /IC /RD /T | IC=0 0 1 | RD=2 2 2 2 | T=Plain\n"
       "Circle | /Border /C /Contents\n"
       "Highlight | /Border /C /Contents /QuadPoints | QuadPoints=7 8 5 6 1 2 3 4\n"
       "Squiggly | /Border /C /Contents /QuadPoints | QuadPoints=7 8 5 6 1 2 3 4\n"
       "PolyLine | /BS /C /Contents /LE /Vertices | Vertices=10 10 20 30 40 10 | LE=/Square /RClosedArrow\n"
       "Polygon | /BE /C /Contents /IC /Vertices | Vertices=10 10 20 30 40 10 | IC=0.2 0.4 0.6\n"
       "Caret | /C /Contents /RD /Sy | RD=1 1 1 1 | Sy=/P\n"
       "FreeText | /AP /Border /C /CA /Contents /DA /Subj /T | T=Writer | DA=0.000 0.000 0.600 rg /F0 10.000 Tf\n"
       "Text | /Border /C /Contents /Open /Popup\n"
       "Popup | /Border /C /Contents /Open /Parent | parent=12\n"},
  };
  for (const Case& c : cases) {
    pptest::TempDir dir;
    // Object streams are switched on only for the PDF15 case, so that case also reads the
    // annotations back from compressed object streams.
    Doc doc(dir, "kinds.pdf", {.level = c.level, .object_streams = c.level == PL_PDF15});
    doc.NewPage();
    AddEveryKind(doc);
    doc.ClosePage();
    doc.CloseAndDump();
    EXPECT_EQ(KindDump(doc), c.expected) << "level " << c.level;
  }
}

TEST(AnnotKinds, StandAlonePopupHasOneRectangleAndMarkupPopupFollowsItsParent) {
  pptest::TempDir dir;
  Doc doc(dir, "popup.pdf");
  doc.NewPage();
  AddEveryKind(doc);
  doc.ClosePage();
  doc.CloseAndDump();
  // Checks three things: the last annotation's /Rect is the stand-alone popup's own rectangle, the
  // first Text and its Popup point at each other, and the Popup's object number is above its
  // parent's.
  auto out = PythonOut(R"(
import sys, pikepdf
with pikepdf.open(sys.argv[1]) as p:
    a = list(p.pages[0].Annots)
    print([float(x) for x in a[-1].Rect], a[1].Parent.objgen == a[0].objgen, a[0].Popup.objgen == a[1].objgen,
          a[1].objgen[0] > a[0].objgen[0])
)", doc.path());
  EXPECT_EQ(out, "[200.0, 200.0, 300.0, 260.0] True True True\n");
  std::string bytes = pptest::ReadFileBytes(doc.path());
  // The popup's own rectangle followed directly by another /Rect would mean two rectangles in one
  // dictionary.
  EXPECT_EQ(bytes.find("/Rect [ 200.000 200.000 300.000 260.000 ]\n/Rect"), std::string::npos);
}

TEST(AnnotKinds, InkAppearanceDrawsTheStrokesInsideItsRectangleOnly) {
  pptest::TempDir dir;
  Doc doc(dir, "ink.pdf");
  doc.NewPage();
  // The first stroke reaches 300,330 and 150,340, inside the 100..350 rectangle given below.
  const float s1[] = {110, 120, 300, 330, 150, 340};
  const float s2[] = {200, 150, 260, 160};
  InkStroke strokes[] = {{3, s1}, {2, s2}};
  InkAnnotParams ink{2, strokes};
  AnnotCommonParams common = Common(100, 100, 350, 350);
  common.color[0] = 0.8f;
  common.color[1] = 0.1f;
  Begin(doc, 11, common);
  ASSERT_EQ(pl_Annot_SetInk(doc.h(), &ink, nullptr), 0);
  pl_Annot_End(doc.h());
  doc.ClosePage();
  doc.CloseAndDump();
  // For the one region, both poppler and mupdf are expected to report True followed by None.
  EXPECT_EQ(RenderDiff(doc.path(), {"100,100,350,350"}), "poppler True None\nmupdf True None\n");
}

// The content is the stroke colour as RG from the first three components, then line cap 1, then
// each stroke as an m, an l for each further point, and S. An empty stroke list still gives the
// two state lines, and a one-point stroke has only m and S.
TEST(AnnotKinds, InkContentIsColourCapsAndPaths) {
  docforge::AnnotCommon common;
  common.color = {1, 0, 0, 0};
  EXPECT_EQ(docforge::InkAppearanceContent(common, {{10, 20, 30, 40}}), "1 0 0 RG\n1 J\n10 20 m\n30 40 l\nS\n");
  EXPECT_EQ(docforge::InkAppearanceContent(common, {}), "1 0 0 RG\n1 J\n");
  EXPECT_EQ(docforge::InkAppearanceContent(common, {{-0.0004f, 100.25f}}), "1 0 0 RG\n1 J\n0.0004 100.25 m\nS\n");
}

// A drive-letter path with backslashes, C:\snd\a.wav, becomes /C/snd/a.wav, while a colon
// elsewhere is left as it is. FileNamePart keeps what follows the last slash of either kind.
TEST(AnnotKinds, FilePathsTakeTheFileSpecificationForm) {
  EXPECT_EQ(docforge::PdfFilePath("C:\\snd\\a.wav"), "/C/snd/a.wav");
  EXPECT_EQ(docforge::PdfFilePath("dir/b:c.mov"), "dir/b:c.mov");
  EXPECT_EQ(docforge::FileNamePart("C:\\docs/sub\\a.txt"), "a.txt");
  EXPECT_EQ(docforge::FileNamePart("plain.txt"), "plain.txt");
}

// RectDifferencesEntry writes nothing when the differences are near zero (0.0005 counts as zero)
// and nothing before PDF15. InteriorColorEntry writes three components with three decimals only
// for a colour that is set. The LineEndingsEntry cases show that both codes 0 give no entry and
// PDF13 gives none at all.
TEST(AnnotKinds, LineEndingsAndEntriesFollowTheirVersions) {
  using namespace docforge;
  EXPECT_EQ(LineEndingsEntry(kPdf14, 6, 2), "/LE [ /None /Circle ]\n");
  EXPECT_EQ(LineEndingsEntry(kPdf15, 6, 2), "/LE [ /Butt /Circle ]\n");
  EXPECT_EQ(LineEndingsEntry(kPdf15, 0, 0), "");
  EXPECT_EQ(LineEndingsEntry(kPdf13, 1, 1), "");
  EXPECT_EQ(RectDifferencesEntry(kPdf15, {0, 0, 0.0005f, 0}), "");
  EXPECT_EQ(RectDifferencesEntry(kPdf14, {2, 2, 2, 2}), "");
  OptionalColor white{true, {1, 1, 1}};
  EXPECT_EQ(InteriorColorEntry(kPdf14, white), "/IC [1.000 1.000 1.000]\n");
  EXPECT_EQ(InteriorColorEntry(kPdf14, OptionalColor{}), "");
  EXPECT_EQ(BorderEffectEntry(kPdf15, 0, 1), "");
}

// Writes `content` to `name` in `dir` and returns its path.
std::string WriteFile(const pptest::TempDir& dir, const std::string& name, const std::string& content) {
  std::string path = dir.file(name);
  // The temporary ofstream is flushed and closed at the end of this full expression, so the file
  // is complete before the path is returned.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

TEST(AnnotKinds, AttachmentsComeBackByteIdentical) {
  std::string big;
  // 7919 mod 251 is 138 and 251 is prime, so the bytes cycle through every value 0..250 with a
  // period of 251. The LL is needed because 300000 * 7919 is about 2.4e9, which overflows a 32-bit
  // int.
  for (int i = 0; i < 300000; ++i) big += char((i * 7919LL) % 251);
  struct Case {
    const char* name;
    DocOptions options;
  };
  // The cases are plain, encrypted with user password pw, ASCII filter on, and PDF15 with object
  // streams. Each must give back both files byte for byte.
  const Case cases[] = {{"plain", {}}, {"encrypted", {.user_password = "pw"}}, {"ascii", {}},
                        {"objstm", {.level = PL_PDF15, .object_streams = true}}};
  for (const Case& c : cases) {
    pptest::TempDir dir;
    std::string big_path = WriteFile(dir, "big.bin", big);
    std::string empty_path = WriteFile(dir, "empty.txt", "");
    Doc doc(dir, "att.pdf", c.options);
    // The ASCII filter is switched on before the first page is made.
    if (std::string(c.name) == "ascii") {
      ASSERT_EQ(pl_PutASCIIFilter(doc.h(), 1), 0);
    }
    doc.NewPage();
    AttFileParams files[] = {{big_path.c_str(), "Paperclip"}, {empty_path.c_str(), nullptr}};
    for (const AttFileParams& f : files) {
      Begin(doc, 12, Common(10, 10, 30, 30));
      ASSERT_EQ(pl_Annot_SetAttFile(doc.h(), &f, nullptr), 0);
      pl_Annot_End(doc.h());
    }
    doc.ClosePage();
    doc.CloseAndDump();
    // pdfdetach gets an empty -upw when no password is set.
    std::string pw = c.options.user_password ? c.options.user_password : "";
    auto list = pptest::RunCommand({"pdfdetach", "-upw", pw, "-list", doc.path()});
    EXPECT_EQ(list.out, "2 embedded files\n1: big.bin\n2: empty.txt\n") << c.name;
    // Files are numbered from 1 in the order attached. Number 1 is big.bin, and number 2 is the
    // empty file, which must extract to zero bytes.
    for (int i : {1, 2}) {
      std::string out = dir.file("out" + std::to_string(i));
      auto r = pptest::RunCommand({"pdfdetach", "-upw", pw, "-save", std::to_string(i), "-o", out, doc.path()});
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(pptest::ReadFileBytes(out), i == 1 ? big : "") << c.name << " " << i;
    }
  }
}

TEST(AnnotKinds, EncryptedFileSpecificationsAndTitlesDecodeToTheirTexts) {
  pptest::TempDir dir;
  std::string path = WriteFile(dir, "r\xC3\xA9sum\xC3\xA9.txt", "data");
  // The empty user password encrypts the file while still letting qpdf open it with --password=.
  Doc doc(dir, "enc.pdf", {.level = PL_PDF15, .user_password = ""});
  doc.NewPage();
  AttFileParams file{path.c_str(), nullptr};
  MarkupParams markup{0, nullptr, u"Titel \u00e4", 1, u"Betreff"};
  Begin(doc, 12, Common(10, 10, 30, 30));
  ASSERT_EQ(pl_Annot_SetAttFile(doc.h(), &file, nullptr), 0);
  pl_Annot_End(doc.h());
  Begin(doc, 1, Common(40, 10, 60, 30));
  AnnotIconParams icon{nullptr};
  ASSERT_EQ(pl_Annot_SetText(doc.h(), &icon, &markup), 0);
  pl_Annot_End(doc.h());
  // A sound given by a drive-letter path. Its /F is expected as /C/snd/a.wav, the form PdfFilePath
  // builds.
  SoundAnnotParams sound{1, "C:\\snd\\a.wav", {0, 8000, 1, 8, 0, 0, nullptr, 0}, nullptr};
  Begin(doc, 2, Common(70, 10, 90, 30));
  ASSERT_EQ(pl_Annot_SetSound(doc.h(), &sound, nullptr), 0);
  pl_Annot_End(doc.h());
  doc.ClosePage();
  doc.CloseAndDump();
  // Collects each direct string under /F, /UF, /T and /Subj from qpdf's decrypted JSON, skipping
  // references that end in " R". A string that failed to decrypt would not match its text.
  auto out = PythonOut(R"(
import json, subprocess, sys
j = json.loads(subprocess.run(['qpdf', '--json=1', '--json-key=objects', '--password=', sys.argv[1]],
               capture_output=True, text=True).stdout)
texts = set()
def walk(v):
    if isinstance(v, dict):
        for key, x in v.items():
            if key in ('/F', '/UF', '/T', '/Subj') and isinstance(x, str) and not x.endswith(' R'): texts.add(key + '=' + x)
            walk(x)
    elif isinstance(v, list):
        for x in v: walk(x)
walk(j['objects'])
print(sorted(texts))
)", doc.path());
  // /F holds the file name's bytes, /UF its text.
  EXPECT_EQ(out, "['/F=/C/snd/a.wav', '/F=r\u00c3\u00a9sum\u00c3\u00a9.txt', '/Subj=Betreff', '/T=Titel \u00e4', "
                 "'/UF=r\u00e9sum\u00e9.txt']\n");
}

TEST(AnnotKinds, SoundAndMovieObjects) {
  pptest::TempDir dir;
  Doc doc(dir, "media.pdf");
  doc.NewPage();
  const uint8_t samples[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The samples are given inline. The check expects R=8000, C=1, B=8 and the eight bytes back,
  // with neither /E nor /CO written.
  SoundAnnotParams sound{0, nullptr, {0, 8000, 1, 8, 0, 0, samples, 8}, "Speaker"};
  Begin(doc, 2, Common(10, 10, 30, 30));
  ASSERT_EQ(pl_Annot_SetSound(doc.h(), &sound, nullptr), 0);
  pl_Annot_End(doc.h());
  // Value-initialised, so only the path, aspect and activation are set. The check expects /F as
  // /C/mov/clip.mov, /Aspect 320 240, no poster, an /A, and /Contents present.
  MovieParams movie{};
  movie.path = "C:\\mov\\clip.mov";
  movie.aspectWidth = 320;
  movie.aspectHeight = 240;
  movie.activation = 1;
  Begin(doc, 3, Common(40, 10, 360, 250));
  ASSERT_EQ(pl_Annot_SetMovie(doc.h(), &movie), 0);
  pl_Annot_End(doc.h());
  doc.ClosePage();
  doc.CloseAndDump();
  auto out = PythonOut(R"(
import sys, pikepdf
with pikepdf.open(sys.argv[1]) as p:
    s, m = list(p.pages[0].Annots)
    snd = s.Sound
    print(float(snd.R), int(snd.C), int(snd.B), '/E' in snd, '/CO' in snd, list(snd.read_bytes()))
    print(str(m.Movie.F.F), [float(x) for x in m.Movie.Aspect], bool(m.Movie.Poster), bool(m.A), '/Contents' in m)
)", doc.path());
  EXPECT_EQ(out, "8000.0 1 8 False False [1, 2, 3, 4, 5, 6, 7, 8]\n/C/mov/clip.mov [320.0, 240.0] False True True\n");
}

// The codes are 3034 for a setter called with nothing begun or after a begin of another kind, 3015
// for a kind refused at begin or an invalid parameter, and 3027 for a null record or null stroke
// points.
TEST(AnnotKinds, RefusedCallsGiveTheirCodes) {
  pptest::TempDir dir;
  PL_HANDLE h = OpenUnchecked(dir, "refused.pdf");
  AnnotIconParams icon{"Note"};
  EXPECT_EQ(pl_Annot_SetText(h, &icon, nullptr), 3034);  // nothing begun
  ASSERT_EQ(pl_CreatePage(h), 0);
  EXPECT_EQ(pl_Annot_Bgn(h, -1, 0), 3015);
  // Kinds -1 and 19 are both refused at begin, with the same code as the invalid popup rectangle
  // below.
  EXPECT_EQ(pl_Annot_Bgn(h, 19, 0), 3015);
  ASSERT_EQ(pl_Annot_Bgn(h, 1, 0), 0);
  EXPECT_EQ(pl_Annot_SetText(h, nullptr, nullptr), 3027);
  LineAnnotParams line{};
  EXPECT_EQ(pl_Annot_SetLine(h, &line, nullptr), 3034);  // not the kind begun
  // A popup rectangle only 0.0005 wide makes pl_Annot_SetText return 3015.
  PopupRectParams zero{{0, 0, 0.0005f, 0}, 0};
  MarkupParams markup{0, &zero, nullptr, 1, nullptr};
  EXPECT_EQ(pl_Annot_SetText(h, &icon, &markup), 3015);
  ASSERT_EQ(pl_Annot_Bgn(h, 11, 0), 0);
  InkStroke missing{2, nullptr};
  InkAnnotParams ink{1, &missing};
  EXPECT_EQ(pl_Annot_SetInk(h, &ink, nullptr), 3027);
  ASSERT_EQ(pl_Annot_Bgn(h, 12, 0), 0);
  AttFileParams nowhere{"/nonexistent/file.bin", nullptr};
  // The setter accepts a path that doesn't exist and returns 0; the page close that follows
  // returns 3001.
  EXPECT_EQ(pl_Annot_SetAttFile(h, &nowhere, nullptr), 0);
  EXPECT_EQ(pl_ClosePage(h, 0), 3001);
  pl_Finish(&h);
}

TEST(AnnotKinds, KindsOfLaterVersionsAreAcceptedAndWriteNothing) {
  pptest::TempDir dir;
  // At PDF13 the PolyLine setter returns 0, and CloseAndDump is expected to return an empty string
  // for the file, as the first test also shows with no PolyLine line at PDF13.
  Doc doc(dir, "gated.pdf", {.level = PL_PDF13});
  doc.NewPage();
  const float pts[4] = {1, 2, 3, 4};
  PolyLineAnnotParams polyline{2, pts, 0, 0, {}, {}};
  Begin(doc, 16, Common(0, 0, 10, 10));
  EXPECT_EQ(pl_Annot_SetPolyLine(doc.h(), &polyline, nullptr), 0);
  pl_Annot_End(doc.h());
  doc.ClosePage();
  EXPECT_EQ(doc.CloseAndDump(), "");
}

}  // namespace
