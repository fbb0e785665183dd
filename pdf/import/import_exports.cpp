// pl_ImpPdf_* exports. Every call but pl_ImpPdf_Initial takes a handle this document
// handed out (3027 otherwise); after a handle's first failure every call but
// pl_ImpPdf_Finish returns that failure again.
#include <string>

#include "core/handle.h"
#include "core/page_geometry.h"
#include "foliant_page.h"
#include "import/imported_page.h"

using namespace docforge;

namespace {

// A refusal before anything was written leaves the document as good as it was: the code
// is returned (and kept by the import handle), but the document's codes stay what they
// were, so the close does not count it as a failure of the file (a watermark that cannot
// be imported must not cost the user's document). The refusal's message stays readable.
template <typename Body>
int RunWithoutSpoiling(DocumentContext& ctx, const bool* writing, Body&& body) {
  // Both codes are saved before the body runs, so a refusal can be rolled back to exactly the
  // state the document had before this call.
  const ErrorCode before = ctx.last_error;
  const ErrorCode first_before = ctx.first_error;
  const int rc = RunExport(ctx, body);
  // Two kinds of failure stay counted against the document: running out of memory, and any failure
  // after a placement has begun writing (writing set). Every other refusal is undone here, though
  // its code is still returned.
  if (rc != kOk && rc != kMemoryNotEnough && !(writing && *writing)) {
    ctx.last_error = before;
    // Removes from the document's count every failure recorded after first_before, so the close
    // sees only the failures that came before this call.
    UncountSince(ctx, first_before);
  }
  return rc;
}

// Runs `body` on a live handle whose sticky error is clear.
template <typename Body>
int RunImport(PL_HANDLE handle, PL_IMPORT import, Body&& body) {
  // A null handle has no context to record into, so the code is returned without being recorded.
  if (!handle) return kEmptyPointer;
  DocumentContext& ctx = Context(handle);
  ImportedPage* page = FindImport(ctx, import);
  // Cleared before each call, so a flag left set by an earlier placement cannot keep this call's
  // refusal counted.
  if (page) page->writing = false;
  // A handle this document did not hand out gives a null writing pointer, so its refusal is always
  // rolled back.
  return RunWithoutSpoiling(ctx, page ? &page->writing : nullptr, [&]() -> ErrorCode {
    if (!page) return RecordCodeError(ctx, kEmptyPointer);
    // Once a handle has failed, every call through here gives back the first failure with its
    // original message instead of running the body.
    if (page->sticky) return RepeatImportError(ctx, *page);
    return body(ctx, *page);
  });
}

}  // namespace

extern "C" {

DOCFORGE_API int pl_ImpPdf_Initial(PL_HANDLE handle, const char* path, PL_IMPORT* import) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  if (!handle) return kEmptyPointer;
  DocumentContext& ctx = Context(handle);
  // Passing no writing flag means any refusal while opening, such as an unreadable or encrypted
  // source, leaves the document's codes as they were.
  return RunWithoutSpoiling(ctx, nullptr, [&]() -> ErrorCode {
    if (!path || !import) return RecordCodeError(ctx, kEmptyPointer);
    ImportedPage* page = nullptr;
    if (ErrorCode rc = OpenImport(ctx, path, &page)) return rc;
    *import = reinterpret_cast<PL_IMPORT>(page);
    return kOk;
  });
}

DOCFORGE_API int pl_ImpPdf_Check(PL_HANDLE handle, PL_IMPORT import) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  return RunImport(handle, import, [](DocumentContext& ctx, ImportedPage& page) -> ErrorCode { return CheckImport(ctx, page); });
}

DOCFORGE_API int pl_ImpPdf_GetPgCount(PL_HANDLE handle, PL_IMPORT import, uint32_t* count) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  return RunImport(handle, import, [&](DocumentContext& ctx, ImportedPage& page) -> ErrorCode {
    if (!count) return RecordCodeError(ctx, kEmptyPointer);
    *count = page.page_count;
    return kOk;
  });
}

DOCFORGE_API int pl_ImpPdf_GetVer(PL_HANDLE handle, PL_IMPORT import, int32_t* level) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  return RunImport(handle, import, [&](DocumentContext& ctx, ImportedPage& page) -> ErrorCode {
    if (!level) return RecordCodeError(ctx, kEmptyPointer);
    *level = page.source_level;
    return kOk;
  });
}

DOCFORGE_API int pl_ImpPdf_GetSecurity(PL_HANDLE handle, PL_IMPORT import, uint32_t out[3]) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  return RunImport(handle, import, [&](DocumentContext& ctx, ImportedPage& page) -> ErrorCode {
    if (!out) return RecordCodeError(ctx, kEmptyPointer);
    // Packs the owner flag into bit 0 and the user flag into bit 8. For example, a source with
    // only a user password gives 0x100, which is 256.
    out[0] = page.owner_flag | (uint32_t{page.user_flag} << 8);
    out[1] = static_cast<uint32_t>(page.permissions);
    // The third slot is always zero.
    out[2] = 0;
    return kOk;
  });
}

