#include "graphics/images/image_samples.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/document_context.h"
#include "core/error_report.h"
#include "graphics/images/image_errors.h"
#include "graphics/images/image_intake.h"
#include "graphics/images/image_placement.h"

namespace docforge {
namespace {

constexpr float kPointsToInches = 0.013888889f;
// Method 2 ("subsample") mixes the pixels it drops as method 1 does: a picked pixel
// stands for its neighbours only in a smooth picture, and a regular pattern (a dither, a
// checkerboard) aliases to one of its colours, solid black or white.
constexpr zugs::GSQV_SAMPLINGTYPE kSamplingOfMethod[] = {zugs::GSQV_AVERAGE, zugs::GSQV_AVERAGE,
                                                         zugs::GSQV_BICUBIC};

// Whether the image's samples can be mixed into fewer: a stencil mask holds one bit a
// pixel and a colour key names exact sample values, neither of which a mean keeps.
bool Mixable(const ImageRecord& record, zugs::GS_RasterImage* image) {
  if (record.stencil || record.mask_kind == kMaskStencil || record.mask_kind == kMaskColorKey) return false;
  return !(image->hasTransparency() && image->getTransType() == 2);
}

// Delivered data, released through the image library on every path.
struct GrafData {
  zugs::GS_GrafData data{};
  ~GrafData() {
    zugs::gl_ReleaseGData(&data);
    std::free(data.samples);
    std::free(data.palette);
    std::free(data.alpha);
  }
};

StreamFilter FilterOfCompression(int32_t compression) {
  switch (compression) {
    case zugs::COMP_FLATE: return StreamFilter::kFlate;
    case zugs::COMP_LZW: return StreamFilter::kLZW;
    case zugs::COMP_RUNLENGTH: return StreamFilter::kRunLength;
    case zugs::COMP_CCITT: return StreamFilter::kCCITTFax2;
    case zugs::COMP_DCT: return StreamFilter::kDCT;
    case zugs::COMP_JPX: return StreamFilter::kJPX;
    default: return StreamFilter::kNone;
  }
}

void MarkProcSet(DocumentContext& ctx, int32_t kind) {
  ContentTarget* target = ctx.current_target();
  if (!target) return;
  if (kind == kImageGray || kind == kImageCalGray) target->resources.procsets |= kProcSetImageB;
  if (kind == kImageIndexed) target->resources.procsets |= kProcSetImageI;
}

// Pass-through first, decoded samples when the data cannot pass through. With
// `rows_later`, where the library reads the rows as they are asked for, only the first
// row is read now, for the facts of the delivery, and the rest as they are encoded.
ErrorCode ReadSamples(DocumentContext& ctx, ImageRecord& record, const std::string& name, GrafData& g,
                      bool allow_pass_through, bool rows_later = false) {
  zugs::GS_RasterImage* image = record.raster();
  int rc = allow_pass_through ? image->ReadPassThroughData(&g.data) : zugs::GR_NO_PASSTHROUGH;
  record.pass_result = rc;
  if (rc == zugs::GR_NO_PASSTHROUGH && rows_later && image->RowsReadable()) {
    if (image->ReadConvertedRows(0, 1, false, &g.data) != zugs::GR_OK)
      return ReportImageError(ctx, name, image, kImageConversion);
    record.rows_pending = true;
  } else if (rc == zugs::GR_NO_PASSTHROUGH) {
    if (image->ReadConvertedData(&g.data) != zugs::GR_OK) return ReportImageError(ctx, name, image, kImageConversion);
  } else if (rc != zugs::GR_OK) {
    return ReportImageError(ctx, name, image, kImagePassThrough);
  }
  return kOk;
}

void AppendDeliveredFilter(ImageRecord& record, const zugs::GS_GrafData& g) {
  StreamFilter filter = FilterOfCompression(g.compression);
  if (filter != StreamFilter::kNone) record.filters.push_back(filter);
}

void ResetSamples(ImageRecord& record) {
  record.samples.clear();
  record.rows_pending = false;
  record.rows_alpha = false;
  record.filters.clear();
  record.palette.clear();
  record.palette_entries = 0;
  record.white_point.clear();
  record.black_point.clear();
  record.range.clear();
}

// One-bit rows widened to a byte per pixel: gray pixels become 0 or 255 (so that they
// keep their colour at 8 bits), indexes stay 0 or 1.
std::vector<uint8_t> WidenOneBit(const uint8_t* data, size_t length, int32_t columns, int32_t rows,
                                 uint8_t one) {
  std::vector<uint8_t> out(size_t(columns) * rows);
  size_t row_bytes = (size_t(columns) + 7) / 8;
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < columns; ++x) {
      size_t at = row_bytes * y + size_t(x) / 8;
      bool bit = at < length && ((data[at] >> (7 - x % 8)) & 1);
      out[size_t(y) * columns + x] = bit ? one : 0;
    }
  }
  return out;
}

