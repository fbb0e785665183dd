#include "graphics/images/image_placement.h"

#include <string>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/serializer.h"
#include "graphics/content_gate.h"
#include "graphics/graphics_state_stack.h"
#include "graphics/images/image_samples.h"
#include "graphics/images/image_xobject_writer.h"
#include "graphics/patterns/tiling_pattern.h"
#include "graphics/paint/state_operators.h"

namespace docforge {
namespace {

// Writes one image object, to the file even while a definition is being captured.
ErrorCode WriteImageObject(DocumentContext& ctx, int32_t kind, ObjectRef object,
                           ErrorCode (*writer)(DocumentContext&, ImageRecord&), ImageRecord& record) {
  return WriteOutsideCapture(ctx, [&] {
    return WriteObject(
        ctx, kind, object.number, [&record, writer](DocumentContext& c) { return writer(c, record); },
        object.generation);
  });
}

// q, the placement matrix, /I<index> Do, Q.
ErrorCode EmitPlacement(DocumentContext& ctx, int32_t index, float x, float y, float w, float h) {
  if (ErrorCode rc = EmitOperator(ctx, kOpSave)) return rc;
  if (ErrorCode rc = EmitConcatMatrix(ctx, {w, 0, 0, h, x, y})) return rc;
  int32_t category;
  const char* name;
  if (ErrorCode rc = OperatorName(ctx, kOpXObject, &category, &name)) return rc;
  if (ErrorCode rc = CheckInsertionState(ctx, category)) return rc;
  if (ErrorCode rc = PutName(ctx, "I" + std::to_string(index))) return rc;
  if (ErrorCode rc = PutKeyword(ctx, name, KeywordMode::kSeparated)) return rc;
  return EmitOperator(ctx, kOpRestore);
}

// A soft mask or separate mask not yet written is written before the record's next
// image object takes new mask numbers, so no written image names a missing mask.
ErrorCode WritePendingMasks(DocumentContext& ctx, ImageRecord& record) {
  if (record.mask_kind == kMaskAlpha && record.soft_mask.number && !record.soft_mask_written) {
    if (ErrorCode rc = CloseImageWithSoftMask(ctx, record)) return rc;
  }
  if (record.mask_kind == kMaskFile && record.mask.number && !record.mask_written) {
    if (ErrorCode rc = CloseImageWithMask(ctx, record)) return rc;
  }
  return kOk;
}

}  // namespace

void RememberWrittenImage(DocumentContext& ctx, const ImageRecord& record) {
  ImageCacheEntry entry;
  entry.path = record.stencil ? record.mask_path : record.path;
  entry.mask_path = record.stencil ? std::string() : record.mask_path;
  entry.object = record.xobject.object;
  entry.image_number = record.xobject.image_number;
  entry.mask_kind = record.mask_kind;
  entry.soft_mask_written = record.soft_mask_written;
  entry.width = record.columns;
  entry.colorize_id = record.colorize_id;
  ctx.images.cache.Add(std::move(entry));
}

const ImageCacheEntry* WrittenStencil(DocumentContext& ctx, const ImageRecord& record, int32_t width) {
  return ctx.images.cache.Find(record.mask_path, record.colorize_id, width,
                               [](const ImageCacheEntry& e) { return e.mask_kind == kMaskStencil; });
}

ErrorCode RegisterImageResource(DocumentContext& ctx, XObjectEntry* entry) {
  ContentTarget* target = ctx.current_target();
  if (!target) return RecordCodeError(ctx, kEmptyPageParameters);
  auto& images = target->resources.images;
  auto found = images.find(entry->image_number);
  if (found != images.end()) {
    entry->resource_index = found->second.resource_index;
    return kOk;
  }
  entry->resource_index = static_cast<int32_t>(images.size()) + 1;
  images.emplace(entry->image_number, *entry);
  return kOk;
}

namespace {

// The width the image is written at for a placement of w x h (after down-sampling).
int32_t PlacedWidth(DocumentContext& ctx, ImageRecord& record, float w, float h) {
  float dw, dh;
  ImageDeviceSize(ctx, w, h, &dw, &dh);
  int32_t width, height;
  // A pattern cell's image is repeated at its own pixels: its size on the page says
  // nothing of the resolution it is seen at.
  ChooseDownsampling(ctx, record, dw, dh, &width, &height, InsideTilingPattern(ctx));
  return width;
}

// A record writing a second object (placed at another effective size) takes a new image
// number, so that the content names the new object and not its first one.
void TakeNewObject(DocumentContext& ctx, ImageRecord& record) {
  if (record.xobject.object.number != 0) record.xobject.image_number = ++ctx.images.image_counter;
  record.xobject.object = {NewObjectNumber(ctx), 0};
}

// 2003 for a record with no open image: what was wrong and what to do.
ErrorCode RecordNotOpened(DocumentContext& ctx, const ImageRecord& record) {
  return RecordReasonError(ctx, kImageLoad,
                           record.graphic ? u"the image's last pl_OpenImage failed: place an image only once its open "
                                            u"has returned 0"
                                          : u"the image was never opened: call pl_OpenImage (or pl_OpenImageWithMask) "
                                            u"on it before pl_PutImage");
}

}  // namespace

ErrorCode PlaceImage(DocumentContext& ctx, ImageRecord& record, float x, float y, float w, float h) {
  if (!record.opened || !record.raster()) return RecordNotOpened(ctx, record);
  const int32_t width = PlacedWidth(ctx, record, w, h);
  record.must_write = true;
  // An image with its own mask file takes only an object written with that mask file; no
  // image takes an object written with a soft mask or its own mask file, nor a stencil
  // mask of the same file, which would paint in the fill colour.
  const bool with_mask_file = record.mask_kind == kMaskFile;
  const ImageCacheEntry* written =
      ctx.images.cache.Find(record.path, record.colorize_id, width, [&](const ImageCacheEntry& e) {
        if (with_mask_file) return e.mask_kind == kMaskFile && e.mask_path == record.mask_path;
        return e.mask_kind != kMaskSoft && e.mask_kind != kMaskFile && e.mask_kind != kMaskStencil;
      });
  if (written) {
    record.xobject.object = written->object;
    record.xobject.image_number = written->image_number;
    record.must_write = false;
    if (with_mask_file) {
      record.mask_written = true;
    } else {
      record.mask_kind = written->mask_kind;
      record.soft_mask_written = written->mask_kind == kMaskAlpha ? true : written->soft_mask_written;
    }
  }
  if (record.must_write) {
    if (ErrorCode rc = WritePendingMasks(ctx, record)) return rc;
    TakeNewObject(ctx, record);
    ErrorCode rc = record.mask_kind == kMaskFile ? ConvertMaskedImageSamples(ctx, record)
                                                 : ConvertImageSamples(ctx, record);
    if (rc != kOk) return rc;
    RememberWrittenImage(ctx, record);
  }
  if (ErrorCode rc = RegisterImageResource(ctx, &record.xobject)) return rc;
  if (ErrorCode rc = EmitPlacement(ctx, record.xobject.resource_index, x, y, w, h)) return rc;
  ErrorCode rc = kOk;
  if (record.must_write) rc = WriteImageObject(ctx, kKindImageXObject, record.xobject.object, WriteImageXObject, record);
  record.must_write = false;
  return rc;
}

ErrorCode PlaceMaskImage(DocumentContext& ctx, ImageRecord& record, float w, float h, float x, float y) {
  if (!record.opened || !record.raster()) return RecordNotOpened(ctx, record);
  const int32_t width = PlacedWidth(ctx, record, w, h);
  record.must_write = true;
  if (const ImageCacheEntry* written = WrittenStencil(ctx, record, width)) {
    record.xobject.object = written->object;
    record.xobject.image_number = written->image_number;
    record.must_write = false;
  }
  if (record.must_write) {
    TakeNewObject(ctx, record);
    record.columns = width;  // the cache knows a stencil by its effective width
    RememberWrittenImage(ctx, record);
  }
  if (ErrorCode rc = RegisterImageResource(ctx, &record.xobject)) return rc;
  if (ErrorCode rc = EmitPlacement(ctx, record.xobject.resource_index, x, y, w, h)) return rc;
  ErrorCode rc = kOk;
  if (record.must_write) {
    rc = ConvertMaskSamples(ctx, record);
    if (rc == kOk) rc = WriteImageObject(ctx, kKindMaskXObject, record.xobject.object, WriteMaskXObject, record);
  }
  record.must_write = false;
  return rc;
}

ErrorCode PlaceSoftMask(DocumentContext& ctx, ImageRecord& record) {
  record.xobject.object = record.soft_mask;
  record.columns = record.source_columns;
  RememberWrittenImage(ctx, record);
  if (ErrorCode rc = ConvertSoftMaskSamples(ctx, record)) return rc;
  return WriteImageObject(ctx, kKindSoftMaskXObject, record.soft_mask, WriteSoftMaskXObject, record);
}

ErrorCode WriteMaskFileObject(DocumentContext& ctx, ImageRecord& record) {
  if (ErrorCode rc = ConvertMaskSamples(ctx, record)) return rc;
  return WriteImageObject(ctx, kKindMaskXObject, record.mask, WriteMaskXObject, record);
}

}  // namespace docforge
