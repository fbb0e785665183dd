/*
 * Writes object streams and the cross-reference stream. Members open with BeginObjectStreamMember,
 * and their bytes collect in the builder until EndObjectStreamMember. FlushObjectStreams turns the
 * collected members into ObjStm objects and points each member's xref entry at its stream and
 * index. WriteXrefStreamSection does a last flush, then writes the binary xref table as an object
 * and closes the file with startxref and %%EOF.
 */
#include "core/object_streams/object_stream_writer.h"

#include <cerrno>
#include <cinttypes>
#include <memory>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/file_io.h"
#include "core/flate_encoder.h"
#include "core/object_streams/object_stream_builder.h"
#include "core/object_streams/xref_stream.h"
#include "core/output_sink.h"
#include "core/serializer.h"

namespace docforge {
namespace {

// The body of one object stream. Its members' cross-reference entries point into it
// from the moment the stream object begins.
ErrorCode WriteObjectStream(DocumentContext& ctx, const ObjectStreamRecord& record) {
  // The stream's own number comes from the current request, which WriteObject set up for this
  // object.
  const std::uint32_t stream = ctx.request.number;
  for (std::size_t i = 0; i < record.numbers.size(); ++i) {
    const std::uint32_t member = record.numbers[i];
    if (member >= ctx.xref.size()) ctx.xref.resize(std::size_t{member} + 1);
    // A compressed entry keeps the stream number in the offset field and the member's position in
    // the generation field.
    ctx.xref[member] = {stream, static_cast<std::uint32_t>(i), XrefType::kCompressed};
  }
  if (ErrorCode rc = PutKeyword(ctx, "<<", KeywordMode::kSeparatedLine)) return rc;
  if (ErrorCode rc = PutName(ctx, "Type")) return rc;
  if (ErrorCode rc = PutName(ctx, "ObjStm")) return rc;
  if (ErrorCode rc = PutNewline(ctx)) return rc;
  if (ErrorCode rc = PutName(ctx, "N")) return rc;
  if (ErrorCode rc = PutInteger(ctx, static_cast<std::int64_t>(record.numbers.size()))) return rc;
  if (ErrorCode rc = PutNewline(ctx)) return rc;
  if (ErrorCode rc = PutName(ctx, "First")) return rc;
  if (ErrorCode rc = PutInteger(ctx, record.first)) return rc;
  if (ErrorCode rc = PutNewline(ctx)) return rc;
  FilterList filters;
  // The Flate filter is added only in compression mode 1, and ASCII85 is added on top only when
  // the ASCII filter is on.
  if (ctx.compression_mode == 1) {
    filters.push_back(StreamFilter::kFlate);
    if (ctx.ascii_filter) filters.push_back(StreamFilter::kASCII85);
  }
  return WriteStreamObject(ctx, record.data.data(), record.data.size(), filters);
}

// The cross-reference stream's own object: it lists every entry, itself included.
ErrorCode WriteXrefStream(DocumentContext& ctx) {
  // /Index [0 count] declares one run that covers every object number from 0.
  const auto count = static_cast<std::uint32_t>(ctx.xref.size());
  if (ErrorCode rc = OutPrintf(ctx, "<</Type /XRef /Size %u /Index[0 %u] /Info %u %u R\n/ID[", count,
                               count, ctx.info.number, ctx.info.generation)) {
    return rc;
  }
  // Both /ID entries are the same file identifier.
  for (int i = 0; i < 2; ++i) {
    if (ErrorCode rc = PutHexString(ctx, ctx.file_id.data(), ctx.file_id.size())) return rc;
  }
  if (ErrorCode rc = OutPrintf(ctx, "]\n/Root %u %u R ", ctx.catalog.number, ctx.catalog.generation)) return rc;
  if (EncryptionOn(ctx)) {
    if (ErrorCode rc = OutPrintf(ctx, "/Encrypt %u %u R ", ctx.encrypt.number, ctx.encrypt.generation)) return rc;
  }
  // The widths are measured after the final flush, so the compressed entries' stream numbers and
  // indexes count too.
  const int width = XrefOffsetWidth(ctx.xref);
  const int generation_width = XrefGenerationWidth(ctx.xref);
  std::vector<std::uint8_t> data = BuildXrefStreamData(ctx.xref, width, generation_width);
  if (ErrorCode rc = OutPrintf(ctx, "/W[1 %d %d]", width, generation_width)) return rc;
  // Only Flate is applied here; unlike object streams, this stream never gets ASCII85.
  if (ctx.compression_mode == 1) {
    if (ErrorCode rc = PutFilterArray(ctx, {StreamFilter::kFlate})) return rc;
    std::vector<std::uint8_t> compressed;
    if (FlateCompress(data.data(), data.size(), &compressed) != kEncoderOk) {
      return RecordCodeError(ctx, kFlateCompression);
    }
    data.swap(compressed);
  }
  if (ErrorCode rc = OutPrintf(ctx, " /Length %zu\n>>\n", data.size())) return rc;
  // The printed text ended with a newline, so the column is reset to the line start before the
  // keyword.
  ctx.column = 0;
  if (ErrorCode rc = PutKeyword(ctx, "stream", KeywordMode::kSeparatedLine)) return rc;
  // Straight to the file: the cross-reference stream is never encrypted.
  if (ErrorCode rc = FileWrite(ctx, data.data(), 1, data.size(), ctx.output.get())) return rc;
  if (ErrorCode rc = PutNewline(ctx)) return rc;
  return PutKeyword(ctx, "endstream", KeywordMode::kSeparatedLine);
}

}  // namespace

bool ObjectStreamsActive(const DocumentContext& ctx) {
  return ctx.object_streams && ctx.version_level == kPdf15;
}

std::int32_t ObjectStreamGroupOf(const DocumentContext& ctx, std::int32_t kind) {
  // Kind 1205 gives group 2; kinds below 1001, or any kind while object streams are off, give 0.
  return ObjectStreamsActive(ctx) && kind >= 1001 ? (kind - 1000) / 100 : 0;
}

void BeginObjectStreamMember(DocumentContext& ctx) {
  const std::uint32_t number = ctx.request.number;
  // The xref table grows to give the member's number a slot, which WriteObjectStream fills later.
  if (number >= ctx.xref.size()) ctx.xref.resize(std::size_t{number} + 1);
  // The stored body pointer points into the group's member vector. It stays valid only until the
  // group gets another member or a flush takes it, so End must come before either.
  ctx.object_stream_member = &ctx.object_stream_builder.AddMember(ctx.request.group, number);
  ctx.flags |= kObjectStreamMember;
}

void EndObjectStreamMember(DocumentContext& ctx) {
  ctx.flags &= ~kObjectStreamMember;
  ctx.object_stream_member = nullptr;
}

ErrorCode FlushObjectStreams(DocumentContext& ctx, bool final) {
  if (ctx.object_stream_builder.empty()) return kOk;
  for (const ObjectStreamMembers& members : ctx.object_stream_builder.TakeStreams(final)) {
    // The lambda holds the record through a shared pointer, so copying the lambda never copies the
    // member bytes.
    auto record = std::make_shared<const ObjectStreamRecord>(BuildObjectStreamRecord(members));
    const std::uint32_t number = NewObjectNumber(ctx);
    ErrorCode rc = WriteObject(
        ctx, kKindObjectStream, number,
        [record](DocumentContext& c) { return WriteObjectStream(c, *record); }, 0);
    if (rc != kOk) return rc;
  }
  return kOk;
}

ErrorCode WriteXrefStreamSection(DocumentContext& ctx) {
  // Every pending member must be in a stream before the xref rows are built, so the final flush
  // comes first.
  if (ErrorCode rc = FlushObjectStreams(ctx, true)) return rc;
  if (ctx.column != 0) {
    if (ErrorCode rc = PutNewline(ctx)) return rc;
  }
  // The offset is taken before the object begins, so startxref points at the xref stream's object
  // header.
  const std::int64_t start = FileTell(ctx.output.get());
  if (start < 0) return RecordWriteError(ctx, SystemErrorText(errno));
  const std::uint32_t number = NewObjectNumber(ctx);
  if (ErrorCode rc = WriteObject(ctx, kKindXrefStream, number, WriteXrefStream, 0)) return rc;
  // In the format, each "%%" prints one percent sign, so "%%%%EOF" writes "%%EOF".
  return OutPrintf(ctx, "startxref\n%" PRId64 "\n%%%%EOF\r\n", start);
}

}  // namespace docforge
