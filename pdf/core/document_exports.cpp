// Life cycle of a document: pl_Initial, pl_OpenPdf, pl_ClosePdf, pl_Finish.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/document_writer.h"
#include "core/handle.h"
#include "core/number_range.h"
#include "core/page_tree.h"

using namespace docforge;

namespace {

std::atomic<const DocumentContext*> g_null_context{nullptr};

}  // namespace

DocumentContext& docforge::NullHandleContext() {
  static DocumentContext* const null_context = [] {
    auto* made = new DocumentContext;  // lives for the process
    g_null_context.store(made);
    return made;
  }();
  return *null_context;
}

const DocumentContext* docforge::MadeNullHandleContext() noexcept { return g_null_context.load(); }

namespace {

// The file being written goes when a failure was recorded or the document was never
// finished; whatever is at the output path stays as it was.
void RemoveOwnOutput(DocumentContext& ctx) { DiscardOutputFile(&ctx.output_file); }

ErrorCode OpenDocument(DocumentContext& ctx, const char* path, uint8_t flags, float width, float height) {
  // The path is taken whole, however long: a cut path would write another file, and one
  // the system cannot open fails at the open with its name in the message.
  if (!path || !*path) return RecordCodeError(ctx, kEmptyFileName);
  // The root's boxes are written at close; a size no reader takes is refused before any
  // file exists, as every page takes the root's MediaBox unless it sets its own paper.
  if (ErrorCode rc = CheckPageSize(ctx, u"pl_OpenPdf", width, height)) return rc;
  if (ctx.output || ctx.pages) return RecordCodeError(ctx, kEmptyPointer);
  ctx.output_path = path;
  if (ErrorCode rc = OpenOutputFile(ctx, ctx.output_path, &ctx.output, &ctx.output_file)) return rc;
  if (flags & PL_OPEN_Y_DOWN) ctx.flags |= kYAxisDown;
  XrefEntry free_head{static_cast<uint64_t>(FileTell(ctx.output.get())), 65535, XrefType::kFree};
  if (ctx.xref.empty()) ctx.xref.push_back(free_head);
  else ctx.xref[0] = free_head;
  if (ErrorCode rc = WriteDocumentFrame(ctx, [&ctx] { return WriteHeader(ctx); })) return rc;
  if (ErrorCode rc = CreatePagesNode(ctx)) return rc;
  PagesNode& root = *ctx.pages;
  root.media = root.crop = root.bleed = root.trim = root.art = Box{{0, 0, width, height}};
  return SetupEncryption(ctx);
}

// Everything pending, in the order the file needs it, then the document's tail.
ErrorCode WriteDocumentBody(DocumentContext& ctx) {
  // A page, a nested Pages node or a definition still open would give a wrong file.
  if (ctx.page_open || !ctx.pages || ctx.pages->parent || (ctx.flags & kInsideDefinition))
    return RecordCodeError(ctx, kEmptyPointer);
  // Readers refuse a page tree without pages; one blank page of the document's size
  // keeps the file valid.
  if (ctx.page_count == 0) {
    if (ErrorCode rc = CreatePage(ctx)) return rc;
    const Box& size = ctx.pages->media;
    SetPagePaper(ctx, size.v[2] - size.v[0], size.v[3] - size.v[1]);
    if (ErrorCode rc = ClosePage(ctx, false)) return rc;
  }
  if (ErrorCode rc = WritePendingContent(ctx)) return rc;
  InteractiveServices& interactive = *ctx.interactive;
  if (ErrorCode rc = interactive.WriteKeptPageAnnots(ctx)) return rc;
  if (ErrorCode rc = interactive.WritePendingLinkActions(ctx)) return rc;
  if (ErrorCode rc = interactive.WriteKeptAnnotArrays(ctx)) return rc;
  if (ErrorCode rc = ctx.graphics->WriteDocumentResources(ctx)) return rc;
  if (ErrorCode rc = ClosePagesNode(ctx)) return rc;
  if (ErrorCode rc = interactive.ReplayOutlines(ctx)) return rc;
  if (ErrorCode rc = ctx.text->WriteFontResources(ctx)) return rc;
  ctx.catalog = {NewObjectNumber(ctx), 0};
  int32_t kind = EncryptionOn(ctx) ? kKindCatalogEncrypted : kKindCatalog;
  if (ErrorCode rc = WriteObject(ctx, kind, ctx.catalog.number, WriteCatalog, ctx.catalog.generation)) return rc;
  return WriteDocumentTail(ctx);
}

// The close of a document that failed answers with the failure it returns, in that
// failure's own words (its call and what to do), and says that no file came of it.
void ReportNoFileWritten(DocumentContext& ctx, ErrorCode code) {
  constexpr std::u16string_view kNoFile =
      u"no file was written: this failure, the first counted against the document, spoils it (anything already at "
      u"the output path stays as it was)";
  std::u16string message = code == ctx.first_error ? ctx.first_message : ctx.last_message;
  if (message.empty()) message = ErrorMessage(MessageEntryForCode(code));
  // The last line is kept whole however long the failure's own message is.
  message.resize(std::min(message.size(), kMaxMessageUnits - kNoFile.size() - 1));
  ctx.last_message = message + u"\n" + std::u16string(kNoFile);
  ctx.last_error = code;
}

ErrorCode CloseDocument(DocumentContext& ctx) {
  if (!ctx.output) return RecordCodeError(ctx, kEmptyPointer);
  ErrorCode rc = ReportMemoryError(ctx, WriteDocumentBody(ctx));
  StopContentWorkers(ctx);
  ErrorCode closed = FileClose(ctx, &ctx.output);
  if (rc == kOk) rc = closed;
  if (rc == kOk && ctx.first_error == kOk) rc = PlaceOutputFile(ctx, &ctx.output_file, &ctx.placed_file);
  RemoveOwnOutput(ctx);  // nothing is left of a placed file
  // The first failure spoiled the file; later ones followed from it.
  if (ctx.first_error != kOk) rc = ctx.first_error;
  if (rc != kOk) ReportNoFileWritten(ctx, rc);
  ctx.interactive->FreeKeptPageRecords(ctx);
  ctx.pages.reset();
  ctx.text->DocumentClosed(ctx);
  return rc;
}

}  // namespace

