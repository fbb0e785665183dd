// Collects the bodies of objects that go into object streams, per group, and decides
// at each flush which members are packed together.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace docforge {

struct ObjectStreamMember {
  std::uint32_t number = 0;
  std::vector<std::uint8_t> body;
};

// The members of one group (or of one object stream), in request order.
using ObjectStreamMembers = std::vector<ObjectStreamMember>;

class ObjectStreamBuilder {
 public:
  // Appends an empty member to `group` (creating the group) and returns its body, into
  // which the object's bytes then flow.
  std::vector<std::uint8_t>& AddMember(int group, std::uint32_t number);
  // Appends bytes to the body of the group's last member.
  void AppendToLast(int group, const std::uint8_t* bytes, std::size_t count);

  bool empty() const { return groups_.empty(); }
  const std::map<int, ObjectStreamMembers>& groups() const { return groups_; }

  // Takes the members that a flush writes, as the member lists of the object streams to
  // write, and removes their groups. A first pass takes each group of 3 or more members
  // on its own; a second pass pools the smaller groups in group order and takes the
  // pool whenever it reaches 3. A pool of 9 or more is cut into streams of 5 from the
  // front while 8 or more remain, the rest forming the last stream, so a stream holds
  // at most 8 objects. A pool left with 1 or 2 members stays pending (its groups stay)
  // unless `final` is set, when it becomes a stream of its own.
  std::vector<ObjectStreamMembers> TakeStreams(bool final);

 private:
  std::map<int, ObjectStreamMembers> groups_;
};

// One object stream's content: the header of "number offset" pairs, then the bodies.
struct ObjectStreamRecord {
  std::vector<std::uint32_t> numbers;  // in stream order; the index is the xref index
  std::uint32_t first = 0;             // /First: the length of the header
  std::vector<std::uint8_t> data;      // header followed by the member bodies
};

// Builds the record: " number offset" for each member (offsets count from the end of
// the header), then the bodies one after another.
ObjectStreamRecord BuildObjectStreamRecord(const ObjectStreamMembers& members);

}  // namespace docforge
