// CSourFile: one source PDF held in memory: its header, cross-reference map, trailer,
// security handler, catalog and page list, and the objects read from it (object streams
// decoded once, in memory).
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

// A leaf page and the attributes it inherits from its own ancestors (raw values, so a
// reference stays a reference).
struct PageInfo {
  ObjectId id;
  PdfObject dict;
  PdfObject media_box, crop_box, rotate, resources;
};

class CSourFile {
 public:
  explicit CSourFile(std::string path);
  ~CSourFile();
  CSourFile(const CSourFile&) = delete;
  CSourFile& operator=(const CSourFile&) = delete;

  // Reads the file and parses it: 0, 1000 or 1001 (8001 for an unreadable catalog).
  int Open();
  // The same on bytes already in memory (tests and fuzzing).
  int OpenData(std::string data);

  // The object (id); true with null for a missing or free entry or another identity at
  // the offset; false when the object is there but cannot be parsed.
  bool LoadObject(ObjectId id, PdfObject& out);
  // Follows references (a bounded chain) to a direct value; null when it ends nowhere.
  PdfObject Resolve(const PdfObject& value);
  // The decoded data of a stream object; 0 or a filter code.
  int DecodeStream(const PdfObject& stream, std::string& out);

  std::string_view data() const { return data_; }
  std::size_t header_offset() const { return header_offset_; }
  const std::string& version() const { return version_; }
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
  // The largest decoded size of one stream, a multiple of the file size.
  std::size_t decode_cap() const { return decode_cap_; }

 private:
  int Parse();
  bool LoadUncached(ObjectId id, const XrefEntry& entry, PdfObject& out);
  bool LoadFromObjectStream(ObjectId id, const XrefEntry& entry, PdfObject& out);
  bool ReadStreamData(ObjectId id, PdfObject& dict, std::size_t after_keyword);
  void DecryptStrings(ObjectId id, PdfObject& value, int depth);

  struct ObjectStream {
    bool valid = false;
    std::string data;
    std::size_t first = 0;
    std::vector<std::pair<std::uint32_t, std::size_t>> offsets;  // object number, offset from /First
    std::unordered_map<std::uint32_t, std::size_t> index_of;     // object number -> first index
  };
  const ObjectStream& GetObjectStream(std::uint32_t num);

  std::string path_;
  std::string data_;
  std::size_t header_offset_ = 0;
  std::size_t decode_cap_ = 0;
  std::string version_;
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
  std::set<std::uint32_t> loading_;
  std::map<std::uint32_t, ObjectStream> object_streams_;
  std::unique_ptr<KeywordFinder> endstream_finder_;
};

}  // namespace FOLIANT
