/*
 * Tests for the operator table, the content gate, content-stream buffering, object ordering and
 * page geometry. Most tests build a `test::OpenPage` fixture, drive its `DocumentContext` through
 * the gate or the writers, and then check return codes, `last_message`, the page's stream text or
 * the file's bytes.
 */
#include "graphics/content_gate.h"

#include <gtest/gtest.h>

#include "core/content_stream.h"
#include "core/object_writer.h"
#include "core/output_sink.h"
#include "core/page_geometry.h"
#include "page_fixture.h"

namespace docforge {
namespace {

// Each case pairs a code with its expected name and category; the codes run in blocks by hundreds,
// and each block maps to one category (0–24 to 1, 100–114 to 2, and so on up to 600 to 7).
TEST(OperatorTable, NamesAndCategoriesFollowTheCodes) {
  const std::tuple<int32_t, const char*, int32_t> cases[] = {
      {0, "d", 1},   {7, "w", 1},    {24, "DP", 1}, {100, "Tc", 2}, {110, "\"", 2}, {114, "T*", 2},
      {202, "cm", 3}, {205, "PS", 3}, {303, "m", 4}, {306, "y", 4},  {400, "f", 5},  {409, "B*", 5},
      {501, "W*", 6}, {600, "ID", 7},
  };
  for (const auto& [code, name, category] : cases) {
    int32_t got = 0;
    EXPECT_STREQ(OperatorNameOf(code, &got), name) << code;
    EXPECT_EQ(got, category) << code;
  }
  int32_t unused;
  // Each of these codes lies just past the last listed code of a block, or is negative, and gets
  // no name (nullptr).
  for (int32_t code : {25, 99, 115, 206, 307, 410, 502, 601, -1}) EXPECT_EQ(OperatorNameOf(code, &unused), nullptr);
}

TEST(ContentGate, PathOrderIsEnforced) {
  test::OpenPage page;
  DocumentContext& ctx = page.ctx;
  ASSERT_EQ(EmitOperator(ctx, kOpMoveTo, {1, 2}), kOk);
  // A line width set while a path is open is refused with kPathOperatorState, and the message
  // names the insertion state.
  EXPECT_EQ(EmitOperator(ctx, kOpLineWidth, {3}), kPathOperatorState);
  EXPECT_EQ(ctx.last_message, u"Path Operator State Error\nParameter type is : (InsState)");
  EXPECT_EQ(EmitOperator(ctx, kOpLineTo, {5, 6}), kOk);
  EXPECT_EQ(EmitOperator(ctx, kOpClip), kOk);
  // Clip followed by end-path closes the path, so the same line width is then accepted.
  EXPECT_EQ(EmitOperator(ctx, kOpEndPath), kOk);
  EXPECT_EQ(EmitOperator(ctx, kOpLineWidth, {3}), kOk);
  EXPECT_EQ(page.StreamText(), "1 2 m 5 6 l W n 3 w|");
  EXPECT_EQ(ctx.page.target.resources.procsets, kProcSetPDF | kProcSetText);
}

TEST(ContentGate, TextOpensAndOtherOperatorsCloseTextObjects) {
  test::OpenPage page;
  DocumentContext& ctx = page.ctx;
  ASSERT_EQ(EmitOperator(ctx, kOpFillGray, {0}), kOk);
  ASSERT_EQ(EmitOperator(ctx, kOpTextMatrix, {1, 0, 0, 1, 10, 20}), kOk);
  ASSERT_EQ(EmitOperator(ctx, kOpFillGray, {1}), kOk);  // colour stays inside BT..ET
  // The rectangle ends the text object (ET) before starting its path, and the insertion state
  // becomes kInPath.
  ASSERT_EQ(EmitOperator(ctx, kOpRectangle, {0, 0, 5, 5}), kOk);
  EXPECT_EQ(ctx.page.target.insertion, InsertionState::kInPath);
  EXPECT_EQ(page.StreamText(), "0 g\nBT 1 0 0 1 10 20 Tm 1 g ET\n0 0 5 5 re|");
}

TEST(ContentGate, OperatorsOutsideAnyTargetAreRefused) {
  DocumentContext ctx;
  // A bare context has no page target, so even a save is refused before anything is written.
  EXPECT_EQ(EmitOperator(ctx, kOpSave), kEmptyPageParameters);
  EXPECT_EQ(ctx.last_message, u"The pointer of page parameters is empty.");
}

TEST(ContentStream, BlankPageWritesNoStreamAndDrawingWritesOneAtTheClose) {
  {
    test::OpenPage page;
    // Closing a page on which nothing was drawn adds no contents entry and writes no stream.
    ASSERT_EQ(ClosePageContent(page.ctx), kOk);
    EXPECT_TRUE(page.ctx.page.contents.empty());
    EXPECT_EQ(page.Bytes().find("stream"), std::string::npos);
  }
  test::OpenPage page;
  DocumentContext& ctx = page.ctx;
  ASSERT_EQ(EmitOperator(ctx, kOpSave), kOk);
  // Nothing drawn reaches the file before the page's content ends.
  EXPECT_TRUE(ctx.page.contents.empty());
  ASSERT_EQ(ClosePageContent(ctx), kOk);
  // A page with drawing gets exactly one content stream, and only when it closes.
  EXPECT_EQ(ctx.page.contents.size(), 1u);
  EXPECT_EQ(page.StreamText(), "q|");
}

// Output with no page, definition or object to receive it is refused, never written
// between the file's objects.
TEST(ContentStream, OutputWithNowhereToGoIsRefused) {
  test::OpenPage page;
  DocumentContext& ctx = page.ctx;
  ASSERT_EQ(ClosePageContent(ctx), kOk);
  // With the page's content closed and `page_open` cleared, both output paths refuse and the file
  // stays empty.
  ctx.page_open = false;
  EXPECT_EQ(OutWrite(ctx, "q", 1), kEmptyPageParameters);
  EXPECT_EQ(OutPrintf(ctx, "q"), kEmptyPageParameters);
  EXPECT_EQ(page.Bytes(), "");
}

TEST(ObjectWriter, ObjectsRequestedInsideAWriterFollowItLastFirst) {
  test::OpenPage page;
  DocumentContext& ctx = page.ctx;
  uint32_t outer = NewObjectNumber(ctx);
  std::vector<uint32_t> inner = {NewObjectNumber(ctx), NewObjectNumber(ctx), NewObjectNumber(ctx)};
  uint32_t reserved = NewObjectNumber(ctx);
  // Three objects are written from inside the outer object's writer. The bytes must show the outer
  // object first, then inner[2], inner[1], inner[0].
  ASSERT_EQ(WriteObject(ctx, 1200, outer, [&](DocumentContext& c) {
    for (uint32_t n : inner) {
      ErrorCode rc = WriteObject(c, 1201, n, [](DocumentContext& cc) { return OutPrintf(cc, "null\n"); });
      if (rc) return rc;
    }
    return OutPrintf(c, "<< >>\n");
  }), kOk);
  std::string bytes = page.Bytes();
  size_t o = bytes.find(std::to_string(outer) + " 0 obj");
  size_t a = bytes.find(std::to_string(inner[0]) + " 0 obj");
  size_t b = bytes.find(std::to_string(inner[1]) + " 0 obj");
  size_t c = bytes.find(std::to_string(inner[2]) + " 0 obj");
  ASSERT_NE(a, std::string::npos);
  EXPECT_LT(o, c);
  EXPECT_LT(c, b);
  EXPECT_LT(b, a);
  // A number that was reserved but never written stays free with offset 0.
  EXPECT_EQ(ctx.xref[reserved].type, XrefType::kFree);
  EXPECT_EQ(ctx.xref[reserved].offset, 0u);
  // The guard picks xref entry 0 when inner[0] was found at offset 0; otherwise inner[0]'s xref
  // offset must equal its byte position.
  EXPECT_EQ(ctx.xref[a > 0 ? inner[0] : 0].offset, a);
}

TEST(ObjectWriter, FilteredStreamIsFollowedByItsLengthObject) {
  test::OpenPage page;
  DocumentContext& ctx = page.ctx;
  uint32_t number = NewObjectNumber(ctx);
  uint32_t length_number = 0;
  ASSERT_EQ(WriteObject(ctx, 16, number, [&](DocumentContext& c) {
    OutPrintf(c, "<< ");
    WriteRequest length;
    int64_t start;
    if (ErrorCode rc = BeginFilteredStream(c, length, &start, {})) return rc;
    length_number = length.number;
    OutWrite(c, "0123456789", 10);
    return EndFilteredStream(c, length, start);
  }), kOk);
  std::string bytes = page.Bytes();
  // The dictionary refers to /Length indirectly. The length object, holding 10 for the ten bytes
  // written, comes right after the stream's endobj.
  std::string expected = "/Length " + std::to_string(length_number) + " 0 R\n>>\nstream\n0123456789\nendstream\nendobj\n" +
                         std::to_string(length_number) + " 0 obj\n10\nendobj\n";
  EXPECT_NE(bytes.find(expected), std::string::npos) << bytes;
}

TEST(PageGeometry, PageSizeAndYFlip) {
  test::OpenPage page;
  DocumentContext& ctx = page.ctx;
  float w, h, y = 0;
  GetPageSize(ctx, &w, &h);
  EXPECT_EQ(w, 600);  // the Pages node's size while the page has none
  EXPECT_EQ(h, 800);
  SetPagePaper(ctx, 300, 400);
  // On a 400-high page with no cm in force, y = 0 flips to 400.
  FlipY(ctx, &y);
  EXPECT_EQ(y, 400);
  // Once a cm is counted, FlipY negates instead: 5 becomes -5.
  ctx.page.target.current()->cm_count = 1;
  y = 5;
  FlipY(ctx, &y);
  EXPECT_EQ(y, -5);
  // Inside a definition, FlipY leaves y unchanged; flipping again would have turned -5 back into
  // 5.
  ctx.flags |= kInsideDefinition;
  FlipY(ctx, &y);
  EXPECT_EQ(y, -5);
  // A context with no page at all reports 595 by 841.
  DocumentContext empty;
  GetPageSize(empty, &w, &h);
  EXPECT_EQ(w, 595);
  EXPECT_EQ(h, 841);
}

}  // namespace
}  // namespace docforge
