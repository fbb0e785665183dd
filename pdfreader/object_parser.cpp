/*
 * Turns tokens into PdfObject values, recursing for arrays and dictionaries up to kMaxNesting, and
 * locates stream data between "stream" and "endstream". An integer is read ahead for the "n g R"
 * form and the tokenizer is rewound when that does not match. Dictionaries drop null values and
 * keep the first of duplicate keys. KeywordFinder keeps one search result so repeated stream
 * lookups do not rescan the same bytes.
 */
#include "object_parser.h"

#include <string>
#include <unordered_set>
#include <utility>

namespace FOLIANT {

namespace {

// Parsed values live as long as the page list or the cache, so small arrays and
// dictionaries keep no spare capacity; a large one's unused tail is never touched, and
// copying it would hold it twice.
constexpr std::size_t kShrinkLimit = 4096;

// The first of duplicate keys wins; a set keeps large dictionaries linear.
void RemoveDuplicateKeys(PdfDict& dict) {
  auto& entries = dict.entries;
  // The guard shrinks the vector on every return path, including the early one for fewer than two
  // entries.
  struct Shrink {
    std::vector<std::pair<std::string, PdfObject>>& entries;
    ~Shrink() {
      if (entries.size() <= kShrinkLimit) entries.shrink_to_fit();
    }
  } shrink{entries};
  if (entries.size() < 2) return;
  // Up to 16 entries a quadratic scan of the kept prefix replaces hashing; both paths keep first
  // occurrences in order: /A 1 /B 2 /A 3 leaves /A 1 /B 2.
  if (entries.size() <= 16) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      bool duplicate = false;
      for (std::size_t j = 0; j < kept && !duplicate; ++j) duplicate = entries[j].first == entries[i].first;
      if (duplicate) continue;
      if (kept != i) entries[kept] = std::move(entries[i]);
      ++kept;
    }
    entries.resize(kept);
    return;
  }
  std::unordered_set<std::string> seen;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!seen.insert(entries[i].first).second) continue;
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  entries.resize(kept);
}

}  // namespace

bool ObjectParser::ParseObject(PdfObject& out) {
  Token first;
  if (!tok_.Next(first)) return false;
  return ParseFrom(first, out, 0);
}

bool ObjectParser::ParseFrom(Token& t, PdfObject& out, int depth) {
  out = PdfObject();
  switch (t.kind) {
    case TokenKind::kInteger: {
      // "n g R" is a reference; anything else leaves the integer alone.
      const std::size_t after = tok_.pos();
      Token second, third;
      // Both numbers must be non-negative and fit in 32 bits: "5 0 R" becomes a reference, while
      // "5 -1 R" leaves 5 as an integer.
      if (t.integer >= 0 && t.integer <= 0xFFFFFFFFLL && tok_.Next(second) &&
          second.kind == TokenKind::kInteger && second.integer >= 0 && second.integer <= 0xFFFFFFFFLL &&
          tok_.Next(third) && third.kind == TokenKind::kKeyword && third.text == "R") {
        out.kind = ObjKind::kRef;
        out.ref = {std::uint32_t(t.integer), std::uint32_t(second.integer)};
        return true;
      }
      tok_.Seek(after);
      out.kind = ObjKind::kInt;
      out.integer = t.integer;
      return true;
    }
    case TokenKind::kReal:
      out.kind = ObjKind::kReal;
      out.real = t.real;
      out.text = std::move(t.text);
      return true;
    case TokenKind::kName:
      out.kind = ObjKind::kName;
      out.text = std::move(t.text);
      return true;
    case TokenKind::kString:
    case TokenKind::kHexString:
      out.kind = ObjKind::kString;
      out.hex = t.kind == TokenKind::kHexString;
      out.text = std::move(t.text);
      return true;
    case TokenKind::kKeyword:
      if (t.text == "true" || t.text == "false") {
        out.kind = ObjKind::kBool;
        out.boolean = t.text == "true";
        return true;
      }
      // The null keyword succeeds with out left as the default value set at entry; any other
      // keyword is a syntax error.
      return t.text == "null";
    case TokenKind::kArrayOpen: {
      if (depth >= kMaxNesting) return false;
      out.kind = ObjKind::kArray;
      out.array = std::make_shared<PdfArray>();
      Token next;
      while (tok_.Next(next)) {
        if (next.kind == TokenKind::kArrayClose) {
          if (out.array->size() <= kShrinkLimit) out.array->shrink_to_fit();
          return true;
        }
        PdfObject item;
        if (!ParseFrom(next, item, depth + 1)) return false;
        out.array->push_back(std::move(item));
      }
      return false;
    }
    case TokenKind::kDictOpen: {
      if (depth >= kMaxNesting) return false;
      out.kind = ObjKind::kDict;
      out.dict = std::make_shared<PdfDict>();
      Token key;
      while (tok_.Next(key)) {
        if (key.kind == TokenKind::kDictClose) {
          RemoveDuplicateKeys(*out.dict);
          return true;
        }
        if (key.kind != TokenKind::kName) return false;
        Token value_token;
        if (!tok_.Next(value_token)) return false;
        if (value_token.kind == TokenKind::kDictClose) {
          // A key without a value reads as null, as other readers take it.
          RemoveDuplicateKeys(*out.dict);
          return true;
        }
        PdfObject value;
        if (!ParseFrom(value_token, value, depth + 1)) return false;
        // Null values are the same as absent ones.
        if (!value.IsNull()) out.dict->entries.emplace_back(std::move(key.text), std::move(value));
      }
      return false;
    }
    default:
      return false;
  }
}

