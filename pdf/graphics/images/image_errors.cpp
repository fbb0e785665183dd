#include "graphics/images/image_errors.h"

#include <cerrno>

#include "core/document_context.h"
#include "core/file_io.h"
#include "core/error_report.h"
#include "core/u16_string.h"

namespace docforge {

namespace {

// The code's message, the file and why: a file the system could not open or read is no
// damaged image.
ErrorCode RecordFileFailure(DocumentContext& ctx, const std::string& name, ErrorCode code, std::u16string_view why) {
  return RecordError(ctx, code, u"%ls\n%ls%ls\n%ls",
                     {ErrorMessage(MessageEntryForCode(code)), ErrorMessage(kMsgGraphicsName), MbsToU16(name), why});
}

}  // namespace

ErrorCode ReportGraphicError(DocumentContext& ctx, const std::string& name, ErrorCode code, int system_error) {
  if (system_error != 0) return RecordFileFailure(ctx, name, code, OpenFailureReason(system_error));
  if (code != kImageLoad) return RecordDetailError(ctx, code, kMsgGraphicsName, MbsToU16(name));
  // A file that is not there and one that is not an image are told apart: the one wants
  // another path, the other another file.
  errno = 0;
  rk_file* probe = rk_open(name.c_str(), "rb");
  const int error = errno;
  if (probe) rk_close(probe);
  const std::u16string reason =
      probe ? u"the file is not an image the image library reads (BMP, PNG, JPEG or TIFF), or it is damaged"
            : OpenFailureReason(error);
  return RecordError(ctx, code, u"%ls\n%ls%ls\n%ls",
                     {ErrorMessage(MessageEntryForCode(code)), ErrorMessage(kMsgGraphicsName), MbsToU16(name), reason});
}

ErrorCode ReportImageError(DocumentContext& ctx, const std::string& name,
                           const zugs::GS_RasterImage* image, ErrorCode code) {
  if (image && image->systemError() != 0)
    return RecordFileFailure(ctx, name, code, u"the file cannot be read: " + SystemErrorText(image->systemError()));
  return RecordLibraryError(ctx, code, kMsgGraphicsName, MbsToU16(name),
                            MbsToU16(image ? image->errModule() : ""), image ? image->errLocation() : 0);
}

}  // namespace docforge
