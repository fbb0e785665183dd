// The sfnt table directory of one face (a collection's face starts at its offset;
// table offsets are absolute file offsets).
#include <cstring>

#include "programs/sfnt/sfnt_tables.h"

namespace zuf {

uint32_t TableDirectory::Offset(const char* tag) const {
  const TableEntry* e = Find(tag);
  return e ? e->offset : 0;
}

int ReadTableDirectory(CFS_FontFile& file, uint32_t faceOffset, TableDirectory& dir,
                       bool* isCff) {
  file.Seek(faceOffset);
  uint8_t sig[4];
  file.ReadBytes(sig, 1, 4);
  bool cff = std::memcmp(sig, "OTTO", 4) == 0;
  if (!cff && std::memcmp(sig, "true", 4) != 0 && std::memcmp(sig, "\0\1\0\0", 4) != 0)
    return 3;
  if (isCff) *isCff = cff;
  uint16_t numTables = file.ReadU16();
  // The directory and every table it lists must lie inside the file, so that no reader
  // sizes anything from a length the file does not hold.
  uint64_t fileLength = uint64_t(file.Length());
  if (uint64_t(faceOffset) + 12 + 16 * uint64_t(numTables) > fileLength) throw FS_ERR_READ;
  dir.entries.assign(numTables, TableEntry{});
  file.Seek(6, 1);
  for (TableEntry& e : dir.entries) {
    file.ReadBytes(e.tag, 1, 4);
    e.tagNumber = TagNumber(e.tag);
    file.Seek(4, 1);
    e.offset = file.ReadU32();
    e.length = file.ReadU32();
    if (uint64_t(e.offset) + e.length > fileLength) {
      dir.entries.clear();
      throw FS_ERR_READ;  // as if the table had been read up to the file's end
    }
  }
  return 0;
}

}  // namespace zuf
