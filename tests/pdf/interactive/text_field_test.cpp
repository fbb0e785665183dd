#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docforge.h"
#include "interactive/text_box.h"
#include "interactive_doc.h"

namespace {

using namespace pptest::interactive;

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
  docforge::AnnotMemPool pool;
  for (const Case& c : cases) {
    std::vector<std::u16string> lines;
    for (std::u16string_view line : docforge::LayoutTextLines(pool, c.text, c.multiline, c.width, measure)) {
      EXPECT_EQ(line.data()[line.size()], u'\0');  // shown as a C string
      lines.emplace_back(line);
    }
    EXPECT_EQ(lines, c.lines) << "width " << c.width << " units " << c.text.size();
  }
}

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
  delete t;
  ASSERT_EQ(pl_AcroForm_End(doc.h()), 0);
}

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

TEST(TextField, RefusedFieldCalls) {
  pptest::TempDir dir;
  PL_HANDLE h = OpenUnchecked(dir, "refused.pdf");
  WidgetCommonData w{};
  EXPECT_EQ(pl_AcroForm_SetWCommData(h, &w), 3034);
  ASSERT_EQ(pl_CreatePage(h), 0);
  EXPECT_EQ(pl_AcroForm_Bgn(h, 1), 0);
  EXPECT_EQ(pl_AcroForm_SetWCommData(h, &w), 3034);  // kind 1 begins nothing
  ASSERT_EQ(pl_AcroForm_Bgn(h, 0), 0);
  EXPECT_EQ(pl_AcroForm_SetWCommData(h, nullptr), 3027);
  auto* t = new TextFieldData{};
  t->font = Font(0);
  EXPECT_EQ(pl_AcroForm_SetTextField(h, t), 3015);
  delete t;
  pl_Finish(&h);
}

}  // namespace
