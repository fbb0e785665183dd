// CSourFile: one source PDF, read into memory when it is opened (so that a file changed
// underneath by another process changes nothing read later): its header, cross-reference
// map, trailer, security handler, catalog and page list, and a cache of the objects read
// (decoded object streams among them, a few at a time) emptied between pages once it
// outgrows a fixed budget, so memory beyond the file's own bytes follows the page being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog_extras.h"
#include "object_parser.h"
#include "pdf_object.h"
#include "source_security.h"
#include "xref_reader.h"

namespace FOLIANT {

// The attributes a page inherits from its own ancestors (raw values, so a reference
// stays a reference); pages and nodes that change none share one record.
struct InheritedAttributes {
  PdfObject media_box, crop_box, rotate, resources;
};

// A leaf page and what it inherits. A page named more than once in the tree shares its
// dictionary between its entries, so each naming costs a few words.
struct PageInfo {
  ObjectId id;  // {0, 0} for a page written directly in its parent's /Kids
  std::shared_ptr<const PdfObject> object;
  std::shared_ptr<const InheritedAttributes> inherited;

  const PdfObject& dict() const { return object ? *object : NullObject(); }

  const PdfObject& media_box() const { return inherited ? inherited->media_box : NullObject(); }
  const PdfObject& crop_box() const { return inherited ? inherited->crop_box : NullObject(); }
  const PdfObject& rotate() const { return inherited ? inherited->rotate : NullObject(); }
  const PdfObject& resources() const { return inherited ? inherited->resources : NullObject(); }
};

class CSourFile {
 public:
  explicit CSourFile(std::string path);
  ~CSourFile();
  CSourFile(const CSourFile&) = delete;
  CSourFile& operator=(const CSourFile&) = delete;

  // Reads the file and parses it: 0, 1000 (no regular file at the path, or no header) or
  // 1001 (8001 for an unreadable catalog). Opening reads the cross-reference data, the
  // catalog, its form and names, and the page tree; no page's own objects.
  int Open();
  // The same on bytes already in memory (tests and fuzzing).
  int OpenData(std::string data);
  // Why the last Open or OpenData failed, and what was found (printable ASCII); kNone
  // and empty after a success.
  SourceFault fault() const { return fault_; }
  const std::string& fault_detail() const { return fault_detail_; }

  // The object (id); true with null when the file has no such object (no entry, a free
  // one, or one of another generation). False when its entry does not hold (its offset
  // lies outside the file, the bytes there are not its "n g obj", or its object stream
  // does not hold it) or the object there cannot be parsed: read_fault() then says which
  // object and what was found. An object is never taken from where its entry does not hold.
  bool LoadObject(ObjectId id, PdfObject& out);
  // The first object that could not be read since the last ClearReadFault(), with what
  // was found where its entry points ("object 4 0: its cross-reference entry gives byte
  // 812, where the file holds \"3 0 obj\"... instead of \"4 0 obj\""); empty when every
  // object read was sound. With `about`, a fault of that object itself is said without
  // its name.
  bool has_read_fault() const { return !read_fault_reason_.empty(); }
  // Whether that fault is a cross-reference entry that does not hold, rather than an
  // object found where its entry says that does not parse.
  bool read_fault_is_damaged_entry() const { return read_fault_entry_; }
  std::string read_fault(ObjectId about = {}) const;
  void ClearReadFault() {
    read_fault_reason_.clear();
    read_fault_entry_ = false;
  }
  // Follows references (a bounded chain) to a direct value; null when it ends nowhere.
  PdfObject Resolve(const PdfObject& value);
  // What the reader needs a value to be where it uses it.
  // A rectangle is an array of four finite numbers (directly or through references).
  enum class Want : std::uint8_t { kDict, kArray, kStream, kNumber, kRectangle };
  // `value`, found under `key` (a path such as "/Font /F1") of `holder` (number 0: of an
  // object written directly), followed to the object it names: true with it in `out`,
  // null when absent or naming no object; false when it is of another kind or cannot be
  // read, the read fault then naming the holder, the key and what was there ("object 3
  // 0: its /Contents names object 5 0, a /Font dictionary, not a stream").
  bool Require(const PdfObject& value, Want want, ObjectId holder, std::string_view key, PdfObject& out);
  // The decoded data of a stream object; 0 or a filter code, `why` then saying what failed.
  int DecodeStream(const PdfObject& stream, std::string& out, std::string* why = nullptr);
  // Empties the object cache once it has outgrown its budget, so that a newly selected
  // page costs its own objects and no more than the budget besides; values already
  // handed out stay valid (they share nothing with the file). `all` empties it anyway.
  void ReleaseObjects(bool all = false);

