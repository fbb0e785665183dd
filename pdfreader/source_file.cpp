#include "source_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "file_snapshot.h"
#include "found_text.h"
#include "foliant_page.h"
#include "page_tree.h"
#include "stream_filters.h"

namespace FOLIANT {

namespace {

constexpr int kMaxReferenceChain = 32;
constexpr int kHeaderLines = 12;
// A decoded stream may grow to this multiple of the file size (Flate's best ratio is
// about 1000), and never beyond the absolute limit, which keeps a bomb's cost to a few
// hundred megabytes whatever the file's size.
constexpr std::size_t kDecodeRatio = 1100;
constexpr std::size_t kDecodeFloor = 1u << 20;
constexpr std::size_t kDecodeCeiling = std::size_t(128) << 20;
// Decoded object streams kept at once; page trees and pages are written in runs, so a
// few cover the objects being read.
constexpr std::size_t kKeptObjectStreams = 8;
// Objects read stay cached across pages while their estimated size stays below this, so
// resources shared by many pages (fonts above all) are read once; past it the cache is
// emptied when the next page is selected.
constexpr std::size_t kCacheBudget = std::size_t(16) << 20;

// A shallow estimate of what a cached value holds.
std::size_t EstimatedSize(const PdfObject& value) {
  std::size_t size = sizeof(PdfObject) + value.text.size();
  if (value.data) size += value.data->size();
  if (value.array) size += value.array->held_bytes();
  if (value.dict) size += value.dict->entries.size() * (sizeof(PdfObject) + 32);
  return size;
}

constexpr std::array<const char*, 6> kVersions{"%PDF-1.0", "%PDF-1.1", "%PDF-1.2",
                                               "%PDF-1.3", "%PDF-1.4", "%PDF-1.5"};
constexpr std::size_t kHeaderLineLength = 1023;

// A header version after the last one this reader reads (1.5): "%PDF-1.6" to "%PDF-1.9",
// "%PDF-2.0" and later.
bool DeclaresLaterVersion(std::string_view version) {
  if (version.size() < 8 || version.substr(0, 5) != "%PDF-" || version[6] != '.') return false;
  const char major = version[5], minor = version[7];
  if (major < '0' || major > '9' || minor < '0' || minor > '9') return false;
  return major > '1' || minor > '5';
}

}  // namespace

CSourFile::CSourFile(std::string path) : path_(std::move(path)) {}
CSourFile::~CSourFile() = default;

int CSourFile::Open() {
  std::string why;
  if (int rc = ReadFileSnapshot(path_, owned_, why); rc != kReaderOk)
    return Refuse(rc, SourceFault::kNoFile, std::move(why));
  data_ = owned_;
  return Start();
}

int CSourFile::OpenData(std::string data) {
  owned_ = std::move(data);
  data_ = owned_;
  return Start();
}

int CSourFile::Refuse(int code, SourceFault fault, std::string detail) {
  fault_ = fault;
  fault_detail_ = std::move(detail);
  return code;
}

int CSourFile::Start() {
  fault_ = SourceFault::kNone;
  fault_detail_.clear();
  ClearReadFault();
  decode_cap_ = std::min(kDecodeCeiling, std::max(kDecodeFloor, data_.size() * kDecodeRatio));
  endstream_finder_ = std::make_unique<KeywordFinder>(data_, "endstream");
  const int rc = Parse();
  // The page tree's nodes live on in the page list; nothing else read so far is needed.
  ReleaseObjects(true);
  return rc;
}

void CSourFile::ReleaseObjects(bool all) {
  std::size_t held = cache_bytes_;
  for (const auto& [num, os] : object_streams_) held += os.data.size();
  if (!all && held <= kCacheBudget) return;
  cache_.clear();
  cache_bytes_ = 0;
  object_streams_.clear();
  object_stream_use_.clear();
}

int CSourFile::ParseHeader() {
  // The header may follow junk; it must lie within the first twelve lines, each read to
  // its first 1023 characters.
  std::size_t line_start = 0;
  for (int line = 0; line < kHeaderLines && line_start < data_.size(); ++line) {
    std::size_t end = data_.find('\n', line_start);
    if (end == std::string::npos) end = data_.size();
    const std::string_view text(data_.data() + line_start, std::min<std::size_t>(end - line_start, kHeaderLineLength));
    const std::size_t at = text.find("%PDF-");
    if (at == std::string_view::npos) {
      line_start = end + 1;
      continue;
    }
    header_offset_ = line_start + at;
    declared_version_ = std::string(text.substr(at, 8));
    for (const char* v : kVersions)
      if (declared_version_ == v) version_ = v;
    if (!version_.empty()) return kReaderOk;
    if (DeclaresLaterVersion(declared_version_))
      return Refuse(kReaderBadStructure, SourceFault::kLaterVersion, declared_version_.substr(5));
    return Refuse(kReaderBadStructure, SourceFault::kDamaged,
                  "its header " + QuotedBytes(text.substr(at), 12) + " names no PDF version");
  }
  // Where "%PDF-" lies further on, it is said where; a file without one is no PDF at all.
  const std::size_t deep = data_.find("%PDF-");
  if (deep == std::string_view::npos) {
    if (data_.empty()) return Refuse(kReaderNoSource, SourceFault::kNotPdf, "it is empty");
    return Refuse(kReaderNoSource, SourceFault::kNotPdf,
                  "it begins with " + QuotedBytes(data_, 24) + " and holds no \"%PDF-\" header");
  }
  const std::size_t line = std::size_t(std::count(data_.begin(), data_.begin() + std::ptrdiff_t(deep), '\n')) + 1;
  std::string where = QuotedBytes(data_.substr(deep, 8), 8) + " begins on line " + std::to_string(line) +
                      ", at byte " + std::to_string(deep);
  if (line <= std::size_t(kHeaderLines)) {
    const std::size_t newline = data_.rfind('\n', deep);
    const std::size_t column = newline == std::string_view::npos ? deep : deep - newline - 1;
    where += ", " + std::to_string(column) + " characters into its line, of which the first " +
             std::to_string(kHeaderLineLength) + " are looked at";
  }
  return Refuse(kReaderNoSource, SourceFault::kHeaderTooDeep, std::move(where));
}

int CSourFile::Parse() {
  if (int rc = ParseHeader(); rc != kReaderOk) return rc;

  if (int rc = ReadXref(data_, header_offset_, decode_cap_, xref_); rc != kReaderOk)
    return Refuse(rc, SourceFault::kDamaged, xref_.failure);

  const PdfObject* encrypt = xref_.trailer.Find("Encrypt");
  if (encrypt && !encrypt->IsNull()) {
    if (encrypt->kind == ObjKind::kRef) encrypt_id_ = encrypt->ref;
    // The encryption dictionary's own strings are never encrypted: it is read before
    // the security handler exists.
    encrypt_ = Resolve(*encrypt);
    if (has_read_fault())
      return Refuse(kReaderBadStructure, SourceFault::kDamaged,
                    "its encryption dictionary cannot be read: " + read_fault());
    std::string first_id;
    const PdfObject* id = xref_.trailer.Find("ID");
    const PdfObject ids = id ? Resolve(*id) : PdfObject();
    if (ids.kind == ObjKind::kArray && ids.array && !ids.array->empty()) {
      const PdfObject first = Resolve(ids.array->at(0));
      if (first.kind == ObjKind::kString) first_id = first.text;
    }
    if (int rc = security_.Open(encrypt_, first_id); rc != kReaderOk)
      return Refuse(rc, security_.unsupported() ? SourceFault::kEncrypted : SourceFault::kDamaged,
                    security_.refusal());
    // Objects read before the key existed are read again with it.
    cache_.clear();
    cache_bytes_ = 0;
  }

  const PdfObject* root = xref_.trailer.Find("Root");
  if (!root || root->kind != ObjKind::kRef)
    return Refuse(kReaderBadStructure, SourceFault::kDamaged, "its trailer names no catalog (/Root)");
  const bool parsed = LoadObject(root->ref, catalog_);
  if (!parsed || catalog_.kind != ObjKind::kDict)
    return Refuse(kReaderBadObject, SourceFault::kDamaged,
                  "its catalog, object " + std::to_string(root->ref.num) + " " + std::to_string(root->ref.gen) +
                      (!parsed              ? ", cannot be read: " + read_fault(root->ref)
                       : catalog_.IsNull() ? std::string(", is missing")
                                           : std::string(", is no dictionary")));
  std::string why;
  if (int rc = WalkPageTree(*this, pages_, page_tree_, why); rc != kReaderOk)
    return Refuse(rc, SourceFault::kDamaged, std::move(why));
  // A /Kids array the walk could not read would lose pages without a word.
  if (has_read_fault())
    return Refuse(kReaderBadStructure, SourceFault::kDamaged, "its page tree cannot be read: " + read_fault());
  // The names reader needs the page list: references to pages are never carried along.
  // The form and names may be malformed and count as absent, but an entry on the way to
  // them that does not hold is damage like any other: what the names carry into every
  // page would be lost.
  ClearReadFault();
  ReadCatalogExtras(*this, form_, names_);
  if (read_fault_is_damaged_entry())
    return Refuse(kReaderBadStructure, SourceFault::kDamaged,
                  "its catalog's /AcroForm or /Names cannot be read: " + read_fault());
  return kReaderOk;
}

bool CSourFile::LoadObject(ObjectId id, PdfObject& out) {
  out = PdfObject();
  const auto found = xref_.entries.find(id.num);
  if (found == xref_.entries.end() || found->second.type == XrefType::kFree) {
    // Damaged cross-reference data may have lost the object's entry: it is not taken as
    // one that does not exist.
    if (!xref_.damage.empty()) return Unreadable(id, "it has no cross-reference entry in use");
    return true;
  }
  const XrefEntry& entry = found->second;
  if (entry.type == XrefType::kCompressed && id.gen != 0) return true;
  if (entry.type == XrefType::kInUse && entry.gen != id.gen) {
    // The object asked for was freed and its number given to another generation; the
    // entry must still name that one, or the table is damaged.
    if (entry.offset >= data_.size()) return Unreadable(id, EntryOutsideFile(entry.offset));
    ObjectParser parser(data_, std::size_t(entry.offset));
    return ListedHeaderFound(id, entry, parser);
  }
  if (auto cached = cache_.find(id.num); cached != cache_.end()) {
    out = cached->second;
    return true;
  }
  // An object whose reading needs itself (a stream whose /Length points back) reads as null.
  // Nested loads (a /Length inside a stream inside ...) stop at a fixed depth.
  if (loading_.size() >= kMaxReferenceChain || !loading_.insert(id.num).second) return true;
  const bool ok = LoadUncached(id, entry, out);
  loading_.erase(id.num);
  if (ok && cache_.emplace(id.num, out).second) cache_bytes_ += EstimatedSize(out);
  return ok;
}

bool CSourFile::Unreadable(ObjectId id, const std::string& why, bool entry) {
  if (read_fault_reason_.empty() || (entry && !read_fault_entry_)) {
    read_fault_id_ = id;
    // An entry that does not hold in damaged cross-reference data is said with that damage.
    read_fault_reason_ = entry && !xref_.damage.empty() ? why + ", as " + xref_.damage : why;
    read_fault_entry_ = entry;
  }
  return false;
}

std::string CSourFile::read_fault(ObjectId about) const {
  // Number 0 is no object: the fault of a value written directly names itself.
  if (read_fault_reason_.empty() || read_fault_id_ == about || read_fault_id_.num == 0) return read_fault_reason_;
  return ObjectName(read_fault_id_) + ": " + read_fault_reason_;
}

std::string CSourFile::EntryOutsideFile(std::uint64_t offset) const {
  return "its cross-reference entry gives byte " + std::to_string(offset) + ", past the end of the file (" +
         std::to_string(data_.size()) + " bytes)";
}

bool CSourFile::ListedHeaderFound(ObjectId id, const XrefEntry& entry, ObjectParser& parser) {
  const std::size_t at = parser.pos();
  ObjectId header;
  if (parser.ParseObjectHeader(header) && header.num == id.num && header.gen == entry.gen) return true;
  return Unreadable(id, "its cross-reference entry gives byte " + std::to_string(at) + ", where the file holds " +
                            QuotedBytes(data_.substr(at), 16) + " instead of \"" + std::to_string(id.num) + " " +
                            std::to_string(entry.gen) + " obj\"");
}

bool CSourFile::LoadUncached(ObjectId id, const XrefEntry& entry, PdfObject& out) {
  if (entry.type == XrefType::kCompressed) return LoadFromObjectStream(id, entry, out);
  if (entry.offset >= data_.size()) return Unreadable(id, EntryOutsideFile(entry.offset));
  ObjectParser parser(data_, std::size_t(entry.offset));
  if (!ListedHeaderFound(id, entry, parser)) return false;
  const std::size_t body = parser.pos();
  if (!parser.ParseObject(out))
    return Unreadable(id,
                      "what follows its \"obj\" at byte " + std::to_string(body) + " cannot be parsed: " +
                          QuotedBytes(data_.substr(body), 16),
                      false);
  if (out.kind == ObjKind::kDict && parser.AtStreamKeyword()) {
    if (!ReadStreamData(id, out, parser.pos()))
      return Unreadable(id, "its stream data (from byte " + std::to_string(parser.pos()) + ") have no \"endstream\"",
                        false);
  }
  if (security_.encrypted() && !(id == encrypt_id_)) DecryptStrings(id, out, 0);
  return true;
}

bool CSourFile::ReadStreamData(ObjectId id, PdfObject& dict, std::size_t after_keyword) {
  std::int64_t length = -1;
  const PdfObject len = Resolve(dict.Get("Length"));
  if (len.kind == ObjKind::kInt) length = len.integer;
  std::size_t start = 0, size = 0;
  if (!LocateStreamData(data_, after_keyword, length, start, size, endstream_finder_.get())) return false;
  dict.kind = ObjKind::kStream;
  dict.data = std::make_shared<std::string>(data_, start, size);
  const bool plain = dict.Get("Type").IsName("XRef") ||
                     (dict.Get("Type").IsName("Metadata") && !security_.encrypt_metadata());
  if (security_.encrypted() && !plain) security_.Decrypt(id, *dict.data);
  return true;
}

void CSourFile::DecryptStrings(ObjectId id, PdfObject& value, int depth) {
  if (depth > kMaxNesting) return;
  switch (value.kind) {
    case ObjKind::kString:
      security_.Decrypt(id, value.text);
      break;
    case ObjKind::kArray:
      for (auto& item : value.array->values()) DecryptStrings(id, item, depth + 1);
      break;
    case ObjKind::kDict:
    case ObjKind::kStream:
      for (auto& [key, item] : value.dict->entries) DecryptStrings(id, item, depth + 1);
      break;
    default:
      break;
  }
}

const CSourFile::ObjectStream& CSourFile::GetObjectStream(std::uint32_t num) {
  object_stream_use_[num] = ++use_clock_;
  if (!object_streams_.count(num) && object_streams_.size() >= kKeptObjectStreams) {
    // The least recently used one goes; no reference to it is held across this call.
    auto oldest = object_stream_use_.end();
    for (auto u = object_stream_use_.begin(); u != object_stream_use_.end(); ++u)
      if (u->first != num && object_streams_.count(u->first) &&
          (oldest == object_stream_use_.end() || u->second < oldest->second))
        oldest = u;
    if (oldest != object_stream_use_.end()) {
      object_streams_.erase(oldest->first);
      object_stream_use_.erase(oldest);
    }
  }
  auto [it, inserted] = object_streams_.try_emplace(num);
  ObjectStream& os = it->second;
  if (!inserted) return os;
  // Object streams lie in the file itself, never inside another object stream. The
  // offset table is checked where the stream is opened: offsets that do not rise, or lie
  // past the data, would hand out another member than the one asked for. A stream that
  // cannot be read keeps its reason and nothing of its data.
  auto Fail = [&os](std::string why) -> const ObjectStream& {
    os = ObjectStream();
    os.fault = std::move(why);
    return os;
  };
  const auto entry = xref_.entries.find(num);
  if (entry == xref_.entries.end() || entry->second.type != XrefType::kInUse)
    return Fail("it has no cross-reference entry of its own in the file");
  PdfObject stream;
  if (!LoadObject({num, 0}, stream))
    return Fail(read_fault({num, 0}));
  if (stream.kind != ObjKind::kStream || !stream.Get("Type").IsName("ObjStm"))
    return Fail("it is " + Described(stream) + ", not a /Type /ObjStm stream");
  const PdfObject& n = stream.Get("N");
  const PdfObject& first = stream.Get("First");
  if (n.kind != ObjKind::kInt || first.kind != ObjKind::kInt || n.integer < 0 || first.integer < 0)
    return Fail("its /N and /First are " + Described(n) + " and " + Described(first) + ", not counts");
  std::string why;
  if (DecodeStream(stream, os.data, &why) != kReaderOk)
    return Fail("its data cannot be decoded: " + why);
  if (std::uint64_t(first.integer) > os.data.size())
    return Fail("its /First " + std::to_string(first.integer) + " lies past its " + std::to_string(os.data.size()) +
                " bytes of data");
  // Each pair takes at least four characters of the header.
  if (std::uint64_t(n.integer) > std::uint64_t(first.integer) / 4 + 1)
    return Fail("its /N " + std::to_string(n.integer) + " names more objects than its offset table (/First " +
                std::to_string(first.integer) + ") can hold");
  os.first = std::size_t(first.integer);
  const std::size_t members = os.data.size() - os.first;
  Tokenizer tok(std::string_view(os.data).substr(0, os.first));
  for (std::int64_t i = 0; i < n.integer; ++i) {
    Token a, b;
    if (!tok.Next(a) || !tok.Next(b) || a.kind != TokenKind::kInteger || b.kind != TokenKind::kInteger ||
        a.integer < 0 || a.integer > 0xFFFFFFFFLL || b.integer < 0) {
      os.fault = "its offset table holds no object number and offset for member " + std::to_string(i + 1) + " of " +
                 std::to_string(n.integer);
      break;
    }
    const std::string member = "member " + std::to_string(i + 1) + " (object " + std::to_string(a.integer) + ")";
    if (std::uint64_t(b.integer) >= members) {
      os.fault = "the offset of its " + member + ", " + std::to_string(b.integer) +
                 ", lies past its members' data (/First " + std::to_string(os.first) + " + " +
                 std::to_string(members) + " bytes)";
      break;
    }
    if (!os.offsets.empty() && std::size_t(b.integer) <= os.offsets.back().second) {
      os.fault = "its offsets do not rise: its " + member + " lies at " + std::to_string(b.integer) +
                 ", the member before it at " + std::to_string(os.offsets.back().second);
      break;
    }
    os.offsets.emplace_back(std::uint32_t(a.integer), std::size_t(b.integer));
    os.index_of.emplace(std::uint32_t(a.integer), os.offsets.size() - 1);
  }
  if (!os.fault.empty()) return Fail(os.fault);
  os.valid = true;
  return os;
}

bool CSourFile::LoadFromObjectStream(ObjectId id, const XrefEntry& entry, PdfObject& out) {
  const std::string stream_name = "object stream " + std::to_string(entry.offset) + " 0";
  if (entry.offset == id.num) return Unreadable(id, "its cross-reference entry places it inside itself");
  const ObjectStream& os = GetObjectStream(std::uint32_t(entry.offset));
  if (!os.valid)
    return Unreadable(id, "its cross-reference entry places it in " + stream_name + ", which cannot be read: " +
                              os.fault);
  // The index names the place; the number written there must be the object's.
  std::size_t index = entry.gen;
  if (index >= os.offsets.size() || os.offsets[index].first != id.num) {
    const auto found = os.index_of.find(id.num);
    if (found == os.index_of.end())
      return Unreadable(id, "its cross-reference entry places it in " + stream_name + ", which does not hold it");
    index = found->second;
  }
  ObjectParser parser(std::string_view(os.data).substr(os.first), os.offsets[index].second);
  if (!parser.ParseObject(out)) return Unreadable(id, "it cannot be parsed in " + stream_name, false);
  return true;
}

PdfObject CSourFile::Resolve(const PdfObject& value) {
  PdfObject current;
  return Follow(value, current) ? current : PdfObject();
}

bool CSourFile::Follow(const PdfObject& value, PdfObject& out) {
  out = value;
  for (int i = 0; i < kMaxReferenceChain && out.kind == ObjKind::kRef; ++i) {
    const ObjectId id = out.ref;
    if (!LoadObject(id, out)) return false;
  }
  if (out.kind == ObjKind::kRef) out = PdfObject();
  return true;
}

bool CSourFile::Require(const PdfObject& value, Want want, ObjectId holder, std::string_view key, PdfObject& out) {
  if (!Follow(value, out)) return false;
  bool fits = false;
  switch (want) {
    case Want::kDict: fits = out.kind == ObjKind::kDict; break;
    case Want::kArray: fits = out.kind == ObjKind::kArray && out.array; break;
    case Want::kStream: fits = out.kind == ObjKind::kStream; break;
    case Want::kNumber: fits = out.IsNumber(); break;
    case Want::kRectangle:
      fits = out.kind == ObjKind::kArray && out.array && out.array->size() == 4;
      for (std::size_t i = 0; fits && i < 4; ++i) {
        const PdfObject n = Resolve(out.array->at(i));
        fits = n.IsNumber() && std::isfinite(n.Number());
      }
      break;
  }
  if (fits || out.IsNull()) return true;
  static const char* const kWanted[] = {"a dictionary", "an array", "a stream", "a number",
                                        "a rectangle of four numbers"};
  const std::string found = value.kind == ObjKind::kRef ? "names " + ObjectName(value.ref) + ", " + Described(out)
                                                          : "is " + Described(out);
  return Unreadable(holder, "its " + std::string(key) + " " + found + ", not " + kWanted[int(want)], false);
}

int CSourFile::DecodeStream(const PdfObject& stream, std::string& out, std::string* why) {
  out.clear();
  if (stream.kind != ObjKind::kStream || !stream.data) {
    if (why) *why = "it is no stream";
    return kReaderBadObject;
  }
  FilterSpec spec;
  if (int rc = ParseFilterSpec(Resolve(stream.Get("Filter")), Resolve(stream.Get("DecodeParms")), spec);
      rc != kReaderOk) {
    if (why) *why = "its /Filter names no filter this reader decodes";
    return rc;
  }
  return DecodeFilterChain(spec, *stream.data, out, decode_cap_, why);
}

}  // namespace FOLIANT
