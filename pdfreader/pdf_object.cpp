/*
 * Builds the reader's parsed values and turns them into message text. Get finds a key in a
 * dictionary or stream dictionary through PdfDict::Find, and returns the shared NullObject
 * whenever the entry is absent, so it can always hand back a reference. PdfArray holds its items
 * as bare identities until the first item that is not a reference arrives. ObjectName, ShortItem
 * and Described write the phrases that fault messages use.
 */
#include "pdf_object.h"

#include "found_text.h"

namespace FOLIANT {

std::string ObjectName(ObjectId id) {
  return "object " + std::to_string(id.num) + " " + std::to_string(id.gen);
}

// Built once, on the first call, as a static local. The reference stays valid for the whole
// program, so Get can return it without owning any storage.
const PdfObject& NullObject() {
  static const PdfObject kNull;
  return kNull;
}

namespace {

// A number, name or reference as written; other items are named by their kind alone.
std::string ShortItem(const PdfObject& item) {
  switch (item.kind) {
    case ObjKind::kInt: return std::to_string(item.integer);
    // A real keeps the text of its token, so a message shows the number as the file wrote it.
    // std::to_string is used only when that text is empty, and it prints six decimals, such as
    // 0.500000.
    case ObjKind::kReal: return item.text.empty() ? std::to_string(item.real) : item.text;
    case ObjKind::kName: return ShownName(item.text);
    case ObjKind::kRef: return std::to_string(item.ref.num) + " " + std::to_string(item.ref.gen) + " R";
    case ObjKind::kNull: return "null";
    case ObjKind::kBool: return item.boolean ? "true" : "false";
    case ObjKind::kString: return "(...)";
    case ObjKind::kArray: return "[...]";
    default: return "<<...>>";
  }
}

}  // namespace

std::string Described(const PdfObject& value) {
  constexpr std::size_t kShownItems = 8;
  switch (value.kind) {
    case ObjKind::kNull: return "null";
    case ObjKind::kBool: return value.boolean ? "the value true" : "the value false";
    case ObjKind::kInt:
    case ObjKind::kReal: return "the number " + ShortItem(value);
    case ObjKind::kString: return "a string";
    case ObjKind::kName: return "the name " + ShortItem(value);
    case ObjKind::kRef: return "the reference " + ShortItem(value);
    case ObjKind::kArray: {
      if (!value.array) return "an array";
      // An array of more than eight items gives only its count: 12 items give "an array of 12
      // items".
      if (value.array->size() > kShownItems) return "an array of " + std::to_string(value.array->size()) + " items";
      std::string items;
      value.array->ForEach([&](const PdfObject& item) { items += (items.empty() ? "" : " ") + ShortItem(item); });
      return "the array [" + items + "]";
    }
    case ObjKind::kDict:
    case ObjKind::kStream: {
      const char* what = value.kind == ObjKind::kDict ? " dictionary" : " stream";
      const PdfObject& type = value.Get("Type");
      if (type.kind == ObjKind::kName) return "a " + ShownName(type.text) + what;
      return value.kind == ObjKind::kDict ? "a dictionary" : "a stream";
    }
  }
  // Reached only for a kind value outside the listed enumerators.
  return "an object";
}

const PdfObject* PdfDict::Find(std::string_view key) const {
  // A linear scan in entry order, so when a key appears twice, its first entry wins.
  for (const auto& [k, v] : entries)
    if (k == key) return &v;
  return nullptr;
}

const PdfObject& PdfObject::Get(std::string_view key) const {
  // Every kind other than dictionary and stream yields the shared null. So does a dictionary-like
  // value whose dict pointer is empty.
  if (!IsDictLike() || !dict) return NullObject();
  const PdfObject* v = dict->Find(key);
  return v ? *v : NullObject();
}

PdfArray::PdfArray(std::initializer_list<PdfObject> items) {
  for (const PdfObject& item : items) push_back(item);
}

PdfObject PdfArray::at(std::size_t index) const {
  // While refs_ holds the items, values_ is empty, so the index goes to refs_. The index is not
  // bounds-checked.
  return values_.empty() ? PdfObject::MakeRef(refs_[index]) : values_[index];
}

void PdfArray::push_back(PdfObject item) {
  // Items stay compact only until the first non-reference arrives. After that, references also go
  // to values_.
  if (values_.empty() && item.kind == ObjKind::kRef) {
    refs_.push_back(item.ref);
    return;
  }
  if (!refs_.empty()) {
    // The first item that is no reference turns the identities kept so far into values.
    values_.reserve(refs_.size() + 1);
    for (ObjectId id : refs_) values_.push_back(PdfObject::MakeRef(id));
    refs_.clear();
    // Frees the capacity of refs_, keeping the rule that one of the two vectors is empty.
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