  std::string_view data() const { return data_; }
  std::size_t header_offset() const { return header_offset_; }
  const std::string& version() const { return version_; }
  // The header's "%PDF-" and the three characters after it, whether this reader reads
  // that version or not; empty without a header.
  const std::string& declared_version() const { return declared_version_; }
  const XrefMap& xref() const { return xref_.entries; }
  const PdfDict& trailer() const { return xref_.trailer; }
  const SourceSecurity& security() const { return security_; }
  const PdfObject& encrypt_dict() const { return encrypt_; }
  const PdfObject& catalog() const { return catalog_; }
  const std::vector<PageInfo>& pages() const { return pages_; }
  const SourceForm& form() const { return form_; }
  const SourceNames& names() const { return names_; }
  // Pages and the /Pages nodes above them: copies never follow a reference to one.
  bool IsPageTreeObject(ObjectId id) const { return page_tree_.count(id) != 0; }
  // The largest decoded size of one stream (and of a page's contents together): 1100
  // times the file size, which one Flate layer cannot exceed, never below 1 MiB and
  // never above 128 MiB, so a small file never costs gigabytes.
  std::size_t decode_cap() const { return decode_cap_; }

 private:
  int Start();
  int Parse();
  int ParseHeader();
  // Records why the file is refused; returns `code`.
  int Refuse(int code, SourceFault fault, std::string detail);
  bool LoadUncached(ObjectId id, const XrefEntry& entry, PdfObject& out);
  // Records why `id` cannot be read; returns false. The first fault is kept, except that
  // a damaged entry (`entry`) takes the place of an object that did not parse.
  bool Unreadable(ObjectId id, const std::string& why, bool entry = true);
  std::string EntryOutsideFile(std::uint64_t offset) const;
  // Reads the "n g obj" where an in-use entry points: true when it is the entry's own
  // number and generation, else the entry does not hold (recorded for `id`).
  bool ListedHeaderFound(ObjectId id, const XrefEntry& entry, ObjectParser& parser);
  bool LoadFromObjectStream(ObjectId id, const XrefEntry& entry, PdfObject& out);
  // Follows references (a bounded chain) from `value`: true with the direct value (null
  // when the chain ends nowhere), false when an object on the way cannot be read.
  bool Follow(const PdfObject& value, PdfObject& out);
  bool ReadStreamData(ObjectId id, PdfObject& dict, std::size_t after_keyword);
  void DecryptStrings(ObjectId id, PdfObject& value, int depth);

  struct ObjectStream {
    bool valid = false;
    std::string fault;  // why it cannot be read, when not valid
    std::string data;
    std::size_t first = 0;
    std::vector<std::pair<std::uint32_t, std::size_t>> offsets;  // object number, offset from /First
    std::unordered_map<std::uint32_t, std::size_t> index_of;     // object number -> first index
  };
  const ObjectStream& GetObjectStream(std::uint32_t num);

  std::string path_;
  std::string owned_;      // the file's bytes, or those given to OpenData
  std::string_view data_;  // owned_
  std::size_t header_offset_ = 0;
  std::size_t decode_cap_ = 0;
  std::string version_;
  std::string declared_version_;
  SourceFault fault_ = SourceFault::kNone;
  std::string fault_detail_;
  ObjectId read_fault_id_;
  std::string read_fault_reason_;
  bool read_fault_entry_ = false;
  XrefResult xref_;
  SourceSecurity security_;
  ObjectId encrypt_id_;
  PdfObject encrypt_;
  PdfObject catalog_;
  std::vector<PageInfo> pages_;
  SourceForm form_;
  SourceNames names_;
  std::set<ObjectId> page_tree_;
  std::unordered_map<std::uint32_t, PdfObject> cache_;
  std::size_t cache_bytes_ = 0;  // estimated
  std::set<std::uint32_t> loading_;
  std::map<std::uint32_t, ObjectStream> object_streams_;
  std::map<std::uint32_t, std::uint64_t> object_stream_use_;  // number -> last use
  std::uint64_t use_clock_ = 0;
  std::unique_ptr<KeywordFinder> endstream_finder_;
};

}  // namespace FOLIANT
