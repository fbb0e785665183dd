// Cross-reference reading: the last "startxref", then the chain of classic sections and
// cross-reference streams through /Prev (and /XRefStm of hybrid files), newest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "pdf_object.h"

namespace FOLIANT {

enum class XrefType : std::uint8_t { kFree = 0, kInUse = 1, kCompressed = 2 };

struct XrefEntry {
  XrefType type = XrefType::kFree;
  std::uint64_t offset = 0;     // in use: file offset (header offset included); compressed: object stream
  std::uint32_t gen = 0;        // in use or free: generation; compressed: index in the stream
};

using XrefMap = std::map<std::uint32_t, XrefEntry>;

struct XrefResult {
  XrefMap entries;
  PdfDict trailer;  // keys of the newest trailer win
  std::string failure;  // why no section could be read, for a message; empty on success
  // The first damage met in cross-reference data read all the same (a /Prev or /XRefStm
  // naming no section, rows that do not fit their stream's /W and /Index): an object the
  // sections read give no entry, or whose entry does not hold, is then this damage.
  std::string damage;
};

// Reads the whole chain; 0, or 1001 when no section could be read or objects follow the
// last "startxref" (a file cut inside an update). A subsection of a table that starts at
// 1 with object 0's entry (the head of the free list), which some writers emit, is read
// from 0 when its first object in use is found where that puts it. `cap` bounds the decoded size of a
// cross-reference stream; bytes after a predicted stream's last whole row are dropped.
int ReadXref(std::string_view data, std::size_t header_offset, std::size_t cap, XrefResult& out);

}  // namespace FOLIANT