bool ObjectParser::ParseObjectHeader(ObjectId& id) {
  Token a, b, c;
  // Each number must be a non-negative integer below 2^32 and the keyword obj must follow; the
  // position is not restored on failure.
  if (!tok_.Next(a) || a.kind != TokenKind::kInteger || a.integer < 0 || a.integer > 0xFFFFFFFFLL) return false;
  if (!tok_.Next(b) || b.kind != TokenKind::kInteger || b.integer < 0 || b.integer > 0xFFFFFFFFLL) return false;
  if (!tok_.Next(c) || c.kind != TokenKind::kKeyword || c.text != "obj") return false;
  id = {std::uint32_t(a.integer), std::uint32_t(b.integer)};
  return true;
}

bool ObjectParser::AtStreamKeyword() {
  const std::size_t before = tok_.pos();
  Token t;
  if (tok_.Next(t) && t.kind == TokenKind::kKeyword && t.text == "stream") return true;
  // On anything else the position is restored, so the caller can read on from the end of the
  // dictionary.
  tok_.Seek(before);
  return false;
}

std::size_t KeywordFinder::Find(std::size_t from) {
  // A kept answer is reused when the new start lies at or after the last start and not past the
  // match found, since no occurrence can lie between them; with no match at all, every later start
  // also has none.
  if (searched_from_ != std::string_view::npos && from >= searched_from_ &&
      (found_ == std::string_view::npos || from <= found_))
    return found_;
  searched_from_ = from;
  found_ = data_.find(word_, from);
  return found_;
}

std::size_t StreamDataStart(std::string_view data, std::size_t after_keyword) {
  // Spaces and tabs some writers put before the line end are skipped with it, as other
  // readers do; without a line end after them they are the data's own.
  std::size_t p = after_keyword;
  while (p < data.size() && (data[p] == ' ' || data[p] == '\t')) ++p;
  // Blanks are skipped only when a line end follows them; "stream  X" keeps the spaces as data,
  // starting at after_keyword.
  if (p >= data.size() || (data[p] != '\r' && data[p] != '\n')) p = after_keyword;
  if (p < data.size() && data[p] == '\r') ++p;
  if (p < data.size() && data[p] == '\n') ++p;
  return p;
}

bool LocateStreamData(std::string_view data, std::size_t after_keyword, std::int64_t length,
                      std::size_t& start, std::size_t& size, KeywordFinder* finder) {
  std::size_t p = StreamDataStart(data, after_keyword);
  start = p;
  // The declared length is taken only when it fits in the remaining bytes and "endstream" follows
  // it after whitespace; the subtraction cannot wrap, since p never exceeds data.size().
  if (length >= 0 && std::uint64_t(length) <= data.size() - p) {
    std::size_t q = p + std::size_t(length);
    while (q < data.size() && IsPdfWhite(static_cast<unsigned char>(data[q]))) ++q;
    if (data.substr(q, 9) == "endstream") {
      size = std::size_t(length);
      return true;
    }
  }
  const std::size_t end = finder ? finder->Find(p) : data.find("endstream", p);
  if (end == std::string_view::npos) return false;
  std::size_t e = end;
  // Otherwise the data end before "endstream", less one LF, one CR or a CR LF in front of it:
  // "ab\r\nendstream" gives size 2.
  if (e > p && data[e - 1] == '\n') --e;
  if (e > p && data[e - 1] == '\r') --e;
  size = e - p;
  return true;
}

}  // namespace FOLIANT
