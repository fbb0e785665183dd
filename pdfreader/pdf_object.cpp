#include "pdf_object.h"

namespace FOLIANT {

std::string ObjectName(ObjectId id) {
  return "object " + std::to_string(id.num) + " " + std::to_string(id.gen);
}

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

PdfArray::PdfArray(std::initializer_list<PdfObject> items) {
  for (const PdfObject& item : items) push_back(item);
}

PdfObject PdfArray::at(std::size_t index) const {
  return values_.empty() ? PdfObject::MakeRef(refs_[index]) : values_[index];
}

void PdfArray::push_back(PdfObject item) {
  if (values_.empty() && item.kind == ObjKind::kRef) {
    refs_.push_back(item.ref);
    return;
  }
  if (!refs_.empty()) {
    // The first item that is no reference turns the identities kept so far into values.
    values_.reserve(refs_.size() + 1);
    for (ObjectId id : refs_) values_.push_back(PdfObject::MakeRef(id));
    refs_.clear();
    refs_.shrink_to_fit();
  }
  values_.push_back(std::move(item));
}

void PdfArray::shrink_to_fit() {
  refs_.shrink_to_fit();
  values_.shrink_to_fit();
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
