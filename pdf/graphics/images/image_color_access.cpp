/*
 * Stands in until the document's colour store is set: ImageColors installs a NoColorStore on first
 * use when ctx.images.colors is empty, and every call on it fails, so images get no profile or
 * colour space through it.
 */
#include "graphics/images/image_color_access.h"

#include "core/document_context.h"
#include "core/error_report.h"

namespace docforge {
namespace {

// Used until the document's colour store is there: no profile loads, no space exists.
class NoColorStore : public ImageColorAccess {
 public:
  // The id is zeroed so the caller never reads a stale one, and the failure is recorded only when
  // report is set.
  ErrorCode LoadProfile(DocumentContext& ctx, const std::string&, int32_t* id, bool report) override {
    *id = 0;
    return report ? RecordCodeError(ctx, kLoadIccProfile) : kLoadIccProfile;
  }
  ErrorCode ProfileColorSpace(DocumentContext&, int32_t, uint32_t*) override { return kEmptyColorProfile; }
  ErrorCode WriteIccSpaceRef(DocumentContext&, int32_t) override { return kEmptyColorProfile; }
  ErrorCode SpaceKind(DocumentContext& ctx, int32_t, int32_t*) override {
    return RecordCodeError(ctx, kEmptyColorSpace);
  }
  ErrorCode UseSpace(DocumentContext& ctx, int32_t) override { return RecordCodeError(ctx, kEmptyColorSpace); }
  ErrorCode WriteSpaceRef(DocumentContext& ctx, int32_t) override {
    return RecordCodeError(ctx, kEmptyColorSpace);
  }
};

}  // namespace

ImageColorAccess& ImageColors(DocumentContext& ctx) {
  if (!ctx.images.colors) ctx.images.colors = std::make_shared<NoColorStore>();
  return *ctx.images.colors;
}

}  // namespace docforge
