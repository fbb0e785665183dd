// Writes parsed objects back as PDF text for another file: references renumbered (one
// that is not in the map becomes null), strings and stream data encrypted with the
// output key under the object's new identity, stream /Length made direct.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "pdf_object.h"

namespace FOLIANT {

struct CopyTarget {
  const std::map<ObjectId, ObjectId>* renumbering = nullptr;
  std::string_view key;   // output file key; empty: nothing is encrypted
  ObjectId current;       // the object being written; number 0: nothing is encrypted
  // 7-bit output: stream data are ASCII85-encoded (before encryption) under an
  // /ASCII85Decode filter, and strings holding bytes above 0x7E are written in hex.
  bool ascii = false;
};

// Appends `value` as a direct object.
void WriteValue(const PdfObject& value, const CopyTarget& target, std::string& out);
// Appends an object's body as the import map holds it: the value and a line feed, or a
// stream's dictionary, "stream", CR LF, the data, LF, "endstream" and LF.
void WriteObjectBody(const PdfObject& value, const CopyTarget& target, std::string& out);

// "n" and "n g R", as every writer of the reader spells them.
void WriteInteger(std::int64_t value, std::string& out);
void WriteReference(ObjectId id, std::string& out);

// Name and string syntax, exposed for their table tests.
void WriteName(std::string_view name, std::string& out);
void WriteString(std::string_view bytes, bool hex, std::string& out);

}  // namespace FOLIANT
