#include "xref_reader.h"

#include <set>
#include <string>
#include <vector>

#include "foliant_page.h"
#include "found_text.h"
#include "object_parser.h"
#include "stream_filters.h"

namespace FOLIANT {

namespace {

constexpr int kMaxSections = 1000;

void MergeTrailer(const PdfObject& dict, PdfDict& trailer) {
  if (!dict.dict) return;
  for (const auto& [key, value] : dict.dict->entries)
    if (!trailer.Find(key)) trailer.entries.emplace_back(key, value);
}

// Adds the entries of one section; entries already known from a newer section stay.
void MergeSection(const XrefMap& section, XrefMap& entries) {
  for (const auto& [num, entry] : section) entries.emplace(num, entry);
}

std::int64_t IntOf(const PdfObject& o, std::int64_t fallback) {
  return o.kind == ObjKind::kInt ? o.integer : fallback;
}

// Whether a subsection's end, first + count, stays within 32 bits. Each term is checked
// against the limit before they are added, so no sum of two values from the file wraps.
bool SubsectionFits(std::int64_t first, std::int64_t count) {
  constexpr std::int64_t kLastNumber = 0xFFFFFFFFLL;
  return first >= 0 && count >= 0 && first <= kLastNumber && count <= kLastNumber - first;
}

class XrefChain {
 public:
  XrefChain(std::string_view data, std::size_t header_offset, std::size_t cap, XrefResult& out)
      : data_(data), header_(header_offset), cap_(cap), out_(out) {}

  // Reads the section at `offset` (relative to the header); `prev` and `xref_stm` get
  // the trailer's links, -1 when absent.
  bool ReadSection(std::int64_t offset, std::int64_t& prev) {
    prev = -1;
    if (offset < 0 || std::uint64_t(offset) >= data_.size() - header_) return false;
    const std::size_t pos = header_ + std::size_t(offset);
    Tokenizer tok(data_, pos);
    Token t;
    if (!tok.Next(t)) return false;
    if (t.kind == TokenKind::kKeyword && t.text == "xref") return ReadClassic(tok, pos, prev);
    if (t.kind == TokenKind::kInteger) {
      XrefMap section;
      PdfObject dict;
      if (!ReadStream(pos, section, dict)) return false;
      MergeSection(section, out_.entries);
      MergeTrailer(dict, out_.trailer);
      prev = IntOf(dict.Get("Prev"), -1);
      return true;
    }
    return false;
  }

 private:
  // The number of the first object in use of a subsection's `rows`, as its "n g obj" says;
  // -1 when there is none or it cannot be read.
  std::int64_t FirstObjectFound(const std::vector<std::pair<XrefEntry, std::size_t>>& rows, std::size_t& row) const {
    for (row = 0; row < rows.size(); ++row) {
      if (rows[row].first.type != XrefType::kInUse) continue;
      if (rows[row].first.offset >= data_.size()) return -1;
      ObjectParser parser(data_, std::size_t(rows[row].first.offset));
      ObjectId id;
      return parser.ParseObjectHeader(id) ? std::int64_t(id.num) : -1;
    }
    return -1;
  }

