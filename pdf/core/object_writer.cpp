#include "core/object_writer.h"

#include <cerrno>
#include <utility>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/file_io.h"
#include "core/object_streams/object_stream_writer.h"
#include "core/output_sink.h"
#include "core/serializer.h"

namespace docforge {
namespace {

constexpr const char* kFilterNames[] = {"",          "LZWDecode",   "RunLengthDecode",
                                        "CCITTFaxDecode", "CCITTFaxDecode", "DCTDecode",
                                        "FlateDecode", "ASCII85Decode", "JPXDecode"};

int32_t ObjectStreamGroup(const DocumentContext& ctx, int32_t kind) {
  return ObjectStreamGroupOf(ctx, kind);
}

// "number generation obj" (or the start of an object-stream member) for the current
// request, and its end.
ErrorCode BeginObject(DocumentContext& ctx) {
  if (ctx.request.group >= 2) {
    BeginObjectStreamMember(ctx);  // nothing reaches the file until its stream is written
    return kOk;
  }
  // An object starts on a line of its own, so its offset points at its number.
  if (ctx.column != 0) {
    if (ErrorCode rc = PutNewline(ctx)) return rc;
  }
  int64_t position = FileTell(ctx.output.get());
  if (position < 0) return RecordWriteError(ctx, SystemErrorText(errno));
  uint32_t number = ctx.request.number;
  if (number >= ctx.xref.size()) ctx.xref.resize(size_t{number} + 1);
  ctx.xref[number] = {static_cast<uint64_t>(position), ctx.request.generation, XrefType::kInUse};
  if (ErrorCode rc = PutInteger(ctx, number)) return rc;
  if (ErrorCode rc = PutInteger(ctx, ctx.request.generation)) return rc;
  return PutKeyword(ctx, "obj", KeywordMode::kSeparatedLine);
}

ErrorCode EndObject(DocumentContext& ctx) {
  if (ctx.flags & kObjectStreamMember) {
    EndObjectStreamMember(ctx);
    return kOk;
  }
  return PutKeyword(ctx, "endobj", KeywordMode::kSeparatedLine);
}

// The one place objects reach the file: each object is written whole, from its number to
// "endobj", with everything it writes going into it; an object asked for meanwhile waits
// on the request stack and follows it, the last request first. Page content is collected
// in memory and written through here too, so no object ever begins inside another.
ErrorCode RunWriterLoop(DocumentContext& ctx) {
  if (ctx.flags & kObjectOpen) {
    try {
      ctx.request_stack.push_back(ctx.request);
    } catch (const std::bad_alloc&) {
      return kMemoryNotEnough;
    }
    return kOk;
  }
  constexpr uint32_t kObjectOutput = kObjectOpen | kFlateActive | kEncryptCollect | kObjectStreamMember;
  // The output the objects interrupt (a page's content, a capture) goes on afterwards
  // with its own separators; each object starts on a line of its own.
  const int32_t interrupted_column = ctx.column;
  ctx.column = 0;
  ErrorCode result = kOk;
  for (;;) {
    if (ctx.request.writer) {
      ctx.flags |= kObjectOpen;
      ObjectBodyWriter writer = std::move(ctx.request.writer);
      result = BeginObject(ctx);
      if (result == kOk) result = writer(ctx);
      if (result == kOk) result = EndObject(ctx);
      // Nothing of an object, finished or failed, routes later output.
      ctx.flags &= ~kObjectOutput;
      if (result != kOk) {
        // A failed object ends the queue: the objects waiting behind it are not written,
        // and no later call runs a writer whose data its caller may have freed since.
        ctx.request_stack.clear();
        ctx.column = interrupted_column;
        return result;
      }
    }
    if (ctx.request_stack.empty()) {
      ctx.column = interrupted_column;
      return result;
    }
    ctx.request = std::move(ctx.request_stack.back());
    ctx.request_stack.pop_back();
  }
}

}  // namespace

FilterList ContentFilters(const DocumentContext& ctx) {
  FilterList filters;
  if (ctx.compression_mode == 1) {
    filters.push_back(StreamFilter::kFlate);
    if (ctx.ascii_filter) filters.push_back(StreamFilter::kASCII85);
  }
  return filters;
}

const char* FilterName(StreamFilter filter) {
  auto i = static_cast<size_t>(filter);
  return i < std::size(kFilterNames) ? kFilterNames[i] : "";
}

void StreamRecord::Reset() {
  length = length1 = length2 = length3 = 0;
  name.clear();
  subtype.clear();
  filters.clear();
  decode_parms.clear();
  second_text.clear();
  ffilter.clear();
  fdecode_parms.clear();
  entries = nullptr;
}

void StreamRecord::Clear() {
  data.clear();
  data.shrink_to_fit();
  filters.clear();
}

namespace {

// Number 0 is the head of the free list, whatever is made before pl_OpenPdf: a function
// or colour space defined before the open must not take it.
void KeepFreeHead(DocumentContext& ctx) {
  if (ctx.xref.empty()) ctx.xref.push_back(XrefEntry{0, 65535, XrefType::kFree});
}

}  // namespace

uint32_t NewObjectNumber(DocumentContext& ctx) {
  KeepFreeHead(ctx);
  ctx.xref.push_back(XrefEntry{});
  return static_cast<uint32_t>(ctx.xref.size() - 1);
}

void ReserveObjectNumbers(DocumentContext& ctx, uint32_t count) {
  KeepFreeHead(ctx);
  ctx.xref.resize(ctx.xref.size() + count);
}

uint32_t ObjectCount(const DocumentContext& ctx) { return static_cast<uint32_t>(ctx.xref.size()); }

void ReleaseObjectNumbers(DocumentContext& ctx, uint32_t count) {
  if (ctx.xref.size() > count) ctx.xref.resize(count);
}

uint32_t PageObjectNumber(DocumentContext& ctx, uint32_t page_index) {
  auto it = ctx.page_map.find(page_index);
  if (it != ctx.page_map.end()) return it->second;
  uint32_t number = NewObjectNumber(ctx);
  ctx.page_map.emplace(page_index, number);
  return number;
}

ErrorCode WriteObject(DocumentContext& ctx, int32_t kind, uint32_t number, ObjectBodyWriter writer,
                      uint32_t generation) {
  WriteRequest saved;
  saved.number = ctx.request.number;
  saved.generation = ctx.request.generation;
  saved.outer_number = ctx.request.outer_number;
  saved.outer_generation = ctx.request.outer_generation;
  saved.group = ctx.request.group;

  ctx.request = WriteRequest{};
  ctx.request.outer_number = saved.number;
  ctx.request.outer_generation = saved.generation;
  ctx.request.number = number;
  ctx.request.generation = generation;
  ctx.request.writer = std::move(writer);
  if (kind >= 1001) ctx.request.group = ObjectStreamGroup(ctx, kind);

  if (ErrorCode rc = RunWriterLoop(ctx)) return rc;
  ctx.request.number = saved.number;
  ctx.request.generation = saved.generation;
  ctx.request.outer_number = saved.outer_number;
  ctx.request.outer_generation = saved.outer_generation;
  ctx.request.group = saved.group;
  return kOk;
}

ErrorCode PutReference(DocumentContext& ctx, uint32_t number, uint32_t generation) {
  if (ErrorCode rc = PutInteger(ctx, number)) return rc;
  if (ErrorCode rc = PutInteger(ctx, generation)) return rc;
  return PutKeyword(ctx, "R", KeywordMode::kSeparated);
}

ErrorCode PutFilterArray(DocumentContext& ctx, const FilterList& filters) {
  if (filters.empty()) return kOk;
  if (ErrorCode rc = PutName(ctx, "Filter")) return rc;
  bool array = filters.size() > 1;
  if (array) {
    if (ErrorCode rc = PutKeyword(ctx, "[", KeywordMode::kSeparated)) return rc;
  }
  for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
    if (ErrorCode rc = PutName(ctx, FilterName(*it))) return rc;
  }
  return array ? PutKeyword(ctx, "]", KeywordMode::kSeparated) : kOk;
}