ErrorCode CommonConversion(DocumentContext& ctx, ImageRecord& record, bool with_masks) {
  zugs::GS_RasterImage* image = record.raster();
  if (with_masks) {
    image->setCSConvOpt(zugs::SRC_CS_INDEXED_ALPHA, zugs::DST_CS_RGB);
    image->setCSConvOpt(zugs::SRC_CS_OTHER, zugs::DST_CS_RGB);
  }
  image->setBPC16Opt(ctx.version_level >= kPdf15);
  int32_t source_kind = ImageKindOf(image->ClSpace());
  ResetSamples(record);
  GrafData g;
  // A colour key may widen one-bit samples, which needs them all at once.
  const bool keyed = record.mask_kind == kMaskColorKey ||
                     (with_masks && image->hasTransparency() && image->getTransType() == 2);
  if (ErrorCode rc = ReadSamples(ctx, record, record.path, g, true, !keyed)) return rc;
  record.columns = image->Columns();
  record.rows = image->Rows();
  record.color_kind = ImageKindOf(g.data.colorType);
  MarkProcSet(ctx, record.color_kind);
  if (record.color_kind == kImageCalGray || record.color_kind == kImageCalRGB || record.color_kind == kImageLab) {
    const float* white = image->getWhitePoint();
    if (!white) return ReportImageError(ctx, record.path, image, kImageWhitePoint);
    record.white_point.assign(white, white + 3);
    if (const float* black = image->getBlackPoint()) record.black_point.assign(black, black + 3);
    if (record.color_kind == kImageLab) {
      if (const int* range = image->getRangeValue()) record.range.assign(range, range + 4);
    }
  }
  bool one_bit = g.data.bitsPerComponent == 1;
  bool widen_gray = false;
  if (with_masks && image->hasTransparency()) {
    if (image->getTransType() != 2) {
      // At PDF 1.3 the image is written opaque. Every written image gets its own soft mask.
      if (ctx.version_level != kPdf13) {
        record.mask_kind = kMaskAlpha;
        record.soft_mask = {NewObjectNumber(ctx), 0};
        record.soft_mask_written = false;
        ctx.images.pending_masks.push_back({record.soft_mask, record.path, true});
      }
    } else {
      record.mask_kind = kMaskColorKey;
      zugs::GS_TransColor key = image->getTransColor();
      std::vector<uint8_t> palette(g.data.palette, g.data.palette + std::max(g.data.paletteLength, 0));
      if (source_kind != record.color_kind) {
        ConvertKeyColor(palette, &key.first, source_kind, record.color_kind);
        ConvertKeyColor(palette, &key.second, source_kind, record.color_kind);
      }
      widen_gray = one_bit && ctx.images.no_bit_conversion == 0 && record.color_kind == kImageGray;
      if (widen_gray) {
        key.first = key.first ? 255 : 0;
        key.second = key.second ? 255 : 0;
      }
      auto& r = record.key_ranges;
      r = {};
      if (record.color_kind == kImageRGB) {
        r = {uint8_t(key.first >> 16), uint8_t(key.second >> 16), uint8_t(key.first >> 8), uint8_t(key.second >> 8),
             uint8_t(key.first), uint8_t(key.second), 0, 0};
      } else if (record.color_kind == kImageCMYK) {
        r = {uint8_t(key.first >> 24), uint8_t(key.second >> 24), uint8_t(key.first >> 16), uint8_t(key.second >> 16),
             uint8_t(key.first >> 8), uint8_t(key.second >> 8), uint8_t(key.first), uint8_t(key.second)};
      } else {
        r[0] = uint8_t(key.first), r[1] = uint8_t(key.second);
      }
    }
  }
  AppendDeliveredFilter(record, g.data);
  record.bits = g.data.bitsPerComponent;
  size_t length = size_t(std::max(g.data.sampleLength, 0));
  if (record.rows_pending) {
    // The samples are read as they are encoded.
  } else if (one_bit && record.mask_kind == kMaskColorKey && ctx.images.no_bit_conversion == 0) {
    record.samples = WidenOneBit(g.data.samples, length, record.columns, record.rows, widen_gray ? 255 : 1);
    record.bits = 8;
  } else {
    record.samples.assign(g.data.samples, g.data.samples + length);
  }
  record.palette_entries = g.data.paletteEntries;
  record.palette.assign(g.data.palette, g.data.palette + std::max(g.data.paletteLength, 0));
  return kOk;
}

