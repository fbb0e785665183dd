// The information dictionary of a document the reader assembles: nine texts, the two
// dates set to the local time when the record is made.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "pdf_object.h"

namespace FOLIANT {

// The texts the record starts with; the dates are always the current time.
struct InfoDefaults {
  std::string creator;
  std::string producer = "pagegleaner";
};

// Each text is a PDF text string as it is written: PDFDocEncoding bytes, or FE FF and
// UTF-16BE.
struct CInfo {
  explicit CInfo(const InfoDefaults& defaults = InfoDefaults());

  std::string title, author, subject, keywords, creator, producer;
  std::string creation_date, mod_date;
  std::string trapped;  // "True", "False" or "Unknown"; empty: left out

  // Appends "<< ... >>" with every non-empty entry; strings are encrypted with `key`
  // under `id` when the key is not empty.
  void Write(std::string_view key, ObjectId id, std::string& out) const;
};

// "D:YYYYMMDDHHmmSS" and the local offset from UTC as "+HH'mm'" or "-HH'mm'".
std::string LocalPdfDate(std::time_t when);

}  // namespace FOLIANT
