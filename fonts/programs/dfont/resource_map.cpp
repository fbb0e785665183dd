// Reading the resource map of a resource-fork file.
#include "programs/dfont/resource_map.h"

#include <cstring>

namespace zuf {

namespace {

const ResourceType* SfntType(const ResourceMap& map) {
  for (const ResourceType& t : map.types)
    if (std::memcmp(t.code, "sfnt", 4) == 0) return &t;
  return nullptr;
}

}  // namespace

int ResourceMap::SfntCount() const {
  const ResourceType* t = SfntType(*this);
  return t ? static_cast<int>(t->references.size()) : 0;
}

uint32_t ResourceMap::SfntOffset(int index) const {
  const ResourceType* t = SfntType(*this);
  if (!t || index < 0 || static_cast<size_t>(index) >= t->references.size()) return 0;
  // With the data area at 256 and a reference at 0, the face data begins at 260, just past the
  // four-byte length word. A result of 0 means there is no such resource.
  return dataOffset + t->references[static_cast<size_t>(index)].dataOffset + 4;
}

int ReadResourceMap(CFS_FontFile& file, ResourceMap& map) {
  // The map is cleared first so that nothing from an earlier read survives a failure.
  map = ResourceMap{};
  uint64_t fileSize = static_cast<uint64_t>(file.Length());
  file.Seek(0);
  map.dataOffset = file.ReadU32();
  map.mapOffset = file.ReadU32();
  map.dataLength = file.ReadU32();
  map.mapLength = file.ReadU32();
  // The map holds at least its 28-byte header and the type count.
  if (uint64_t(map.dataOffset) + map.dataLength > fileSize || uint64_t(map.mapOffset) + map.mapLength > fileSize ||
      map.mapLength < 30)
    return FS_ERR_READ;
  // The attributes and the type-list and name-list offsets are the words at map offsets 22, 24 and
  // 26.
  file.Seek(int64_t(map.mapOffset) + 22);
  map.attributes = file.ReadU16();
  map.typeListOffset = file.ReadU16();
  map.nameListOffset = file.ReadU16();
  uint64_t typeList = uint64_t(map.mapOffset) + map.typeListOffset;
  uint64_t mapEnd = uint64_t(map.mapOffset) + map.mapLength;
  if (typeList + 2 > mapEnd) return FS_ERR_READ;
  file.Seek(int64_t(typeList));
  // The count is widened before adding one, so 0xFFFF becomes 0x10000 instead of wrapping to zero.
  uint32_t typeCount = uint32_t(file.ReadU16()) + 1;
  // An empty map stores 0xFFFF as its count minus one.
  if (typeCount == 0x10000) return 0;
  // Each type entry is 8 bytes: a four-byte code, the count minus one and the reference-list
  // offset.
  if (typeList + 2 + uint64_t(typeCount) * 8 > mapEnd) return FS_ERR_READ;
  map.types.resize(typeCount);
  for (ResourceType& t : map.types) {
    file.ReadBytes(t.code, 1, 4);
    t.countMinusOne = file.ReadU16();
    t.referenceListOffset = file.ReadU16();
  }
  for (ResourceType& t : map.types) {
    uint64_t list = typeList + t.referenceListOffset;
    uint32_t count = uint32_t(t.countMinusOne) + 1;
    // Each reference entry is 12 bytes: id, name offset, attributes, a 3-byte data offset and a
    // 4-byte handle.
    if (list + uint64_t(count) * 12 > mapEnd) return FS_ERR_READ;
    file.Seek(int64_t(list));
    t.references.resize(count);
    for (ResourceReference& r : t.references) {
      r.id = file.ReadU16();
      r.nameOffset = file.ReadU16();
      r.attributes = file.ReadU8();
      r.dataOffset = file.ReadU24();
      file.ReadU32();  // reserved handle
    }
  }
  // Every resource's length word and data lie inside the data area.
  for (const ResourceType& t : map.types) {
    for (const ResourceReference& r : t.references) {
      if (uint64_t(r.dataOffset) + 4 > map.dataLength) return FS_ERR_READ;
      file.Seek(int64_t(map.dataOffset) + r.dataOffset);
      uint32_t length = file.ReadU32();
      // With a 1000-byte data area, a reference at 900 whose length word reads 120 would end at
      // 1024, so it is refused.
      if (uint64_t(r.dataOffset) + 4 + length > map.dataLength) return FS_ERR_READ;
    }
  }
  return 0;
}

}  // namespace zuf
