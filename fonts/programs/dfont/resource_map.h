// The resource map of a Mac resource-fork file (a data-fork suitcase, .dfont): its
// header, its types and their references, read big-endian with every offset and count
// checked against the file, and the data positions of its 'sfnt' resources.
#pragma once
#include <cstdint>
#include <vector>

#include "programs/font_file.h"

namespace zuf {

struct ResourceReference {
  uint16_t id = 0;
  uint16_t nameOffset = 0xFFFF;  // names are not used
  uint8_t attributes = 0;
  uint32_t dataOffset = 0;  // 24 bits, relative to the data area
};

struct ResourceType {
  char code[5] = {};
  uint16_t countMinusOne = 0;
  uint16_t referenceListOffset = 0;  // relative to the type list
  std::vector<ResourceReference> references;
};

struct ResourceMap {
  uint32_t dataOffset = 0, mapOffset = 0, dataLength = 0, mapLength = 0;
  uint16_t attributes = 0, typeListOffset = 0, nameListOffset = 0;
  std::vector<ResourceType> types;

  // Number of 'sfnt' resources; 0 when there is no such type.
  int SfntCount() const;
  // File offset of the font data of the index-th 'sfnt' resource (behind its length
  // word); 0 when there is none.
  uint32_t SfntOffset(int index) const;
};

// Reads the map of the file (from offset 0). 0; FS_ERR_READ when the header, the map or
// a reference does not lie inside the file or a resource's data runs past its area.
// Read failures throw FS_ERR_READ as every reader failure does.
int ReadResourceMap(CFS_FontFile& file, ResourceMap& map);

}  // namespace zuf
