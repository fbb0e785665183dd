// Placing images on the current content: the effective size, the cache of written image
// XObjects, the resource name, the placement operators, and the writing of the objects
// (with a form's or pattern's capture suspended around them).
#pragma once

#include "core/error_codes.h"
#include "graphics/images/image_record.h"

namespace docforge {

struct DocumentContext;
struct ImageCacheEntry;

ErrorCode PlaceImage(DocumentContext& ctx, ImageRecord& record, float x, float y, float w, float h);
// A stencil mask painted with the current fill colour (note the argument order).
ErrorCode PlaceMaskImage(DocumentContext& ctx, ImageRecord& record, float w, float h, float x, float y);
// The soft mask of an image, under the number the image's dictionary names.
ErrorCode PlaceSoftMask(DocumentContext& ctx, ImageRecord& record);
// A separate mask file, under the number the image's dictionary names; not placed.
ErrorCode WriteMaskFileObject(DocumentContext& ctx, ImageRecord& record);

void RememberWrittenImage(DocumentContext& ctx, const ImageRecord& record);
// The stencil mask already written from the record's mask file, with its colouring, at
// `width` columns; null when there is none.
const ImageCacheEntry* WrittenStencil(DocumentContext& ctx, const ImageRecord& record, int32_t width);
// The resource index under which the current target names the image (/I<index>).
ErrorCode RegisterImageResource(DocumentContext& ctx, XObjectEntry* entry);

}  // namespace docforge
