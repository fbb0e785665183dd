#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "interactive/annot_mem_pool.h"

namespace {

using docforge::AnnotMemPool;

TEST(AnnotMemPool, BlocksStayInsideTheirChunkAndLargeRequestsGetTheirOwn) {
  struct Case {
    std::vector<size_t> sizes;
    size_t chunks;
    size_t large_blocks;
  };
  const Case cases[] = {
      {{20000, 1000}, 2, 0},       // the second block starts a new chunk
      {{10000, 10000}, 1, 0},      // both fit in one
      {{20480, 1}, 2, 0},          // a request of a whole chunk
      {{30000}, 0, 1},             // larger than a chunk: a block of its own
      {{100, 30000, 100}, 1, 1},   // and the chunk in use goes on after it
  };
  for (const Case& c : cases) {
    AnnotMemPool pool;
    std::vector<std::pair<uint8_t*, size_t>> blocks;
    for (size_t size : c.sizes) {
      auto* p = static_cast<uint8_t*>(pool.Allocate(size));
      for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << "block of " << size << " not zeroed at " << i;
      // Filling the whole block shows (under the address sanitizer) that it lies inside
      // memory of its own.
      for (size_t i = 0; i < size; ++i) p[i] = uint8_t(blocks.size() + 1);
      blocks.emplace_back(p, size);
    }
    for (size_t b = 0; b < blocks.size(); ++b) {
      for (size_t i = 0; i < blocks[b].second; ++i) ASSERT_EQ(blocks[b].first[i], uint8_t(b + 1)) << "overlap";
    }
    EXPECT_EQ(pool.chunk_count(), c.chunks) << c.sizes.size() << " requests";
    EXPECT_EQ(pool.large_block_count(), c.large_blocks);
  }
}

TEST(AnnotMemPool, TextCopiesAreTerminated) {
  AnnotMemPool pool;
  char16_t* first = pool.CopyText(u"ab\U0001F600");
  char16_t* second = pool.CopyText(u"");
  EXPECT_EQ(std::u16string(first), u"ab\U0001F600");
  EXPECT_EQ(second[0], u'\0');
}

}  // namespace
