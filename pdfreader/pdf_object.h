// The values the reader parses from a source file: null, booleans, numbers, strings,
// names, arrays, dictionaries, references and streams.
#pragma once

#include <compare>
#include <cstdint>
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

enum class ObjKind : std::uint8_t { kNull, kBool, kInt, kReal, kString, kName, kArray, kDict, kRef, kStream };

struct PdfArray;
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

struct PdfArray {
  std::vector<PdfObject> items;
};

struct PdfDict {
  std::vector<std::pair<std::string, PdfObject>> entries;
  const PdfObject* Find(std::string_view key) const;
};

// The shared null value returned for absent entries.
const PdfObject& NullObject();

}  // namespace FOLIANT
