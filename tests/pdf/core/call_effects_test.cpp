// Minimal call sequences whose effect once went further than the call: a refused call
// that still took effect, an option or a writing direction that reached text shown before
// or after it, an import refusal that cost the document, a suspended definition that wrote
// an extra Q, destinations no reader takes, annotations readers reject and a Lab space
// without its range. Every sequence's calls give their own codes, and every file written
// passes the PDF check.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "docforge.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"
#include "text_calls.h"

namespace call_effects {
namespace {

using pptest::Face;

struct Session {
  PL_HANDLE doc = nullptr;
  const pptest::TempDir* dir = nullptr;
  std::string image_path;
  PL_IMAGE image = nullptr;
  int32_t form = 0;
  float width = 0;  // a width measured by an earlier step
};

struct Step {
  std::function<int(Session&)> call;
  int code;  // what the call gives
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
  int close;                // what pl_ClosePdf gives
  const char* script = "";  // Python run on the written file (as `pdf` in pikepdf, path in `path`)
  const char* printed = "";  // what it prints
};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string Python(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/python3", "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto r = pptest::RunCommand(argv);
  return r.out + r.err;
}

Step Do(std::function<int(PL_HANDLE)> call, int code = 0) {
  return {[call](Session& s) { return call(s.doc); }, code};
}
Step Page() { return Do([](PL_HANDLE d) { return pl_CreatePage(d); }); }
Step EndPage(int code = 0) { return Do([](PL_HANDLE d) { return pl_ClosePage(d, 0); }, code); }
Step Font(const std::u16string& face, int code = 0, float size = 12) {
  return Do(
      [face, size](PL_HANDLE d) {
        FontRequest f = Face(face, size);
        return pl_SetFont(d, &f);
      },
      code);
}
Step Show(const std::u16string& text, float x, float y, int code = 0) {
  return Do(
      [text, x, y](PL_HANDLE d) {
        if (int rc = pl_TextTo(d, x, y)) return rc;
        return pl_ShowTextU(d, text.c_str());
      },
      code);
}
Step Fill() {
  return Do([](PL_HANDLE d) {
    if (int rc = pl_Rect(d, 10, 10, 30, 20)) return rc;
    return pl_Paint(d, PL_PAINT_FILL);
  });
}

// A destination of `kind` with the given values, page 1.
DestParams Dest(int32_t kind, float a, float b = 0, float c = 0, float d = 0) { return {kind, {a, b, c, d}, 1}; }

AnnotCommonParams Common(float x1, float y1, float x2, float y2, const char16_t* contents = u"note") {
  AnnotCommonParams c{};
  c.rect[0] = x1, c.rect[1] = y1, c.rect[2] = x2, c.rect[3] = y2;
  c.contents = contents;
  return c;
}

Step BeginAnnot(int32_t kind, const AnnotCommonParams& common, int code = 0) {
  return Do(
      [kind, common](PL_HANDLE d) {
        if (int rc = pl_Annot_Bgn(d, kind, 0)) return rc;
        return pl_Annot_SetCommData(d, &common);
      },
      code);
}
Step EndAnnot() { return Do([](PL_HANDLE d) { return pl_Annot_End(d); }); }

// A text field at `rect` named `name` with `value` (either may be null) in DejaVu Sans.
Step TextField(const char16_t* name, const char16_t* value, float x1, float y1, float x2, float y2) {
  return Do([=](PL_HANDLE d) {
    if (int rc = pl_AcroForm_Bgn(d, 0)) return rc;
    WidgetCommonData w{};
    w.rect[0] = x1, w.rect[1] = y1, w.rect[2] = x2, w.rect[3] = y2;
    w.name = name;
    w.value = value;
    if (int rc = pl_AcroForm_SetWCommData(d, &w)) return rc;
    auto t = std::make_unique<TextFieldData>();
    t->font = Face(u"DejaVu Sans");
    if (int rc = pl_AcroForm_SetTextField(d, t.get())) return rc;
    return pl_AcroForm_End(d);
  });
}

void Play(const Sequence& sequence, const pptest::TempDir& dir) {
  SCOPED_TRACE(sequence.name);
  Session s;
  s.dir = &dir;
  s.image_path = dir.file("two.bmp");
  ASSERT_TRUE(pptest::WriteTwoByTwoBmp(s.image_path));
  const std::string path = dir.file(std::string(sequence.name) + ".pdf");
  ASSERT_EQ(pl_Initial(&s.doc, nullptr), 0);
  ASSERT_EQ(pl_SetPdfVersion(s.doc, PL_PDF14), 0);
  ASSERT_EQ(pl_OpenPdf(s.doc, path.c_str(), 0, 595, 842), 0);
  for (size_t i = 0; i < sequence.steps.size(); ++i)
    EXPECT_EQ(sequence.steps[i].call(s), sequence.steps[i].code) << "call " << i + 1;
  EXPECT_EQ(pl_ClosePdf(s.doc), sequence.close);
  if (s.image) pl_FinishImage(s.doc, &s.image);
  pl_Finish(&s.doc);
  if (sequence.close != 0) {
    EXPECT_FALSE(pptest::FileExists(path));
    return;
  }
  pptest::ExpectValidPdf(path);
  if (*sequence.script) {
    const std::string script = std::string("import pikepdf, sys\npath = sys.argv[1]\npdf = pikepdf.open(path)\n") +
                               sequence.script;
    EXPECT_EQ(Python(script, {path}), sequence.printed);
  }
}

// A pl_SetFont the font service cannot serve leaves the font in force: text shown after
// it is measured and written in that font. A face the service does not list has written
// nothing, so its refusal is not counted against the document (the caller may set
// another face); a show refused for want of a font is.
TEST(CallEffects, ARefusedFontLeavesTheFontInForce) {
  pptest::TempDir dir;
  auto measure = [](bool same) {
    return Step{[same](Session& s) {
                  float width = 0;
                  if (int rc = pl_GetStrWidthU(s.doc, u"Ab", &width)) return rc;
                  if (!same) s.width = width;
                  return same && width != s.width ? -1 : 0;
                },
                0};
  };
  const Sequence sequences[] = {
      {"refused_face_after_a_good_one",
       {Page(), Font(u"DejaVu Sans"), measure(false), Font(u"No Such Face Anywhere", 1001), measure(true),
        Show(u"Ab", 72, 700), EndPage()},
       0,
       "fonts = pdf.pages[0].Resources.Font\n"
       "print([str(fonts[k].BaseFont).split('+')[-1] for k in fonts.keys()])",
       "['DejaVuSans']\n"},
      // Without a font in force the text is refused for want of one, with the code of the
      // request that was refused (its message says no font is selected), not as an empty
      // face name.
      {"refused_face_first", {Page(), Font(u"No Such Face Anywhere", 1001), Show(u"Ab", 72, 700, 1001), EndPage()},
       1001},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// pl_PutMissGlyphOpt applies from its call on: a character the face lacks shown before it
// is still written (as the face's .notdef), one shown after it is refused with 1005.
TEST(CallEffects, MissingGlyphOptionAppliesFromItsCallOn) {
  pptest::TempDir dir;
  auto option = [](int32_t on) { return Do([on](PL_HANDLE d) { return pl_PutMissGlyphOpt(d, on); }); };
  const Sequence sequences[] = {
      {"missing_before_the_option",
       {Page(), Font(u"DejaVu Sans"), Show(u"A\u4E00b", 72, 700), option(1), EndPage()},
       0,
       "print(len(pdf.pages))",
       "1\n"},
      {"missing_before_the_option_in_a_second_run",
       {Page(), Font(u"DejaVu Sans"), Show(u"\u4E00", 72, 700), option(1), Show(u"Ab", 72, 680), EndPage()},
       0,
       "print(len(pdf.pages))",
       "1\n"},
      {"missing_after_the_option",
       {Page(), Font(u"DejaVu Sans"), option(1), Show(u"\u4E00", 72, 700, 1005), Show(u"Ab", 72, 680), EndPage()},
       1005},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// A writing direction set on one page does not reach the next one, which starts
// horizontal and upright as its font starts unset: its text stands where it was placed.
TEST(CallEffects, WritingDirectionEndsWithItsPage) {
  pptest::TempDir dir;
  auto direct = [](int32_t direction, int32_t flipped) {
    return Do([=](PL_HANDLE d) { return pl_SetWriteDirect(d, direction, flipped); });
  };
  // The text pdftotext finds inside page 2: it leaves out what lies outside the page.
  const char* script =
      "import subprocess\n"
      "print(subprocess.run(['pdftotext', '-f', '2', '-l', '2', path, '-'], capture_output=True,"
      " text=True).stdout.split())\n";
  const Sequence sequences[] = {
      {"mirrored_then_new_page",
       {Page(), Font(u"DejaVu Sans"), direct(0, 1), Show(u"One", 82, -700), EndPage(), Page(), Font(u"DejaVu Sans"),
        Show(u"Two", 82, 774), EndPage()},
       0, script, "['Two']\n"},
      {"vertical_then_new_page",
       {Page(), Font(u"DejaVu Sans"), direct(1, 0), Show(u"One", 82, 700), EndPage(), Page(), Font(u"DejaVu Sans"),
        Show(u"Two", 82, 774), EndPage()},
       0, script, "['Two']\n"},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// Objects written while a form is captured suspend the capture without closing the q
// levels still open in it: the form's q and Q pair up.
TEST(CallEffects, ImagesInsideASavedStateOfAFormKeepItsQBalanced) {
  pptest::TempDir dir;
  auto image = [](float w, float h) {
    return Step{[w, h](Session& s) {
                  if (!s.image) {
                    if (int rc = pl_InitImage(s.doc, &s.image)) return rc;
                    if (int rc = pl_OpenImage(s.doc, s.image_path.c_str(), s.image)) return rc;
                  }
                  return pl_PutImage(s.doc, s.image, 10, 10, w, h);
                },
                0};
  };
  auto push = Do([](PL_HANDLE d) { return pl_PushState(d); });
  auto pop = Do([](PL_HANDLE d) { return pl_PopState(d); });
  auto color = Do([](PL_HANDLE d) { return pl_SetColor(d, 12, 1, 0, 0, 0); });
  auto begin_form = Do([](PL_HANDLE d) { return pl_BgnForm(d, 0, 0, 200, 200); });
  auto end_form = Step{[](Session& s) { return pl_EndForm(s.doc, &s.form); }, 0};
  auto place = Step{[](Session& s) { return pl_PutForm(s.doc, s.form, 10, 10, 200, 200); }, 0};
  const char* script =
      "for _, x in pdf.pages[0].Resources.XObject.items():\n"
      "    if x.Subtype == '/Form':\n"
      "        ops = [str(op) for _, op in pikepdf.parse_content_stream(x)]\n"
      "        print(ops.count('q'), ops.count('Q'))\n";
  const Sequence sequences[] = {
      {"form_on_a_page",
       {Page(), begin_form, push, image(100, 12), image(16, 40), color, pop, end_form, place, EndPage()},
       0, script, "3 3\n"},
      {"form_before_a_page",
       {begin_form, push, push, image(100, 12), pop, image(16, 40), pop, end_form, Page(), place, EndPage()},
       0, script, "4 4\n"},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// A destination with an infinite value is refused with 3046 by every call that takes
// one; NaN stands for null where PDF has null, and is refused in FitR, which has none.
TEST(CallEffects, NonFiniteDestinationsAreRefused) {
  pptest::TempDir dir;
  auto open_action = [](DestParams dest, int code) {
    return Do([dest](PL_HANDLE d) { return pl_PutOpenAction(d, &dest); }, code);
  };
  auto names = [](DestParams dest, int code) {
    return Do([dest](PL_HANDLE d) { return pl_SetNames(d, "there", &dest); }, code);
  };
  auto outline = [](DestParams dest, int code) {
    return Do([dest](PL_HANDLE d) { return pl_AddOutline(d, &dest, u"item", 0); }, code);
  };
  auto link = [](DestParams dest, int code) {
    return Do(
        [dest](PL_HANDLE d) {
          if (int rc = pl_Annot_SetLocalLink(d, "", &dest)) return rc;
          return 0;
        },
        code);
  };
  const DestParams good = Dest(1, 100, 700, 1);
  const Sequence sequences[] = {
      {"open_action_top_infinite", {Page(), open_action(Dest(1, 100, kInf, 1), 3046), EndPage()}, 3046},
      {"open_action_zoom_infinite", {Page(), open_action(Dest(1, 100, 700, -kInf), 3046), EndPage()}, 3046},
      {"names_fith_infinite", {Page(), names(Dest(3, kInf), 3046), EndPage()}, 3046},
      {"outline_left_infinite", {Page(), outline(Dest(1, -kInf, 700, 1), 3046), EndPage()}, 3046},
      {"outline_fitr_nan", {Page(), outline(Dest(5, 10, kNaN, 100, 100), 3046), EndPage()}, 3046},
      // The refused destination leaves the link as it was: a later one completes it.
      {"local_link_infinite",
       {Page(), BeginAnnot(0, Common(20, 20, 80, 80)), link(Dest(1, kInf, 700, 1), 3046), link(good, 0), EndAnnot(),
        EndPage()},
       3046},
      {"nan_is_null",
       {Page(), open_action(Dest(1, 100, kNaN, 1), 0), names(Dest(7, kNaN), 0), outline(Dest(1, kNaN, 700, 0), 0),
        BeginAnnot(0, Common(20, 20, 80, 80)), link(Dest(3, kNaN), 0), EndAnnot(), EndPage()},
       0,
       "def tail(d): return ' '.join(str(x) for x in list(d)[1:])\n"
       "link = pdf.pages[0].Annots[0]\n"
       "print(tail(pdf.Root.OpenAction), '|', tail(pdf.Root.Outlines.First.Dest), '|',"
       " tail(link.Dest if '/Dest' in link else link.A.D))\n",
       "/XYZ 100.000 None 1.000 | /XYZ None 700.000 None | /FitH None\n"},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// A rectangle or line with a value no reader takes is refused with 3046 by the
// annotation, popup, line and field calls, before it changes the record: a later sound
// call completes it.
TEST(CallEffects, NonFiniteRectanglesAreRefused) {
  pptest::TempDir dir;
  auto widget = [](float x1, float y1, float x2, float y2, int code) {
    return Do(
        [=](PL_HANDLE d) {
          WidgetCommonData w{};
          w.rect[0] = x1, w.rect[1] = y1, w.rect[2] = x2, w.rect[3] = y2;
          w.name = u"name";
          w.value = u"Ab";
          return pl_AcroForm_SetWCommData(d, &w);
        },
        code);
  };
  auto field = [](int code) {
    return Do(
        [](PL_HANDLE d) {
          auto t = std::make_unique<TextFieldData>();
          t->font = Face(u"DejaVu Sans");
          if (int rc = pl_AcroForm_SetTextField(d, t.get())) return rc;
          return pl_AcroForm_End(d);
        },
        code);
  };
  auto common = [](float y1, int code) {
    return Do(
        [y1](PL_HANDLE d) {
          const AnnotCommonParams c = Common(20, y1, 80, 80);
          return pl_Annot_SetCommData(d, &c);
        },
        code);
  };
  auto note_with_popup = [](float y2, int code) {
    return Do(
        [y2](PL_HANDLE d) {
          PopupRectParams popup{{100, 100, 200, y2}, 1};
          MarkupParams m{0, &popup, u"title", 1, u"subject"};
          AnnotIconParams icon{"Note"};
          return pl_Annot_SetText(d, &icon, &m);
        },
        code);
  };
  auto line = [](float x2, int code) {
    return Do(
        [x2](PL_HANDLE d) {
          PopupRectParams popup{{100, 100, 200, 200}, 0};
          MarkupParams m{0, &popup, u"title", 1, u"subject"};
          LineAnnotParams l{{10, 10, x2, 60}, {}, 0, 0, {}};
          return pl_Annot_SetLine(d, &l, &m);
        },
        code);
  };
  auto popup = [](float x1, int code) {
    return Do(
        [x1](PL_HANDLE d) {
          PopupRectParams p{{x1, 100, 200, 200}, 1};
          PopupTextParams text{u"popup"};
          return pl_Annot_SetPopUp(d, &p, &text);
        },
        code);
  };
  const Sequence sequences[] = {
      {"text_field_rect_nan",
       {Page(), Do([](PL_HANDLE d) { return pl_AcroForm_Bgn(d, 0); }), widget(150, kNaN, 180, 162, 3046),
        widget(150, 150, 180, 162, 0), field(0), EndPage()},
       3046},
      {"text_field_rect_infinite",
       {Page(), Do([](PL_HANDLE d) { return pl_AcroForm_Bgn(d, 0); }), widget(150, 150, kInf, 162, 3046), field(0),
        EndPage()},
       3046},
      {"annotation_rect_nan",
       {Page(), Do([](PL_HANDLE d) { return pl_Annot_Bgn(d, 1, 0); }), common(kNaN, 3046), common(20, 0),
        note_with_popup(kNaN, 3046), note_with_popup(200, 0), EndAnnot(), EndPage()},
       3046},
      {"line_and_popup_nan",
       {Page(), BeginAnnot(5, Common(10, 10, 100, 100)), line(kNaN, 3046), line(-kInf, 3046), line(90, 0), EndAnnot(),
        BeginAnnot(14, Common(10, 10, 100, 100)), popup(kNaN, 3046), popup(100, 0), EndAnnot(), EndPage()},
       3046},
      // The same calls with sound rectangles write a file every reader takes.
      {"sound_rectangles",
       {Page(), Do([](PL_HANDLE d) { return pl_AcroForm_Bgn(d, 0); }), widget(150, 150, 180, 162, 0), field(0),
        Do([](PL_HANDLE d) { return pl_Annot_Bgn(d, 1, 0); }), common(20, 0), note_with_popup(200, 0), EndAnnot(),
        BeginAnnot(5, Common(10, 10, 100, 100)), line(90, 0), EndAnnot(), BeginAnnot(14, Common(10, 10, 100, 100)),
        popup(100, 0), EndAnnot(), EndPage()},
       0},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// Items that lead to another file, with every action and odd pages, windows and
// destinations, nested and left open at the close, write a file every reader takes.
TEST(CallEffects, RemoteOutlinesWithOddArgumentsWriteWholeFiles) {
  pptest::TempDir dir;
  auto remote = [](uint32_t action, const DestParams* dest, int32_t new_window, bool level, int code = 0) {
    const bool has_dest = dest != nullptr;
    const DestParams copy = dest ? *dest : DestParams{};
    return Do(
        [=](PL_HANDLE d) {
          const DestParams* p = has_dest ? &copy : nullptr;
          return (level ? pl_AddOutlineLevel_Remote : pl_AddOutline_Remote)(d, u"item", 0, 0, 0, 0, 0, 0, action,
                                                                            u"other.pdf", "", p, 1, new_window);
        },
        code);
  };
  auto close_level = [](int code = 0) { return Do([](PL_HANDLE d) { return pl_CloseOutlineLevel(d); }, code); };
  const DestParams odd_page{1, {kNaN, kNaN, 0, 0}, INT32_MIN};
  const DestParams far_page{9, {0, 0, 0, 0}, 4096};
  const Sequence sequences[] = {
      {"remote_levels_every_action",
       {Page(), remote(1, &odd_page, 2, true), remote(2, nullptr, -1, true), remote(3, &far_page, 0, true),
        remote(0, nullptr, 1, false), remote(0xFFFFFFFFu, &odd_page, INT32_MIN, true), close_level(), EndPage()},
       0},
      {"remote_levels_before_any_page",
       {remote(1, &far_page, 1, true), remote(7, nullptr, 0, true), close_level(), close_level(), close_level()},
       0},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// Annotations carry what readers need: a text field of any value names its font in /DA
// and the form's /DR, and has a name; free text smaller than its text keeps its /DA; a
// popup defined on its own gets the note it belongs to; free text (kind 13) is a kind of
// its own; a link given no link call fails its page's close with 3015.
std::vector<Sequence> MakeAnnotationSequences() {
  auto free_text = [](float x1, float y1, float x2, float y2) {
    return Do([=](PL_HANDLE d) {
      AnnotCommonParams c = Common(x1, y1, x2, y2, u"Free text that does not fit");
      if (int rc = pl_Annot_Bgn(d, 13, 0)) return rc;
      if (int rc = pl_Annot_SetCommData(d, &c)) return rc;
      FreeTextParams p{Face(u"DejaVu Sans"), 0};
      if (int rc = pl_Annot_SetFText(d, &p, nullptr)) return rc;
      return pl_Annot_End(d);
    });
  };
  auto popup = Do([](PL_HANDLE d) {
    AnnotCommonParams c = Common(0, 0, 0, 0, u"kept note");
    if (int rc = pl_Annot_Bgn(d, 14, 0)) return rc;
    if (int rc = pl_Annot_SetCommData(d, &c)) return rc;
    PopupRectParams rect{{200, 200, 300, 260}, 1};
    PopupTextParams text{u"kept"};
    if (int rc = pl_Annot_SetPopUp(d, &rect, &text)) return rc;
    return pl_Annot_End(d);
  });
  const char* fields =
      "form = pdf.Root.AcroForm\n"
      "fonts = set(str(k) for k in form.DR.Font.keys())\n"
      "print(str(form.DA).split()[0] in fonts)\n"
      "for a in pdf.pages[0].Annots:\n"
      "    print(str(a.T) != '', str(a.DA).split()[-3] in fonts, str(a.DA).split()[-2])\n";
  const Sequence sequences[] = {
      {"fields_without_values",
       {Page(), TextField(nullptr, nullptr, 50, 700, 300, 730), TextField(u"empty", u"", 50, 650, 300, 680),
        TextField(nullptr, u"shown", 50, 600, 300, 630), EndPage()},
       0, fields, "True\nTrue True 12.000\nTrue True 12.000\nTrue True 12.000\n"},
      // A field given no text-field data has no font: the form then names none either.
      {"field_without_its_font",
       {Page(), Do([](PL_HANDLE d) {
          if (int rc = pl_AcroForm_Bgn(d, 0)) return rc;
          WidgetCommonData w{};
          w.rect[0] = 50, w.rect[1] = 700, w.rect[2] = 300, w.rect[3] = 730;
          if (int rc = pl_AcroForm_SetWCommData(d, &w)) return rc;
          return pl_AcroForm_End(d);
        }),
        EndPage()},
       0, "print('/DA' in pdf.Root.AcroForm, [str(a.T)[:5] for a in pdf.pages[0].Annots])\n", "False ['Field']\n"},
      {"field_lower_than_its_font", {Page(), TextField(u"low", u"text", 50, 700, 300, 705), EndPage()}, 0, fields,
       "True\nTrue True 12.000\n"},
      {"free_text_smaller_than_its_text",
       {Page(), free_text(100, 400, 110, 405), free_text(100, 300, 400, 330), EndPage()},
       0,
       "for a in pdf.pages[0].Annots:\n"
       "    print(a.Subtype, str(a.DA).split()[-2:], '/N' in a.AP)\n",
       "/FreeText ['12.000', 'Tf'] True\n/FreeText ['12.000', 'Tf'] True\n"},
      {"popup_of_its_own",
       {Page(), popup, EndPage()},
       0,
       "a = list(pdf.pages[0].Annots)\n"
       "print([str(x.Subtype) for x in a], a[1].Parent.objgen == a[0].objgen, a[0].Popup.objgen == a[1].objgen,\n"
       "      [float(v) for v in a[1].Rect], str(a[0].Contents), bool(a[1].Open))\n",
       "['/Text', '/Popup'] True True [200.0, 200.0, 300.0, 260.0] kept note True\n"},
      {"link_without_a_link_call", {Page(), BeginAnnot(0, Common(20, 20, 80, 80)), EndAnnot(), EndPage(3015)}, 3015},
  };
  return {std::begin(sequences), std::end(sequences)};
}

// Each sequence is a test of its own, so that ctest spreads the readers' work on them over
// its cores.
class CallEffectsAnnotations : public testing::TestWithParam<Sequence> {};

TEST_P(CallEffectsAnnotations, AnnotationsCarryWhatReadersNeed) {
  pptest::TempDir dir;
  Play(GetParam(), dir);
}

INSTANTIATE_TEST_SUITE_P(Each, CallEffectsAnnotations, testing::ValuesIn(MakeAnnotationSequences()),
                         [](const testing::TestParamInfo<Sequence>& row) { return std::string(row.param.name); });

// A Lab space with the default range writes that range, which some readers need.
TEST(CallEffects, LabSpaceWritesItsRange) {
  pptest::TempDir dir;
  auto lab = [](bool own_range) {
    return Do([own_range](PL_HANDLE d) {
      ColorSpaceParams p{};
      p.kind = PL_CS_LAB;
      p.labWhite[0] = 0.9505f, p.labWhite[1] = 1, p.labWhite[2] = 1.089f;
      const float range[4] = {-100, 100, -100, 100}, own[4] = {-50, 50, -60, 60};
      for (int i = 0; i < 4; ++i) p.labRange[i] = own_range ? own[i] : range[i];
      int32_t id = 0;
      if (int rc = pl_LoadColorSpace(d, &p, &id)) return rc;
      if (int rc = pl_SetColorSpace(d, id, 18)) return rc;
      if (int rc = pl_SetColor(d, 14, 50, 10, -10, 0)) return rc;
      if (int rc = pl_Rect(d, 10, 10, 100, 100)) return rc;
      return pl_Paint(d, PL_PAINT_FILL);
    });
  };
  const char* script =
      "for _, cs in pdf.pages[0].Resources.ColorSpace.items():\n"
      "    print(cs[0], [float(v) for v in cs[1].Range])\n";
  const Sequence sequences[] = {
      {"default_range", {Page(), lab(false), EndPage()}, 0, script, "/Lab [-100.0, 100.0, -100.0, 100.0]\n"},
      {"own_range", {Page(), lab(true), EndPage()}, 0, script, "/Lab [-50.0, 50.0, -60.0, 60.0]\n"},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// Sources for the import cases, made with pikepdf: a page turned by /Rotate with an
// asymmetric drawing, and a page whose contents decode past the reader's limit.
constexpr const char* kSources = R"(
import sys, zlib, pikepdf
folder = sys.argv[1]
for rotate in (0, 90, 180, 270):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(200, 100))
    page = pdf.pages[0]
    page.Contents = pdf.make_stream(b'0 0 1 rg 10 10 60 30 re f 1 0 0 rg 150 60 40 30 re f')
    page.Rotate = rotate
    pdf.save(folder + '/turned%d.pdf' % rotate, min_version='1.4', force_version='1.4')
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(200, 100))
data = zlib.compress(zlib.compress(b' ' * 40000000, 9), 9)
pdf.pages[0].Contents = pdf.make_stream(data, Filter=pikepdf.Array([pikepdf.Name.FlateDecode, pikepdf.Name.FlateDecode]))
pdf.save(folder + '/bomb.pdf', min_version='1.4', force_version='1.4', compress_streams=False)
# A form in the page's resources whose object the cross-reference table points at wrongly.
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(200, 100))
form = pdf.make_stream(b'0 0 1 rg 0 0 10 10 re f', Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                       BBox=[0, 0, 10, 10])
pdf.pages[0].Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(X=form))
pdf.pages[0].Contents = pdf.make_stream(b'/X Do')
path = folder + '/lost_form.pdf'
pdf.save(path, min_version='1.4', force_version='1.4', compress_streams=False,
         object_stream_mode=pikepdf.ObjectStreamMode.disable)
data = open(path, 'rb').read()
header = b'\n%d 0 obj' % form.objgen[0]
at = data.index(header)
open(path, 'wb').write(data[:at + 1] + b'X' * (len(header) - 1) + data[at + len(header):])
)";

// Imports the first page of `source` at the size pl_ImpPdf_GetPgSize gives, on a page of
// that size; `size` receives it.
Step Import(const std::string& source, int code, std::array<float, 2>* size = nullptr) {
  return Do(
      [source, size](PL_HANDLE d) {
        PL_IMPORT imp = nullptr;
        int rc = pl_ImpPdf_Initial(d, source.c_str(), &imp);
        if (rc == 0) rc = pl_ImpPdf_Check(d, imp);
        if (rc == 0) rc = pl_ImpPdf_SetPgNo(d, imp, 1);
        float w = 0, h = 0;
        if (rc == 0) rc = pl_ImpPdf_GetPgSize(d, imp, &w, &h);
        if (size) *size = {w, h};
        if (rc == 0) rc = pl_SetPagePaper(d, w, h);
        if (rc == 0) rc = pl_ImpPdf_Do(d, imp, 0, 0, w, h);
        if (imp) pl_ImpPdf_Finish(d, &imp);
        return rc;
      },
      code);
}

// Gray pixels of page 1 at 36 dpi, as pdftoppm draws them.
std::string Render(const std::string& pdf, const std::string& base) {
  pptest::RunCommand({"pdftoppm", "-r", "36", "-gray", "-f", "1", "-l", "1", "-singlefile", pdf, base});
  return pptest::ReadFileBytes(base + ".pgm");
}

// An import the reader refuses is not counted against the document: the document closes
// with 0 and keeps its page.
TEST(CallEffects, ARefusedImportKeepsTheDocument) {
  pptest::TempDir dir;
  const auto made = pptest::RunCommand({"/usr/bin/python3", "-c", kSources, dir.path()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const Sequence sequences[] = {
      {"contents_past_the_decode_limit",
       {Page(), Fill(), Import(dir.file("bomb.pdf"), 3041), Fill(), Import(dir.file("turned0.pdf"), 0), EndPage()},
       0, "print(len(pdf.pages), len(pdf.pages[0].Resources.XObject))", "1 1\n"},
      {"resources_the_reader_cannot_read",
       {Page(), Import(dir.file("lost_form.pdf"), 3040), Fill(), Import(dir.file("turned0.pdf"), 0), EndPage()},
       0, "print(len(pdf.pages), len(pdf.pages[0].Resources.XObject))", "1 1\n"},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// The size pl_ImpPdf_GetPgSize gives is the size a viewer shows, and pl_ImpPdf_Do places
// the page turned as a viewer shows it: passed back, it draws the page undistorted.
TEST(CallEffects, ATurnedPageImportsAtTheSizeItShows) {
  pptest::TempDir dir;
  const auto made = pptest::RunCommand({"/usr/bin/python3", "-c", kSources, dir.path()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  for (int rotate : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotate);
    const std::string source = dir.file("turned" + std::to_string(rotate) + ".pdf");
    std::array<float, 2> size{};
    const std::string name = "imported" + std::to_string(rotate);
    Play({name.c_str(), {Page(), Import(source, 0, &size), EndPage()}, 0}, dir);
    const bool across = rotate % 180 != 0;
    EXPECT_EQ(size[0], across ? 100 : 200);
    EXPECT_EQ(size[1], across ? 200 : 100);
    const std::string a = Render(source, dir.file("source" + std::to_string(rotate)));
    const std::string b = Render(dir.file(name + ".pdf"), dir.file("out" + std::to_string(rotate)));
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    long differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))) > 64;
    EXPECT_LT(differing, 20);
  }
}

}  // namespace
}  // namespace call_effects