  bool ReadClassic(Tokenizer& tok, std::size_t at, std::int64_t& prev) {
    XrefMap in_use, free_entries;
    Token t;
    std::vector<std::pair<XrefEntry, std::size_t>> rows;  // an entry, and its index in the subsection
    while (true) {
      const std::size_t before = tok.pos();
      if (!tok.Next(t)) return false;
      if (t.kind == TokenKind::kKeyword && t.text == "trailer") break;
      if (t.kind != TokenKind::kInteger || t.integer < 0) {
        tok.Seek(before);
        return false;
      }
      std::int64_t first = t.integer;
      if (!tok.Next(t) || t.kind != TokenKind::kInteger || t.integer < 0) return false;
      const std::int64_t count = t.integer;
      // Each entry takes at least six characters, so a count the data cannot hold stops here.
      if (!SubsectionFits(first, count) || std::uint64_t(count) > (data_.size() - tok.pos()) / 6) return false;
      rows.clear();
      bool free_head = false;
      for (std::int64_t i = 0; i < count; ++i) {
        Token off, gen, kind;
        if (!tok.Next(off) || off.kind != TokenKind::kInteger || !tok.Next(gen) ||
            gen.kind != TokenKind::kInteger || !tok.Next(kind) || kind.kind != TokenKind::kKeyword ||
            (kind.text != "n" && kind.text != "f"))
          return false;
        if (off.integer < 0 || gen.integer < 0 || gen.integer > 0xFFFFFFFFLL) return false;
        if (i == 0) free_head = kind.text == "f" && gen.integer == 65535;
        XrefEntry e;
        e.gen = std::uint32_t(gen.integer);
        if (kind.text == "n") {
          // An in-use entry at offset 0 names no object.
          if (off.integer == 0) continue;
          e.type = XrefType::kInUse;
          e.offset = std::uint64_t(off.integer) + header_;
        }
        rows.emplace_back(e, std::size_t(i));
      }
      if (first == 1 && free_head) {
        // Object 0's entry under number 1: read from 0 when the objects are found there,
        // as viewers repair it; otherwise the shift is damage to name.
        std::size_t row = 0;
        const std::int64_t found = FirstObjectFound(rows, row);
        if (found >= 0 && std::uint64_t(found) == rows[row].second) first = 0;
        else if (found < 0 || std::uint64_t(found) != rows[row].second + 1)
          NoteDamage("the cross-reference table at byte " + std::to_string(at) +
                     " starts a subsection at 1 with the head of its free list, object 0's entry");
      }
      for (const auto& [e, i] : rows)
        (e.type == XrefType::kInUse ? in_use : free_entries).emplace(std::uint32_t(first + std::int64_t(i)), e);
    }
    ObjectParser parser(data_, tok.pos());
    PdfObject trailer;
    if (!parser.ParseObject(trailer) || trailer.kind != ObjKind::kDict) return false;
    prev = IntOf(trailer.Get("Prev"), -1);
    // A hybrid file lists its compressed objects in the stream /XRefStm names; those
    // entries rank below the table's in-use entries and above its free ones.
    const std::int64_t stm = IntOf(trailer.Get("XRefStm"), -1);
    XrefMap section = in_use;
    if (stm >= 0 && visited_.insert(std::uint64_t(stm)).second) {
      XrefMap hybrid;
      PdfObject ignored;
      const std::string link =
          "the cross-reference table at byte " + std::to_string(at) + " gives /XRefStm " + std::to_string(stm);
      failure_.clear();
      if (std::uint64_t(stm) >= data_.size() - header_) NoteDamage(link + ", past the end of the file");
      else if (ReadStream(header_ + std::size_t(stm), hybrid, ignored)) MergeSection(hybrid, section);
      else NoteDamage(link + ", " + WhatIsAt(header_ + std::size_t(stm)));
    }
    MergeSection(free_entries, section);
    MergeSection(section, out_.entries);
    MergeTrailer(trailer, out_.trailer);
    return true;
  }

