// Indirect objects: numbering, the cross-reference entries, the one writer loop through
// which every object reaches the file whole (objects asked for while another is being
// written follow it, the last request first), and stream objects with their separate
// /Length objects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

enum class XrefType : uint32_t { kFree = 0, kInUse = 1, kCompressed = 2 };

// One cross-reference record; an object number is the index of its entry.
struct XrefEntry {
  uint64_t offset = 0;  // file offset, or the holding object stream's number
  uint32_t generation = 0;  // generation, or the index inside the object stream
  XrefType type = XrefType::kFree;
};

// Writes an object's body (between "obj" and "endobj").
using ObjectBodyWriter = std::function<ErrorCode(DocumentContext&)>;

struct WriteRequest {
  uint32_t number = 0;
  uint32_t generation = 0;
  uint32_t carried = 0;
  ObjectBodyWriter writer;
  uint32_t outer_number = 0;
  uint32_t outer_generation = 0;
  int32_t group = 0;  // 0 direct; 1 the object is an object stream; 2+ packed into group
};

// Kinds given with every object write. From 1001 an object may go into the object stream
// of group (kind - 1000) / 100; lower kinds are always written directly.
enum ObjectKind : int32_t {
  kKindDrainRequests = 0,
  kKindOpenActionDest = 10,
  kKindOutlineItem = 11,
  kKindStreamLength = 12,
  kKindEncrypt = 13,
  kKindCatalogEncrypted = 14,
  kKindFontFile = 15,
  kKindFormXObject = 23,
  kKindXrefStream = 25,
  kKindPageContent = 26,
  kKindObjectStream = 1100,
  kKindViewerPreferences = 1500,
  kKindNamesRoot = 1501,
  kKindBaseUri = 1502,
  kKindInfo = 1503,
  kKindCatalog = 1504,
  kKindPages = 1900,
  kKindPage = 1901,
};

// Index of a stream filter name.
enum class StreamFilter : int32_t {
  kNone = 0,
  kLZW = 1,
  kRunLength = 2,
  kCCITTFax = 3,
  kCCITTFax2 = 4,
  kDCT = 5,
  kFlate = 6,
  kASCII85 = 7,
  kJPX = 8,
};
using FilterList = std::vector<StreamFilter>;  // in the order the encodings were applied

const char* FilterName(StreamFilter filter);
// The filters of content streams: FlateDecode with stream compression, then ASCII85Decode
// with the ASCII filter as well.
FilterList ContentFilters(const DocumentContext& ctx);

// Description of one stream object.
struct StreamRecord {
  int64_t length = 0;  // data start while the stream is open, its length afterwards
  int32_t length1 = 0, length2 = 0, length3 = 0;
  WriteRequest length_request;  // number and generation of the separate /Length object
  std::string name;
  std::string subtype;
  FilterList filters;
  std::string decode_parms, second_text, ffilter, fdecode_parms;
  std::vector<uint8_t> data;
  // Further dictionary entries, written first (a CMap's /Type, /CMapName and
  // /CIDSystemInfo); none when empty.
  std::function<ErrorCode(DocumentContext&)> entries;

  // Lengths 0, names and texts cleared, filters emptied; the data stays.
  void Reset();
  // Frees the data and empties the filters.
  void Clear();
};

// Appends a free entry and gives its number.
uint32_t NewObjectNumber(DocumentContext& ctx);
void ReserveObjectNumbers(DocumentContext& ctx, uint32_t count);
uint32_t ObjectCount(const DocumentContext& ctx);
// Gives back the numbers taken since ObjectCount was `count`: a refused call that took
// numbers for objects it then did not make, none of them written or referred to yet.
void ReleaseObjectNumbers(DocumentContext& ctx, uint32_t count);
// The object number of a page by its 0-based index, reserved on first use.
uint32_t PageObjectNumber(DocumentContext& ctx, uint32_t page_index);

// Writes the object (number, generation) whole with `writer`, or queues it to follow the
// object being written.
ErrorCode WriteObject(DocumentContext& ctx, int32_t kind, uint32_t number,
                      ObjectBodyWriter writer, uint32_t generation = 0);

ErrorCode PutReference(DocumentContext& ctx, uint32_t number, uint32_t generation);
// "/Filter" with the names from the last applied to the first; nothing for no filter.
ErrorCode PutFilterArray(DocumentContext& ctx, const FilterList& filters);

// The end of a stream dictionary whose other keys the caller wrote; the /Length object
// is queued to follow the stream object.
ErrorCode BeginFilteredStream(DocumentContext& ctx, WriteRequest& length_request,
                              int64_t* data_start, const FilterList& filters);
ErrorCode EndFilteredStream(DocumentContext& ctx, const WriteRequest& length_request,
                            int64_t data_start);

// A whole stream held in memory, with a direct /Length (font files).
ErrorCode WriteStreamRecord(DocumentContext& ctx, StreamRecord& record);

// How a stream held whole is Flate-compressed: in one pass (flate_encoder.h), or through
// zlib's streaming compressor at level 9 where that gives the smaller stream.
enum class FlateRoute { kWhole, kZlib };

// In-memory bytes as the stream of the current object; Flate-compressed when the list
// holds FlateDecode, encrypted when encryption is on.
ErrorCode WriteStreamObject(DocumentContext& ctx, const uint8_t* data, size_t count,
                            const FilterList& filters, FlateRoute route = FlateRoute::kWhole);

// Bytes already encoded for `filters` as the stream of the current object, with a direct
// /Length, since it is known before the dictionary is written; encrypted when encryption
// is on.
ErrorCode WriteEncodedStreamObject(DocumentContext& ctx, const uint8_t* data, size_t count,
                                   const FilterList& filters);

}  // namespace docforge
