/*
 * Serialises PdfObject values as PDF syntax appended to a string. Write is the one recursive
 * walker, capped at kMaxNesting: references go through CopyTarget::renumbering, strings are
 * encrypted under target.current, and a stream's /Length becomes the size of its data.
 * WriteObjectBody first swaps in an ASCII85-encoded copy of a stream when 7-bit output is asked
 * for, then writes the data after the dictionary and encrypts them in place in the output.
 */
#include "object_copier.h"

#include <charconv>
#include <cstdio>

#include "core/ascii85_encoder.h"
#include "object_parser.h"
#include "source_security.h"

namespace FOLIANT {

namespace {

void WriteReal(const PdfObject& value, std::string& out) {
  if (!value.text.empty()) {
    out += value.text;  // the written form is kept, so nothing depends on formatting
    return;
  }
  // Without kept text, six fixed decimals are written: 0.5 becomes 0.500000.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value.real, std::chars_format::fixed, 6);
  out.append(buf, r.ptr);
}

bool IsSevenBit(std::string_view bytes) {
  for (unsigned char c : bytes)
    if (c > 0x7E) return false;
  return true;
}

void SetEntry(PdfDict& dict, std::string_view key, PdfObject value) {
  for (auto& [name, item] : dict.entries) {
    if (name == key) {
      item = std::move(value);
      return;
    }
  }
  dict.entries.emplace_back(std::string(key), std::move(value));
}

bool IsAscii85Filter(const PdfObject& name) {
  return name.IsName("ASCII85Decode") || name.IsName("A85");
}

// The stream with its data ASCII85-encoded: /ASCII85Decode goes first in /Filter and
// /DecodeParms gains a null in front, so each filter keeps its parameters. Data already
// under ASCII85 first are 7-bit and stay as they are.
PdfObject Ascii85Stream(const PdfObject& stream) {
  const PdfObject& filter = stream.Get("Filter");
  // Data whose first filter is already ASCII85 are returned unchanged; an ASCII85 filter later in
  // the array does not count.
  if (IsAscii85Filter(filter) ||
      (filter.kind == ObjKind::kArray && !filter.array->empty() && IsAscii85Filter(filter.array->at(0))))
    return stream;
  PdfObject copy = stream;
  // The dictionary is copied before it is edited, so the source stream's shared dictionary stays
  // unchanged.
  copy.dict = std::make_shared<PdfDict>(*stream.dict);
  // Builds a new array of `first` followed by the old value's items, or by the old value itself
  // when it is not an array: /FlateDecode becomes [/ASCII85Decode /FlateDecode].
  auto prepend = [](const PdfObject& old, PdfObject first) {
    PdfObject array;
    array.kind = ObjKind::kArray;
    array.array = std::make_shared<PdfArray>();
    array.array->push_back(std::move(first));
    if (old.kind == ObjKind::kArray) {
      old.array->ForEach([&](const PdfObject& item) { array.array->push_back(item); });
    } else {
      array.array->push_back(old);
    }
    return array;
  };
  PdfObject a85 = PdfObject::MakeName("ASCII85Decode");
  if (filter.IsNull()) {
    SetEntry(*copy.dict, "Filter", a85);
  } else {
    SetEntry(*copy.dict, "Filter", prepend(filter, a85));
    const PdfObject& parms = stream.Get("DecodeParms");
    if (!parms.IsNull()) SetEntry(*copy.dict, "DecodeParms", prepend(parms, PdfObject{}));
  }
  auto encoded = std::make_shared<std::string>();
  const std::string& data = stream.data ? *stream.data : std::string();
  docforge::Ascii85Encode(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
                          docforge::Ascii85End::kEndOfData, encoded.get());
  copy.data = std::move(encoded);
  return copy;
}

void Write(const PdfObject& value, const CopyTarget& target, std::string& out, int depth) {
  // Past the nesting cap the value is written as null, so the recursion depth stays bounded.
  if (depth > kMaxNesting) {
    out += "null";
    return;
  }
  switch (value.kind) {
    case ObjKind::kNull: out += "null"; break;
    case ObjKind::kBool: out += value.boolean ? "true" : "false"; break;
    case ObjKind::kInt: WriteInteger(value.integer, out); break;
    case ObjKind::kReal: WriteReal(value, out); break;
    case ObjKind::kName: WriteName(value.text, out); break;
    case ObjKind::kString: {
      std::string bytes = value.text;
      // Strings are encrypted only when a key is set and the object number is nonzero; empty
      // strings are skipped, and value.text itself is left untouched.
      if (!target.key.empty() && target.current.num != 0 && !bytes.empty())
        CryptWithObjectKey(target.key, target.current, bytes.data(), bytes.size());
      // Hex is kept when the source wrote hex, and chosen for 7-bit output when the bytes, after
      // encryption, hold any byte above 0x7E.
      WriteString(bytes, value.hex || (target.ascii && !IsSevenBit(bytes)), out);
      break;
    }
    case ObjKind::kRef: {
      const auto* map = target.renumbering;
      auto it = map ? map->find(value.ref) : decltype(map->end()){};
      if (!map || it == map->end()) {
        out += "null";
      } else {
        WriteReference(it->second, out);
      }
      break;
    }
    case ObjKind::kArray:
      out += '[';
      // first is captured per call, so a space separates items but none precedes the first: [1 2
      // 3].
      value.array->ForEach([&, first = true](const PdfObject& item) mutable {
        if (!first) out += ' ';
        first = false;
        Write(item, target, out, depth + 1);
      });
      out += ']';
      break;
    case ObjKind::kDict:
    case ObjKind::kStream:
      out += "<<";
      for (const auto& [key, item] : value.dict->entries) {
        // The source /Length is dropped and written last as the actual data size, so an indirect
        // or wrong length never reaches the output.
        if (value.kind == ObjKind::kStream && key == "Length") continue;
        WriteName(key, out);
        out += ' ';
        Write(item, target, out, depth + 1);
      }
      if (value.kind == ObjKind::kStream) {
        out += "/Length ";
        WriteInteger(std::int64_t(value.data ? value.data->size() : 0), out);
      }
      out += ">>";
      break;
  }
}

}  // namespace

void WriteInteger(std::int64_t value, std::string& out) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void WriteReference(ObjectId id, std::string& out) {
  WriteInteger(id.num, out);
  out += ' ';
  WriteInteger(id.gen, out);
  out += " R";
}

void WriteName(std::string_view name, std::string& out) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '/';
  for (unsigned char c : name) {
    // Bytes outside 0x21..0x7E, '#' and delimiters become # and two upper-case hex digits: a space
    // becomes #20.
    if (c < 0x21 || c > 0x7E || c == '#' || IsPdfDelimiter(c)) {
      out += '#';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
}

void WriteString(std::string_view bytes, bool hex, std::string& out) {
  if (hex) {
    static const char kHex[] = "0123456789abcdef";
    out += '<';
    for (unsigned char c : bytes) {
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
    out += '>';
    return;
  }
  out += '(';
  // Literal strings escape only parentheses, backslash and line ends; every other byte, including
  // those above 0x7E, goes through raw.
  for (char c : bytes) {
    switch (c) {
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\\': out += "\\\\"; break;
      // Line ends are escaped so that no reader normalises them.
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  out += ')';
}

void WriteValue(const PdfObject& value, const CopyTarget& target, std::string& out) {
  Write(value, target, out, 0);
}

void WriteObjectBody(const PdfObject& source, const CopyTarget& target, std::string& out) {
  const PdfObject value =
      target.ascii && source.kind == ObjKind::kStream && source.dict ? Ascii85Stream(source) : source;
  Write(value, target, out, 0);
  out += '\n';
  if (value.kind != ObjKind::kStream) return;
  out += "stream\r\n";
  // at marks where the data begin, so only the bytes appended after it are encrypted, not the
  // dictionary or the keywords.
  const std::size_t at = out.size();
  if (value.data) out += *value.data;
  if (!target.key.empty() && target.current.num != 0 && out.size() > at)
    CryptWithObjectKey(target.key, target.current, out.data() + at, out.size() - at);
  out += "\nendstream\n";
}

}  // namespace FOLIANT