  bool ReadStream(std::size_t pos, XrefMap& section, PdfObject& dict) {
    ObjectParser parser(data_, pos);
    ObjectId id;
    if (!parser.ParseObjectHeader(id) || !parser.ParseObject(dict) || dict.kind != ObjKind::kDict ||
        !parser.AtStreamKeyword())
      return false;
    stream_ = id;
    if (!dict.Get("Type").IsName("XRef")) return Fail("it is no /Type /XRef stream");
    const PdfObject& w = dict.Get("W");
    if (w.kind != ObjKind::kArray || !w.array || w.array->size() < 3) return Fail("its /W is no array of three widths");
    int widths[3];
    int entry_size = 0;
    for (int i = 0; i < 3; ++i) {
      const PdfObject v = w.array->at(std::size_t(i));
      if (v.kind != ObjKind::kInt || v.integer < 0 || v.integer > 8)
        return Fail("its /W holds a width other than 0 to 8");
      widths[i] = int(v.integer);
      entry_size += widths[i];
    }
    if (entry_size == 0) return Fail("its /W gives its rows no bytes");
    // /Length is direct here by rule; an indirect one falls back to "endstream".
    const PdfObject& length = dict.Get("Length");
    std::size_t start = 0, size = 0;
    if (!LocateStreamData(data_, parser.pos(), length.kind == ObjKind::kInt ? length.integer : -1, start, size))
      return Fail("its data have no \"endstream\"");
    FilterSpec spec;
    if (ParseFilterSpec(dict.Get("Filter"), dict.Get("DecodeParms"), spec) != kReaderOk)
      return Fail("its /Filter names no filter this reader decodes");
    // The rows' predictor is undone here rather than in the chain: bytes after the last
    // whole row (a stray line end some writers add) are dropped, as other readers do.
    DecodeParams rows;
    if (!spec.empty() && (spec.back().code == kFilterFlate || spec.back().code == kFilterLzw) &&
        PngRowStride(spec.back().params) != 0)
      std::swap(rows, spec.back().params);
    std::string decoded, why;
    if (DecodeFilterChain(spec, data_.substr(start, size), decoded, cap_, &why) != kReaderOk) return Fail(why);
    if (const std::uint64_t stride = PngRowStride(rows); stride != 0) {
      decoded.resize(std::size_t(decoded.size() / stride * stride));
      if (ApplyPredictor(rows, decoded, cap_) != kReaderOk)
        return Fail("its rows do not undo their /Predictor " + std::to_string(rows.predictor));
    }
    const std::uint64_t available = decoded.size() / std::size_t(entry_size);

    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    const PdfObject& index = dict.Get("Index");
    if (index.kind == ObjKind::kArray && index.array) {
      const PdfArray& items = *index.array;
      for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        const PdfObject first = items.at(i), count = items.at(i + 1);
        if (first.kind != ObjKind::kInt || count.kind != ObjKind::kInt) return Fail("its /Index holds no numbers");
        ranges.emplace_back(first.integer, count.integer);
      }
    } else {
      ranges.emplace_back(0, IntOf(dict.Get("Size"), 0));
    }
    std::uint64_t named = 0;
    for (const auto& [first, count] : ranges)
      if (count > 0) named += std::uint64_t(count);
    const std::string stream = "its cross-reference stream, " + ObjectName(stream_);
    // Rows that do not fill the data, or fewer of them than named, lose entries: /W or
    // the data do not hold. (A predicted stream's bytes after its last row are gone.)
    if (available < named || decoded.size() % std::size_t(entry_size) != 0)
      NoteDamage(stream + ": its /W, " + Described(w) + ", gives rows of " + std::to_string(entry_size) +
                 " bytes, and its " + std::to_string(decoded.size()) + " bytes of data are not the " +
                 std::to_string(named) + " rows its " + (index.kind == ObjKind::kArray ? "/Index" : "/Size") +
                 " names");
    std::uint64_t row = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(decoded.data());
    for (const auto& [first, count] : ranges) {
      if (!SubsectionFits(first, count)) return Fail("its /Index names objects past the last number");
      // Entries beyond the decoded data are not there, whatever /Index or /Size claim.
      for (std::int64_t i = 0; i < count && row < available; ++i, ++row) {
        const unsigned char* field = p + row * std::uint64_t(entry_size);
        std::uint64_t value[3] = {0, 0, 0};
        for (int f = 0; f < 3; ++f) {
          for (int b = 0; b < widths[f]; ++b) value[f] = (value[f] << 8) | *field++;
        }
        if (widths[0] == 0) value[0] = 1;  // without a type field every entry is in use
        // Object 0's entry, the head of the free list, under another number: /Index is shifted.
        if (i == 0 && first != 0 && value[0] == 0 && value[2] == 65535)
          NoteDamage(stream + ": its /Index starts a subsection at " + std::to_string(first) +
                     " with the head of its free list, object 0's entry");
        XrefEntry e;
        if (value[0] == 0) {
          e.type = XrefType::kFree;
          e.gen = std::uint32_t(value[2]);
        } else if (value[0] == 1) {
          if (value[1] == 0 || value[1] > data_.size()) continue;
          e.type = XrefType::kInUse;
          e.offset = value[1] + header_;
          e.gen = std::uint32_t(value[2]);
        } else if (value[0] == 2) {
          if (value[1] > 0xFFFFFFFFull) continue;
          e.type = XrefType::kCompressed;
          e.offset = value[1];
          e.gen = std::uint32_t(value[2]);
        } else {
          continue;  // other types are references to nothing
        }
        section.emplace(std::uint32_t(first + i), e);
      }
    }
    return true;
  }

  // Records why the stream being read is refused; returns false.
  bool Fail(const std::string& why) {
    failure_ = "its cross-reference stream, " + ObjectName(stream_) + ": " + why;
    return false;
  }

 public:
  // Keeps the first damage met in data read all the same.
  void NoteDamage(const std::string& what) {
    if (out_.damage.empty()) out_.damage = what;
  }

  // Why no section could be read at `pos` (a file offset): the stream's fault, or what
  // the file holds there.
  std::string WhatIsAt(std::size_t pos) const {
    if (!failure_.empty()) return "where " + failure_;
    return "where the file holds " + QuotedBytes(data_.substr(pos), 16);
  }

  std::set<std::uint64_t> visited_;
  // Why the last cross-reference stream read was refused; empty when none was.
  std::string failure_;

