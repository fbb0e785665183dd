/*
 * Writes the end of the document: the Info object, an Encrypt object when encryption is on, then
 * the cross-reference section and trailer through WriteDocumentFrame. Both object numbers are
 * allotted before the section is written, so the trailer can name them. A classic table is written
 * unless object streams are active. Any offset past ten digits is recorded as a write error.
 */
#include <cinttypes>
#include <cstdio>

#include "core/document_context.h"
#include "core/document_writer.h"
#include "core/error_report.h"
#include "core/file_io.h"
#include "core/object_streams/object_stream_writer.h"
#include "core/output_sink.h"
#include "core/serializer.h"

namespace docforge {
namespace {

// Cross-reference offsets have ten digits.
constexpr uint64_t kMaxXrefOffset = 9999999999ull;

ErrorCode FileTooLarge(DocumentContext& ctx) {
  return RecordWriteError(ctx, u"the file passes the 9,999,999,999 bytes a cross-reference table can address");
}

}  // namespace

std::string XrefLine(uint64_t offset, uint32_t generation, bool in_use) {
  char line[32];
  // Each line is 20 bytes: offset 17, generation 0, in use gives 0000000017 00000 n followed by a
  // space and a newline.
  std::snprintf(line, sizeof line, "%010" PRIu64 " %05u %c \n", offset, generation, in_use ? 'n' : 'f');
  return line;
}

ErrorCode WriteDocumentTail(DocumentContext& ctx) {
  ctx.info = {NewObjectNumber(ctx), 0};
  if (ErrorCode rc = WriteObject(ctx, kKindInfo, ctx.info.number, WriteInfo, 0)) return rc;
  if (EncryptionOn(ctx)) {
    ctx.encrypt = {NewObjectNumber(ctx), 0};
    ErrorCode rc = WriteObject(
        ctx, kKindEncrypt, ctx.encrypt.number,
        [](DocumentContext& c) { return c.security->WriteEncryptDict(c); }, 0);
    if (rc) return rc;
  }
  return WriteDocumentFrame(ctx, [&ctx] {
    return ObjectStreamsActive(ctx) ? WriteXrefStreamSection(ctx) : WriteXrefTable(ctx);
  });
}

ErrorCode WriteXrefTable(DocumentContext& ctx) {
  // The xref keyword must start a fresh line.
  if (ctx.column != 0) {
    if (ErrorCode rc = PutNewline(ctx)) return rc;
  }
  // The offset of the xref keyword, written again after startxref; a failed tell (negative) is
  // reported as too large.
  int64_t start = FileTell(ctx.output.get());
  if (start < 0 || static_cast<uint64_t>(start) > kMaxXrefOffset) return FileTooLarge(ctx);
  if (ErrorCode rc = PutKeyword(ctx, "xref", KeywordMode::kSeparatedLine)) return rc;
  if (ErrorCode rc = PutInteger(ctx, 0)) return rc;
  if (ErrorCode rc = PutInteger(ctx, ObjectCount(ctx))) return rc;
  if (ErrorCode rc = PutNewline(ctx)) return rc;
  std::string lines;
  lines.reserve(ctx.xref.size() * 20);
  for (const XrefEntry& e : ctx.xref) {
    if (e.offset > kMaxXrefOffset) return FileTooLarge(ctx);
    lines += XrefLine(e.offset, e.generation, e.type != XrefType::kFree);
  }
  if (ErrorCode rc = FileOut(ctx, lines.data(), lines.size())) return rc;
  if (ErrorCode rc = OutPrintf(ctx, "trailer\n<<\n/Info %u %u R\n/ID [", ctx.info.number, ctx.info.generation))
    return rc;
  ctx.column = 0;
  // The same file identifier fills both elements of /ID.
  for (int i = 0; i < 2; ++i) {
    if (ErrorCode rc = PutHexString(ctx, ctx.file_id.data(), ctx.file_id.size())) return rc;
  }
  if (ErrorCode rc = OutPrintf(ctx, "]\n")) return rc;
  if (EncryptionOn(ctx)) {
    if (ErrorCode rc = OutPrintf(ctx, "/Encrypt %u %u R\n", ctx.encrypt.number, ctx.encrypt.generation)) return rc;
  }
  // The %%%% in the format prints %%EOF.
  return OutPrintf(ctx, "/Size %u\n/Root %u %u R\n>>\nstartxref\n%" PRId64 "\n%%%%EOF\r\n", ObjectCount(ctx),
                   ctx.catalog.number, ctx.catalog.generation, start);
}

}  // namespace docforge
