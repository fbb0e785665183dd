#include "graphics/graphics_state_stack.h"

#include <gtest/gtest.h>

#include "core/content_stream.h"
#include "core/object_writer.h"
#include "core/output_sink.h"
#include "graphics/content_gate.h"
#include "page_fixture.h"

namespace docforge {
namespace {

TEST(GraphicsStateStack, PushCopiesAndPopRestoresTheRecord) {
  test::OpenPage page;
  DocumentContext& ctx = page.ctx;
  ContentTarget& target = ctx.page.target;
  target.current()->line_width = 2;
  target.current()->path.push_back({303, {1, 1}});
  ASSERT_EQ(PushGraphicsState(ctx), kOk);
  EXPECT_EQ(target.states.size(), 2u);
  EXPECT_EQ(target.current()->line_width, 2);
  target.current()->line_width = 5;
  target.current()->path.push_back({302, {2, 2}});
  ASSERT_EQ(PopGraphicsState(ctx), kOk);
  EXPECT_EQ(target.current()->line_width, 2);
  EXPECT_EQ(target.current()->path.size(), 1u);  // the path recorded since q is gone
  EXPECT_EQ(PopGraphicsState(ctx), kEmptyPointer);  // no matching q left
  EXPECT_EQ(page.StreamText(), "q Q|");
}

// An object written while the page is drawn goes to the file whole; the page's content
// stays one stream, written after it, with the q and Q around the object in order.
TEST(GraphicsStateStack, ObjectWrittenInsideQLeavesThePageContentWhole) {
  test::OpenPage page;
  DocumentContext& ctx = page.ctx;
  ASSERT_EQ(PushGraphicsState(ctx), kOk);
  uint32_t number = NewObjectNumber(ctx);
  ASSERT_EQ(WriteObject(ctx, 23, number, [](DocumentContext& c) { return OutPrintf(c, "null\n"); }), kOk);
  ASSERT_EQ(PopGraphicsState(ctx), kOk);
  ASSERT_EQ(EmitOperator(ctx, kOpFillGray, {1}), kOk);
  ASSERT_EQ(ClosePageContent(ctx), kOk);
  EXPECT_EQ(ctx.page.contents.size(), 1u);
  // The closed page's content waits to be written with what is pending.
  ASSERT_EQ(WritePendingContent(ctx), kOk);
  const std::string bytes = page.Bytes();
  EXPECT_EQ(bytes.find(std::to_string(number) + " 0 obj\nnull\nendobj\n"), 0u) << bytes;
  EXPECT_NE(bytes.find("stream\nq Q 1 g\nendstream"), std::string::npos) << bytes;
}

TEST(GraphicsStateStack, TargetsAndCapturesStack) {
  test::OpenPage page;
  DocumentContext& ctx = page.ctx;
  ContentTarget form;
  InitTargetGraphicsState(form);
  PushContentTarget(ctx, &form);
  EXPECT_EQ(ctx.current_target(), &form);
  CaptureBuffer capture;
  ASSERT_EQ(BeginContentCapture(ctx, &capture), kOk);
  ctx.flags |= kCaptureOutput;
  ASSERT_EQ(EmitOperator(ctx, kOpTextMatrix, {1, 0, 0, 1, 0, 0}), kOk);
  ASSERT_EQ(EndContentCapture(ctx), kOk);
  ctx.flags &= ~kCaptureOutput;
  EXPECT_EQ(std::string(capture.data.begin(), capture.data.end()), "\nBT 1 0 0 1 0 0 Tm ET\n");
  EXPECT_EQ(form.insertion, InsertionState::kInText);  // the capture's end leaves the state
  PopContentTarget(ctx);
  EXPECT_EQ(ctx.current_target(), &ctx.page.target);
  EXPECT_TRUE(ctx.capture_stack.empty());
}

}  // namespace
}  // namespace docforge
