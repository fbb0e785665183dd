// The page tree and page boxes.
#include "core/handle.h"
#include "core/number_range.h"
#include "core/page_geometry.h"
#include "core/page_tree.h"

using namespace docforge;

namespace {

// A refusal of the box setters, recorded by the export.
ErrorCode Recorded(DocumentContext& ctx, ErrorCode rc) {
  if (rc != kInvalidRange) return rc == kOk ? kOk : RecordCodeError(ctx, rc);
  return RecordReasonError(ctx, rc,
                           u"an offset is NaN, or the box it grows reaches 2147483648 points or more, which readers do "
                           u"not take: give offsets that are numbers and keep the box below that");
}

}  // namespace

extern "C" {

DOCFORGE_API int pl_CreatePages(PL_HANDLE handle) {
  if (int refused = Admit(handle, CallClass::kCreatePages)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    // Nodes live under the root that pl_OpenPdf makes.
    if (!ctx.pages) return RecordCodeError(ctx, kEmptyPointer);
    // Readers walk the tree down to each page, and some stop at a few dozen levels or fail on
    // the way; a tree within kMaxPagesNesting is one every reader walks.
    int nesting = 0;
    for (const PagesNode* node = ctx.pages.get(); node->parent; node = node->parent.get()) ++nesting;
    if (nesting >= kMaxPagesNesting)
      return RecordReasonError(ctx, kEmptyPointer,
                               FormatMessageText(u"the open Pages node is already %d levels below the root, as deep as "
                                                 u"every reader walks a page tree: close nodes before opening another",
                                                 {kMaxPagesNesting}));
    return CreatePagesNode(ctx);
  });
}

DOCFORGE_API int pl_ClosePages(PL_HANDLE handle) {
  if (int refused = Admit(handle, CallClass::kClosePages)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    // The root is closed by pl_ClosePdf; closing it here would write it twice.
    if (!ctx.pages || !ctx.pages->parent) return RecordCodeError(ctx, kEmptyPointer);
    return ClosePagesNode(ctx);
  });
}

DOCFORGE_API int pl_CreatePage(PL_HANDLE handle) {
  if (int refused = Admit(handle, CallClass::kCreatePage)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return CreatePage(ctx); });
}

DOCFORGE_API int pl_ClosePage(PL_HANDLE handle, int32_t keep) {
  if (int refused = Admit(handle, CallClass::kClosePage)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return ClosePage(ctx, keep != 0); });
}

DOCFORGE_API int pl_SetPagePaper(PL_HANDLE handle, float width, float height) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (ErrorCode rc = CheckPageSize(ctx, u"pl_SetPagePaper", width, height)) return rc;
    return Recorded(ctx, SetPagePaper(ctx, width, height));
  });
}

DOCFORGE_API int pl_SetCropOffset(PL_HANDLE handle, float top, float right, float bottom, float left) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return Recorded(ctx, SetCropOffset(ctx, top, right, bottom, left)); });
}

DOCFORGE_API int pl_SetBleedOffset(PL_HANDLE handle, float top, float right, float bottom, float left) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return Recorded(ctx, SetBleedOffset(ctx, top, right, bottom, left)); });
}

DOCFORGE_API int pl_SetCropBox(PL_HANDLE handle, float x0, float y0, float x1, float y1, int32_t nodeFlag) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    if (ctx.flags & kYAxisDown) {
      // A node's box holds for pages of the node's size, whatever page is open now.
      float width, height;
      if (nodeFlag != 0) GetNodeSize(ctx.pages.get(), &width, &height);
      else GetPageSize(ctx, &width, &height);
      y0 = height - y0;
      y1 = height - y1;
    }
    if (ErrorCode rc = CheckNumbers(ctx, {x0, y0, x1, y1}, kInvalidRange)) return rc;
    Box box{{x0, y0, x1, y1}};
    if (nodeFlag != 0) {
      if (ctx.pages) ctx.pages->crop = box;
    } else if (ctx.page_open) {
      ctx.page.crop = box;
    }
    return kOk;
  });
}

}  // extern "C"
