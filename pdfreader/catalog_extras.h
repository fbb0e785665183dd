// The catalog's interactive form and name dictionary, read when a source is opened: the
// form's field references and font resources, and the references of the /Names
// dictionary, which every page selection of the source carries along.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "pdf_object.h"

namespace FOLIANT {

class CSourFile;

struct SourceForm {
  std::vector<ObjectId> fields;             // /Fields in array order
  std::map<std::string, ObjectId> fonts;    // /DR font name -> font object
};

struct SourceNames {
  bool has_dests = false;
  ObjectId dests;                 // the /Dests name tree (or dictionary)
  std::set<ObjectId> references;  // every other readable reference that is not a page
};

// Reads /AcroForm and /Names of the source's catalog (direct or indirect); an entry that
// is not a dictionary, or names an object that does not parse, leaves its part empty.
void ReadCatalogExtras(CSourFile& source, SourceForm& form, SourceNames& names);

}  // namespace FOLIANT
