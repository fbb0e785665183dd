// The operators written for line style, colour, ExtGState, paths and clipping, read
// back from the page's content stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <functional>
#include <vector>

#include "core/document_context.h"
#include "graphics/content_gate.h"
#include "graphics/paint/color_emitters.h"
#include "graphics/paint/ext_gstate.h"
#include "graphics/paint/line_style.h"
#include "graphics/paint/path_painter.h"
#include "graphics/paint/path_recorder.h"
#include "graphics/graphics_state_stack.h"
#include "../page_fixture.h"

namespace docforge {
namespace {

using Draw = std::function<void(DocumentContext&)>;

// What a sequence of calls writes into a fresh page's content stream.
std::string Written(const Draw& draw) {
  // Each case gets a fresh page, so no state or path carries over from an earlier case. StreamText
  // gives "" for an empty stream and otherwise ends the text with "|", which is why every
  // non-empty expected string ends with it.
  test::OpenPage page;
  draw(page.ctx);
  std::string text = page.StreamText();
  // Operators may be split by newlines; turning them into spaces lets one flat string stand for
  // the whole stream, e.g. "2 w\nq" reads "2 w q".
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

TEST(StateEmitters, SkipOnlyTheOperatorsWhoseValueIsInForce) {
  // The pairs show the rules. A width within a small tolerance of the one in force is skipped:
  // 1.005 against the page's start, and 2.004 after 2. Width 0 is written. Caps are written every
  // time, both "1 J". An empty dash writes nothing, whatever its phase. Fill gray 0 is already in
  // force, so only the stroke gray appears. Fill 1 0.005 0 after 1 0 0 and a repeated CMYK stroke
  // are skipped.
  const std::pair<Draw, std::string> cases[] = {
      {[](auto& c) { EmitLineWidth(c, 1.005f); }, ""},
      {[](auto& c) { EmitLineWidth(c, 0); }, "0 w|"},
      {[](auto& c) { EmitLineWidth(c, 2); EmitLineWidth(c, 2.004f); }, "2 w|"},
      {[](auto& c) { EmitLineCap(c, 1); EmitLineCap(c, 1); }, "1 J 1 J|"},
      {[](auto& c) { EmitLineJoin(c, 2); EmitMiterLimit(c, 4); }, "2 j 4 M|"},
      {[](auto& c) { SetDashPattern(c, std::vector<float>{3, 2}, 1); SetDashPattern(c, std::vector<float>{3, 2}, 1.0005f); },
       "[ 3 2] 1 d|"},
      {[](auto& c) { SetDashPattern(c, {}, 5); }, ""},
      {[](auto& c) { EmitGray(c, PaintSide::kFill, 0); EmitGray(c, PaintSide::kStroke, 0.5f); }, "0.5 G|"},
      {[](auto& c) { EmitRGB(c, PaintSide::kFill, 1, 0, 0); EmitRGB(c, PaintSide::kFill, 1, 0.005f, 0); }, "1 0 0 rg|"},
      {[](auto& c) { EmitCMYK(c, PaintSide::kStroke, 0, 1, 0, 0); EmitCMYK(c, PaintSide::kStroke, 0, 1, 0, 0); },
       "0 1 0 0 K|"},
      // A colour value in the device space leaves the value unknown: gray is written again.
      {[](auto& c) { EmitColor(c, PaintSide::kFill, 0.25f, 0, 0, 0); EmitGray(c, PaintSide::kFill, 0.25f); },
       "0.25 sc 0.25 g|"},
      {[](auto& c) {
         // Q brings back the width 2 that was in force at q, so the last call finds 2 in force and
         // writes nothing.
         EmitLineWidth(c, 2);
         PushGraphicsState(c);
         EmitLineWidth(c, 5);
         PopGraphicsState(c);
         EmitLineWidth(c, 2);
       },
       "2 w q 5 w Q|"},
  };
  for (const auto& [draw, expected] : cases) EXPECT_EQ(Written(draw), expected);
}

TEST(StateEmitters, ColorModesOutsideTheTableAreRefused) {
  test::OpenPage page;
  // Modes 7 and 16 both fall outside the table and are refused the same way.
  EXPECT_EQ(SetColorByMode(page.ctx, 7, 0, 0, 0, 0), kInvalidColorMode);
  EXPECT_EQ(SetColorByMode(page.ctx, 16, 0, 0, 0, 0), kInvalidColorMode);
  EXPECT_EQ(page.ctx.last_message, u"Invalid Color Mode Error");
  // A refused mode writes no colour operator.
  EXPECT_EQ(page.StreamText(), "");
}

TEST(PathPainting, ModesWriteThePathThenTheirOperator) {
  // Modes 400 to 409 each pick one operator. 400 and 401 both give "f". 406 writes the path twice,
  // closed with "h", filled once and then stroked.
  const std::pair<int32_t, std::string> cases[] = {
      {400, "0 0 m 10 0 l f|"},   {401, "0 0 m 10 0 l f|"},   {402, "0 0 m 10 0 l f*|"},
      {403, "0 0 m 10 0 l n|"},   {404, "0 0 m 10 0 l s|"},   {405, "0 0 m 10 0 l S|"},
      {406, "0 0 m 10 0 l h f 0 0 m 10 0 l h S|"},             {407, "0 0 m 10 0 l b*|"},
      {408, "0 0 m 10 0 l B|"},   {409, "0 0 m 10 0 l B*|"},
  };
  for (const auto& [case_mode, expected] : cases) {
    const int32_t mode = case_mode;  // clang 14 cannot capture a structured binding
    EXPECT_EQ(Written([mode](auto& c) {
                RecordMoveTo(c, 0, 0);
                RecordLineTo(c, 10, 0);
                // This check runs inside the drawing, so a refused mode fails here and not only in
                // the compared text.
                EXPECT_EQ(PaintPath(c, mode), kOk);
              }),
              expected)
        << mode;
  }
}

TEST(PathPainting, FillsUseASolidDashAndRestoreTheDashAfterwards) {
  // A fill switches to the solid dash "[] 0 d" before its path. The stroke that follows writes "[
  // 4 2] 0 d" again before its own path.
  EXPECT_EQ(Written([](auto& c) {
              SetDashPattern(c, std::vector<float>{4, 2}, 0);
              RecordRect(c, 1, 2, 3, 4);
              PaintPath(c, 400);
              RecordRect(c, 1, 2, 3, 4);
              PaintPath(c, 405);
            }),
            "[ 4 2] 0 d[] 0 d 1 2 3 4 re f[ 4 2] 0 d 1 2 3 4 re S|");
}

TEST(PathPainting, EmptyPathsAndRefusedModesWriteNothing) {
  test::OpenPage page;
  DocumentContext& ctx = page.ctx;
  // With nothing recorded, both painting and clipping return kOk and write nothing.
  EXPECT_EQ(PaintPath(ctx, 406), kOk);
  EXPECT_EQ(ClipPath(ctx, {}, 501), kOk);
  RecordRect(ctx, 0, 0, 5, 5);
  // 410 and 399 lie just outside 400 to 409, so each is refused.
  EXPECT_EQ(PaintPath(ctx, 410), kInvalidPaintMode);
  EXPECT_EQ(PaintPath(ctx, 399), kInvalidPaintMode);
  EXPECT_EQ(ctx.last_message, u"Invalid Paint Mode Operator Error");
  // The refused call left the path for the next painting.
  EXPECT_EQ(PaintPath(ctx, 405), kOk);
  EXPECT_EQ(page.StreamText(), "0 0 5 5 re S|");
}

TEST(PathPainting, SegmentsRecordedAfterAPushAreDroppedByThePop) {
  // The segment to (9, 9) is recorded between q and Q, so the pop drops it. The path is written
  // only at painting, after the empty "q Q", as 1 1 m 5 1 l.
  EXPECT_EQ(Written([](auto& c) {
              RecordMoveTo(c, 1, 1);
              PushGraphicsState(c);
              RecordLineTo(c, 9, 9);
              PopGraphicsState(c);
              RecordLineTo(c, 5, 1);
              PaintPath(c, 405);
            }),
            "q Q 1 1 m 5 1 l S|");
}

TEST(PathPainting, CurvesAndCirclesKeepTheirOperands) {
  // A circle of radius 10 about (50, 50) becomes four c curves starting at (60, 50). Each control
  // point is 10 × 0.5523 off an axis point, e.g. 50 + 5.523 = 55.523.
  EXPECT_EQ(Written([](auto& c) {
              RecordMoveTo(c, 0, 0);
              RecordCurveToV(c, 1, 2, 3, 4);
              RecordCurveToY(c, 5, 6, 7, 8);
              RecordClosePath(c);
              PaintPath(c, 403);
              RecordCircle(c, 50, 50, 10);
              PaintPath(c, 405);
            }),
            "0 0 m 1 2 3 4 v 5 6 7 8 y h n 60 50 m 60 55.523 55.523 60 50 60 c 44.477 60 40 55.523 40 50 c 40 "
            "44.477 44.477 40 50 40 c 55.523 40 60 44.477 60 50 c S|");
}

TEST(Clipping, PolygonOrRecordedPathThenEndPath) {
  // The points are x, y pairs. Mode 500 closes the polygon and writes W. Empty points with 501
  // clip the recorded path, both rectangles, with W*. Each clip ends with n.
  EXPECT_EQ(Written([](auto& c) {
              const float points[] = {0, 0, 10, 0, 10, 10};
              ClipPath(c, points, 500);
              RecordRect(c, 1, 1, 2, 2);
              RecordRect(c, 0, 0, 4, 4);
              ClipPath(c, {}, 501);
            }),
            "0 0 m 10 0 l 10 10 l h W n 1 1 2 2 re 0 0 4 4 re W* n|");
}

ExtGStateParams Alpha(float a) {
  ExtGStateParams p{};
  // Mask bit 4 selects fillAlpha; the alpha test below uses bit 2 for strokeAlpha.
  p.mask = 4;
  p.fillAlpha = a;
  return p;
}

TEST(ExtGState, EqualRecordsShareOneEntryPerTarget) {
  test::OpenPage page;
  DocumentContext& ctx = page.ctx;
  ASSERT_EQ(ApplyExtGState(ctx, Alpha(0.5f)), kOk);
  ASSERT_EQ(ApplyExtGState(ctx, Alpha(0.5f)), kOk);
  ASSERT_EQ(ApplyExtGState(ctx, Alpha(0.25f)), kOk);
  ASSERT_EQ(ApplyExtGState(ctx, Alpha(0.5f)), kOk);
  // 0.5 and 0.25 make two entries. Each later 0.5 reuses the first, so its name /GS1 comes back.
  EXPECT_EQ(ctx.page.target.resources.ext_gstates.size(), 2u);
  EXPECT_EQ(page.StreamText(), "/GS1 gs /GS2 gs /GS1 gs|");
}

TEST(ExtGState, IgnoredAtPdf13AndWithoutAPdf14EntryRefusedOutsideTheTables) {
  test::OpenPage page;
  DocumentContext& ctx = page.ctx;
  ExtGStateParams flatness_only{};
  flatness_only.mask = 512;
  // Flatness alone is accepted but adds no entry; the final checks find the list and the stream
  // empty.
  EXPECT_EQ(ApplyExtGState(ctx, flatness_only), kOk);
  ExtGStateParams blend{};
  blend.mask = 1;
  blend.blendMode = 16;
  EXPECT_EQ(ApplyExtGState(ctx, blend), kInvalidPaintMode);
  ExtGStateParams intent{};
  intent.mask = 256;
  intent.renderingIntent = 5;
  EXPECT_EQ(ApplyExtGState(ctx, intent), kInvalidColorMode);
  ctx.version_level = kPdf13;
  // At kPdf13 an alpha is accepted yet adds no entry and writes no gs.
  EXPECT_EQ(ApplyExtGState(ctx, Alpha(0.5f)), kOk);
  EXPECT_TRUE(ctx.page.target.resources.ext_gstates.empty());
  EXPECT_EQ(page.StreamText(), "");
}

// Alphas beyond 0..1 are the nearest end (readers take nothing else); a value that is
// no number is refused and leaves the target without an entry.
TEST(ExtGState, AlphasAreClampedToTheirRangeAndNonNumbersRefused) {
  const struct {
    float asked;
    // -1 marks a refused case, since no stored alpha is negative.
    float stored;  // -1: refused
  } cases[] = {{0.5f, 0.5f}, {2.0f, 1.0f}, {1e30f, 1.0f}, {-3.0f, 0.0f},
               {std::numeric_limits<float>::quiet_NaN(), -1}, {std::numeric_limits<float>::infinity(), -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    for (int32_t bit : {2, 4}) {
      test::OpenPage page;
      DocumentContext& ctx = page.ctx;
      ExtGStateParams p{};
      p.mask = bit;
      (bit == 2 ? p.strokeAlpha : p.fillAlpha) = c.asked;
      // The reference is taken before the call, so it sees whatever entry the call adds.
      const auto& list = ctx.page.target.resources.ext_gstates;
      if (c.stored < 0) {
        EXPECT_EQ(ApplyExtGState(ctx, p), kInvalidRange);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(ctx.last_error, kInvalidRange);
        continue;
      }
      ASSERT_EQ(ApplyExtGState(ctx, p), kOk);
      ASSERT_EQ(list.size(), 1u);
      ExtGStateParams stored;
      // The entry's words hold the record's bytes, so copying sizeof bytes back gives the clamped
      // alpha as stored.
      std::memcpy(&stored, list[0].words.data(), sizeof stored);
      EXPECT_EQ(bit == 2 ? stored.strokeAlpha : stored.fillAlpha, c.stored);
    }
  }
}

}  // namespace
}  // namespace docforge
