// Turning what the image library delivers into the record's samples, colour, colour
// table, filters and masks; the choice of down-sampling for a placement; and the masks
// only pl_CloseImage writes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/error_codes.h"
#include "graphics/images/image_record.h"

namespace docforge {

struct DocumentContext;

// The placed size in device space: the width and height scaled by the page's current
// matrix (its scale, so rotated and flipped placements have a positive size).
void ImageDeviceSize(DocumentContext& ctx, float w, float h, float* dw, float* dh);
// The effective size of the image for a placement of dw x dh; asks the image library to
// down-sample when the class's settings call for it. Never smaller than 1 x 1.
void ChooseDownsampling(DocumentContext& ctx, ImageRecord& record, float dw, float dh, int32_t* width,
                        int32_t* height, bool never);

ErrorCode ConvertImageSamples(DocumentContext& ctx, ImageRecord& record);
ErrorCode ConvertMaskedImageSamples(DocumentContext& ctx, ImageRecord& record);
ErrorCode ConvertSoftMaskSamples(DocumentContext& ctx, ImageRecord& record);
ErrorCode ConvertMaskSamples(DocumentContext& ctx, ImageRecord& record);
// A key colour of the source kind as a colour of the delivered kind (only RGB delivery
// changes it).
void ConvertKeyColor(const std::vector<uint8_t>& palette, uint32_t* value, int32_t from, int32_t to);

ErrorCode CloseImageWithSoftMask(DocumentContext& ctx, ImageRecord& record);
ErrorCode CloseImageWithMask(DocumentContext& ctx, ImageRecord& record);
// Document close: every mask an image names and no pl_CloseImage wrote.
ErrorCode WritePendingImageMasks(DocumentContext& ctx);

// The image colour kind of an image-library colour value.
int32_t ImageKindOf(int32_t library_color);

}  // namespace docforge
