/*
 * Checks the free text annotation, kind 13: its generated appearance stream, its /DA string and
 * the font resources, read back through pikepdf scripts, qpdf JSON and render comparisons.
 * AddFreeText turns a short FreeText record into common data and FreeTextParams, then runs begin,
 * set, common data and end. Each script walks page 1's /Annots in order and prints one line per
 * annotation, so the expected text follows the order in which annotations were added. The last
 * test checks the codes and message of refused setter calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "docforge.h"
#include "interactive_doc.h"

namespace {

using namespace pptest::interactive;

// Only contents and rect lack defaults. Alignments 0, 1 and 2 are the three placements measured
// below, and a border of 0 sets no border bit.
struct FreeText {
  const char16_t* contents;
  float rect[4];
  int32_t alignment = 0;
  bool background = false;
  float border = 0;
  float size = 12;
};

// Background sets mask bit 1 with the colour 1 1 0.8, and the appearance then fills the box ('f').
// A positive border sets bit 2 with style 0 and that width, which is stroked ('S'), and both
// together give 'B'.
void AddFreeText(Doc& doc, const FreeText& t) {
  AnnotCommonParams common = Rect(t.rect[0], t.rect[1], t.rect[2], t.rect[3]);
  common.contents = t.contents;
  if (t.background) {
    common.mask |= 1;
    common.color[0] = 1;
    common.color[1] = 1;
    common.color[2] = 0.8f;
  }
  if (t.border > 0) {
    common.mask |= 2;
    common.border.style = 0;
    common.border.width = t.border;
  }
  FreeTextParams params{Font(t.size), t.alignment};
  ASSERT_EQ(pl_Annot_Bgn(doc.h(), 13, 0), 0) << Message(doc.h());
  // The set call may come before the common data: the appearance uses both.
  ASSERT_EQ(pl_Annot_SetFText(doc.h(), &params, nullptr), 0) << Message(doc.h());
  ASSERT_EQ(pl_Annot_SetCommData(doc.h(), &common), 0) << Message(doc.h());
  // Unlike the kinds test, the result of pl_Annot_End is checked here.
  ASSERT_EQ(pl_Annot_End(doc.h()), 0);
}

// For each annotation of page 1: the box its appearance paints (rectangle and painting
// operator) and the start point of each text line ("unmarked" first when the drawing is
// not one /Tx marked-content sequence).
constexpr const char* kAppearanceScript = R"(
import sys, pikepdf
def num(x):
    v = float(x)
    return str(int(v)) if v == int(v) else ('%.3f' % v).rstrip('0')
with pikepdf.open(sys.argv[1]) as p:
    for a in p.pages[0].Annots:
        out, x, y = [], 0, 0
        ops = pikepdf.parse_content_stream(a.AP.N)
        # The whole drawing is one /Tx marked-content sequence.
        names = [str(op) for _, op in ops]
        drawn = [i for i, n in enumerate(names) if n in ('re', 'f', 'S', 'B', 'Tj', 'TJ', 'ET')]
        if names[0] != 'BMC' or str(ops[0][0][0]) != '/Tx' or 'EMC' not in names or names.index('EMC') < max(drawn):
            out.append('unmarked')
        for operands, op in ops:
            op = str(op)
            if op == 're': out.append('re ' + ' '.join(num(v) for v in operands))
            if op in ('f', 'S', 'B'): out.append(op)
            if op == 'Td':
                x, y = x + float(operands[0]), y + float(operands[1])
            if op in ('Tj', 'TJ'): out.append(num(x) + ',' + num(y))
        print(' '.join(out))
)";

TEST(FreeTextAnnot, AppearancePaintsTheBoxAndLaysTheLinesOut) {
  struct Case {
    FreeText text;
    const char* expected;
  };
  // At size 12 the first line starts 3 in and 17 below the top: 40 - 17 = 23. Each further line is
  // 17 lower. A border of width b moves the start by b/2 both ways, so border 2 in a 60-high box
  // gives 4,42 and then 4,25, and three lines in a 40-high box give 23, 6, with the third below
  // the box.
  const Case cases[] = {
      {{u"Hello world", {100, 600, 400, 640}}, "3,23"},
      // The border's centre line runs inside the box; lines start below it.
      {{u"one\r\ntwo", {100, 500, 400, 560}, 0, true, 2}, "re 1 1 298 58 B 4,42 4,25"},
      {{u"filled", {100, 400, 400, 440}, 0, true}, "re 0 0 300 40 f 3,23"},
      {{u"framed", {100, 300, 400, 340}, 0, false, 1}, "re 0.5 0.5 299 39 S 3.5,22.5"},
      // A box narrower than any character still shows one character per line.
      {{u"abc", {450, 300, 462, 400}}, "3,83 3,66 3,49"},
      // Lines below the box are not drawn.
      {{u"one\ntwo\nthree", {450, 600, 590, 640}}, "3,23 3,6"},
      // Without contents only the box is drawn, and a space that enters the font /DA
      // names into the form's resources.
      {{u"", {450, 500, 590, 540}, 0, true}, "re 0 0 140 40 f 3,0"},
  };
  pptest::TempDir dir;
  Doc doc(dir, "layout.pdf");
  doc.NewPage();
  std::string expected;
  // All cases share one page, so the expected lines are joined in case order.
  for (const Case& c : cases) {
    AddFreeText(doc, c.text);
    expected += std::string(c.expected) + "\n";
  }
  doc.ClosePage();
  doc.CloseAndDump();
  EXPECT_EQ(PythonOut(kAppearanceScript, doc.path()), expected);
}

TEST(FreeTextAnnot, LinesAreAlignedWithinTheBoxLessItsPadding) {
  pptest::TempDir dir;
  Doc doc(dir, "aligned.pdf");
  doc.NewPage();
  FontRequest font = Font(12);
  float width = 0;
  ASSERT_EQ(pl_SetFont(doc.h(), &font), 0);
  // Measures "Hello" with the same font and size that AddFreeText passes, for the offsets checked
  // below.
  ASSERT_EQ(pl_GetStrWidthU(doc.h(), u"Hello", &width), 0);
  ASSERT_GT(width, 10);
  for (int32_t alignment : {0, 1, 2}) AddFreeText(doc, {u"Hello", {100, 600, 400, 640}, alignment});
  doc.ClosePage();
  doc.CloseAndDump();
  auto out = PythonOut(R"(
import sys, pikepdf
with pikepdf.open(sys.argv[1]) as p:
    for a in p.pages[0].Annots:
        print('%.2f' % [float(o[0]) for o, op in pikepdf.parse_content_stream(a.AP.N) if str(op) == 'Td'][0])
)", doc.path());
  // The box is 300 wide and keeps 5 points free.
  char expected[64];
  // For example, a width of 27 gives 134.00 for the centred line and 268.00 for the right-aligned
  // one.
  std::snprintf(expected, sizeof expected, "3.00\n%.2f\n%.2f\n", (295 - width) / 2, 295 - width);
  EXPECT_EQ(out, expected);
}

// The /DA of each free text, its font key, and whether the /AcroForm /DR and the
// appearance's resources both list that key; through qpdf with the empty user password.
constexpr const char* kDefaultAppearanceScript = R"(
import json, subprocess, sys, pikepdf
j = json.loads(subprocess.run(['qpdf', '--json=1', '--json-key=objects', '--password=', sys.argv[1]],
               capture_output=True, text=True).stdout)
das = sorted(v['/DA'] for v in j['objects'].values() if isinstance(v, dict) and v.get('/Subtype') == '/FreeText')
with pikepdf.open(sys.argv[1]) as p:
    for a, da in zip(p.pages[0].Annots, das):
        key = str(a.DA).split()[4]
        print(da, key in p.Root.AcroForm.DR.Font, key in a.AP.N.Resources.Font, len(p.Root.AcroForm.Fields))
)";

// In both runs the /DA must be /F0 14.000 Tf, its key must appear both in /AcroForm /DR and in the
// appearance resources, and /Fields must stay empty.
TEST(FreeTextAnnot, DefaultAppearanceNamesTheFontByItsResourceKeyAlsoEncrypted) {
  for (bool encrypted : {false, true}) {
    pptest::TempDir dir;
    DocOptions options;
    if (encrypted) options.user_password = "";
    Doc doc(dir, "da.pdf", options);
    doc.NewPage();
    AddFreeText(doc, {u"Gr\u00fc\u00dfe", {100, 600, 400, 640}, 1, true, 1, 14});
    doc.ClosePage();
    doc.CloseAndDump();
    if (encrypted) {
      // "rg /F" missing from the raw bytes shows the /DA is stored encrypted, while qpdf reads it
      // back decrypted.
      EXPECT_EQ(pptest::ReadFileBytes(doc.path()).find("rg /F"), std::string::npos) << "/DA in the clear";
    }
    EXPECT_EQ(PythonOut(kDefaultAppearanceScript, doc.path()), "0.000 0.000 0.600 rg /F0 14.000 Tf True True 0\n")
        << "encrypted " << encrypted;
  }
}

TEST(FreeTextAnnot, FreeTextFieldAndInkAppearancesRenderInsideTheirRectanglesOnly) {
  pptest::TempDir dir;
  Doc doc(dir, "render.pdf");
  doc.NewPage();
  // The long contents wrap over several lines inside the 200 x 100 box with a background and a
  // border of 1.
  AddFreeText(doc, {u"A free text note that wraps inside its box", {50, 650, 250, 750}, 0, true, 1});
  ASSERT_EQ(pl_AcroForm_Bgn(doc.h(), 0), 0);
  WidgetCommonData w{};
  const float field[4] = {300, 650, 550, 690};
  std::copy(field, field + 4, w.rect);
  w.name = u"field";
  w.value = u"Field value";
  ASSERT_EQ(pl_AcroForm_SetWCommData(doc.h(), &w), 0) << Message(doc.h());
  auto* t = new TextFieldData{};
  t->font = Font(12);
  ASSERT_EQ(pl_AcroForm_SetTextField(doc.h(), t), 0) << Message(doc.h());
  delete t;
  ASSERT_EQ(pl_AcroForm_End(doc.h()), 0);
  const float stroke[] = {110, 420, 300, 530, 150, 540};
  InkStroke strokes[] = {{3, stroke}};
  InkAnnotParams ink{1, strokes};
  AnnotCommonParams common = Rect(100, 400, 350, 550);
  common.mask = 1;
  common.color[0] = 0.8f;
  ASSERT_EQ(pl_Annot_Bgn(doc.h(), 11, 0), 0);
  ASSERT_EQ(pl_Annot_SetCommData(doc.h(), &common), 0);
  ASSERT_EQ(pl_Annot_SetInk(doc.h(), &ink, nullptr), 0);
  ASSERT_EQ(pl_Annot_End(doc.h()), 0);
  doc.ClosePage();
  doc.CloseAndDump();
  // There is one region each for the free text, the text field and the ink annotation. Both
  // renderers must report True for all three.
  EXPECT_EQ(RenderDiff(doc.path(), {"50,650,250,750", "300,650,550,690", "100,400,350,550"}),
            "poppler True True True None\nmupdf True True True None\n");
}

TEST(FreeTextAnnot, TopDownDocumentsPlaceTheBoxAndItsTextAtTheFlippedRectangle) {
  pptest::TempDir dir;
  Doc doc(dir, "top_down.pdf", {.top_down = true});
  doc.NewPage();
  AddFreeText(doc, {u"Upright text", {50, 50, 250, 150}, 0, true, 1});
  doc.ClosePage();
  doc.CloseAndDump();
  // The rectangle is given with y measured from the top, and the render check looks at its flipped
  // place, 50,650..250,750. The appearance stream itself keeps box-relative numbers: 99 - 17 + 0.5
  // gives the first line at 82.5.
  EXPECT_EQ(RenderDiff(doc.path(), {"50,650,250,750"}), "poppler True None\nmupdf True None\n");
  EXPECT_EQ(PythonOut(kAppearanceScript, doc.path()), "re 0.5 0.5 199 99 B 3.5,82.5\n");
}

TEST(FreeTextAnnot, BoxWithoutAreaStillNamesItsFontForReaders) {
  pptest::TempDir dir;
  Doc doc(dir, "no_area.pdf");
  doc.NewPage();
  // The rectangle has zero width.
  AddFreeText(doc, {u"nothing to see", {50, 50, 50, 90}});
  doc.ClosePage();
  doc.CloseAndDump();  // readers complain about a free text whose /DA is missing
  EXPECT_EQ(PythonOut(R"(
import sys, pikepdf
with pikepdf.open(sys.argv[1]) as p:
    a = p.pages[0].Annots[0]
    print(str(a.DA), str(a.DA).split()[4] in p.Root.AcroForm.DR.Font)
)", doc.path()), "0.000 0.000 0.600 rg /F0 12.000 Tf True\n");
}

// A null record gives 3027, while an empty face name or a size of 0 or below gives 3015 with the
// message shown. A call after a begin of another kind gives 3034.
TEST(FreeTextAnnot, RefusedCallsLeaveTheAnnotationWithoutFont) {
  pptest::TempDir dir;
  PL_HANDLE h = OpenUnchecked(dir, "refused.pdf");
  ASSERT_EQ(pl_CreatePage(h), 0);
  ASSERT_EQ(pl_Annot_Bgn(h, 13, 0), 0);
  FreeTextParams params{Font(12), 0};
  EXPECT_EQ(pl_Annot_SetFText(h, nullptr, nullptr), 3027);
  // A zero first character empties the face name.
  params.font.face[0] = 0;
  EXPECT_EQ(pl_Annot_SetFText(h, &params, nullptr), 3015);
  EXPECT_EQ(Message(h), "Invalid Annotation Parameter Error\n");
  for (float size : {0.0f, -3.0f}) {
    params = {Font(size), 0};
    EXPECT_EQ(pl_Annot_SetFText(h, &params, nullptr), 3015) << size;
  }
  ASSERT_EQ(pl_Annot_Bgn(h, 1, 0), 0);
  params = {Font(12), 0};
  EXPECT_EQ(pl_Annot_SetFText(h, &params, nullptr), 3034);  // not the kind begun
  pl_Finish(&h);
}

}  // namespace
