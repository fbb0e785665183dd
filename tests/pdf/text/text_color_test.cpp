// The colour text is drawn in: its font request's, whatever was painted between, or the
// fill colour in force when the request leaves colours alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_document_fixture.h"

namespace docforge::test {
namespace {

// Per text-showing and painting operator of page 1, a line "T <fill>" (text), "F <fill>"
// (fill) or "S <stroke>" (stroke), with the colour a reader has in force there.
constexpr const char* kPaintedColors = R"(
fill=['0'];stroke=['0'];stack=[]
def col(ops): return ' '.join('%g'%float(o) for o in ops)
for ops,op in pikepdf.parse_content_stream(pdf.pages[0]):
  op=str(op)
  if op=='q': stack.append((fill,stroke))
  elif op=='Q': fill,stroke=stack.pop()
  elif op in ('g','rg','k'): fill=[col(ops)]
  elif op in ('G','RG','K'): stroke=[col(ops)]
  elif op in ('Tj','TJ',"'",'"'): print('T',fill[0])
  elif op in ('f','F','f*'): print('F',fill[0])
  elif op in ('S','s'): print('S',stroke[0])
)";

FontRequest Colored(float size, float red, uint32_t flags = 0) {
  FontRequest r = Request(u"Liberation Sans", size, 400, flags);
  r.colorMode = 4096;
  r.color[0] = red;
  return r;
}

void RedBox(PL_HANDLE h) {
  ASSERT_EQ(pl_SetColor(h, 12, 1, 0, 0, 0), 0);
  ASSERT_EQ(pl_Rect(h, 300, 300, 50, 50), 0);
  ASSERT_EQ(pl_Paint(h, PL_PAINT_FILL), 0);
}

TEST(TextColor, TextIsDrawnInItsRequestsColourWhateverWasPaintedBetween) {
  // Black text, a red box, then black text again: with another request, the same one,
  // or no new request at all; and with the first text still waiting to be written when
  // the box is painted.
  struct Case {
    const char* name;
    float second_size;  // 0: no second pl_SetFont
    bool text_before_box_written;
  };
  const Case cases[] = {
      {"another size", 14, true},
      {"the same request", 12, true},
      {"no new request", 0, true},
      {"another size, first text pending", 14, false},
      {"no new request, first text pending", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextDocumentFile doc(1);
    FontRequest black = Colored(12, 0);
    ASSERT_EQ(pl_SetFont(doc.h, &black), 0);
    ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, u"Total"), 0);
    // A path operator writes the pending text; without it the box's colour meets it.
    if (c.text_before_box_written) ASSERT_EQ(pl_SetLineCap(doc.h, 0), 0);
    RedBox(doc.h);
    if (c.second_size > 0) {
      FontRequest again = Colored(c.second_size, 0);
      ASSERT_EQ(pl_SetFont(doc.h, &again), 0);
    }
    ASSERT_EQ(pl_TextTo(doc.h, 72, 600), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, u"Due"), 0);
    RedBox(doc.h);
    ASSERT_EQ(doc.Close(), 0);
    EXPECT_EQ(doc.Pikepdf(kPaintedColors), "T 0 0 0\nF 1 0 0\nT 0 0 0\nF 1 0 0\n");
    pptest::ExpectValidPdfShowing(doc.path(), u"TotalDue");
  }
}

TEST(TextColor, TextThatLeavesColoursAloneIsDrawnInTheFillColourInForce) {
  TextDocumentFile doc(1);
  FontRequest kept = Colored(12, 0, PL_FONT_KEEP_COLORS);
  ASSERT_EQ(pl_SetColor(doc.h, 12, 0, 0, 1, 0), 0);
  ASSERT_EQ(pl_SetFont(doc.h, &kept), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"blue"), 0);
  RedBox(doc.h);
  ASSERT_EQ(pl_SetFont(doc.h, &kept), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 600), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"red"), 0);
  ASSERT_EQ(doc.Close(), 0);
  EXPECT_EQ(doc.Pikepdf(kPaintedColors), "T 0 0 1\nF 1 0 0\nT 1 0 0\n");
  pptest::ExpectValidPdfShowing(doc.path(), u"bluered");
}

TEST(TextColor, StrokesAfterSimulatedBoldOrUnderlinedTextKeepTheirOwnColour) {
  // The outline of simulated bold and an underline stroke in the text's colour; a line
  // stroked after them in the caller's stroke colour is drawn in that colour.
  for (uint32_t flags : {0u, uint32_t(PL_FONT_UNDERLINE)}) {
    SCOPED_TRACE(flags);
    TextDocumentFile doc(1);
    ASSERT_EQ(pl_SetColor(doc.h, 13, 0, 1, 0, 0), 0);
    FontRequest r = Colored(12, 0, flags);
    if (!flags) r.weight = 700;
    for (char16_t c = u'1'; c <= u'3'; ++c) {
      ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
      ASSERT_EQ(pl_TextTo(doc.h, 72, 700 - 20 * (c - u'0')), 0);
      const char16_t text[] = {c, 0};
      ASSERT_EQ(pl_ShowTextU(doc.h, text), 0);
      ASSERT_EQ(pl_SetColor(doc.h, 13, 0, 1, 0, 0), 0);
      ASSERT_EQ(pl_GraphicTo(doc.h, 300, 700), 0);
      ASSERT_EQ(pl_LineTo(doc.h, 400, 700), 0);
      ASSERT_EQ(pl_Paint(doc.h, PL_PAINT_STROKE), 0);
    }
    ASSERT_EQ(doc.Close(), 0);
    std::string painted = doc.Pikepdf(kPaintedColors);
    size_t green = 0;
    for (size_t at = painted.find("S 0 1 0\n"); at != std::string::npos; at = painted.find("S 0 1 0\n", at + 1))
      ++green;
    EXPECT_EQ(green, 3u) << painted;
    pptest::ExpectValidPdf(doc.path());
  }
}

}  // namespace
}  // namespace docforge::test