void ForgetPendingMask(DocumentContext& ctx, const ObjectRef& object) {
  std::erase_if(ctx.images.pending_masks,
                [&](const PendingMask& m) { return m.object.number == object.number; });
}

}  // namespace

int32_t ImageKindOf(int32_t color) {
  switch (color) {
    case zugs::CS_ONEBIT:
    case zugs::CS_GRAY: return kImageGray;
    case zugs::CS_CALGRAY: return kImageCalGray;
    case zugs::CS_CMYK: return kImageCMYK;
    case zugs::CS_LAB: return kImageLab;
    case zugs::CS_INDEXED: return kImageIndexed;
    default: return kImageRGB;
  }
}

void ImageDeviceSize(DocumentContext& ctx, float w, float h, float* dw, float* dh) {
  const GraphicsStateRecord* gs = ctx.page.target.current();
  Matrix m = gs ? gs->ctm : kIdentityMatrix;
  *dw = std::fabs(w) * std::hypot(m[0], m[1]);
  *dh = std::fabs(h) * std::hypot(m[2], m[3]);
}

void ChooseDownsampling(DocumentContext& ctx, ImageRecord& record, float dw, float dh, int32_t* width,
                        int32_t* height, bool never) {
  int32_t columns = record.source_columns, rows = record.source_rows;
  *width = columns;
  *height = rows;
  const ImageClassSettings& s = ctx.images.classes[std::clamp(record.image_class, 0, 2)];
  zugs::GS_RasterImage* image = record.raster();
  // A zero-size placement cannot be measured and is not down-sampled.
  bool off = s.downsample_method < 1 || s.downsample_method > 3 || never || record.mask_kind == kMaskFile ||
             !(dw > 0) || !(dh > 0) || !image || !Mixable(record, image);
  if (!off) {
    double r = std::max(std::trunc(columns / (double(dw) * kPointsToInches)),
                        std::trunc(rows / (double(dh) * kPointsToInches)));
    if (r > s.threshold) {
      auto scaled = [&](float d) {
        double n = std::trunc(double(s.target) * d * kPointsToInches + 0.5);
        n = std::clamp(n, 0.0, 1e6);
        return std::max<int32_t>(1, (int32_t(n) + 7) / 8 * 8);
      };
      int32_t new_width = scaled(dw), new_height = scaled(dh);
      if (new_width < columns) {
        image->gl_setDownsample(new_width, new_height, kSamplingOfMethod[s.downsample_method - 1]);
        *width = new_width;
        *height = new_height;
        return;
      }
    }
  }
  if (image) image->gl_setDownsample(columns, rows, zugs::GSQV_AVERAGE);  // full size
}

ErrorCode ConvertImageSamples(DocumentContext& ctx, ImageRecord& record) {
  return CommonConversion(ctx, record, true);
}

ErrorCode ConvertMaskedImageSamples(DocumentContext& ctx, ImageRecord& record) {
  if (ErrorCode rc = CommonConversion(ctx, record, false)) return rc;
  if (const ImageCacheEntry* written = WrittenStencil(ctx, record, record.columns)) {
    record.mask = written->object;
    record.mask_written = true;
    return kOk;
  }
  record.mask = {NewObjectNumber(ctx), 0};
  record.mask_written = false;
  ctx.images.pending_masks.push_back({record.mask, record.mask_path, false});
  return kOk;
}

ErrorCode ConvertSoftMaskSamples(DocumentContext& ctx, ImageRecord& record) {
  zugs::GS_RasterImage* image = record.raster();
  image->setBPC16Opt(ctx.version_level >= kPdf15);
  image->setCSConvOpt(zugs::SRC_CS_INDEXED_ALPHA, zugs::DST_CS_RGB);
  image->setCSConvOpt(zugs::SRC_CS_OTHER, zugs::DST_CS_RGB);
  ResetSamples(record);
  GrafData g;
  // Passed-through data holds colours, never the alpha: the alpha is always decoded, and
  // alone, so that the colours of a large image are not decoded beside it.
  // Where the library reads the rows as they are asked for, they are read as they are
  // encoded; the first row tells the depth.
  record.pass_result = zugs::GR_NO_PASSTHROUGH;
  const bool rows_later = image->RowsReadable();
  if ((rows_later ? image->ReadConvertedRows(0, 1, true, &g.data) : image->ReadAlphaData(&g.data)) != zugs::GR_OK)
    return ReportImageError(ctx, record.path, image, kImageConversion);
  if (g.data.sampleLength <= 0) return ReportImageError(ctx, record.path, image, kImageConversion);
  if (rows_later) {
    record.rows_pending = true;
    record.rows_alpha = true;
  } else {
    record.samples.assign(g.data.samples, g.data.samples + g.data.sampleLength);
  }
  const int32_t alpha_bits = g.data.bitsPerComponent;
  zugs::gl_ReleaseGData(&g.data);
  record.color_kind = kImageGray;
  MarkProcSet(ctx, kImageGray);
  record.columns = image->Columns();
  record.rows = image->Rows();
  record.bits = alpha_bits;
  record.zero_is_white = false;  // alpha 0 is transparent whatever the colours say
  return kOk;
}

