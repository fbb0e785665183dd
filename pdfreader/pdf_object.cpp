#include "pdf_object.h"

namespace FOLIANT {

const PdfObject& NullObject() {
  static const PdfObject kNull;
  return kNull;
}

const PdfObject* PdfDict::Find(std::string_view key) const {
  for (const auto& [k, v] : entries)
    if (k == key) return &v;
  return nullptr;
}

const PdfObject& PdfObject::Get(std::string_view key) const {
  if (!IsDictLike() || !dict) return NullObject();
  const PdfObject* v = dict->Find(key);
  return v ? *v : NullObject();
}

PdfObject PdfObject::MakeInt(std::int64_t v) {
  PdfObject o;
  o.kind = ObjKind::kInt;
  o.integer = v;
  return o;
}

PdfObject PdfObject::MakeName(std::string name) {
  PdfObject o;
  o.kind = ObjKind::kName;
  o.text = std::move(name);
  return o;
}

PdfObject PdfObject::MakeRef(ObjectId id) {
  PdfObject o;
  o.kind = ObjKind::kRef;
  o.ref = id;
  return o;
}

}  // namespace FOLIANT
