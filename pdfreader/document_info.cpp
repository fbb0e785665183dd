/*
 * Builds and writes a document's information dictionary. The constructor takes the creator and
 * producer from the defaults and sets both dates to the current local time. Write then emits each
 * non-empty text as a PDF string, encrypted under the object's identity when a key is given.
 */
#include "document_info.h"

#include "core/pdf_date.h"
#include "object_copier.h"
#include "source_security.h"

namespace FOLIANT {

CInfo::CInfo(const InfoDefaults& defaults)
    : creator(defaults.creator), producer(defaults.producer) {
  // One clock reading sets both dates, so a new record always has equal creation and modification
  // dates.
  creation_date = mod_date = LocalPdfDate(std::time(nullptr));
}

std::string LocalPdfDate(std::time_t when) { return docforge::PdfDateString(when); }

void CInfo::Write(std::string_view key, ObjectId id, std::string& out) const {
  const std::pair<const char*, const std::string*> texts[] = {
      {"/Title", &title},       {"/Author", &author},         {"/Subject", &subject},
      {"/Keywords", &keywords}, {"/Creator", &creator},       {"/Producer", &producer},
      {"/CreationDate", &creation_date}, {"/ModDate", &mod_date}};
  out += "<<";
  for (const auto& [name, text] : texts) {
    // An empty text is left out rather than written as an empty string.
    if (text->empty()) continue;
    std::string bytes = *text;
    if (!key.empty()) CryptWithObjectKey(key, id, bytes.data(), bytes.size());
    out += name;
    WriteString(bytes, false, out);
  }
  // /Trapped is a name; anything but its three values is left out.
  if (trapped == "True" || trapped == "False" || trapped == "Unknown") out += "/Trapped/" + trapped;
  out += ">>";
}

}  // namespace FOLIANT
