#include "graphics/images/image_errors.h"

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/u16_string.h"

namespace docforge {

ErrorCode ReportGraphicError(DocumentContext& ctx, const std::string& name, ErrorCode code) {
  return RecordError(ctx, code, kFormatDetail,
                     {ErrorMessage(MessageEntryForCode(code)), ErrorMessage(kMsgGraphicsName), MbsToU16(name)});
}

ErrorCode ReportImageError(DocumentContext& ctx, const std::string& name,
                           const zugs::GS_RasterImage* image, ErrorCode code) {
  std::u16string module = MbsToU16(image ? image->errModule() : "");
  return RecordError(ctx, code, kFormatLibrary,
                     {ErrorMessage(MessageEntryForCode(code)), ErrorMessage(kMsgGraphicsName), MbsToU16(name),
                      ErrorMessage(kMsgFunctionName), module, ErrorMessage(kMsgErrorLocation),
                      image ? image->errLocation() : 0});
}

}  // namespace docforge
