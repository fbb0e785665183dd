// The order in which objects reach the file: whatever calls come between, every object
// is written whole, never inside a content stream or another object, and the fonts a
// document uses stay with it until it is closed.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "docforge.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace write_order {
namespace {

struct Session {
  PL_HANDLE doc = nullptr;
  std::array<TilingParams, 3> cells{};
  int32_t last_id = 0;
};

using Call = std::function<int(Session&)>;

struct Step {
  Call call;
  int code = 0;
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
  // Run with the written file as `pdf` in pikepdf; its output must be `expected`.
  const char* script = nullptr;
  const char* expected = nullptr;
};

FontRequest Request(const std::u16string& face, float size, int32_t color_mode = 4097,
                    std::array<float, 4> color = {}) {
  FontRequest f{};
  face.copy(f.face, face.size());
  f.size = size;
  f.weight = 400;
  f.colorMode = color_mode;
  for (size_t i = 0; i < 4; ++i) f.color[i] = color[i];
  return f;
}

Step Page() { return {[](Session& s) { return pl_CreatePage(s.doc); }}; }
Step EndPage(int keep = 0) { return {[keep](Session& s) { return pl_ClosePage(s.doc, keep); }}; }
Step Font(FontRequest f) { return {[f](Session& s) { return pl_SetFont(s.doc, &f); }}; }
Step Text(const char16_t* text) { return {[text](Session& s) { return pl_ShowTextU(s.doc, text); }}; }
Step FinishFonts() { return {[](Session& s) { return pl_FinishFonts(s.doc); }}; }
Step BeginForm() { return {[](Session& s) { return pl_BgnForm(s.doc, 0, 0, 50, 50); }}; }
Step EndForm() { return {[](Session& s) { return pl_EndForm(s.doc, &s.last_id); }}; }
Step PlaceForm() { return {[](Session& s) { return pl_PutForm(s.doc, s.last_id, 10, 10, 40, 40); }}; }
Step BeginCell(size_t i, int32_t paint_type, int32_t tiling_type = 1) {
  return {[=](Session& s) {
    TilingParams& cell = s.cells[i];
    cell = TilingParams{};
    cell.paintType = paint_type;
    cell.tilingType = tiling_type;
    cell.bbox[2] = cell.bbox[3] = cell.xStep = cell.yStep = 10;
    return pl_BgnPattern1(s.doc, &cell);
  }};
}
Step EndCell(size_t i) { return {[i](Session& s) { return pl_EndPattern1(s.doc, &s.cells[i], &s.last_id); }}; }
Step Fill() {
  return {[](Session& s) {
    if (int rc = pl_Rect(s.doc, 1, 1, 5, 5)) return rc;
    return pl_Paint(s.doc, PL_PAINT_FILL);
  }};
}
// A link on the page `page_no` (0: the open page) to the first page.
Step Link(int32_t page_no) {
  return {[page_no](Session& s) {
    if (int rc = pl_Annot_Bgn(s.doc, 0, page_no)) return rc;
    AnnotCommonParams c{};
    c.rect[0] = c.rect[1] = 20;
    c.rect[2] = c.rect[3] = 80;
    if (int rc = pl_Annot_SetCommData(s.doc, &c)) return rc;
    const DestParams first_page{2, {}, 1};
    if (int rc = pl_Annot_SetLocalLink(s.doc, "", &first_page)) return rc;
    return pl_Annot_End(s.doc);
  }};
}
Step Field(const char16_t* name, float y) {
  return {[=](Session& s) {
    if (int rc = pl_AcroForm_Bgn(s.doc, 0)) return rc;
    WidgetCommonData w{};
    w.rect[0] = 50, w.rect[1] = y, w.rect[2] = 250, w.rect[3] = y + 30;
    w.name = name;
    w.value = u"value";
    if (int rc = pl_AcroForm_SetWCommData(s.doc, &w)) return rc;
    auto t = std::make_unique<TextFieldData>();
    t->font = Request(u"Liberation Sans", 12);
    if (int rc = pl_AcroForm_SetTextField(s.doc, t.get())) return rc;
    return pl_AcroForm_End(s.doc);
  }};
}

// Plays the sequence, closes the document with 0 and judges the file.
void Play(const Sequence& sequence, const pptest::TempDir& dir) {
  SCOPED_TRACE(sequence.name);
  Session s;
  const std::string path = dir.file(std::string(sequence.name) + ".pdf");
  ASSERT_EQ(pl_Initial(&s.doc, nullptr), 0);
  ASSERT_EQ(pl_OpenPdf(s.doc, path.c_str(), 0, 595, 842), 0);
  for (size_t i = 0; i < sequence.steps.size(); ++i)
    EXPECT_EQ(sequence.steps[i].call(s), sequence.steps[i].code) << "call " << i + 1;
  EXPECT_EQ(pl_ClosePdf(s.doc), 0);
  pl_Finish(&s.doc);
  pptest::ExpectValidPdf(path);
  if (!sequence.script) return;
  const auto r = pptest::RunCommand({"/usr/bin/python3", "-c",
                                     std::string("import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\n") +
                                         sequence.script,
                                     path});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, sequence.expected);
}

