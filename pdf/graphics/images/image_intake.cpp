/*
 * Opens image files through the image library into ImageRecords, answers size and suitability
 * questions from a file's facts alone, and handles colour profiles. OpenFile is the shared path
 * for plain, masked and stencil opens. It loads the graphic, gives the record a new image number,
 * copies size, class and sample layout, and sets the library's pass-through bits from the caller's
 * option and the document version. It then saves any embedded profile to a temporary file and
 * loads it. The record counts as opened only when every step succeeds, and DestroyImageRecord
 * later releases the library object and removes that temporary file.
 */
#include "graphics/images/image_intake.h"

#include <cstdio>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/file_io.h"
#include "graphics/images/image_color_access.h"
#include "graphics/images/image_errors.h"

namespace docforge {
namespace {

// GetImageSize reports Columns and Rows, so its width and height are pixel counts.
constexpr float kResolution = 72.0f;

int32_t ClassOf(int color_type) {
  // One-bit and gray map to their classes; every other colour type falls to the colour class.
  return color_type == zugs::CT_ONEBIT ? kClassOneBit : color_type == zugs::CT_GRAY ? kClassGray : kClassColor;
}

// The profile data of the image, released when it goes out of scope.
struct ProfileBlock {
  zugs::tag_CPBlockTD block{};
  // Release runs on every return path, including when no profile was read and the block is still
  // zero-initialised.
  ~ProfileBlock() { zugs::gl_ReleaseColorProfileData(block); }
};

ErrorCode WriteBytes(DocumentContext& ctx, const std::string& path, const uint8_t* data, size_t size) {
  FileHandle file;
  if (ErrorCode rc = FileOpen(ctx, path, "wb", &file)) return rc;
  FileSeek(file.get(), 0, SEEK_SET);
  // An empty write is skipped but the file is still created, so an image without a profile yields
  // an empty file.
  ErrorCode rc = size ? FileWrite(ctx, data, 1, size, file.get()) : kOk;
  ErrorCode closed = FileClose(ctx, &file);
  // A write error outranks a close error, and the file is closed either way.
  return rc != kOk ? rc : closed;
}

// A profile embedded in the file is written to a temporary file and loaded like any
// other; one that cannot be used is left out unless the caller asked for strict checks.
ErrorCode SaveEmbeddedProfile(DocumentContext& ctx, ImageRecord& record) {
  ProfileBlock profile;
  record.raster()->ReadColorProfileData(&profile.block);
  // An image without a profile makes no temporary file.
  if (profile.block.size < 1) return kOk;
  std::string path;
  if (ErrorCode rc = MakeTempFileName(&path, "ICC")) return RecordCodeError(ctx, rc);
  // The path is stored before writing, so DestroyImageRecord removes the file even if the write or
  // load fails.
  record.profile_temp_path = path;
  if (ErrorCode rc = WriteBytes(ctx, path, profile.block.data, size_t(profile.block.size))) return rc;
  // Only mode 0 with strict asked makes a failed load fail the open; otherwise the image opens
  // with embedded_profile 0.
  bool strict = ctx.images.profile_option.strict_asked && ctx.images.profile_option.mode == 0;
  int32_t id = 0;
  ErrorCode rc = ImageColors(ctx).LoadProfile(ctx, path, &id, strict);
  record.embedded_profile = rc == kOk ? id : 0;
  return strict ? rc : kOk;
}

// Steps shared by the three opening calls; `stencil` keeps the file in the mask path.
ErrorCode OpenFile(DocumentContext& ctx, const std::string& path, ImageRecord& record, bool stencil) {
  // Cleared first so a failed reopen of a used record leaves it unplaceable instead of carrying
  // stale data.
  record.opened = false;
  record.graphic = std::make_unique<zugs::GS_Graphic>(path.c_str(), kResolution);
  if (!record.graphic->Loaded()) return ReportGraphicError(ctx, path, kImageLoad, record.graphic->systemError());
  if (!record.graphic->isRaster()) return RecordCodeError(ctx, kImageUnsupportedType);
  zugs::GS_RasterImage& image = *record.raster();
  // The counter advances on each raster load, even when a later step fails.
  record.xobject.image_number = ++ctx.images.image_counter;
  // A stencil keeps its file in mask_path and is not refused for an unsupported graphic type; only
  // a plain image records the predictor.
  if (stencil) {
    record.columns = image.Columns();
    record.rows = image.Rows();
    record.image_class = ClassOf(image.ColorType());
    record.mask_path = path;
  } else {
    record.path = path;
  }
  record.graphic_type = image.Gtype();
  if (!stencil && record.graphic_type == zugs::GT_UNSUPPORTED) return RecordCodeError(ctx, kImageUnsupportedType);
  if (!stencil) {
    record.columns = image.Columns();
    record.rows = image.Rows();
    record.image_class = ClassOf(image.ColorType());
    record.predictor = image.Predictor();
  }
  // The source size is kept because placing may change columns; PlaceSoftMask restores columns
  // from it.
  record.source_columns = record.columns;
  record.source_rows = record.rows;
  record.rgb_order = image.RgbOrder();
  record.zero_is_white = image.ZeroIsWhite();
  int32_t bits = ctx.images.caller_option_bits | VersionImageOptionBits(ctx.version_level);
  // For example caller bits 0x41 pass as 0x01 plus whatever bits the version adds.
  image.setNoPassThroughOpt(bits & 0x3F);
  if (ErrorCode rc = SaveEmbeddedProfile(ctx, record)) return rc;
  record.opened = true;
  return kOk;
}

}  // namespace

int32_t VersionImageOptionBits(int32_t version_level) {
  return (version_level == kPdf13 ? 32 : 0) | (version_level < kPdf15 ? 16 : 0);
}

// The size and check calls read only the file's facts, never its samples.
ErrorCode CheckImage(DocumentContext& ctx, const std::string& path, bool mask) {
  zugs::GS_Graphic graphic(path.c_str(), kResolution, zugs::LOAD_FACTS);
  if (!graphic.Loaded()) return kImageLoad;
  // isRaster is tested first, so image is dereferenced only for a raster graphic.
  if (!graphic.isRaster() || graphic.image->Gtype() == zugs::GT_UNSUPPORTED) return kImageUnsupportedType;
  const zugs::GS_RasterImage& image = *graphic.image;
  if (mask) return image.BitsPerComponent() == 1 ? kOk : kImageUnsupportedType;
  // Refused only when all four hold: transparency, type 3, PDF 1.3 and transparent mode 0.
  if (image.hasTransparency() && image.getTransType() == 3 && ctx.version_level == kPdf13 &&
      ctx.images.transparent_mode == 0) {
    return kImageUnsupportedType;
  }
  return kOk;
}

ErrorCode GetImageSize(DocumentContext& ctx, const std::string& path, float* width, float* height) {
  *width = *height = 0;
  zugs::GS_Graphic graphic(path.c_str(), kResolution, zugs::LOAD_FACTS);
  if (!graphic.Loaded()) return ReportGraphicError(ctx, path, kImageLoad, graphic.systemError());
  if (!graphic.isRaster()) return RecordCodeError(ctx, kImageUnsupportedType);
  *width = static_cast<float>(graphic.image->Columns());
  *height = static_cast<float>(graphic.image->Rows());
  return kOk;
}

ErrorCode OpenImage(DocumentContext& ctx, const std::string& path, ImageRecord& record) {
  return OpenFile(ctx, path, record, false);
}

ErrorCode OpenImageWithMask(DocumentContext& ctx, const std::string& path, const std::string& mask_path,
                            ImageRecord& record) {
  // mask_kind is set before the open and mask_path after it, since the plain open path touches
  // neither; mask_path is stored even if the open fails.
  record.mask_kind = kMaskFile;
  ErrorCode rc = OpenFile(ctx, path, record, false);
  record.mask_path = mask_path;
  return rc;
}

ErrorCode OpenMaskImage(DocumentContext& ctx, const std::string& path, ImageRecord& record) {
  return OpenFile(ctx, path, record, true);
}

ErrorCode SaveImageProfileToFile(DocumentContext& ctx, ImageRecord& record, const std::string& path) {
  ProfileBlock profile;
  // A record with no raster, never opened or whose load failed, yields an empty file.
  if (record.raster()) record.raster()->ReadColorProfileData(&profile.block);
  return WriteBytes(ctx, path, profile.block.data, profile.block.size > 0 ? size_t(profile.block.size) : 0);
}

ErrorCode ColorizeImage(DocumentContext& ctx, ImageRecord& record, int32_t id) {
  if (record.color_kind != kImageGray) return RecordCodeError(ctx, kImageNotColorizable);
  ImageColorAccess& colors = ImageColors(ctx);
  int32_t kind = 0;
  if (ErrorCode rc = colors.SpaceKind(ctx, id, &kind)) return rc;
  if (kind != kSeparation) return RecordCodeError(ctx, kImageNotColorizable);
  // The space is put to use before the id is stored, so a failing space leaves colorize_id
  // unchanged.
  if (ErrorCode rc = colors.UseSpace(ctx, id)) return rc;
  record.colorize_id = id;
  return kOk;
}

void DestroyImageRecord(ImageRecord& record) {
  record.graphic.reset();
  if (!record.profile_temp_path.empty()) RemoveFile(record.profile_temp_path);
  // Cleared so that a second destroy does not try to remove the file again.
  record.profile_temp_path.clear();
}

}  // namespace docforge
