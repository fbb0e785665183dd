// The annotation bracket: pl_Annot_Bgn, pl_Annot_SetCommData and pl_Annot_End.
#include <algorithm>

#include "core/handle.h"
#include "core/number_range.h"
#include "core/page_geometry.h"
#include "interactive/border_style.h"
#include "interactive/interactive_document.h"

namespace docforge {
namespace {

// Records an invalid-parameter error whose detail text names the parameter that was refused.
ErrorCode RecordAnnotParameterError(DocumentContext& ctx, std::u16string_view what) {
  return RecordDetailError(ctx, kInvalidAnnotParameter, kMsgParameterType, what);
}

ErrorCode BeginAnnot(DocumentContext& ctx, int32_t kind, int32_t page) {
  InteractiveDocument& doc = Interactive(ctx);
  KeptPageAnnots* kept = nullptr;
  // Page 0 is the page currently open. It requires that a page be open, for every kind.
  if (page == 0) {
    if (!ctx.page_open)
      return RecordAnnotParameterError(
          ctx, u"LinkStr: page 0 is the open page, and no page is open: call pl_Annot_Bgn between pl_CreatePage "
               u"and pl_ClosePage, or, for a link, give the number of a page closed with pl_ClosePage(handle, 1)");
  } else {
    // Only links may be added to a page after it was closed, and only to a kept one.
    auto it = doc.kept_pages.find(page);
    // This refusal comes before the kind range check. A bad kind aimed at a closed page therefore
    // reports out-of-order, not an invalid kind.
    if (kind != kAnnotLink || it == doc.kept_pages.end()) return RecordCodeError(ctx, kAnnotOutOfOrder);
    kept = &it->second;
  }
  // A negative kind or one at or beyond kAnnotKindCount is refused before any record is created.
  if (kind < 0 || uint32_t(kind) >= kAnnotKindCount)
    return RecordAnnotParameterError(ctx, u"AnnotKind");
  AnnotRecord record;
  record.kind = uint32_t(kind);
  if (kind == kAnnotLink) {
    // A link takes its link object from the document pool when the page is kept, and from the open
    // page's pool otherwise. A null result is reported as out of memory, and no record is added.
    record.link = (kept ? doc.document_links : doc.page_links).Take();
    if (!record.link) return kMemoryNotEnough;
  } else if (ctx.version_level >= AnnotKindLevel(record.kind)) {
    // A kind the document's version does not have keeps no data and writes nothing.
    record.data = std::make_unique<AnnotKindData>();
  }
  // annot_page tells CurrentAnnotRecord where the following set calls go, until pl_Annot_End
  // resets it to 0.
  doc.annot_page = page;
  if (kept) {
    kept->records.push_back(std::move(record));
  } else {
    doc.page_annots.push_back(std::move(record));
    // current_index marks the newest open-page record as the annotation being defined.
    doc.current_index = int32_t(doc.page_annots.size()) - 1;
  }
  return kOk;
}

ErrorCode SetCommonData(DocumentContext& ctx, const AnnotCommonParams* params) {
  if (!params) return RecordCodeError(ctx, kEmptyPointer);
  AnnotRecord* record = nullptr;
  AnnotPlace place;
  if (ErrorCode rc = CurrentAnnotRecord(ctx, &record, &place)) return rc;
  // A rectangle a reader cannot take would leave the annotation unreadable.
  const float* r = params->rect;
  // The rectangle's numbers are checked before any field changes, so a refusal leaves the record
  // as it was.
  if (ErrorCode rc = CheckNumbers(ctx, {r[0], r[1], r[2], r[3]}, kInvalidRange)) return rc;
  AnnotCommon& c = record->common;
  // A link must have a rectangle unless its link object reports IsDestinationEnd. The test uses a
  // scratch AnnotCommon, so a refusal stores nothing.
  if (record->kind == kAnnotLink && !(record->link && record->link->IsDestinationEnd())) {
    AnnotCommon given;
    std::copy(r, r + 4, given.rect.begin());
    if (!given.HasRect()) return RecordAnnotParameterError(ctx, kLinkWithoutRect);
  }
  // Mask bit 2 selects the border. Bit 1 selects the colour and also marks the colour space as
  // device RGB, which makes WriteAnnotCommon write /C.
  if (params->mask & 2) CopyBorder(c.border, params->border);
  if (params->mask & 1) {
    for (int i = 0; i < 4; ++i) c.color[i] = params->color[i];
    c.color_space = PL_CS_DEVICE_RGB;
  }
  // Flags, highlight mode and rectangle are replaced on every call. Contents are replaced only
  // when a pointer is given.
  c.flags = params->flags;
  c.highlight = params->highlight;
  for (int i = 0; i < 4; ++i) c.rect[i] = params->rect[i];
  if (params->contents) c.contents = params->contents;
  // With a downward y axis, both stored y coordinates are flipped after storing, so checks above
  // saw the caller's values.
  if (ctx.flags & kYAxisDown) {
    FlipY(ctx, &c.rect[1]);
    FlipY(ctx, &c.rect[3]);
  }
  return kOk;
}

}  // namespace

ErrorCode CurrentAnnotRecord(DocumentContext& ctx, AnnotRecord** record, AnnotPlace* place) {
  InteractiveDocument& doc = Interactive(ctx);
  // A nonzero annot_page means the current annotation is the last record of that kept page. If
  // that page has none, the open page is not tried and the call is out of order.
  if (doc.annot_page != 0) {
    auto it = doc.kept_pages.find(doc.annot_page);
    if (it != doc.kept_pages.end() && !it->second.records.empty()) {
      *record = &it->second.records.back();
      *place = AnnotPlace::kKeptPage;
      return kOk;
    }
  } else if (ctx.page_open && doc.current_index >= 0 &&
             size_t(doc.current_index) < doc.page_annots.size()) {
    *record = &doc.page_annots[size_t(doc.current_index)];
    *place = AnnotPlace::kOpenPage;
    return kOk;
  }
  return RecordCodeError(ctx, kAnnotOutOfOrder);
}

}  // namespace docforge

using namespace docforge;

extern "C" {

DOCFORGE_API int pl_Annot_Bgn(PL_HANDLE handle, int32_t kind, int32_t pageNo) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return BeginAnnot(ctx, kind, pageNo); });
}

DOCFORGE_API int pl_Annot_SetCommData(PL_HANDLE handle, const AnnotCommonParams* params) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return SetCommonData(ctx, params); });
}

DOCFORGE_API int pl_Annot_End(PL_HANDLE handle) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  if (!handle) return kEmptyPointer;
  // Only the target page is reset. The open page's current_index is left as it was.
  Interactive(Context(handle)).annot_page = 0;
  return kOk;
}

}  // extern "C"
