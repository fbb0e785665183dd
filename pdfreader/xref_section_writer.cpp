/*
 * Writes a classic cross-reference table covering every number from 0 to the highest written one,
 * then a trailer with /Size, /Root, optional /Info and /Encrypt and two hex /ID strings, then
 * "startxref" and "%%EOF"; free numbers are chained by a forward scan.
 */
#include "xref_section_writer.h"

#include <cstdio>
#include <string_view>

#include "object_copier.h"

namespace FOLIANT {

namespace {

// Ten offset digits, five generation digits, kind and CRLF make each row 20 bytes while the values
// fit their widths.
void AppendEntry(std::uint64_t offset, std::uint32_t gen, char kind, std::string& out) {
  char line[32];
  std::snprintf(line, sizeof line, "%010llu %05u %c\r\n", static_cast<unsigned long long>(offset), unsigned(gen),
                kind);
  out += line;
}

void AppendReference(std::string_view key, ObjectId id, std::string& out) {
  out += key;
  out += ' ';
  WriteReference(id, out);
}

void AppendHex(const FileIdentifier& id, std::string& out) {
  static const char kHex[] = "0123456789abcdef";
  out += '<';
  for (std::uint8_t b : id) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  out += '>';
}

}  // namespace

void AppendXrefAndTrailer(const std::map<std::uint32_t, WrittenObject>& objects, const TrailerEntries& trailer,
                          std::string& out) {
  // With objects {1, 2, 5}, size is 6; an empty map gives size 1, only the free entry 0.
  const std::uint32_t size = objects.empty() ? 1 : objects.rbegin()->first + 1;
  // Measured within out, so out must already hold the document from its first byte.
  const std::size_t xref_offset = out.size();
  out += "xref\n0 " + std::to_string(size) + "\n";
  // Each free entry names the next free number; the last names 0.
  auto next_free = [&](std::uint32_t after) {
    for (std::uint32_t n = after + 1; n < size; ++n)
      if (!objects.count(n)) return n;
    return std::uint32_t(0);
  };
  // With objects {1, 2, 5}: entry 0 names 3, entry 3 names 4, entry 4 names 0.
  AppendEntry(next_free(0), 65535, 'f', out);
  for (std::uint32_t n = 1; n < size; ++n) {
    const auto found = objects.find(n);
    if (found != objects.end()) {
      AppendEntry(found->second.offset, found->second.gen, 'n', out);
    } else {
      AppendEntry(next_free(n), 65535, 'f', out);
    }
  }
  out += "trailer\n<</Size " + std::to_string(size);
  AppendReference("/Root", trailer.root, out);
  if (trailer.has_info) AppendReference("/Info", trailer.info, out);
  if (trailer.has_encrypt) AppendReference("/Encrypt", trailer.encrypt, out);
  out += "/ID[";
  AppendHex(trailer.ids[0], out);
  AppendHex(trailer.ids[1], out);
  out += "]>>\nstartxref\n" + std::to_string(xref_offset) + "\n%%EOF\n";
}

}  // namespace FOLIANT
