// The pl_* entry points of images and image options.
#include <algorithm>
#include <new>

#include "core/error_report.h"
#include "core/handle.h"
#include "core/page_geometry.h"
#include "graphics/images/image_compression.h"
#include "graphics/images/image_intake.h"
#include "graphics/images/image_placement.h"
#include "graphics/images/image_samples.h"

using namespace docforge;

namespace {

// The opaque handle is the record's address itself; a null handle gives a null record, which each
// caller checks before use.
ImageRecord* Record(PL_IMAGE image) { return reinterpret_cast<ImageRecord*>(image); }

// A null path becomes the empty string, so the probing and opening calls never build a std::string
// from null.
std::string PathOf(const char* path) { return path ? path : ""; }

// Option setters have no result; allocation failure simply leaves the option unchanged.
template <typename Body>
void RunSetter(Body&& body) noexcept {
  // Any exception ends the body where it is thrown and earlier steps stay done: in
  // pl_PutCompressOpt2 the colour class can be set while the gray class is not.
  try {
    body();
  } catch (...) {
  }
}

ErrorCode CreateRecord(PL_IMAGE* out, bool stencil) {
  // *out is cleared before allocating, so on allocation failure the caller's handle reads null
  // rather than an old value.
  if (!out) return kEmptyPointer;
  *out = nullptr;
  auto* record = new (std::nothrow) ImageRecord;
  if (!record) return kMemoryNotEnough;
  // A stencil record is marked both ways: the flag routes opening and placing to the mask paths,
  // and kMaskStencil keeps the written-image cache from handing its object to a plain image.
  if (stencil) {
    record->stencil = true;
    record->mask_kind = kMaskStencil;
  }
  *out = reinterpret_cast<PL_IMAGE>(record);
  return kOk;
}

// For example 150 becomes 100 and -5 becomes 0.
int32_t ClampQuality(int32_t quality) { return std::clamp(quality, 0, 100); }

void StoreClass(DocumentContext& ctx, int32_t cls, int32_t method, int32_t quality) {
  ImageClassSettings& s = ctx.images.classes[cls];
  s.compression = StoredImageCompression(method, ctx.version_level);
  // Quality is stored only for a stored method other than Flate or none; otherwise the class keeps
  // its earlier quality.
  if (s.compression != kCompressFlate && s.compression != kCompressNone) s.quality = ClampQuality(quality);
}

}  // namespace

extern "C" {

DOCFORGE_API int pl_CheckImage(PL_HANDLE handle, const char* path) {
  // Admit's refusal is returned before the null check; a null handle it lets through gives
  // kEmptyPointer.
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  if (!handle) return kEmptyPointer;
  try {
    // CheckImage only returns a code and records no error; any exception thrown on the way is
    // reported as kMemoryNotEnough.
    return CheckImage(Context(handle), PathOf(path), false);
  } catch (...) {
    return kMemoryNotEnough;
  }
}

DOCFORGE_API int pl_CheckImageMask(PL_HANDLE handle, const char* path) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  if (!handle) return kEmptyPointer;
  try {
    // As a mask, only an image with one bit per component passes.
    return CheckImage(Context(handle), PathOf(path), true);
  } catch (...) {
    return kMemoryNotEnough;
  }
}

DOCFORGE_API int pl_GetImageWH(PL_HANDLE handle, const char* path, float* width, float* height) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  float w = 0, h = 0;
  int rc = RunExport(ctx, [&]() -> ErrorCode { return GetImageSize(ctx, PathOf(path), &w, &h); });
  // Each non-null output is written even on failure, then as 0, since the locals start at 0 and
  // GetImageSize clears them first.
  if (width) *width = w;
  if (height) *height = h;
  return rc;
}

DOCFORGE_API int pl_InitImage(PL_HANDLE handle, PL_IMAGE* image) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode { return CreateRecord(image, false); });
}

DOCFORGE_API int pl_InitImageMask(PL_HANDLE handle, PL_IMAGE* image) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode { return CreateRecord(image, true); });
}

DOCFORGE_API int pl_OpenImage(PL_HANDLE handle, const char* path, PL_IMAGE image) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    ImageRecord* record = Record(image);
    if (!record) return RecordCodeError(ctx, kEmptyPointer);
    // The kind fixed at init picks the path: a stencil record opens its file as a mask, keeping it
    // in mask_path.
    return record->stencil ? OpenMaskImage(ctx, PathOf(path), *record) : OpenImage(ctx, PathOf(path), *record);
  });
}

DOCFORGE_API int pl_OpenImageWithMask(PL_HANDLE handle, const char* path, const char* maskPath, PL_IMAGE image) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    ImageRecord* record = Record(image);
    if (!record) return RecordCodeError(ctx, kEmptyPointer);
    return OpenImageWithMask(ctx, PathOf(path), PathOf(maskPath), *record);
  });
}

// Needs no Admit and records no error: a null image reads 0, as does an image whose embedded
// profile was absent or failed to load.
DOCFORGE_API int pl_GetImageColorProfile(PL_HANDLE, PL_IMAGE image) {
  return Record(image) ? Record(image)->embedded_profile : 0;
}

DOCFORGE_API int pl_GetImageColorProfileF(PL_HANDLE handle, PL_IMAGE image, const char* path) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    ImageRecord* record = Record(image);
    if (!record) return RecordCodeError(ctx, kEmptyPointer);
    // The profile bytes are written even when there are none, which leaves an empty file at the
    // path.
    return SaveImageProfileToFile(ctx, *record, PathOf(path));
  });
}

