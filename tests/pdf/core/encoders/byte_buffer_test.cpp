/*
 * Checks that ByteBuffer grows in 32-byte steps while small and then in 5120-byte steps, and that
 * swap, rewind, move and free leave its length, capacity and data as expected.
 */
#include "core/encoders/byte_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace docforge {
namespace {

TEST(ByteBufferTest, GrowsByTheDocumentedSteps) {
  const std::vector<std::uint8_t> bytes(3000, 7);
  ByteBuffer buffer;
  EXPECT_EQ(buffer.data(), nullptr);
  ASSERT_TRUE(buffer.Append(bytes.data(), 10));
  EXPECT_EQ(buffer.capacity(), 32u);  // ((10 / 32) + 1) * 32
  ASSERT_TRUE(buffer.Append(bytes.data(), 21));
  EXPECT_EQ(buffer.capacity(), 32u);  // 21 < 32 - 10: fits
  ASSERT_TRUE(buffer.Append(bytes.data(), 1));
  // The 32-byte block is full at 31 plus 1, so the buffer switches to the larger step.
  EXPECT_EQ(buffer.capacity(), 5120u);  // 1 >= 32 - 31: ((32 / 1024) + 1) * 5120
  ASSERT_TRUE(buffer.Append(bytes.data(), 3000));
  ASSERT_TRUE(buffer.Append(bytes.data(), 3000));
  EXPECT_EQ(buffer.capacity(), 30720u);  // ((3032 + 3000) / 1024 + 1) * 5120
  EXPECT_EQ(buffer.length(), 6032u);
  EXPECT_EQ(buffer.data()[6031], 7);
}

// After the move, the moved-to buffer keeps the 32-byte block that Rewind(true) kept. After Free,
// appending zero bytes still succeeds.
TEST(ByteBufferTest, RewindSwapAndFree) {
  ByteBuffer a, b;
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  ASSERT_TRUE(a.Append(abc, 3));
  a.Swap(b);
  EXPECT_EQ(a.length(), 0u);
  ASSERT_EQ(b.length(), 3u);
  EXPECT_EQ(b.data()[2], 'c');
  b.Rewind(true);
  EXPECT_EQ(b.length(), 0u);
  EXPECT_NE(b.data(), nullptr);  // memory kept for reuse
  ByteBuffer moved(std::move(b));
  EXPECT_EQ(moved.capacity(), 32u);
  moved.Free();
  EXPECT_EQ(moved.data(), nullptr);
  EXPECT_EQ(moved.capacity(), 0u);
  EXPECT_TRUE(moved.Append(abc, 0));
}

}  // namespace
}  // namespace docforge
