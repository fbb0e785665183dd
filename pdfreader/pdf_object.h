// The values the reader parses from a source file: null, booleans, numbers, strings,
// names, arrays, dictionaries, references and streams.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace FOLIANT {

struct ObjectId {
  std::uint32_t num = 0;
  std::uint32_t gen = 0;
  auto operator<=>(const ObjectId&) const = default;
};

// "object 4 0", as messages name an object.
std::string ObjectName(ObjectId id);

enum class ObjKind : std::uint8_t { kNull, kBool, kInt, kReal, kString, kName, kArray, kDict, kRef, kStream };

class PdfArray;
struct PdfDict;

struct PdfObject {
  ObjKind kind = ObjKind::kNull;
  bool hex = false;      // a string that was written in angle brackets
  bool boolean = false;
  std::int64_t integer = 0;
  double real = 0;
  ObjectId ref;
  std::string text;      // string bytes, name without its slash, a real's token text
  std::shared_ptr<PdfArray> array;
  std::shared_ptr<PdfDict> dict;          // a dictionary, or a stream's dictionary
  std::shared_ptr<std::string> data;      // a stream's data, decrypted, still filtered

  bool IsNull() const { return kind == ObjKind::kNull; }
  bool IsNumber() const { return kind == ObjKind::kInt || kind == ObjKind::kReal; }
  bool IsName(std::string_view name) const { return kind == ObjKind::kName && text == name; }
  bool IsDictLike() const { return kind == ObjKind::kDict || kind == ObjKind::kStream; }
  double Number() const { return kind == ObjKind::kInt ? double(integer) : real; }
  // The value of `key` in a dictionary or stream dictionary; null when absent.
  const PdfObject& Get(std::string_view key) const;

  static PdfObject MakeInt(std::int64_t v);
  static PdfObject MakeName(std::string name);
  static PdfObject MakeRef(ObjectId id);
};

// An array's items. While every item is a reference, the items are kept as bare
// identities, 8 bytes each instead of a whole value, so that a page tree or annotation
// list naming millions of objects costs megabytes, not hundreds of them.
class PdfArray {
 public:
  PdfArray() = default;
  PdfArray(std::initializer_list<PdfObject> items);

  std::size_t size() const { return refs_.size() + values_.size(); }
  bool empty() const { return refs_.empty() && values_.empty(); }
  // The item at `index` (below size()).
  PdfObject at(std::size_t index) const;
  // Calls f(const PdfObject&) on every item in order.
  template <class F>
  void ForEach(F&& f) const {
    if (values_.empty()) {
      for (ObjectId id : refs_) {
        const PdfObject item = PdfObject::MakeRef(id);
        f(item);
      }
    } else {
      for (const PdfObject& item : values_) f(item);
    }
  }
  void push_back(PdfObject item);
  // The items kept as whole values, for changing in place; none while the array holds
  // only references, which carry nothing to change.
  std::vector<PdfObject>& values() { return values_; }
  void shrink_to_fit();
  // What the items take in memory, roughly.
  std::size_t held_bytes() const { return refs_.size() * sizeof(ObjectId) + values_.size() * sizeof(PdfObject); }

 private:
  // One of the two is empty: the references while they are all the array holds,
  // otherwise the whole values.
  std::vector<ObjectId> refs_;
  std::vector<PdfObject> values_;
};

struct PdfDict {
  std::vector<std::pair<std::string, PdfObject>> entries;
  const PdfObject* Find(std::string_view key) const;
};

// The shared null value returned for absent entries.
const PdfObject& NullObject();

// A value as a message names what was found: "the number 5", "the name /Font", "a
// string", "the array [0 0 300]", "a /Font dictionary", "a stream", "null".
std::string Described(const PdfObject& value);

}  // namespace FOLIANT
