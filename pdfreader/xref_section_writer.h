// The cross-reference table and trailer that end a document the reader assembles.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "output_encryption.h"
#include "pdf_object.h"

namespace FOLIANT {

struct WrittenObject {
  std::uint64_t offset = 0;
  std::uint32_t gen = 0;
};

struct TrailerEntries {
  ObjectId root;
  bool has_info = false;
  ObjectId info;
  bool has_encrypt = false;
  ObjectId encrypt;
  std::array<FileIdentifier, 2> ids{};
};

// Appends "xref" with one section from 0 to the highest written number, the trailer,
// "startxref" and "%%EOF". Numbers without a written object, and 0, are free entries of
// generation 65535 linked into the free list in ascending order; every entry is 20 bytes.
void AppendXrefAndTrailer(const std::map<std::uint32_t, WrittenObject>& objects, const TrailerEntries& trailer,
                          std::string& out);

}  // namespace FOLIANT
