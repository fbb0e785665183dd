// Opening image files into ImageRecords, the probes that only ask a file a question,
// and the profile an image file brings with it.
#pragma once

#include <string>

#include "core/error_codes.h"
#include "graphics/images/image_record.h"

namespace docforge {

struct DocumentContext;

// Image option bits the version adds: 32 at PDF 1.3, 16 below PDF 1.5.
int32_t VersionImageOptionBits(int32_t version_level);

ErrorCode CheckImage(DocumentContext& ctx, const std::string& path, bool mask);
ErrorCode GetImageSize(DocumentContext& ctx, const std::string& path, float* width, float* height);
ErrorCode OpenImage(DocumentContext& ctx, const std::string& path, ImageRecord& record);
ErrorCode OpenImageWithMask(DocumentContext& ctx, const std::string& path, const std::string& mask_path,
                            ImageRecord& record);
// A stencil mask's own file (kept in the mask-path field).
ErrorCode OpenMaskImage(DocumentContext& ctx, const std::string& path, ImageRecord& record);
ErrorCode SaveImageProfileToFile(DocumentContext& ctx, ImageRecord& record, const std::string& path);
ErrorCode ColorizeImage(DocumentContext& ctx, ImageRecord& record, int32_t color_space_id);
// Releases the image library's object and removes the temporary profile file.
void DestroyImageRecord(ImageRecord& record);

}  // namespace docforge
