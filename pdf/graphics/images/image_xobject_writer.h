// The bodies of image, soft-mask and stencil-mask XObjects and of colour tables.
#pragma once

#include "core/error_codes.h"
#include "graphics/images/image_record.h"

namespace docforge {

struct DocumentContext;

// Writer kinds of the image objects.
enum ImageObjectKind : int32_t {
  kKindColorTable = 18,
  kKindImageXObject = 19,
  kKindSoftMaskXObject = 20,
  kKindMaskXObject = 21,
};

// Whether the image is written with an ICCBased space over a profile, and which.
ErrorCode CheckImageIccProfile(DocumentContext& ctx, const ImageRecord& record, int32_t* profile_id, bool* use);

ErrorCode WriteImageXObject(DocumentContext& ctx, ImageRecord& record);
ErrorCode WriteSoftMaskXObject(DocumentContext& ctx, ImageRecord& record);
ErrorCode WriteMaskXObject(DocumentContext& ctx, ImageRecord& record);

}  // namespace docforge
