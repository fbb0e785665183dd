#include "graphics/images/image_errors.h"

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/u16_string.h"

namespace docforge {

ErrorCode ReportGraphicError(DocumentContext& ctx, const std::string& name, ErrorCode code) {
  return RecordDetailError(ctx, code, kMsgGraphicsName, MbsToU16(name));
}

ErrorCode ReportImageError(DocumentContext& ctx, const std::string& name,
                           const zugs::GS_RasterImage* image, ErrorCode code) {
  return RecordLibraryError(ctx, code, kMsgGraphicsName, MbsToU16(name),
                            MbsToU16(image ? image->errModule() : ""), image ? image->errLocation() : 0);
}

}  // namespace docforge
