/*
 * Checks the byte widths chosen for a cross-reference stream's offset and generation fields. Also
 * checks the rows BuildXrefStreamData packs with them: a type byte, then both fields big-endian.
 */
#include "core/object_streams/xref_stream.h"

#include <gtest/gtest.h>

namespace docforge {
namespace {

TEST(XrefStreamTest, OffsetWidthIsTheSmallestThatHoldsEveryOffset) {
  const struct {
    std::uint64_t largest;
    int width;
  } cases[] = {{0, 1}, {255, 1}, {256, 2}, {65535, 2}, {65536, 3}, {(1u << 24) - 1, 3}, {1u << 24, 4}};
  for (const auto& c : cases) {
    const std::vector<XrefEntry> entries = {{0, 65535, XrefType::kFree}, {c.largest, 0, XrefType::kInUse}};
    // Each boundary pair, such as 255 and 256, shows where one more byte becomes necessary.
    EXPECT_EQ(XrefOffsetWidth(entries), c.width) << c.largest;
  }
}

TEST(XrefStreamTest, RowsHoldTypeAndBothFieldsBigEndian) {
  const std::vector<XrefEntry> entries = {
      {0, 65535, XrefType::kFree}, {0x1234, 0, XrefType::kInUse}, {7, 4, XrefType::kCompressed}};
  // With an offset width of 2 and a generation width of 1, 0x1234 becomes 0x12 0x34, and the free
  // head's 65535 keeps only its low byte 0xFF.
  EXPECT_EQ(BuildXrefStreamData(entries, 2, 1),
            (std::vector<std::uint8_t>{0, 0x00, 0x00, 0xFF, 1, 0x12, 0x34, 0, 2, 0x00, 0x07, 4}));
  // Widths of 3 and 1 make each row 1 + 3 + 1 = 5 bytes.
  EXPECT_EQ(BuildXrefStreamData(entries, 3, 1).size(), 3u * 5u);
  const std::vector<XrefEntry> old_generation = {{0, 65535, XrefType::kFree}, {0x20, 300, XrefType::kInUse}};
  // Generation 300 needs two bytes, 0x01 0x2C.
  EXPECT_EQ(BuildXrefStreamData(old_generation, 1, 2),
            (std::vector<std::uint8_t>{0, 0x00, 0xFF, 0xFF, 1, 0x20, 0x01, 0x2C}));
}

// Imported objects keep their generations, which may need more than one byte; the free
// list's head (65535 by convention) does not widen the field.
TEST(XrefStreamTest, GenerationWidthHoldsTheLargestGeneration) {
  const struct {
    std::uint32_t largest;
    int width;
  } cases[] = {{0, 1}, {255, 1}, {256, 2}, {300, 2}, {65535, 2}, {65536, 3}};
  for (const auto& c : cases) {
    const std::vector<XrefEntry> entries = {
        {0, 65535, XrefType::kFree}, {9, 0, XrefType::kInUse}, {10, c.largest, XrefType::kInUse}};
    EXPECT_EQ(XrefGenerationWidth(entries), c.width) << c.largest;
  }
}

}  // namespace
}  // namespace docforge