namespace {

// The dictionary's end, "stream" and its line feed; the data starts at the position after.
ErrorCode PutStreamKeyword(DocumentContext& ctx, int64_t* data_start) {
  if (ErrorCode rc = PutKeyword(ctx, ">>", KeywordMode::kSeparatedLine)) return rc;
  if (ErrorCode rc = OutWrite(ctx, "stream\n", 7)) return rc;
  ctx.column = 0;
  *data_start = FileTell(ctx.output.get());
  return kOk;
}

// "endstream" on a line of its own: readers expect an end-of-line marker before it.
ErrorCode PutEndStream(DocumentContext& ctx) {
  if (ErrorCode rc = PutNewline(ctx)) return rc;
  return PutKeyword(ctx, "endstream", KeywordMode::kSeparatedLine);
}

ErrorCode PutTextEntry(DocumentContext& ctx, const char* key, const std::string& text) {
  if (text.empty()) return kOk;
  if (ErrorCode rc = PutName(ctx, key)) return rc;
  return PutKeyword(ctx, text, KeywordMode::kSeparatedLine);
}

}  // namespace

ErrorCode BeginFilteredStream(DocumentContext& ctx, WriteRequest& length_request,
                              int64_t* data_start, const FilterList& filters) {
  *data_start = 0;
  if (ErrorCode rc = PutName(ctx, "Length")) return rc;
  length_request.number = NewObjectNumber(ctx);
  if (ErrorCode rc = PutReference(ctx, length_request.number, length_request.generation)) return rc;
  if (ErrorCode rc = PutNewline(ctx)) return rc;
  if (ErrorCode rc = PutFilterArray(ctx, filters)) return rc;
  return PutStreamKeyword(ctx, data_start);
}

