// Document options that only store values for the structure writers.
#include <algorithm>

#include "core/handle.h"
#include "core/u16_string.h"

using namespace docforge;

namespace {

// Stores a document information text cut to kInfoTextMaxUnits UTF-16 code units; an empty text
// leaves the value stored before unchanged, so a field can be set but not cleared this way.
void StoreInfoText(std::u16string& stored, const char16_t* text) {
  std::u16string_view view = U16View(text);
  if (!view.empty()) stored.assign(view.substr(0, kInfoTextMaxUnits));
}

}  // namespace

extern "C" {

DOCFORGE_API int pl_SetDocInfo(PL_HANDLE handle, const PL_DocInfo* info) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    // A missing info block is recorded as an error, and no field changes.
    if (!info) return RecordCodeError(ctx, kEmptyPointer);
    // Each of the five fields is handled on its own, so one that is left empty keeps the value an
    // earlier call gave it.
    StoreInfoText(ctx.doc_info.author, info->author);
    StoreInfoText(ctx.doc_info.creator, info->creator);
    StoreInfoText(ctx.doc_info.title, info->title);
    StoreInfoText(ctx.doc_info.subject, info->subject);
    StoreInfoText(ctx.doc_info.keywords, info->keywords);
    return kOk;
  });
}

DOCFORGE_API int pl_SetObjOpt(PL_HANDLE handle, int32_t on) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  // Any non-zero value turns object streams on; zero turns them off.
  if (!handle) return kEmptyPointer;
  // Kept whatever the level; the writer uses object streams only at PDF 1.5.
  Context(handle).object_streams = on != 0;
  return kOk;
}

DOCFORGE_API int pl_PutPageModeOpt(PL_HANDLE handle, int32_t mode) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  if (!handle) return kEmptyPointer;
  Context(handle).page_mode = mode;
  return kOk;
}

DOCFORGE_API int pl_PutPageLayoutOpt(PL_HANDLE handle, int32_t layout) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  if (!handle) return kEmptyPointer;
  Context(handle).page_layout = layout;
  return kOk;
}

DOCFORGE_API int pl_PutViewPreferences(PL_HANDLE handle, const PL_ViewerPreferences* prefs) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  if (!handle) return kEmptyPointer;
  DocumentContext& ctx = Context(handle);
  // Missing preferences are recorded as an error, and the stored preferences stay as they were.
  if (!prefs) return RecordCodeError(ctx, kEmptyPointer);
  // All seven values are copied in one assignment, so the call replaces every preference, not only
  // the ones the caller changed.
  ctx.viewer_prefs = {prefs->flags,    prefs->nonFullScreenPageMode, prefs->direction, prefs->viewArea,
                      prefs->viewClip, prefs->printArea,             prefs->printClip};
  return kOk;
}

DOCFORGE_API int pl_PutPageLabelOpt(PL_HANDLE handle, int32_t firstPage, int32_t style,
                                    const char16_t* prefix, int32_t start) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    // The range is keyed by its first page: a later call for the same page replaces the earlier
    // range, and its prefix is cut to kPageLabelPrefixMax units.
    PageLabelRange range{firstPage, style, {}, start};
    range.prefix.assign(U16View(prefix).substr(0, kPageLabelPrefixMax));
    ctx.page_labels.insert_or_assign(firstPage, std::move(range));
    return kOk;
  });
}

DOCFORGE_API int pl_SetBaseUri(PL_HANDLE handle, const char* uri) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    // A null or empty URI leaves the earlier base URI in place.
    if (uri && *uri) ctx.base_uri = uri;
    return kOk;
  });
}

DOCFORGE_API int pl_PutASCIIFilter(PL_HANDLE handle, int32_t on) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  if (!handle) return kEmptyPointer;
  // Any non-zero value adds ASCII85Decode after FlateDecode in the content stream filters.
  Context(handle).ascii_filter = on != 0;
  return kOk;
}

}  // extern "C"
