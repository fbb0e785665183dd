#include "core/page_tree.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/content_stream.h"
#include "core/content_target_stack.h"
#include "core/document_context.h"
#include "core/error_report.h"
#include "core/float_compare.h"
#include "core/number_range.h"
#include "core/object_streams/object_stream_writer.h"
#include "core/output_sink.h"
#include "core/serializer.h"

namespace docforge {

bool Box::IsSet() const {
  return std::any_of(v.begin(), v.end(), [](float c) { return std::fabs(c) > 0.001; });
}

bool Box::Equals(const Box& other) const {
  for (size_t i = 0; i < 4; ++i) {
    if (!FloatEqual(v[i], other.v[i], 3)) return false;
  }
  return true;
}

Box UnionBoxes(const Box& a, const Box& b) {
  auto smaller = [](float x, float y) { return FloatGreater(x, y, 3) ? y : x; };
  auto larger = [](float x, float y) { return FloatGreater(y, x, 3) ? y : x; };
  return Box{{smaller(a.v[0], b.v[0]), smaller(a.v[1], b.v[1]), larger(a.v[2], b.v[2]),
              larger(a.v[3], b.v[3])}};
}

ErrorCode PutBoxArray(DocumentContext& ctx, const Box& box) {
  if (ErrorCode rc = PutKeyword(ctx, "[", KeywordMode::kNoSeparator)) return rc;
  for (float c : box.v) {
    if (ErrorCode rc = PutReal(ctx, c, 3)) return rc;
  }
  if (ErrorCode rc = PutKeyword(ctx, "]", KeywordMode::kNoSeparator)) return rc;
  return PutNewline(ctx);
}

namespace {

struct NamedBox {
  const char* key;
  const Box* box;
  bool unless_equal_to_crop;
};

// MediaBox, CropBox and BleedBox when set; TrimBox and ArtBox when set and not equal to
// the CropBox.
ErrorCode PutBoxes(DocumentContext& ctx, const Box& media, const Box& crop, const Box& bleed,
                   const Box& trim, const Box& art) {
  const NamedBox boxes[] = {{"/MediaBox ", &media, false}, {"/CropBox ", &crop, false},
                            {"/BleedBox ", &bleed, false}, {"/TrimBox ", &trim, true},
                            {"/ArtBox ", &art, true}};
  for (const NamedBox& b : boxes) {
    if (!b.box->IsSet() || (b.unless_equal_to_crop && b.box->Equals(crop))) continue;
    if (ErrorCode rc = OutPrintf(ctx, "%s", b.key)) return rc;
    if (ErrorCode rc = PutBoxArray(ctx, *b.box)) return rc;
  }
  return kOk;
}

ErrorCode WritePagesNode(DocumentContext& ctx, const PagesNode& node) {
  if (ErrorCode rc = OutPrintf(ctx, "<<\n/Type /Pages\n/Kids [")) return rc;
  for (const ObjectRef& kid : node.kids) {
    if (ErrorCode rc = PutReference(ctx, kid.number, kid.generation)) return rc;
  }
  if (ErrorCode rc = OutPrintf(ctx, "]\n/Count %d\n", node.count)) return rc;
  ctx.column = 0;
  if (ErrorCode rc = PutBoxes(ctx, node.media, node.crop, node.bleed, node.trim, node.art)) return rc;
  if (node.parent_ref.number != 0) {
    if (ErrorCode rc = OutPrintf(ctx, "/Parent %u %u R", node.parent_ref.number, node.parent_ref.generation))
      return rc;
  }
  return OutPrintf(ctx, ">>\n");
}

ErrorCode WritePageObject(DocumentContext& ctx) {
  const PageState& page = ctx.page;
  if (ErrorCode rc = OutPrintf(ctx, "<<\n/Type /Page\n/Parent %u %u R\n/Resources\n", page.parent_ref.number,
                               page.parent_ref.generation))
    return rc;
  ctx.column = 0;
  if (ErrorCode rc = WriteResources(ctx, page.target.resources)) return rc;
  if (ErrorCode rc = PutBoxes(ctx, page.media, page.crop, page.bleed, page.trim, page.art)) return rc;
  if (!page.contents.empty()) {
    if (ErrorCode rc = OutPrintf(ctx, "/Contents [ ")) return rc;
    for (const ObjectRef& c : page.contents) {
      if (ErrorCode rc = OutPrintf(ctx, " %u %u R", c.number, c.generation)) return rc;
    }
    if (ErrorCode rc = OutPrintf(ctx, " ]\n")) return rc;
  }
  if (ErrorCode rc = ctx.interactive->WritePageAnnotsEntry(ctx, ctx.keep_annotations)) return rc;
  ErrorCode rc = OutPrintf(ctx, ">>\n");
  ctx.column = 0;
  return rc;
}

// The end of every page: its annotation records, texts and text-run pieces go.
void FreePageTables(DocumentContext& ctx) {
  ctx.interactive->FreePageRecords(ctx);
  ctx.text->EndPage(ctx);
  ctx.page_texts.Free();
}

float OffsetOrZero(float offset) { return offset < -0.001f ? 0.0f : offset; }

Box GrowAroundTrim(const Box& trim, float top, float right, float bottom, float left) {
  return Box{{trim.v[0] - OffsetOrZero(left), trim.v[1] - OffsetOrZero(bottom),
              trim.v[2] + OffsetOrZero(right), trim.v[3] + OffsetOrZero(top)}};
}

}  // namespace

ErrorCode CreatePagesNode(DocumentContext& ctx) {
  std::unique_ptr<PagesNode> node(new (std::nothrow) PagesNode);
  if (!node) return kMemoryNotEnough;
  node->object = {NewObjectNumber(ctx), 0};
  if (ctx.pages) {
    ctx.pages->kids.push_back(node->object);
    node->parent_ref = ctx.pages->object;
    node->parent = std::move(ctx.pages);
  }
  ctx.pages = std::move(node);
  return kOk;
}

ErrorCode ClosePagesNode(DocumentContext& ctx) {
  // A node closes only between pages (the open page's parent must stay alive) and outside
  // a definition, whose capture would take the node's bytes.
  if (!ctx.pages || ctx.page_open || (ctx.flags & kInsideDefinition)) return RecordCodeError(ctx, kEmptyPointer);
  // The writer may wait on the request stack after the node is popped, so it holds a
  // copy of what it writes.
  auto node = std::make_shared<PagesNode>();
  const PagesNode& current = *ctx.pages;
  node->object = current.object;
  node->media = current.media;
  node->crop = current.crop;
  node->bleed = current.bleed;
  node->trim = current.trim;
  node->art = current.art;
  node->kids = current.kids;
  node->count = current.count;
  node->parent_ref = current.parent_ref;
  ErrorCode rc = WriteObject(
      ctx, kKindPages, node->object.number,
      [node](DocumentContext& c) { return WritePagesNode(c, *node); }, node->object.generation);
  if (rc == kOk) rc = FlushObjectStreams(ctx, /*final=*/false);
  // The root stays: pl_ClosePdf frees it.
  if (ctx.pages->parent) ctx.pages = std::move(ctx.pages->parent);
  return rc;
}

ErrorCode CreatePage(DocumentContext& ctx) {
  // A page begun inside a form or pattern cell would draw into the definition.
  if (!ctx.pages || ctx.page_open || (ctx.flags & kInsideDefinition)) return RecordCodeError(ctx, kEmptyPointer);
  RemoveContentTarget(ctx, &ctx.page.target);
  ctx.page = PageState{};
  PageState& page = ctx.page;
  InitTargetGraphicsState(page.target);
  ctx.text->BeginPage(ctx);
  PushContentTarget(ctx, &page.target);
  page.object = {PageObjectNumber(ctx, static_cast<uint32_t>(ctx.page_index)), 0};
  page.parent = ctx.pages.get();
  page.parent_ref = ctx.pages->object;
  for (PagesNode* n = ctx.pages.get(); n; n = n->parent.get()) n->count += 1;
  ctx.page_open = true;
  ctx.page_started = true;
  // A page on which nothing is drawn has no /Contents.
  OpenPageContent(ctx);
  ctx.page_count += 1;
  return kOk;
}

ErrorCode ClosePage(DocumentContext& ctx, bool keep_annotations) {
  // A form or pattern cell still being defined would lose its content and leave the
  // page's stream unfinished.
  if (!ctx.page_open || (ctx.flags & kInsideDefinition)) return RecordCodeError(ctx, kEmptyPointer);
  PageState& page = ctx.page;
  ErrorCode rc = ClosePageContent(ctx);
  if (rc == kOk) rc = ctx.interactive->WritePageAnnots(ctx);
  if (rc == kOk) {
    page.parent->kids.push_back(page.object);
    ctx.keep_annotations = keep_annotations;
    rc = WriteObject(ctx, kKindPage, page.object.number, WritePageObject, page.object.generation);
  }
  if (rc == kOk) rc = FlushObjectStreams(ctx, /*final=*/false);
  // Also after a failure the page ends, so the next pl_CreatePage starts clean.
  RemoveContentTarget(ctx, &page.target);
  FreePageTables(ctx);
  ctx.page_index += 1;
  ctx.page_open = false;
  return ReportMemoryError(ctx, rc);
}

ErrorCode SetPagePaper(DocumentContext& ctx, float width, float height) {
  if (!IsWritableNumber(width) || !IsWritableNumber(height)) return kInvalidRange;
  // A page without area is no page a reader can show, as for the document's size.
  if (!(width > 0 && height > 0)) return kInvalidRange;
  if (!ctx.page_open) return kOk;
  Box box{{0, 0, width, height}};
  PageState& p = ctx.page;
  p.media = p.crop = p.bleed = p.trim = p.art = box;
  return kOk;
}

namespace {

// The open page's TrimBox; for a page given no paper, the size the document was opened
// with (the root's MediaBox), so offsets grow that paper and never an empty box.
Box PaperOf(const DocumentContext& ctx) {
  if (ctx.page.trim.IsSet()) return ctx.page.trim;
  const PagesNode* root = ctx.pages.get();
  while (root && root->parent) root = root->parent.get();
  return root ? root->media : ctx.page.trim;
}

// Gives a page without paper the document's size before its boxes grow.
void TakeDocumentPaper(DocumentContext& ctx) {
  PageState& p = ctx.page;
  if (!p.trim.IsSet()) p.media = p.crop = p.bleed = p.trim = p.art = PaperOf(ctx);
}

// The box that offsets around the TrimBox give, when every value of it can be written.
// A negative offset counts as 0, however large; one that is no number is refused.
ErrorCode OffsetBox(const DocumentContext& ctx, float top, float right, float bottom, float left, Box* out) {
  for (float v : {top, right, bottom, left})
    if (std::isnan(v)) return kInvalidRange;
  *out = GrowAroundTrim(PaperOf(ctx), top, right, bottom, left);
  for (float v : out->v)
    if (!IsWritableNumber(v)) return kInvalidRange;
  return kOk;
}

}  // namespace

ErrorCode SetCropOffset(DocumentContext& ctx, float top, float right, float bottom, float left) {
  Box grown;
  if (ErrorCode rc = OffsetBox(ctx, top, right, bottom, left, &grown)) return rc;
  if (!ctx.page_open) return kOk;
  TakeDocumentPaper(ctx);
  PageState& p = ctx.page;
  p.crop = p.crop_extent = grown;
  p.media = UnionBoxes(p.bleed_extent, p.crop_extent);
  return kOk;
}

ErrorCode SetBleedOffset(DocumentContext& ctx, float top, float right, float bottom, float left) {
  Box grown;
  if (ErrorCode rc = OffsetBox(ctx, top, right, bottom, left, &grown)) return rc;
  if (!ctx.page_open) return kOk;
  TakeDocumentPaper(ctx);
  PageState& p = ctx.page;
  p.bleed = p.bleed_extent = grown;
  p.media = p.crop = UnionBoxes(p.bleed_extent, p.crop_extent);
  return kOk;
}

ErrorCode WriteResources(DocumentContext& ctx, const ResourceSet& resources) {
  // The dictionary always has its brackets, also when empty.
  if (ErrorCode rc = OutPrintf(ctx, "<<\n")) return rc;
  if (ErrorCode rc = ctx.text->WriteFontResourceEntries(ctx, resources)) return rc;
  if (resources.procsets) {
    static constexpr std::pair<uint8_t, const char*> kProcSets[] = {
        {kProcSetPDF, "/PDF"}, {kProcSetText, "/Text"}, {kProcSetImageB, "/ImageB"},
        {kProcSetImageC, "/ImageC"}, {kProcSetImageI, "/ImageI"}};
    std::string list = "/ProcSet [";
    for (const auto& [bit, name] : kProcSets) {
      if (resources.procsets & bit) list += name;
    }
    list += "]\n";
    if (ErrorCode rc = OutPrintf(ctx, "%s", list.c_str())) return rc;
  }
  if (!resources.images.empty() || !resources.forms.empty() || !resources.widened_forms.empty()) {
    if (ErrorCode rc = OutPrintf(ctx, "/XObject <<\n")) return rc;
    for (const auto& [number, entry] : resources.images) {
      if (ErrorCode rc = OutPrintf(ctx, "/I%d %u %u R ", entry.resource_index, entry.object.number,
                                   entry.object.generation))
        return rc;
    }
    // A form is named by its document-wide number, the name its Do operators use.
    for (const auto& [number, form] : resources.forms) {
      if (ErrorCode rc = OutPrintf(ctx, "/Fm%d %u %u R ", number, form.object.number,
                                   form.object.generation))
        return rc;
    }
    for (const auto& [copy, object] : resources.widened_forms) {
      if (ErrorCode rc = OutPrintf(ctx, "/Fm%d_%d %u %u R ", copy.first, copy.second, object.number, object.generation))
        return rc;
    }
    if (ErrorCode rc = OutPrintf(ctx, ">>\n")) return rc;
  }
  ErrorCode entries = ctx.graphics->WriteResourceEntries(ctx, resources);
  ErrorCode rc = OutPrintf(ctx, ">>\n");
  return entries != kOk ? entries : rc;
}

}  // namespace docforge
