// Definitions inside definitions (a tiling pattern inside a form or another pattern, a
// form inside a pattern), an image inside a definition followed by more drawing, and the
// text state of content that a definition interrupts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../paint/raster_probe.h"
#include "docforge.h"
#include "image_fixtures.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace docforge {
namespace {

using test::kBlue;
using test::kGreen;
using test::kWhite;

// Owns a handle whose document is open at `path` with one 200 x 200 page already begun, so each
// case draws straight onto the page. Cases close the page and the PDF themselves inside a block;
// pl_Finish runs when the object goes, before the file is checked.
class PageDocument {
 public:
  explicit PageDocument(const std::string& path) {
    EXPECT_EQ(pl_Initial(&h, nullptr), 0);
    EXPECT_EQ(pl_OpenPdf(h, path.c_str(), 0, 200, 200), 0);
    EXPECT_EQ(pl_CreatePage(h), 0);
    EXPECT_EQ(pl_SetPagePaper(h, 200, 200), 0);
  }
  ~PageDocument() { pl_Finish(&h); }
  PL_HANDLE h = nullptr;
};

// Builds the rectangle path and fills it in one step, checking both calls.
void FillRect(PL_HANDLE h, float x, float y, float w, float hgt) {
  EXPECT_EQ(pl_Rect(h, x, y, w, hgt), 0);
  EXPECT_EQ(pl_Paint(h, PL_PAINT_FILL), 0);
}

// Loads a pattern colour space with no base space, because the cells made here set their own
// colours. Returns its id; the id stays 0 if loading fails.
int32_t PatternSpace(PL_HANDLE h) {
  ColorSpaceParams p{};
  p.kind = PL_CS_PATTERN;
  p.patternBaseKind = PL_CS_NONE;
  int32_t id = 0;
  EXPECT_EQ(pl_LoadColorSpace(h, &p, &id), 0);
  return id;
}

// Fills x, y, w, h with the coloured tiling pattern `id`.
void FillWithPattern(PL_HANDLE h, int32_t space, int32_t id, float x, float y, float w, float hgt) {
  // The pattern space is selected before the pattern id is set as the fill, and then the rectangle
  // is filled with it.
  EXPECT_EQ(pl_SetColorSpace(h, space, 18), 0);
  EXPECT_EQ(pl_SetPattern(h, id, 16, nullptr), 0);
  FillRect(h, x, y, w, hgt);
}

// A coloured 10 x 10 cell whose content `draw` makes; its id.
int32_t TilingPattern(PL_HANDLE h, const std::function<void()>& draw) {
  // The same `cell` goes to both begin and end, so it must live until pl_EndPattern1 returns.
  TilingParams cell{1, 1, {0, 0, 10, 10}, 10, 10, 0, {}, nullptr};
  EXPECT_EQ(pl_BgnPattern1(h, &cell), 0);
  // Everything `draw` does between begin and end lands in the cell. That can include beginning and
  // ending another definition, which is how the nesting cases are built.
  draw();
  int32_t id = 0;
  EXPECT_EQ(pl_EndPattern1(h, &cell, &id), 0);
  return id;
}

// A 10 x 10 form whose whole box is filled with colour 0 0 1. Returns the number pl_EndForm gives
// it.
int32_t BlueForm(PL_HANDLE h) {
  EXPECT_EQ(pl_BgnForm(h, 0, 0, 10, 10), 0);
  EXPECT_EQ(pl_SetColor(h, 12, 0, 0, 1, 0), 0);
  FillRect(h, 0, 0, 10, 10);
  int32_t number = 0;
  EXPECT_EQ(pl_EndForm(h, &number), 0);
  return number;
}

// Trace for "pattern in form": the form's box 0..100 is tiled blue, then put at 50 50 with size
// 100, giving the page square 50..150. The probe at 100,100 falls inside it; the probe at 25,25
// falls outside.
TEST(DefinitionNesting, InnerDefinitionIsItsOwnObjectAndDrawsInsideTheOuterOne) {
  // Each case fills the page's square 50..150 with blue only through the nesting.
  struct Case {
    const char* name;
    std::function<void(PL_HANDLE)> draw;
  };
  const std::vector<Case> cases = {
      {"pattern in form",
       [](PL_HANDLE h) {
         int32_t space = PatternSpace(h);
         // ASSERT_* inside a lambda returns only from the lambda, so the loop still closes and
         // checks the file.
         ASSERT_EQ(pl_BgnForm(h, 0, 0, 100, 100), 0);
         int32_t id = TilingPattern(h, [&] {
           EXPECT_EQ(pl_SetColor(h, 12, 0, 0, 1, 0), 0);
           FillRect(h, 0, 0, 10, 10);
         });
         // Fills the form's whole box with the pattern, so every point of the placed form is blue.
         FillWithPattern(h, space, id, 0, 0, 100, 100);
         int32_t form = 0;
         ASSERT_EQ(pl_EndForm(h, &form), 0);
         ASSERT_EQ(pl_PutForm(h, form, 50, 50, 100, 100), 0);
       }},
      {"form in pattern",
       [](PL_HANDLE h) {
         int32_t space = PatternSpace(h);
         // BlueForm begins and ends while the pattern is open, and is then put over the full 10 x
         // 10 cell.
         int32_t id = TilingPattern(h, [&] { EXPECT_EQ(pl_PutForm(h, BlueForm(h), 0, 0, 10, 10), 0); });
         FillWithPattern(h, space, id, 50, 50, 100, 100);
       }},
      {"pattern in pattern",
       [](PL_HANDLE h) {
         int32_t space = PatternSpace(h);
         int32_t id = TilingPattern(h, [&] {
           // The inner pattern is defined while the outer one is still open, using the space
           // loaded before either began.
           int32_t inner = TilingPattern(h, [&] {
             EXPECT_EQ(pl_SetColor(h, 12, 0, 0, 1, 0), 0);
             FillRect(h, 0, 0, 10, 10);
           });
           FillWithPattern(h, space, inner, 0, 0, 10, 10);
         });
         FillWithPattern(h, space, id, 50, 50, 100, 100);
       }},
  };
  // Each case writes its own file in a fresh temporary directory.
  for (const Case& c : cases) {
    pptest::TempDir dir;
    std::string pdf = dir.file("nested.pdf");
    {
      PageDocument doc(pdf);
      c.draw(doc.h);
      ASSERT_EQ(pl_ClosePage(doc.h, 0), 0) << c.name;
      ASSERT_EQ(pl_ClosePdf(doc.h), 0) << c.name;
    }
    pptest::ExpectValidPdf(pdf);
    // An empty string means the checker had nothing to report.
    EXPECT_EQ(test::CheckContentStreams(pdf), "") << c.name;
    auto renders = test::RenderPages(pdf, 1, dir);
    // Both renderers must agree: blue in the square's centre, white outside it.
    for (const auto* pages : {&renders.poppler, &renders.mupdf}) {
      const test::Raster& page = (*pages)[0];
      EXPECT_TRUE(test::Near(page.At(100, 100), kBlue, 40)) << c.name << test::ToText(page.At(100, 100));
      EXPECT_TRUE(test::Near(page.At(25, 25), kWhite, 40)) << c.name << test::ToText(page.At(25, 25));
    }
  }
}

// The image is closed and finished before the green fill, so the probe at 80,50 checks that
// drawing made after it is still in the definition.
TEST(DefinitionNesting, DrawingAfterAnImageInsideADefinitionIsKept) {
  // The image goes into the left half of each definition, a green square into the right.
  for (const bool pattern : {false, true}) {
    pptest::TempDir dir;
    std::string pdf = dir.file("image_in_definition.pdf");
    {
      PageDocument doc(pdf);
      PL_HANDLE h = doc.h;
      int32_t space = PatternSpace(h);
      // One 100 x 100 tile covers the whole 0..100 area filled below, so the pattern lays out the
      // drawing just as the form does.
      TilingParams cell{1, 1, {0, 0, 100, 100}, 100, 100, 0, {}, nullptr};
      if (pattern) {
        ASSERT_EQ(pl_BgnPattern1(h, &cell), 0);
      } else {
        ASSERT_EQ(pl_BgnForm(h, 0, 0, 100, 100), 0);
      }
      PL_IMAGE image = nullptr;
      ASSERT_EQ(pl_InitImage(h, &image), 0);
      ASSERT_EQ(pl_OpenImage(h, imagetest::Fixture("rgb.png").c_str(), image), 0);
      ASSERT_EQ(pl_PutImage(h, image, 0, 0, 40, 100), 0);
      EXPECT_EQ(pl_CloseImage(h, image), 0);
      pl_FinishImage(h, &image);
      EXPECT_EQ(pl_SetColor(h, 12, 0, 1, 0, 0), 0);
      FillRect(h, 60, 0, 40, 100);
      if (pattern) {
        int32_t id = 0;
        ASSERT_EQ(pl_EndPattern1(h, &cell, &id), 0);
        FillWithPattern(h, space, id, 0, 0, 100, 100);
      } else {
        int32_t form = 0;
        ASSERT_EQ(pl_EndForm(h, &form), 0);
        ASSERT_EQ(pl_PutForm(h, form, 0, 0, 100, 100), 0);
      }
      ASSERT_EQ(pl_ClosePage(h, 0), 0);
      ASSERT_EQ(pl_ClosePdf(h), 0);
    }
    pptest::ExpectValidPdf(pdf);
    auto renders = test::RenderPages(pdf, 1, dir);
    for (const auto* pages : {&renders.poppler, &renders.mupdf}) {
      const test::Rgb at = (*pages)[0].At(80, 50);
      EXPECT_TRUE(test::Near(at, kGreen, 40)) << (pattern ? "pattern " : "form ") << test::ToText(at);
    }
  }
}

// The text state in force at each string the page's own content shows, as
// "Tc Tz TL Tr Ts", one line per string.
std::string PageTextStates(const std::string& pdf) {
  // Replays only the page's own stream, keeping a q/Q stack so that a state restored by Q replaces
  // the values set inside it. At each show operator it prints the current values, starting from 0
  // 100 0 0 0.
  auto r = pptest::RunCommand({"/usr/bin/python3", "-c", R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
names = ['Tc', 'Tz', 'TL', 'Tr', 'Ts']
state, stack = {'Tc': 0, 'Tz': 100, 'TL': 0, 'Tr': 0, 'Ts': 0}, []
for operands, op in pikepdf.parse_content_stream(pdf.pages[0]):
    op = str(op)
    if op == 'q': stack.append(dict(state))
    elif op == 'Q': state = stack.pop()
    elif op in names: state[op] = float(operands[0])
    elif op in ('Tj', 'TJ', "'", '"'): print(' '.join('%g' % state[n] for n in names))
)", pdf});
  // Errors are appended so that a failing script shows up in the mismatch message.
  return r.out + r.err;
}

// pdftotext's words of page 1 as "word xMin yMin" lines (y from the top, whole points).
std::string Words(const std::string& pdf, const pptest::TempDir& dir) {
  std::string html = dir.file("words.html");
  // The bbox HTML is written into the test's directory and then parsed by the script below.
  pptest::RunCommand({"pdftotext", "-bbox", pdf, html});
  auto r = pptest::RunCommand({"/usr/bin/python3", "-c", R"py(
import re, sys
for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>', open(sys.argv[1]).read()):
    print(m.group(3), round(float(m.group(1))), round(float(m.group(2))))
)py", html});
  return r.out + r.err;
}

TEST(DefinitionNesting, InterruptedTextContinuesWithItsPositionAndParameters) {
  for (const bool pattern : {false, true}) {
    pptest::TempDir dir;
    std::string pdf = dir.file("text_across.pdf");
    {
      PageDocument doc(pdf);
      PL_HANDLE h = doc.h;
      FontRequest font{};
      const std::u16string face = u"DejaVu Sans";
      // `font` was value-initialised, so the part of `face` past the copied characters stays zero.
      face.copy(font.face, face.size());
      font.size = 12;
      font.weight = 400;
      font.colorMode = PL_CS_DEVICE_GRAY;
      ASSERT_EQ(pl_SetFont(h, &font), 0);
      const std::pair<int32_t, float> params[] = {{PL_TEXT_CHAR_SPACING, 4}, {PL_TEXT_HORIZ_SCALING, 50},
                                                  {PL_TEXT_RENDER_MODE, 2},  {PL_TEXT_RISE, 5},
                                                  {PL_TEXT_LEADING, 20}};
      for (const auto& [code, value] : params) {
        ASSERT_EQ(pl_SetTextParas(h, code, value), 0);
      }
      // Text starts at 20,150; "Hello you" leaves the text position after "you".
      ASSERT_EQ(pl_TextTo(h, 20, 150), 0);
      ASSERT_EQ(pl_ShowTextU(h, u"Hello you"), 0);
      // The definition draws its own text with its own state.
      TilingParams cell{1, 1, {0, 0, 100, 100}, 100, 100, 0, {}, nullptr};
      // The definition begins while the page's text is still in progress.
      if (pattern) {
        ASSERT_EQ(pl_BgnPattern1(h, &cell), 0);
      } else {
        ASSERT_EQ(pl_BgnForm(h, 0, 0, 100, 100), 0);
      }
      ASSERT_EQ(pl_SetFont(h, &font), 0);
      ASSERT_EQ(pl_SetTextParas(h, PL_TEXT_CHAR_SPACING, 1), 0);
      // The definition's own text position and character spacing, which must not carry back to the
      // page.
      ASSERT_EQ(pl_TextTo(h, 5, 11), 0);
      ASSERT_EQ(pl_ShowTextU(h, u"Inner"), 0);
      int32_t id = 0;
      if (pattern) {
        ASSERT_EQ(pl_EndPattern1(h, &cell, &id), 0);
      } else {
        ASSERT_EQ(pl_EndForm(h, &id), 0);
      }
      // No pl_TextTo here: " World" must continue from where "you" ended.
      ASSERT_EQ(pl_ShowTextU(h, u" World"), 0);
      ASSERT_EQ(pl_ClosePage(h, 0), 0);
      ASSERT_EQ(pl_ClosePdf(h), 0);
    }
    pptest::ExpectValidPdf(pdf);
    const char* kind = pattern ? "pattern" : "form";
    // One line each for "Hello you" and " World". Both read Tc 4, Tz 50, TL 20, Tr 2, Ts 5, the
    // values set before the definition; its own Tc 1 lives in its own stream.
    EXPECT_EQ(PageTextStates(pdf), "4 50 20 2 5\n4 50 20 2 5\n") << kind;
    // The words after the definition go on along the first line's baseline (the rise
    // included).
    auto r = pptest::RunCommand({"/usr/bin/python3", "-c", R"(
import sys
words = {l.split()[0]: [int(v) for v in l.split()[1:]] for l in sys.argv[1].splitlines()}
print(sorted(words), words['World'][1] == words['Hello'][1], words['World'][0] > words['you'][0] + 10)
)", Words(pdf, dir)});
    // "Inner" is absent because the definition is never placed. World shares Hello's top and lies
    // more than 10 points right of "you".
    EXPECT_EQ(r.out + r.err, "['Hello', 'World', 'you'] True True\n") << kind << "\n" << Words(pdf, dir);
  }
}

}  // namespace
}  // namespace docforge
