/*
 * Checks how ObjectStreamBuilder collects compressed objects by group and hands them out as object
 * streams, and how BuildObjectStreamRecord lays out one stream. Members are added with AddMember
 * and filled with AppendToLast. TakeStreams then returns the streams it cuts and drops their
 * members from the builder. A non-final call can leave small groups pending, and the final call
 * flushes them.
 */
#include "core/object_streams/object_stream_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace docforge {
namespace {

using Sizes = std::vector<std::size_t>;

// Gives each of the count members the next object number and a body that names it. AppendToLast
// fills the member that AddMember has just put in the group.
void Add(ObjectStreamBuilder& builder, int group, int count, std::uint32_t& next) {
  for (int i = 0; i < count; ++i) {
    const std::string body = "<< /N " + std::to_string(next) + " >>";
    builder.AddMember(group, next++);
    builder.AppendToLast(group, reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  }
}

Sizes StreamSizes(const std::vector<ObjectStreamMembers>& streams) {
  Sizes sizes;
  for (const auto& s : streams) sizes.push_back(s.size());
  return sizes;
}

TEST(ObjectStreamBuilderTest, PoolsAreCutIntoStreamsOfAtMostEight) {
  const struct {
    int members;
    Sizes streams;
  } cases[] = {
      {3, {3}}, {8, {8}}, {9, {5, 4}}, {12, {5, 7}}, {13, {5, 5, 3}}, {17, {5, 5, 7}}, {18, {5, 5, 5, 3}},
  };
  for (const auto& c : cases) {
    ObjectStreamBuilder builder;
    // Numbering from 10 lets the order check below compare each member with a running counter.
    std::uint32_t next = 10;
    Add(builder, 9, c.members, next);
    // A non-final flush already writes a single group of three or more members, so every case
    // leaves the builder empty.
    const auto streams = builder.TakeStreams(false);
    EXPECT_EQ(StreamSizes(streams), c.streams) << c.members << " members";
    EXPECT_TRUE(builder.empty());
    // Members keep their request order across the streams.
    std::uint32_t expected = 10;
    for (const auto& stream : streams) {
      for (const auto& member : stream) EXPECT_EQ(member.number, expected++);
    }
  }
}

TEST(ObjectStreamBuilderTest, SmallGroupsWaitUntilThePoolReachesThree) {
  ObjectStreamBuilder builder;
  std::uint32_t next = 1;
  Add(builder, 2, 2, next);  // objects 1, 2
  EXPECT_TRUE(builder.TakeStreams(false).empty());
  EXPECT_EQ(builder.groups().at(2).size(), 2u);

  Add(builder, 5, 1, next);  // object 3: the pool of groups 2 and 5 reaches 3
  const auto streams = builder.TakeStreams(false);
  ASSERT_EQ(StreamSizes(streams), Sizes{3});
  EXPECT_EQ(streams[0][2].number, 3u);
  EXPECT_TRUE(builder.empty());
}

TEST(ObjectStreamBuilderTest, LargeGroupsGoFirstAndAloneThenSmallOnesArePooled) {
  ObjectStreamBuilder builder;
  std::uint32_t next = 1;
  Add(builder, 2, 1, next);  // 1
  Add(builder, 3, 4, next);  // 2..5
  Add(builder, 6, 2, next);  // 6, 7
  Add(builder, 9, 1, next);  // 8
  Add(builder, 7, 1, next);  // 9
  const auto streams = builder.TakeStreams(false);
  // Group 3's four members form the first stream on their own, and the second stream pools the
  // small groups.
  ASSERT_EQ(StreamSizes(streams), (Sizes{4, 3}));
  EXPECT_EQ(streams[0][0].number, 2u);
  // The pool takes groups 2 and 6 (1 + 2 members); groups 7 and 9 stay pending.
  EXPECT_EQ(streams[1][0].number, 1u);
  EXPECT_EQ(streams[1][2].number, 7u);
  EXPECT_EQ(builder.groups().size(), 2u);

  // The final flush writes the two pending members even though they fall short of three.
  const auto last = builder.TakeStreams(true);
  ASSERT_EQ(StreamSizes(last), Sizes{2});
  EXPECT_EQ(last[0][0].number, 9u);  // group 7 before group 9
  EXPECT_EQ(last[0][1].number, 8u);
  EXPECT_TRUE(builder.empty());
}

TEST(ObjectStreamBuilderTest, PagesClosedOneByOneFlushAtTheThird) {
  ObjectStreamBuilder builder;
  std::uint32_t next = 1;
  Add(builder, 9, 1, next);
  EXPECT_TRUE(builder.TakeStreams(false).empty());
  Add(builder, 9, 1, next);
  EXPECT_TRUE(builder.TakeStreams(false).empty());
  Add(builder, 9, 1, next);
  EXPECT_EQ(StreamSizes(builder.TakeStreams(false)), Sizes{3});
}

TEST(ObjectStreamBuilderTest, FinalFlushWritesOneOrTwoLeftovers) {
  ObjectStreamBuilder builder;
  // A final flush of an empty builder yields no streams.
  EXPECT_TRUE(builder.TakeStreams(true).empty());
  std::uint32_t next = 1;
  Add(builder, 4, 1, next);
  EXPECT_EQ(StreamSizes(builder.TakeStreams(true)), Sizes{1});
  EXPECT_TRUE(builder.empty());
}

TEST(ObjectStreamBuilderTest, RecordHeaderPairsNumbersWithOffsetsFromFirst) {
  ObjectStreamMembers members;
  members.push_back({12, {'<', '<', '>', '>'}});
  members.push_back({7, {'[', '1', ']'}});
  members.push_back({30, {'(', ')'}});
  const ObjectStreamRecord record = BuildObjectStreamRecord(members);
  // Each number is paired with its body's offset from the first body: 0, then 4 after "<<>>", then
  // 7 after "[1]". The 14 bytes of that header are record.first.
  EXPECT_EQ(std::string(record.data.begin(), record.data.end()), " 12 0 7 4 30 7<<>>[1]()");
  EXPECT_EQ(record.first, 14u);
  EXPECT_EQ(record.numbers, (std::vector<std::uint32_t>{12, 7, 30}));
}

}  // namespace
}  // namespace docforge