const FontRequest kNimbusCmyk = Request(u"Nimbus Sans", 13.2f, 4098, {0, 0, 0, 1});
const FontRequest kLiberation = Request(u"Liberation Sans", 12);

// Forms, pattern cells, fonts and links requested while a page's content is being drawn,
// around page closes and kept pages: every object ends before the next begins.
TEST(WriteOrder, ObjectsRequestedWhileAPageIsDrawnAreWrittenWhole) {
  pptest::TempDir dir;
  const Sequence sequences[] = {
      {"form_font_kept_page_then_cell_around_a_form",
       {Page(), EndPage(), Page(), BeginForm(), EndForm(), Font(kNimbusCmyk), EndPage(1), Page(),
        BeginCell(0, 1, 2), BeginForm(), EndForm(), EndCell(0), BeginForm(), EndForm(), EndPage()}},
      {"uncoloured_cell_in_a_form_on_a_kept_page_after_a_coloured_font",
       {Page(), Font(Request(u"Liberation Sans", 12, 4096, {1, 0, 0, 0})), Text(u"red"), EndPage(1), Page(),
        BeginForm(), BeginCell(0, 2), Fill(), EndCell(0), EndForm(), PlaceForm(), EndPage(1), Link(2)}},
      {"text_then_a_form_then_more_text",
       {Page(), Font(kLiberation), Text(u"before"), BeginForm(), Font(kNimbusCmyk), Text(u"inside"), EndForm(),
        Text(u"after"), PlaceForm(), EndPage()}},
      {"cell_around_text_with_a_link",
       {Page(), Font(kLiberation), Text(u"a"), BeginCell(0, 1), Font(kNimbusCmyk), Text(u"b"), EndCell(0),
        Link(0), Text(u"c"), BeginCell(1, 2), BeginForm(), Fill(), EndForm(), EndCell(1), EndPage(1), Link(1)}},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// pl_FinishFonts while the document still shows text, draws fields or keeps pages: the
// fonts stay until the document is closed, and every font the file names is written once.
TEST(WriteOrder, FontsFinishedWhileTheDocumentIsOpenStayUntilItCloses) {
  pptest::TempDir dir;
  const char* fonts_script =
      "names = [str(p.Resources.Font[k].BaseFont) for p in pdf.pages for k in p.Resources.get('/Font', {}).keys()]\n"
      "print(len(names) > 0, all(n.endswith('LiberationSans') for n in names))\n";
  // Read from the file's bytes: a parsed dictionary keeps one of two equal keys.
  const char* acroform_script =
      "import re\n"
      "raw = open(sys.argv[1], 'rb').read()\n"
      "dr = re.search(rb'/DR\\s*<<\\s*/Font\\s*<<(.*?)>>', raw, re.S).group(1)\n"
      "names = re.findall(rb'/(\\w+)\\s+\\d+\\s+\\d+\\s+R', dr)\n"
      "fonts = pdf.Root.AcroForm.DR.Font\n"
      "print(len(names) > 0 and len(names) == len(set(names)), all('/BaseFont' in fonts[k] for k in fonts.keys()))\n";
  const Sequence sequences[] = {
      {"text_after_finish_fonts",
       {Page(), Font(kLiberation), Text(u"before"), FinishFonts(), Text(u"after"), EndPage()},
       fonts_script, "True True\n"},
      {"finish_fonts_between_pages",
       {Page(), Font(kLiberation), Text(u"one"), EndPage(), FinishFonts(), Page(), Font(kLiberation),
        Text(u"two"), EndPage()},
       fonts_script, "True True\n"},
      {"fields_then_finish_fonts_then_a_kept_page_and_a_form",
       {Page(), Field(u"a", 600), EndPage(), Page(), Field(u"b", 500), EndPage(), FinishFonts(), Page(),
        Font(kLiberation), Text(u"kept"), EndPage(1), Page(), BeginForm(), Font(kLiberation), Text(u"form"),
        EndForm(), PlaceForm(), EndPage()},
       acroform_script, "True True\n"},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}


// States saved and never restored in a page, a form or a pattern cell are restored
// where that content ends, so every content stream balances its q and Q.
TEST(WriteOrder, StatesLeftSavedAreRestoredWhereTheirContentEnds) {
  pptest::TempDir dir;
  const Step push{[](Session& s) { return pl_PushState(s.doc); }};
  const Sequence sequences[] = {
      {"page", {Page(), push, push, Fill(), EndPage()}},
      {"form", {Page(), BeginForm(), push, Fill(), EndForm(), PlaceForm(), EndPage()}},
      {"cell", {Page(), BeginCell(0, 1), push, Fill(), EndCell(0), EndPage()}},
      {"form_in_a_saved_page_state", {Page(), push, BeginForm(), push, Fill(), EndForm(), PlaceForm(), EndPage()}},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

}  // namespace
}  // namespace write_order
