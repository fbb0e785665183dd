#include "catalog_extras.h"

#include "object_parser.h"
#include "source_file.h"

namespace FOLIANT {

namespace {

// The dictionary a catalog entry holds directly or through a reference; null for anything
// else. Neither entry is needed to read or place a page, so a value of another type, or an
// object that does not parse, counts as absent rather than costing the file its pages.
PdfObject CatalogDictionary(CSourFile& source, const PdfObject& entry) {
  PdfObject out;
  if (entry.kind == ObjKind::kRef) {
    if (!source.LoadObject(entry.ref, out)) return PdfObject();
  } else {
    out = entry;
  }
  return out.kind == ObjKind::kDict ? out : PdfObject();
}

// Font resources of the form's /DR: names to font objects. A /Font that names no
// dictionary but is a reference is kept under the empty name.
void CollectFonts(CSourFile& source, const PdfObject& form, std::map<std::string, ObjectId>& fonts) {
  const PdfObject resources = source.Resolve(form.Get("DR"));
  const PdfObject& font = resources.Get("Font");
  const PdfObject table = source.Resolve(font);
  if (table.kind != ObjKind::kDict) {
    if (font.kind == ObjKind::kRef) fonts.emplace("", font.ref);
    return;
  }
  for (const auto& [name, entry] : table.dict->entries)
    if (entry.kind == ObjKind::kRef) fonts.emplace(name, entry.ref);
}

class NamesScan {
 public:
  NamesScan(CSourFile& source, SourceNames& names) : source_(source), names_(names) {}

  // Every reference of the dictionary's direct values, without following any.
  void Scan(const PdfObject& value, bool after_dests, int depth) {
    if (depth > kMaxNesting) return;
    switch (value.kind) {
      case ObjKind::kRef:
        Add(value.ref, after_dests);
        break;
      case ObjKind::kArray:
        value.array->ForEach([&](const PdfObject& item) { Scan(item, false, depth + 1); });
        break;
      case ObjKind::kDict:
      case ObjKind::kStream:
        for (const auto& [key, item] : value.dict->entries) Scan(item, key == "Dests", depth + 1);
        break;
      default:
        break;
    }
  }

 private:
  void Add(ObjectId id, bool after_dests) {
    if (after_dests) {
      if (!names_.has_dests) {
        names_.has_dests = true;
        names_.dests = id;
      }
      return;
    }
    if (source_.IsPageTreeObject(id) || names_.references.count(id)) return;
    // Only objects that are there and parse are carried along with the pages.
    PdfObject object;
    if (!source_.LoadObject(id, object) || object.IsNull()) return;
    names_.references.insert(id);
  }

  CSourFile& source_;
  SourceNames& names_;
};

}  // namespace

void ReadCatalogExtras(CSourFile& source, SourceForm& form, SourceNames& names) {
  form = SourceForm();
  names = SourceNames();
  const PdfObject acroform = CatalogDictionary(source, source.catalog().Get("AcroForm"));
  if (acroform.kind == ObjKind::kDict) {
    // /Fields may stand in an array object of its own.
    const PdfObject fields = source.Resolve(acroform.Get("Fields"));
    if (fields.kind == ObjKind::kArray)
      fields.array->ForEach([&](const PdfObject& item) {
        if (item.kind == ObjKind::kRef) form.fields.push_back(item.ref);
      });
    CollectFonts(source, acroform, form.fonts);
  }
  const PdfObject dictionary = CatalogDictionary(source, source.catalog().Get("Names"));
  if (dictionary.kind == ObjKind::kDict) NamesScan(source, names).Scan(dictionary, false, 0);
}

}  // namespace FOLIANT
