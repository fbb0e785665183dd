// Failures of the image library, recorded with the file and where the library failed.
#pragma once

#include <string>

#include "core/error_codes.h"
#include "imagewell.h"

namespace docforge {

struct DocumentContext;

// "%ls\n%ls%ls": the code's message and "Graphics name is : " with the file; for 2003 a
// last line says whether the file is missing (or cannot be read) or is not an image, or
// gives the system's reason for `system_error` (errno) when the file could not be read.
ErrorCode ReportGraphicError(DocumentContext& ctx, const std::string& name, ErrorCode code, int system_error = 0);
// The code's message, the file, the library's failing module and its location; the file
// and the system's reason when a read of the file failed.
ErrorCode ReportImageError(DocumentContext& ctx, const std::string& name,
                           const zugs::GS_RasterImage* image, ErrorCode code);

}  // namespace docforge
