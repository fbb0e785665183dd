/*
 * Tests text fields in two ways: the line layout that wraps field text, measured with a fixed
 * width per UTF-16 unit, and whole form fields built with the pl_AcroForm_ calls. The fields are
 * checked with qpdf, pikepdf, pdftotext and a renderer comparison. A field is built from
 * pl_AcroForm_Bgn with kind 0, then the widget data and the text-field data in either order, then
 * pl_AcroForm_End. One test varies that order and checks that the field's appearance does not pick
 * up the page's text state.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "docforge.h"
#include "interactive/text_box.h"
#include "interactive_doc.h"

namespace {

using namespace pptest::interactive;

// Traced with 10 per unit. "abcdef" at width 25 fits 20 but not 30, so it breaks into pairs. "ab"
// at width 5 fits nothing, yet each line keeps one character. An emoji is two units (20) and is
// never split. "ab日本 x" at width 45 keeps "ab日本" (40) together, because the CJK units follow a
// Latin word. With multiline false, line breaks are dropped rather than starting new lines.
TEST(TextBox, LayoutBreaksWrapsAndKeepsAtLeastOneCharacterPerLine) {
  // Every unit is 10 wide, so the lines are easy to count.
  auto measure = [](std::u16string_view t) { return 10.0f * float(t.size()); };
  struct Case {
    std::u16string text;
    bool multiline;
    float width;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {u"one\r\ntwo", false, 100, {u"onetwo"}},
      {u"ab cd", true, 30, {u"ab", u"cd"}},
      {u"ab cd", true, 100, {u"ab cd"}},
      {u"abcdef", true, 25, {u"ab", u"cd", u"ef"}},
      {u"ab", true, 5, {u"a", u"b"}},
      {u"\U0001F600x", true, 5, {u"\U0001F600", u"x"}},
      {u"a\r\nb", true, 100, {u"a", u"b"}},
      {u"a\n\nb", true, 100, {u"a", u"", u"b"}},
      {u"", true, 100, {u""}},
      // Characters from U+3000 on that start a word stand alone; a Latin word keeps them.
      {u"\u65e5\u672c\u8a9e", true, 25, {u"\u65e5\u672c", u"\u8a9e"}},
      {u"ab \u65e5\u672c", true, 45, {u"ab \u65e5", u"\u672c"}},
      {u"ab\u65e5\u672c x", true, 45, {u"ab\u65e5\u672c", u"x"}},
      {u"\U0001F600\U0001F600", true, 25, {u"\U0001F600", u"\U0001F600"}},
  };
  // One pool serves every case in the loop.
  docforge::AnnotMemPool pool;
  for (const Case& c : cases) {
    std::vector<std::u16string> lines;
    for (std::u16string_view line : docforge::LayoutTextLines(pool, c.text, c.multiline, c.width, measure)) {
      // Reads one unit past the view to check that each line ends in a NUL.
      EXPECT_EQ(line.data()[line.size()], u'\0');  // shown as a C string
      lines.emplace_back(line);
    }
    EXPECT_EQ(lines, c.lines) << "width " << c.width << " units " << c.text.size();
  }
}

// The password flag makes a field read-only, multiline and left-aligned (quadding 0) with no
// length limit. Without it, the field is centred (quadding 1) with a maximum length of 40. Any
// failure message is read from the handle.
void AddField(Doc& doc, const float (&rect)[4], const char16_t* name, const char16_t* value, bool password,
              bool colours) {
  ASSERT_EQ(pl_AcroForm_Bgn(doc.h(), 0), 0) << Message(doc.h());
  WidgetCommonData w{};
  for (int i = 0; i < 4; ++i) w.rect[i] = rect[i];
  w.flags = colours ? 3 : 0;
  w.borderColor = {1, {1, 0, 0, 0}};
  w.backgroundColor = {1, {0.9f, 0.9f, 1, 0}};
  w.name = name;
  w.userName = u"Tip";
  w.value = value;
  w.readOnly = password;
  w.highlight = 2;
  ASSERT_EQ(pl_AcroForm_SetWCommData(doc.h(), &w), 0) << Message(doc.h());
  auto* t = new TextFieldData{};
  t->font = Font(12);
  t->quadding = password ? 0 : 1;
  t->maxLength = password ? 0 : 40;
  t->multiline = password;
  t->password = password;
  ASSERT_EQ(pl_AcroForm_SetTextField(doc.h(), t), 0) << Message(doc.h());
  // The text-field data is freed right after the call, before pl_AcroForm_End.
  delete t;
  ASSERT_EQ(pl_AcroForm_End(doc.h()), 0);
}

// For each field, prints its name, value, page and flags. Then, for each widget, it prints the
// name and whether it has /V and /DV. It also checks that its DA font is in the form's /DR fonts
// and matches the first token of the form's DA, reports whether it has an /AP, and prints its /H
// value.
constexpr const char* kFieldScript = R"(
import json, subprocess, sys, pikepdf
pw = sys.argv[2] if len(sys.argv) > 2 else ''
j = json.loads(subprocess.run(['qpdf', '--json', '--json-key=acroform', '--password=' + pw, sys.argv[1]],
               capture_output=True, text=True).stdout)
for f in j['acroform']['fields']:
    print(f['fullname'], repr(f['value']), f['pageposfrom1'], f['fieldflags'])
with pikepdf.open(sys.argv[1], password=pw) as p:
    af = p.Root.AcroForm
    da = str(af.DA).split()[0]
    for page in p.pages:
        for a in page.Annots:
            font = str(a.DA).split()[4]
            print(str(a.T), '/V' in a, '/DV' in a, font in af.DR.Font, da == font, '/AP' in a, str(a.get('/H', '-')))
)";

// Each case runs unencrypted and encrypted. The secret field's flags 12289 are 1 (read-only) +
// 4096 (multiline) + 8192 (password). It carries no /V or /DV, and its value never appears in the
// file's bytes.
TEST(TextField, FieldsAreListedWithTheirPagesAndPasswordsStayHidden) {
  for (const char* password : {"", "pw"}) {
    pptest::TempDir dir;
    DocOptions options;
    if (*password) options.user_password = password;
    Doc doc(dir, "fields.pdf", options);
    doc.NewPage();
    AddField(doc, {50, 700, 300, 730}, u"name", u"J\u00f6rg Example", false, true);
    doc.ClosePage();
    doc.NewPage();
    AddField(doc, {50, 600, 300, 680}, u"secret", u"hunter2 is the secret", true, false);
    doc.ClosePage(1);
    doc.CloseAndDump();
    auto r = pptest::RunCommand({"/usr/bin/python3", "-c", kFieldScript, doc.path(), password});
    EXPECT_EQ(r.out + r.err,
              "name 'u:J\u00f6rg Example' 1 0\n"
              "secret None 2 12289\n"
              "name True True True True True /O\n"
              "secret False False True True True /O\n")
        << "password " << password;
    std::string bytes = pptest::ReadFileBytes(doc.path());
    EXPECT_EQ(bytes.find("hunter2"), std::string::npos);
  }
}

// RenderDiff prints one line for each renderer. Here each line holds True for both listed field
// rectangles and a final None.
TEST(TextField, AppearancesRenderInsideTheFieldRectanglesOnly) {
  pptest::TempDir dir;
  Doc doc(dir, "render.pdf");
  doc.NewPage();
  AddField(doc, {50, 700, 300, 730}, u"a", u"Visible text", false, true);
  AddField(doc, {50, 500, 300, 600}, u"b", u"a long text that wraps over more than one line of the box", true,
           false);
  doc.ClosePage();
  doc.CloseAndDump();
  EXPECT_EQ(RenderDiff(doc.path(), {"50,700,300,730", "50,500,300,600"}),
            "poppler True True None\nmupdf True True None\n");
}

// For the page's own content and then each widget's appearance: the text states in force
// at the strings shown ("Tc Tz TL Tr Ts"; the page's each once), the appearance's
// /BBox first.
constexpr const char* kTextStateScript = R"(
import sys, pikepdf
names = ['Tc', 'Tz', 'TL', 'Tr', 'Ts']
def states(stream):
    state, stack, out = {'Tc': 0, 'Tz': 100, 'TL': 0, 'Tr': 0, 'Ts': 0}, [], []
    for operands, op in pikepdf.parse_content_stream(stream):
        op = str(op)
        if op == 'q': stack.append(dict(state))
        elif op == 'Q': state = stack.pop()
        elif op in names: state[op] = float(operands[0])
        elif op in ('Tj', 'TJ', "'", '"'): out.append(' '.join('%g' % state[n] for n in names))
    return out
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
print('page', ' | '.join(sorted(set(states(page)))))
for a in page.Annots:
    ap = a.AP.N
    print('field', [float(v) for v in ap.BBox], ' | '.join(states(ap)))
)";

// The page's text state (Tc 4, Tz 50, TL 20, Tr 2, Ts 5) must not leak into the field's
// appearance. The appearance must show the defaults 0 100 0 0 0 in its own /BBox of 250 by 30,
// which comes from the 250×30 rectangle. The field must also not disturb the page's text state,
// whether the text-field data comes before the widget data, after it, or inside a form XObject.
TEST(TextField, AppearanceIsDrawnFromItsOwnStateWhateverTheCallOrder) {
  enum class Order { kWidgetFirst, kTextFieldFirst, kInsideAForm };
  const std::pair<Order, const char*> cases[] = {{Order::kWidgetFirst, "widget data first"},
                                                 {Order::kTextFieldFirst, "text field data first"},
                                                 {Order::kInsideAForm, "inside a form definition"}};
  for (const auto& [order, name] : cases) {
    pptest::TempDir dir;
    Doc doc(dir, "state.pdf");
    PL_HANDLE h = doc.h();
    doc.NewPage();
    // The page's text runs with every parameter set, before and after the field.
    FontRequest font = Font(12);
    ASSERT_EQ(pl_SetFont(h, &font), 0);
    const std::pair<int32_t, float> params[] = {{PL_TEXT_CHAR_SPACING, 4}, {PL_TEXT_HORIZ_SCALING, 50},
                                                {PL_TEXT_RENDER_MODE, 2},  {PL_TEXT_RISE, 5},
                                                {PL_TEXT_LEADING, 20}};
    for (const auto& [code, value] : params) {
      ASSERT_EQ(pl_SetTextParas(h, code, value), 0);
    }
    ASSERT_EQ(pl_TextTo(h, 50, 400), 0);
    ASSERT_EQ(pl_ShowTextU(h, u"Hello you"), 0);
    if (order == Order::kInsideAForm) {
      // Field calls made inside a form definition must still give the same output.
      ASSERT_EQ(pl_BgnForm(h, 0, 0, 100, 100), 0);
    }
    ASSERT_EQ(pl_AcroForm_Bgn(h, 0), 0);
    WidgetCommonData w{};
    const float rect[4] = {50, 700, 300, 730};
    std::copy(rect, rect + 4, w.rect);
    w.name = u"field";
    w.value = u"Field value";
    auto* t = new TextFieldData{};
    t->font = Font(12);
    if (order == Order::kTextFieldFirst) {
      EXPECT_EQ(pl_AcroForm_SetTextField(h, t), 0) << Message(h);
    }
    EXPECT_EQ(pl_AcroForm_SetWCommData(h, &w), 0) << Message(h);
    if (order != Order::kTextFieldFirst) {
      EXPECT_EQ(pl_AcroForm_SetTextField(h, t), 0) << Message(h);
    }
    delete t;
    EXPECT_EQ(pl_AcroForm_End(h), 0);
    if (order == Order::kInsideAForm) {
      int32_t form = 0;
      ASSERT_EQ(pl_EndForm(h, &form), 0);
    }
    // Continues the page's text run after the field is finished.
    ASSERT_EQ(pl_ShowTextU(h, u" World"), 0);
    doc.ClosePage();
    doc.CloseAndDump();
    auto r = pptest::RunCommand({"/usr/bin/python3", "-c", kTextStateScript, doc.path()});
    EXPECT_EQ(r.out + r.err,
              "page 4 50 20 2 5\n"
              "field [0.0, 0.0, 250.0, 30.0] 0 100 0 0 0\n")
        << name;
    // The page's words after the field go on along its first line.
    std::string html = dir.file("words.html");
    pptest::RunCommand({"pdftotext", "-bbox", doc.path(), html});
    auto words = pptest::RunCommand({"/usr/bin/python3", "-c", R"py(
import re, sys
w = [(m.group(3), float(m.group(1)), float(m.group(2))) for m in
     re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>', open(sys.argv[1]).read())]
w = {x[0]: x[1:] for x in w}
print(w['World'][1] == w['Hello'][1], w['World'][0] > w['you'][0] + 10)
)py", html});
    EXPECT_EQ(words.out + words.err, "True True\n") << name;
    // Only the field's box changes with the appearance shown (mupdf's page text is
    // compared with poppler's, so only its box is judged).
    std::string diff = RenderDiff(doc.path(), {"50,700,300,730"});
    // Keeps the first line plus 11 characters: the newline and the 10 characters of "mupdf True".
    // Only mupdf's first result is judged.
    EXPECT_EQ(diff.substr(0, diff.find('\n') + 11), "poppler True None\nmupdf True") << name << "\n" << diff;
  }
}

TEST(TextField, WidgetCarriesTheBorderArray) {
  struct Case {
    int32_t flags;
    BorderParams border;
    const char* expected;
  };
  // The dash pattern is written as [3, 2] in the third case.
  float dashes[] = {3, 2};
  const Case cases[] = {
      {0, {}, "[0, 0, 0]"},
      {4, {0, 2, 0, nullptr, 0}, "[0, 0, 2, []]"},
      {4, {1, 1.4f, 2, dashes, 0}, "[0, 0, 1, [3, 2]]"},
  };
  pptest::TempDir dir;
  Doc doc(dir, "borders.pdf");
  doc.NewPage();
  // Fields are stacked 50 apart so that their rectangles do not overlap.
  float y = 700;
  for (const Case& c : cases) {
    ASSERT_EQ(pl_AcroForm_Bgn(doc.h(), 0), 0);
    WidgetCommonData w{};
    const float rect[4] = {50, y, 300, y + 30};
    std::copy(rect, rect + 4, w.rect);
    // With flags 0 the widget gets the [0, 0, 0] array. With flags 4 the given width is written,
    // followed by a dash array, which is empty when no dashes are given.
    w.flags = c.flags;
    w.border = c.border;
    ASSERT_EQ(pl_AcroForm_SetWCommData(doc.h(), &w), 0);
    auto* t = new TextFieldData{};
    t->font = Font(12);
    ASSERT_EQ(pl_AcroForm_SetTextField(doc.h(), t), 0);
    delete t;
    y -= 50;
  }
  doc.ClosePage();
  doc.CloseAndDump();
  auto r = pptest::RunCommand({"/usr/bin/python3", "-c", R"(
import sys, pikepdf
def plain(v):
    return [plain(x) for x in v] if isinstance(v, pikepdf.Array) else int(v) if float(v) == int(v) else float(v)
pdf = pikepdf.open(sys.argv[1])
for a in pdf.pages[0].Annots:
    print(plain(a.Border))
)", doc.path()});
  std::string expected;
  for (const Case& c : cases) expected += std::string(c.expected) + "\n";
  EXPECT_EQ(r.out + r.err, expected);
}

TEST(TextField, RefusedFieldCalls) {
  pptest::TempDir dir;
  PL_HANDLE h = OpenUnchecked(dir, "refused.pdf");
  WidgetCommonData w{};
  // No page is open, so the widget data is refused with 3034.
  EXPECT_EQ(pl_AcroForm_SetWCommData(h, &w), 3034);
  ASSERT_EQ(pl_CreatePage(h), 0);
  // Kind 1 returns 0 but opens no field, so widget data is still refused.
  EXPECT_EQ(pl_AcroForm_Bgn(h, 1), 0);
  EXPECT_EQ(pl_AcroForm_SetWCommData(h, &w), 3034);  // kind 1 begins nothing
  ASSERT_EQ(pl_AcroForm_Bgn(h, 0), 0);
  // Null widget data gives 3027.
  EXPECT_EQ(pl_AcroForm_SetWCommData(h, nullptr), 3027);
  auto* t = new TextFieldData{};
  t->font = Font(0);
  // A font request built with Font(0) is refused with 3015.
  EXPECT_EQ(pl_AcroForm_SetTextField(h, t), 3015);
  delete t;
  pl_Finish(&h);
}

}  // namespace