extern "C" {

DOCFORGE_API int pl_Initial(PL_HANDLE* handle, int32_t* /*reserved*/) {
  if (!handle) return kEmptyPointer;
  // The context's own members allocate as it is built: out of memory there is no handle.
  DocumentContext* ctx = nullptr;
  try {
    ctx = new (std::nothrow) DocumentContext;
  } catch (const std::bad_alloc&) {
    ctx = nullptr;
  }
  *handle = reinterpret_cast<PL_HANDLE>(ctx);
  if (!ctx) return kMemoryNotEnough;
  ctx->byte_order = 0;
  ResetEncryptionForLevel(*ctx);
  return kOk;
}

DOCFORGE_API int pl_Finish(PL_HANDLE* handle) {
  if (!handle || !*handle) return kOk;
  DocumentContext* ctx = &Context(*handle);
  try {
    if (ctx->first_error != kOk || ctx->output) {
      if (ctx->page_open) {
        std::erase(ctx->targets, &ctx->page.target);
        ctx->interactive->FreePageRecords(*ctx);
        ctx->text->EndPage(*ctx);
      }
      ctx->text->ReleaseFontRecords(*ctx);
      ctx->output.reset();
      RemoveOwnOutput(*ctx);
    }
    ctx->interactive->ReleaseDocumentRecords(*ctx);
  } catch (...) {
  }
  delete ctx;
  return kOk;
}

DOCFORGE_API const char16_t* pl_GetErrorMessage(PL_HANDLE handle) {
  return Context(handle).last_message.c_str();
}

DOCFORGE_API int pl_SetPdfVersion(PL_HANDLE handle, int32_t level) {
  if (int refused = Admit(handle, CallClass::kVersion)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    ErrorCode rc = kOk;
    if (level >= kPdf13 && level <= kPdf15) ctx.version_level = level;
    else
      rc = RecordError(ctx, kInvalidPdfVersion, u"%ls\nthe level is %d: pl_SetPdfVersion takes 0 (PDF 1.3), 1 (PDF 1.4) or 2 (PDF 1.5)",
                       {ErrorMessage(MessageEntryForCode(kInvalidPdfVersion)), level});
    ResetEncryptionForLevel(ctx);
    return rc;
  });
}

DOCFORGE_API int pl_OpenPdf(PL_HANDLE handle, const char* path, uint8_t flags, float width, float height) {
  if (int refused = Admit(handle, CallClass::kOpen)) return refused;
  DocumentContext& ctx = Context(handle);
  const bool had_file = !ctx.output_file.written.empty();
  const int rc = RunExport(ctx, [&] { return OpenDocument(ctx, path, flags, width, height); });
  // A document that did not open leaves no file behind, whichever step after the file's
  // making failed (memory included): nothing more is written to it.
  if (rc != kOk && !had_file) DiscardOutputFile(&ctx.output_file);
  return rc;
}

DOCFORGE_API int pl_ClosePdf(PL_HANDLE handle) {
  if (int refused = Admit(handle, CallClass::kClose)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    ctx.document_closed = true;
    return CloseDocument(ctx);
  });
}

DOCFORGE_API int pl_GetPlacedFile(PL_HANDLE handle, uint64_t* device, uint64_t* inode) {
  if (!handle) return 0;
  const PlacedFile& placed = Context(handle).placed_file;
  if (!placed.known) return 0;
  if (device) *device = uint64_t(placed.device);
  if (inode) *inode = uint64_t(placed.inode);
  return 1;
}

}  // extern "C"