DOCFORGE_API int pl_ColorizeImage(PL_HANDLE handle, PL_IMAGE image, int32_t colorSpaceId) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    ImageRecord* record = Record(image);
    if (!record) return RecordCodeError(ctx, kEmptyPointer);
    // Succeeds only for a gray image and a separation colour space.
    return ColorizeImage(ctx, *record, colorSpaceId);
  });
}

DOCFORGE_API void pl_SetTransImgProcMode(PL_HANDLE handle, int32_t mode) {
  if (Admit(handle, CallClass::kAnywhere)) return;
  if (!handle) return;
  // CheckImage reads this: with mode 0, a PDF 1.3 document refuses an image whose transparency
  // type is 3.
  Context(handle).images.transparent_mode = mode;
}

DOCFORGE_API void pl_SetNoPassOpt(PL_HANDLE handle, int32_t bits) {
  if (Admit(handle, CallClass::kAnywhere)) return;
  if (!handle) return;
  // OpenFile ORs these with the version's bits and passes only the low six bits to the image
  // library, so a bit the version adds stays set whatever the caller passes.
  Context(handle).images.caller_option_bits = bits;
}

DOCFORGE_API void pl_SetNoBitConvOpt(PL_HANDLE handle, int32_t flag) {
  if (Admit(handle, CallClass::kAnywhere)) return;
  if (!handle) return;
  Context(handle).images.no_bit_conversion = flag;
}

DOCFORGE_API int pl_SetImageColorProfileOpt(PL_HANDLE handle, int32_t mode, int32_t profileId, int32_t strict) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  if (!handle) return kEmptyPointer;
  ImageProfileOption& option = Context(handle).images.profile_option;
  option.mode = mode;
  // strict_asked is stored for every mode, the profile id and lenient flag only for modes 1 and 3;
  // other modes leave those two as they were.
  option.strict_asked = strict != 0;
  if (mode == 1 || mode == 3) {
    option.profile_id = profileId;
    option.lenient = strict == 0;
  }
  return 0;
}

DOCFORGE_API void pl_FinishImage(PL_HANDLE, PL_IMAGE* image) {
  if (!image || !*image) return;
  ImageRecord* record = Record(*image);
  // The library object and temporary profile file go first, then the record; *image is not reset,
  // so the caller must not pass it again.
  DestroyImageRecord(*record);
  delete record;
}

DOCFORGE_API int pl_PutImage(PL_HANDLE handle, PL_IMAGE image, float x, float y, float width, float height) {
  if (int refused = Admit(handle, CallClass::kDraw)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    ImageRecord* record = Record(image);
    if (!record) return RecordCodeError(ctx, kEmptyPointer);
    // Only y is converted for a downward axis; x, width and height pass unchanged.
    if (ctx.flags & kYAxisDown) FlipY(ctx, &y);
    // PlaceMaskImage takes the size before the position, unlike PlaceImage.
    return record->stencil ? PlaceMaskImage(ctx, *record, width, height, x, y)
                           : PlaceImage(ctx, *record, x, y, width, height);
  });
}

DOCFORGE_API int pl_CloseImage(PL_HANDLE handle, PL_IMAGE image) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    ImageRecord* record = Record(image);
    if (!record) return RecordCodeError(ctx, kEmptyPointer);
    // Writes a soft or separate mask that no placement has written yet; a record without one, or
    // whose mask is already written, returns kOk with nothing written.
    if (record->mask_kind == kMaskAlpha && !record->soft_mask_written) return CloseImageWithSoftMask(ctx, *record);
    if (record->mask_kind == kMaskFile && !record->mask_written) return CloseImageWithMask(ctx, *record);
    return kOk;
  });
}

DOCFORGE_API void pl_PutCompressOpt(PL_HANDLE handle, const CompressOptions* options) {
  if (Admit(handle, CallClass::kAnywhere)) return;
  if (!handle) return;
  if (!options) return;
  RunSetter([&] {
    DocumentContext& ctx = Context(handle);
    // One method and quality feed both the colour and gray classes; the one-bit class is left
    // untouched.
    StoreClass(ctx, kClassColor, options->method, options->quality);
    StoreClass(ctx, kClassGray, options->method, options->quality);
    // Any nonzero streamCompression is stored as mode 1, zero as mode 0.
    ctx.compression_mode = options->streamCompression ? 1 : 0;
  });
}

DOCFORGE_API void pl_PutCompressOpt2(PL_HANDLE handle, const CompressOptions2* options) {
  if (Admit(handle, CallClass::kAnywhere)) return;
  if (!handle) return;
  if (!options) return;
  RunSetter([&] {
    DocumentContext& ctx = Context(handle);
    StoreClass(ctx, kClassColor, options->colourMethod, options->colourQuality);
    StoreClass(ctx, kClassGray, options->grayMethod, options->grayQuality);
    // The one-bit class stores only a method; its quality is not changed.
    ctx.images.classes[kClassOneBit].compression = StoredMonoCompression(options->monoMethod);
    ctx.compression_mode = options->streamCompression ? 1 : 0;
  });
}

DOCFORGE_API void pl_PutDownSampling(PL_HANDLE handle, const DownsampleOptions* options) {
  if (Admit(handle, CallClass::kAnywhere)) return;
  if (!handle) return;
  if (!options) return;
  DocumentContext& ctx = Context(handle);
  // Each triple is read as method, threshold, target, and the triples go by position into classes
  // 0, 1 and 2.
  const int32_t* triples[] = {options->colour, options->gray, options->mono};
  for (int cls = 0; cls < 3; ++cls) {
    ImageClassSettings& s = ctx.images.classes[cls];
    s.downsample_method = triples[cls][0];
    s.threshold = triples[cls][1];
    s.target = triples[cls][2];
  }
}

}  // extern "C"