ErrorCode EndFilteredStream(DocumentContext& ctx, const WriteRequest& length_request,
                            int64_t data_start) {
  ctx.pending_length = FileTell(ctx.output.get()) - data_start;
  if (ErrorCode rc = PutEndStream(ctx)) return rc;
  // The stream's own object is still open, so the /Length object is queued and, as the
  // last request, follows it directly.
  int64_t length = ctx.pending_length;
  return WriteObject(
      ctx, kKindStreamLength, length_request.number,
      [length](DocumentContext& c) {
        if (ErrorCode rc = PutInteger(c, length)) return rc;
        return PutNewline(c);
      },
      length_request.generation);
}

namespace {

// "stream", the bytes as they are (encrypted when encryption is on) and "endstream".
ErrorCode PutStreamBody(DocumentContext& ctx, const uint8_t* data, size_t count) {
  int64_t data_start;
  if (ErrorCode rc = PutStreamKeyword(ctx, &data_start)) return rc;
  const bool encrypt = EncryptionOn(ctx);
  if (encrypt) {
    if (ErrorCode rc = BeginEncryptBuffer(ctx)) return rc;
  }
  ErrorCode rc = OutWrite(ctx, data, count);
  if (encrypt) {
    ErrorCode enc = EncryptBuffered(ctx, EncryptedForm::kRaw);
    if (rc == kOk) rc = enc;
  }
  if (rc != kOk) return rc;
  return PutEndStream(ctx);
}

}  // namespace

ErrorCode WriteStreamRecord(DocumentContext& ctx, StreamRecord& record) {
  auto entry = [&](const char* key, int64_t value) -> ErrorCode {
    if (ErrorCode rc = PutName(ctx, key)) return rc;
    if (ErrorCode rc = PutInteger(ctx, value)) return rc;
    return PutNewline(ctx);
  };
  if (ErrorCode rc = PutKeyword(ctx, "<<", KeywordMode::kSeparatedLine)) return rc;
  if (record.entries) {
    if (ErrorCode rc = record.entries(ctx)) return rc;
  }
  if (ErrorCode rc = entry("Length", static_cast<int64_t>(record.data.size()))) return rc;
  if (!record.subtype.empty()) {
    if (ErrorCode rc = PutName(ctx, "Subtype")) return rc;
    if (ErrorCode rc = PutName(ctx, record.subtype)) return rc;
    if (ErrorCode rc = PutNewline(ctx)) return rc;
  }
  const std::pair<const char*, int32_t> lengths[] = {
      {"Length1", record.length1}, {"Length2", record.length2}, {"Length3", record.length3}};
  for (const auto& [key, value] : lengths) {
    if (value > 0) {
      if (ErrorCode rc = entry(key, value)) return rc;
    }
  }
  if (ErrorCode rc = PutTextEntry(ctx, "DecodeParms", record.decode_parms)) return rc;
  if (ErrorCode rc = PutTextEntry(ctx, "FDecodeParms", record.fdecode_parms)) return rc;
  if (!record.ffilter.empty()) {
    if (ErrorCode rc = PutName(ctx, "FFilter")) return rc;
    if (ErrorCode rc = PutName(ctx, record.ffilter)) return rc;
  }
  if (ErrorCode rc = PutFilterArray(ctx, record.filters)) return rc;
  record.filters.clear();
  return PutStreamBody(ctx, record.data.data(), record.data.size());
}

ErrorCode WriteStreamObject(DocumentContext& ctx, const uint8_t* data, size_t count,
                            const FilterList& filters, FlateRoute route) {
  WriteRequest length_request;
  int64_t data_start;
  if (ErrorCode rc = BeginFilteredStream(ctx, length_request, &data_start, filters)) return rc;
  bool flate = false;
  for (StreamFilter f : filters) flate = flate || f == StreamFilter::kFlate;
  const bool streaming = flate && route == FlateRoute::kZlib;
  bool encrypt = EncryptionOn(ctx);
  if (streaming) {
    if (ErrorCode rc = DeflateBegin(ctx)) return rc;
  }
  if (encrypt) {
    if (ErrorCode rc = BeginEncryptBuffer(ctx)) return rc;
  }
  ErrorCode rc = flate && !streaming ? WriteDeflatedWhole(ctx, data, count) : OutWrite(ctx, data, count);
  if (streaming && rc == kOk) rc = DeflateEnd(ctx);
  if (encrypt) {
    ErrorCode enc = EncryptBuffered(ctx, EncryptedForm::kRaw);
    if (rc == kOk) rc = enc;
  }
  if (rc != kOk) return rc;
  return EndFilteredStream(ctx, length_request, data_start);
}

ErrorCode WriteEncodedStreamObject(DocumentContext& ctx, const uint8_t* data, size_t count,
                                   const FilterList& filters) {
  if (ErrorCode rc = PutName(ctx, "Length")) return rc;
  if (ErrorCode rc = PutInteger(ctx, static_cast<int64_t>(count))) return rc;
  if (ErrorCode rc = PutNewline(ctx)) return rc;
  if (ErrorCode rc = PutFilterArray(ctx, filters)) return rc;
  return PutStreamBody(ctx, data, count);
}

}  // namespace docforge
