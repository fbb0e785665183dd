/*
 * Holds each group's members until a flush, then cuts them into object-stream member lists and
 * builds each stream's header and body bytes. Members move out of the builder only when their pool
 * is written. Groups of 3 or more become streams on their own, smaller groups are pooled, and
 * oversized pools are split.
 */
#include "core/object_streams/object_stream_builder.h"

#include <iterator>
#include <string>

namespace docforge {
namespace {

constexpr std::size_t kMinimumStream = 3;
constexpr std::size_t kLargestStream = 8;
constexpr std::size_t kSplitStream = 5;

// Cuts a pool of 3 or more members into the streams it is written as.
void SplitPool(ObjectStreamMembers& pool, std::vector<ObjectStreamMembers>& streams) {
  auto from = pool.begin();
  // A pool of 12 gives streams of 5 and 7; one of 16 gives 5, 5 and 6; one of exactly 8 stays
  // whole.
  if (pool.size() > kLargestStream) {
    while (std::distance(from, pool.end()) >= std::ptrdiff_t(kLargestStream)) {
      streams.emplace_back(std::make_move_iterator(from), std::make_move_iterator(from + kSplitStream));
      from += kSplitStream;
    }
  }
  streams.emplace_back(std::make_move_iterator(from), std::make_move_iterator(pool.end()));
  pool.clear();
}

}  // namespace

std::vector<std::uint8_t>& ObjectStreamBuilder::AddMember(int group, std::uint32_t number) {
  ObjectStreamMembers& members = groups_[group];
  members.push_back({number, {}});
  return members.back().body;
}

void ObjectStreamBuilder::AppendToLast(int group, const std::uint8_t* bytes, std::size_t count) {
  ObjectStreamMembers& members = groups_[group];
  // With no member yet, the bytes go to a new member numbered 0.
  if (members.empty()) members.push_back({});
  members.back().body.insert(members.back().body.end(), bytes, bytes + count);
}

std::vector<ObjectStreamMembers> ObjectStreamBuilder::TakeStreams(bool final) {
  std::vector<ObjectStreamMembers> streams;
  // The pool is the list of groups taken so far; their members move out only when the
  // pool is written, so a pending pool leaves its groups as they were.
  std::vector<int> pooled;
  std::size_t pooledMembers = 0;
  auto writePool = [&] {
    ObjectStreamMembers pool;
    for (int group : pooled) {
      ObjectStreamMembers& members = groups_[group];
      pool.insert(pool.end(), std::make_move_iterator(members.begin()),
                  std::make_move_iterator(members.end()));
      groups_.erase(group);
    }
    SplitPool(pool, streams);
    pooled.clear();
    pooledMembers = 0;
  };

  // The group numbers are copied first because writePool erases groups from the map while the loop
  // runs.
  for (const bool secondPass : {false, true}) {
    std::vector<int> order;
    for (const auto& [group, members] : groups_) order.push_back(group);
    for (int group : order) {
      const std::size_t size = groups_[group].size();
      // The first pass takes only groups of 3 or more; since the pool is then always empty, each
      // such group is written as its own stream.
      if (!secondPass && size < kMinimumStream) continue;
      pooled.push_back(group);
      pooledMembers += size;
      // In the second pass, groups of 1 and 2 collect until they total 3 or more. For example,
      // groups of sizes 1, 1 and 2 make one stream of 4.
      if (pooledMembers >= kMinimumStream) writePool();
    }
  }
  // Without final, a pool of 1 or 2 stays pending, and its groups remain in the map for the next
  // flush.
  if (final && pooledMembers > 0) writePool();
  return streams;
}

ObjectStreamRecord BuildObjectStreamRecord(const ObjectStreamMembers& members) {
  ObjectStreamRecord record;
  std::string header;
  std::vector<std::uint8_t> bodies;
  for (const ObjectStreamMember& member : members) {
    // Each pair starts with a space, so members 12 (40 bytes) and 13 give " 12 0 13 40" and /First
    // 11; offsets count from the end of the header.
    header += " " + std::to_string(member.number) + " " + std::to_string(bodies.size());
    bodies.insert(bodies.end(), member.body.begin(), member.body.end());
    record.numbers.push_back(member.number);
  }
  record.first = static_cast<std::uint32_t>(header.size());
  record.data.assign(header.begin(), header.end());
  record.data.insert(record.data.end(), bodies.begin(), bodies.end());
  return record;
}

}  // namespace docforge