 private:
  std::string_view data_;
  std::size_t header_;
  std::size_t cap_;
  XrefResult& out_;
  ObjectId stream_;
};

// The first "n g obj" at or after `from` (where n begins); npos when there is none.
std::size_t FindObjectHeader(std::string_view data, std::size_t from) {
  auto white = [&](std::size_t i) { return IsPdfWhite(static_cast<unsigned char>(data[i])); };
  auto digit = [&](std::size_t i) { return data[i] >= '0' && data[i] <= '9'; };
  for (std::size_t at = data.find("obj", from); at != std::string_view::npos; at = data.find("obj", at + 3)) {
    const std::size_t end = at + 3;
    if (end < data.size() && !white(end) && !IsPdfDelimiter(static_cast<unsigned char>(data[end]))) continue;
    std::size_t p = at;
    // Backwards over white space, the generation, white space and the number.
    bool whole = true;
    for (int part = 0; part < 4 && whole; ++part) {
      const std::size_t before = p;
      while (p > from && (part % 2 == 0 ? white(p - 1) : digit(p - 1))) --p;
      whole = p != before;
    }
    if (whole && (p == 0 || white(p - 1) || IsPdfDelimiter(static_cast<unsigned char>(data[p - 1])))) return p;
  }
  return std::string_view::npos;
}

}  // namespace

int ReadXref(std::string_view data, std::size_t header_offset, std::size_t cap, XrefResult& out) {
  out.failure.clear();
  out.damage.clear();
  const std::size_t at = data.rfind("startxref");
  if (at == std::string_view::npos) {
    out.failure = "it has no \"startxref\", which says where its cross-reference data lie";
    return kReaderBadStructure;
  }
  Tokenizer tok(data, at + 9);
  Token t;
  if (!tok.Next(t) || t.kind != TokenKind::kInteger) {
    out.failure = "its last \"startxref\" is followed by " + QuotedBytes(data.substr(at + 9), 16) +
                  ", not by an offset";
    return kReaderBadStructure;
  }
  // An update cut before its own "startxref" leaves its objects after the last one found:
  // reading the revision before it would drop what the update changed without a word.
  if (const std::size_t cut = FindObjectHeader(data, at + 9); cut != std::string_view::npos) {
    out.failure = "it was cut inside an update: objects (" + QuotedBytes(data.substr(cut), 12) + " at byte " +
                  std::to_string(cut) + ") follow its last \"startxref\" (byte " + std::to_string(at) +
                  "), and no cross-reference data after them say where they lie";
    return kReaderBadStructure;
  }
  XrefChain chain(data, header_offset, cap, out);
  std::int64_t offset = t.integer;
  int sections = 0;
  // An older section that cannot be read ends the chain; what it would have listed is
  // then missing, and the damage says why.
  std::string link;  // "the cross-reference section at byte n gives /Prev m", for `offset`
  while (offset >= 0 && sections < kMaxSections) {
    if (!chain.visited_.insert(std::uint64_t(offset)).second) {
      chain.NoteDamage(link + ", a section read before");
      break;
    }
    std::int64_t prev = -1;
    chain.failure_.clear();
    if (!chain.ReadSection(offset, prev)) {
      // The newest section is required.
      if (sections == 0) break;
      if (std::uint64_t(offset) >= data.size() - header_offset) chain.NoteDamage(link + ", past the end of the file");
      else chain.NoteDamage(link + ", " + chain.WhatIsAt(header_offset + std::size_t(offset)));
      return kReaderOk;
    }
    ++sections;
    link = "the cross-reference section at byte " + std::to_string(std::uint64_t(offset) + header_offset) +
           " gives /Prev " + std::to_string(prev);
    offset = prev;
  }
  if (sections > 0) return kReaderOk;
  // Where "startxref" points, said in bytes of the file (header offset included).
  const std::uint64_t byte = std::uint64_t(t.integer) + header_offset;
  if (t.integer < 0 || std::uint64_t(t.integer) >= data.size() - header_offset)
    out.failure = "its \"startxref\" points at byte " + std::to_string(t.integer) + ", outside its " +
                  std::to_string(data.size()) + " bytes";
  else
    out.failure = "the cross-reference data its \"startxref\" points at (byte " + std::to_string(byte) +
                  ") cannot be read; " +
                  (chain.failure_.empty() ? "they begin with " + QuotedBytes(data.substr(std::size_t(byte)), 24)
                                          : chain.failure_);
  return kReaderBadStructure;
}

}  // namespace FOLIANT