DOCFORGE_API int pl_ImpPdf_SetPgNo(PL_HANDLE handle, PL_IMPORT import, uint32_t pageNo) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  return RunImport(handle, import,
                   [&](DocumentContext& ctx, ImportedPage& page) -> ErrorCode { return SelectImportPage(ctx, page, pageNo); });
}

DOCFORGE_API int pl_ImpPdf_GetPgBox(PL_HANDLE handle, PL_IMPORT import, int32_t box, float out[4]) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  return RunImport(handle, import, [&](DocumentContext& ctx, ImportedPage& page) -> ErrorCode {
    if (!out) return RecordCodeError(ctx, kEmptyPointer);
    // A box outside CropBox to ArtBox (1 to 4), for example -1 or 7, reads the MediaBox. All four
    // values are zero until pl_ImpPdf_SetPgNo has filled the boxes.
    const auto& b = page.boxes[box >= kCropBox && box <= kArtBox ? box : kMediaBox];
    for (int i = 0; i < 4; ++i) out[i] = b[i];
    return kOk;
  });
}

DOCFORGE_API int pl_ImpPdf_SetBoxMode(PL_HANDLE handle, PL_IMPORT import, int32_t box) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  return RunImport(handle, import, [&](DocumentContext&, ImportedPage& page) -> ErrorCode {
    // Any value is kept. SelectImportBoxSize reads an out-of-range mode as the MediaBox.
    page.box_mode = box;
    // The region is not recomputed here. pl_ImpPdf_GetPgSize or pl_ImpPdf_SetPgNo applies the new
    // box, and until then pl_ImpPdf_Do places the old region.
    if (box >= kMediaBox && box <= kArtBox)
      page.reader->setBoxOption(static_cast<FOLIANT::CFoliantPage::EBox>(box));
    return kOk;
  });
}

DOCFORGE_API int pl_ImpPdf_GetPgSize(PL_HANDLE handle, PL_IMPORT import, float* width, float* height) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  return RunImport(handle, import, [&](DocumentContext& ctx, ImportedPage& page) -> ErrorCode {
    if (!width || !height) return RecordCodeError(ctx, kEmptyPointer);
    // Overwrites page.region from the chosen box, which discards any region set by pl_ImpPdf_DoEx.
    // A box without area becomes the handle's sticky error.
    if (ErrorCode rc = SelectImportBoxSize(ctx, page)) return rc;
    // The size a viewer shows: pl_ImpPdf_Do places the page turned by its /Rotate, so a
    // page on its side passed back at this size keeps its proportions.
    const bool on_side = ImportTurnsOnSide(page.rotation);
    *width = on_side ? page.region.height : page.region.width;
    *height = on_side ? page.region.width : page.region.height;
    return kOk;
  });
}

DOCFORGE_API int pl_ImpPdf_GetPgRotate(PL_HANDLE handle, PL_IMPORT import, int32_t* degrees) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  return RunImport(handle, import, [&](DocumentContext& ctx, ImportedPage& page) -> ErrorCode {
    if (!degrees) return RecordCodeError(ctx, kEmptyPointer);
    *degrees = page.rotation;
    return kOk;
  });
}

DOCFORGE_API int pl_ImpPdf_Do(PL_HANDLE handle, PL_IMPORT import, float x, float y, float width, float height) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  return RunImport(handle, import, [&](DocumentContext& ctx, ImportedPage& page) -> ErrorCode {
    // Only the y of the placement is converted to the document's coordinate system; the width and
    // height are passed on unchanged.
    if (ctx.flags & kYAxisDown) FlipY(ctx, &y);
    return PlaceImportedPage(ctx, page, x, y, width, height);
  });
}

DOCFORGE_API int pl_ImpPdf_DoEx(PL_HANDLE handle, PL_IMPORT import, float x, float y, float width, float height,
                                float rx, float ry, float rw, float rh) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  return RunImport(handle, import, [&](DocumentContext& ctx, ImportedPage& page) -> ErrorCode {
    if (ctx.flags & kYAxisDown) {
      FlipY(ctx, &y);
      // The region's y is in the same coordinate system as the placement, so it is flipped in the
      // same way.
      FlipY(ctx, &ry);
    }
    // The region stays on the handle for later pl_ImpPdf_Do calls. It is part of the cache key, so
    // a new region writes a new form.
    page.region = {rx, ry, rw, rh};
    return PlaceImportedPage(ctx, page, x, y, width, height);
  });
}

DOCFORGE_API int pl_ImpPdf_Finish(PL_HANDLE handle, PL_IMPORT* import) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  if (!handle) return kEmptyPointer;
  DocumentContext& ctx = Context(handle);
  return RunWithoutSpoiling(ctx, nullptr, [&]() -> ErrorCode {
    // An unknown or already finished handle is refused. Through RunWithoutSpoiling that refusal
    // does not count against the document.
    if (!import || !FindImport(ctx, *import)) return RecordCodeError(ctx, kEmptyPointer);
    // Erasing the entry destroys the ImportedPage and its reader, so FindImport no longer finds
    // the handle; *import is nulled so the caller cannot reuse it.
    Imports(ctx).open.erase(reinterpret_cast<const ImportedPage*>(*import));
    *import = nullptr;
    return kOk;
  });
}

}  // extern "C"