ErrorCode ConvertMaskSamples(DocumentContext& ctx, ImageRecord& record) {
  zugs::GS_RasterImage* image = record.raster();
  image->setBPC16Opt(ctx.version_level >= kPdf15);
  ResetSamples(record);
  GrafData g;
  if (ErrorCode rc = ReadSamples(ctx, record, record.mask_path, g, true)) return rc;
  // A stencil mask is one bit per pixel; anything else would not describe the mask.
  if (g.data.bitsPerComponent != 1 || g.data.colorType == zugs::CS_INDEXED) {
    return ReportGraphicError(ctx, record.mask_path, kImageUnsupportedType);
  }
  AppendDeliveredFilter(record, g.data);
  record.samples.assign(g.data.samples, g.data.samples + std::max(g.data.sampleLength, 0));
  record.color_kind = kImageGray;
  MarkProcSet(ctx, kImageGray);
  record.columns = image->Columns();
  record.rows = image->Rows();
  record.bits = g.data.bitsPerComponent;
  return kOk;
}

void ConvertKeyColor(const std::vector<uint8_t>& palette, uint32_t* value, int32_t from, int32_t to) {
  if (to != kImageRGB) return;
  uint32_t v = *value;
  if (from == kImageGray) {
    *value = (v & 0xFF) * 65793u;
  } else if (from == kImageCMYK) {
    uint32_t c = v >> 24 & 0xFF, m = v >> 16 & 0xFF, y = v >> 8 & 0xFF, k = v & 0xFF;
    uint32_t r = ((255 - c) * (255 - k)) >> 8, g = ((255 - m) * (255 - k)) >> 8, b = ((255 - y) * (255 - k)) >> 8;
    *value = r << 16 | g << 8 | b;
  } else if (from == kImageIndexed) {
    // The index's colour-table entry; an index outside the table keeps its value.
    size_t index = v & 0xFF;
    if (index * 3 + 2 < palette.size()) {
      *value = uint32_t(palette[index * 3]) << 16 | uint32_t(palette[index * 3 + 1]) << 8 | palette[index * 3 + 2];
    }
  }
}

ErrorCode CloseImageWithSoftMask(DocumentContext& ctx, ImageRecord& record) {
  // A soft mask whose number was never reserved has no image naming it.
  if (record.soft_mask.number == 0 || record.soft_mask_written) return kOk;
  ImageRecord mask;
  mask.mask_kind = kMaskSoft;
  mask.soft_mask = record.soft_mask;
  ErrorCode rc = OpenImage(ctx, record.path, mask);
  if (rc == kOk) {
    mask.mask_kind = kMaskSoft;
    mask.must_write = true;
    rc = PlaceSoftMask(ctx, mask);
  }
  if (rc == kOk) {
    record.soft_mask_written = true;
    ForgetPendingMask(ctx, record.soft_mask);
  }
  DestroyImageRecord(mask);
  return rc;
}

ErrorCode CloseImageWithMask(DocumentContext& ctx, ImageRecord& record) {
  if (record.mask.number == 0 || record.mask_written) return kOk;
  ImageRecord mask;
  mask.mask_kind = kMaskStencil;
  mask.mask = record.mask;
  ErrorCode rc = OpenMaskImage(ctx, record.mask_path, mask);
  if (rc == kOk) rc = WriteMaskFileObject(ctx, mask);
  if (rc == kOk) {
    record.mask_written = true;
    ForgetPendingMask(ctx, record.mask);
  }
  DestroyImageRecord(mask);
  return rc;
}

ErrorCode WritePendingImageMasks(DocumentContext& ctx) {
  // Each write takes its entry off the list, so the list is walked from a copy.
  const std::vector<PendingMask> pending = ctx.images.pending_masks;
  for (const PendingMask& m : pending) {
    ImageRecord record;
    ErrorCode rc;
    if (m.soft) {
      record.path = m.path;
      record.soft_mask = m.object;
      rc = CloseImageWithSoftMask(ctx, record);
    } else {
      record.mask_path = m.path;
      record.mask = m.object;
      rc = CloseImageWithMask(ctx, record);
    }
    if (rc != kOk) return rc;
  }
  return kOk;
}

}  // namespace docforge
