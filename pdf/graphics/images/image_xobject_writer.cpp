/*
 * Writes an image record as an image XObject in one of three shapes: a colour image, a soft mask
 * (gray alpha) or a stencil mask. Each shape opens the dictionary with WriteHeader and prints its
 * entries. It then lets EncodeImageData encode the samples, writes /DecodeParms and /Filter from
 * the record's filter list, and hands the samples to WriteStreamObject. WriteFilters empties that
 * list, so /DecodeParms must come first. CheckImageIccProfile decides whether a colour image names
 * an ICC profile instead of a device space, and an indexed image's colour table becomes a separate
 * object.
 */
#include "graphics/images/image_xobject_writer.h"

#include <algorithm>
#include <string>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/output_sink.h"
#include "core/serializer.h"
#include "graphics/images/image_color_access.h"
#include "graphics/images/image_compression.h"

namespace docforge {
namespace {

constexpr const char* kKindNames[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "CalGray", "CalRGB", "Lab"};

// Kinds 0 to 5 index the table and anything else yields DeviceRGB; WriteColorSpace handles Indexed
// before it ever asks for a name.
const char* KindName(int32_t kind) { return kind >= 0 && kind <= kImageLab ? kKindNames[kind] : "DeviceRGB"; }

bool Lists(const FilterList& filters, StreamFilter filter) {
  return std::find(filters.begin(), filters.end(), filter) != filters.end();
}

// "[ " and a null for every filter before the last one applied, when there are several.
std::string NullPrefix(size_t count) {
  // Three filters give "[ null null ", so the parameters take the array's last slot. Because
  // WriteFilters lists the filters in reverse, that slot pairs with the first filter applied.
  if (count < 2) return "";
  std::string prefix = "[ ";
  for (size_t i = 1; i < count; ++i) prefix += "null ";
  return prefix;
}

// /DecodeParms for the record's filters; predictor parameters only for images.
ErrorCode WriteDecodeParms(DocumentContext& ctx, const ImageRecord& record, int32_t ccitt_columns,
                           bool predictor) {
  const FilterList& f = record.filters;
  bool ascii = Lists(f, StreamFilter::kASCII85);
  // The first CCITT filter found ends the method, so LZW or predictor parameters are never added
  // beside it. With ASCII85 present, the parameters sit in a fixed two-slot array after one null.
  for (auto [filter, k] : {std::pair{StreamFilter::kCCITTFax, "0"}, std::pair{StreamFilter::kCCITTFax2, "-1"}}) {
    if (!Lists(f, filter)) continue;
    if (ascii) return OutPrintf(ctx, "/DecodeParms [ null << /K %s /Columns %i >>]\n", k, ccitt_columns);
    return OutPrintf(ctx, "/DecodeParms << /K %s /Columns %i >>\n", k, ccitt_columns);
  }
  std::string prefix = NullPrefix(f.size());
  const char* suffix = f.size() > 1 ? "]\n" : "";
  // LZW data is described with /EarlyChange 0 in the same slot the null prefix leaves.
  if (Lists(f, StreamFilter::kLZW)) {
    return OutPrintf(ctx, "/DecodeParms %s<</EarlyChange 0>>\n%s", prefix.c_str(), suffix);
  }
  // Only Flate data from a TIFF or PNG file, with a zero pass result and a predictor above 1, gets
  // predictor parameters; the soft-mask and stencil writers pass false. For example, 8-bit gray,
  // predictor 2 and 100 columns yields "<</Predictor 2 /Columns 100 >> ", with no
  // /BitsPerComponent or /Colors.
  if (predictor && Lists(f, StreamFilter::kFlate) && record.pass_result == 0 &&
      (record.graphic_type == zugs::GT_TIFF || record.graphic_type == zugs::GT_PNG) && record.predictor > 1) {
    std::string text = "/DecodeParms " + prefix + "<</Predictor " + std::to_string(record.predictor) +
                       " /Columns " + std::to_string(record.columns) + " ";
    if (record.bits != 8) text += "/BitsPerComponent " + std::to_string(record.bits) + " ";
    if (record.color_kind == kImageRGB) text += "/Colors 3 ";
    if (record.color_kind == kImageCMYK) text += "/Colors 4 ";
    text += ">> ";
    text += f.size() > 1 ? "]\n" : "";
    return OutPrintf(ctx, "%s", text.c_str());
  }
  return kOk;
}

ErrorCode WriteFilters(DocumentContext& ctx, ImageRecord& record) {
  FilterList& f = record.filters;
  if (f.empty()) return kOk;
  std::string text = "/Filter ";
  if (f.size() > 1) text += "[";
  // Walked in reverse so the encoding applied last is named first and decoded first; Flate
  // followed by ASCII85 is listed ASCII85 first.
  for (auto it = f.rbegin(); it != f.rend(); ++it) text += std::string(" /") + FilterName(*it);
  if (f.size() > 1) text += " ]\n";
  // After this, the record holds no filters, which is why each writer prints /DecodeParms just
  // before this call.
  f.clear();
  return OutPrintf(ctx, "%s", text.c_str());
}

ErrorCode WriteSamplesStream(DocumentContext& ctx, const ImageRecord& record) {
  return WriteStreamObject(ctx, record.samples.data(), record.samples.size(), {});
}

// The dictionary is left open; each caller prints its entries into it before WriteSamplesStream.
ErrorCode WriteHeader(DocumentContext& ctx, const ImageRecord& record) {
  return OutPrintf(ctx, "<<\n/Type /XObject\n/Subtype /Image\n/Width %i\n/Height %i\n", record.columns, record.rows);
}

// "/Key[v v v]" and a line feed, the values with three decimals.
std::string FloatArray(const char* key, const std::vector<float>& values) {
  std::string text = std::string("/") + key + "[";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? " " : "") + FormatReal(values[i], 3);
  return text + "]\n";
}

// The colour table gets its own dictionary, flate-encoded and also ASCII85-encoded when
// ctx.ascii_filter is set.
ErrorCode WriteColorTable(DocumentContext& ctx, std::vector<uint8_t> table) {
  FilterList filters{StreamFilter::kFlate};
  if (ctx.ascii_filter) filters.push_back(StreamFilter::kASCII85);
  if (ErrorCode rc = OutPrintf(ctx, "<<\n")) return rc;
  return WriteStreamObject(ctx, table.data(), table.size(), filters);
}

ErrorCode WriteColorSpace(DocumentContext& ctx, const ImageRecord& record, bool use_profile, int32_t profile_id) {
  if (ErrorCode rc = OutPrintf(ctx, "/ColorSpace ")) return rc;
  int32_t kind = record.color_kind;
  ImageColorAccess& colors = ImageColors(ctx);
  if (kind == kImageIndexed) {
    // The table's number is reserved first so the reference can be printed before the table object
    // exists.
    uint32_t table = NewObjectNumber(ctx);
    // The highest index is one less than the entry count, so a 16-entry palette writes 15.
    if (ErrorCode rc = OutPrintf(ctx, "[ /Indexed /DeviceRGB %i %u 0 R]\n", record.palette_entries - 1, table))
      return rc;
    std::vector<uint8_t> bytes = record.palette;
    // The writer holds its own copy of the palette bytes rather than a reference to the record.
    return WriteObject(ctx, kKindColorTable, table,
                       [bytes](DocumentContext& c) { return WriteColorTable(c, bytes); });
  }
  // A colorize id takes precedence over an accepted ICC profile for gray samples.
  if (kind == kImageGray && record.colorize_id > 0) return colors.WriteSpaceRef(ctx, record.colorize_id);
  if (kind == kImageGray || kind == kImageRGB || kind == kImageCMYK) {
    // Only gray, RGB and CMYK can name a profile here. CalGray, CalRGB and Lab always get a
    // dictionary, even when CheckImageIccProfile accepted a Lab profile.
    if (use_profile) return colors.WriteIccSpaceRef(ctx, profile_id);
    return OutPrintf(ctx, "/%s\n", KindName(kind));
  }
  std::string text = std::string("[\n/") + KindName(kind) + "<<\n" + FloatArray("WhitePoint", record.white_point);
  if (!record.black_point.empty()) text += FloatArray("BlackPoint", record.black_point);
  if (kind == kImageLab) {
    // The default range is written too: some readers stop at a Lab space without one.
    text += "/Range[";
    // With no range from the image, the default -100 100 -100 100 is written; otherwise the four
    // values the image supplied.
    if (record.range.empty()) text += "-100 100 -100 100";
    for (size_t i = 0; i < record.range.size(); ++i) text += (i ? " " : "") + std::to_string(record.range[i]);
    text += "]\n";
  }
  text += ">>]\n";
  return OutPrintf(ctx, "%s", text.c_str());
}

ErrorCode WriteMaskEntry(DocumentContext& ctx, const ImageRecord& record) {
  const auto& r = record.key_ranges;
  // At most one entry is written; stencil, soft and unmasked records write nothing.
  switch (record.mask_kind) {
    case kMaskAlpha:
      return OutPrintf(ctx, "/SMask %u %u R\n", record.soft_mask.number, record.soft_mask.generation);
    case kMaskColorKey:
      // key_ranges holds a minimum and maximum per component: six values are used for RGB, eight
      // for CMYK, two for any other kind.
      if (record.color_kind == kImageRGB)
        return OutPrintf(ctx, "/Mask [ %i %i  %i %i %i %i ]\n", r[0], r[1], r[2], r[3], r[4], r[5]);
      if (record.color_kind == kImageCMYK)
        return OutPrintf(ctx, "/Mask [ %i %i %i %i %i %i %i %i ]\n", r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
      return OutPrintf(ctx, "/Mask [ %i %i ]\n", r[0], r[1]);
    case kMaskFile:
      return OutPrintf(ctx, "/Mask %u %u R\n", record.mask.number, record.mask.generation);
    default: return kOk;
  }
}

ErrorCode WriteDecodeForZeroIsWhite(DocumentContext& ctx, const ImageRecord& record) {
  if (!record.zero_is_white) return kOk;
  // Swapping each component's decode range inverts the samples. Cal, Lab and indexed kinds are
  // left unchanged even when zero_is_white is set.
  switch (record.color_kind) {
    case kImageGray: return OutPrintf(ctx, "/Decode [1 0]\n");
    case kImageRGB: return OutPrintf(ctx, "/Decode [1 0 1 0 1 0]\n");
    case kImageCMYK: return OutPrintf(ctx, "/Decode [1 0 1 0 1 0 1 0]\n");
    default: return kOk;
  }
}

}  // namespace

ErrorCode CheckImageIccProfile(DocumentContext& ctx, const ImageRecord& record, int32_t* profile_id, bool* use) {
  *use = false;
  *profile_id = 0;
  const ImageProfileOption& option = ctx.images.profile_option;
  bool strict;
  int32_t id;
  // Mode 0 uses the image's embedded profile, modes 1 and 3 the option's profile, and any other
  // mode none.
  if (option.mode == 0) {
    if (record.embedded_profile == 0) return kOk;
    id = record.embedded_profile;
    strict = option.strict_asked;  // an embedded profile fails an image only when asked
  } else if (option.mode == 1 || option.mode == 3) {
    id = option.profile_id;
    strict = !option.lenient;
    // A missing profile id is an error only when the option is not lenient.
    if (id == 0) return strict ? RecordCodeError(ctx, kEmptyColorProfile) : kOk;
  } else {
    return kOk;
  }
  uint32_t signature = 0;
  // An unreadable profile is dropped silently unless strict.
  if (ImageColors(ctx).ProfileColorSpace(ctx, id, &signature) != kOk) {
    return strict ? RecordCodeError(ctx, kInvalidIccProfile) : kOk;
  }
  int32_t kind = record.color_kind;
  // The profile's colour-space signature must match the samples' kind; CalGray, CalRGB and indexed
  // samples never match.
  bool fits = (signature == IccSignature("GRAY") && kind == kImageGray) ||
              (signature == IccSignature("RGB ") && kind == kImageRGB) ||
              (signature == IccSignature("CMYK") && kind == kImageCMYK) ||
              (signature == IccSignature("Lab ") && kind == kImageLab);
  if (fits) {
    *use = true;
    *profile_id = id;
    return kOk;
  }
  // A CMYK image with an RGB profile fails with kInvalidIccProfile in a non-lenient mode 1, but in
  // mode 0 a mismatch only drops the embedded profile, even with strict_asked.
  return strict && option.mode != 0 ? RecordCodeError(ctx, kInvalidIccProfile) : kOk;
}

ErrorCode WriteImageXObject(DocumentContext& ctx, ImageRecord& record) {
  if (ErrorCode rc = WriteHeader(ctx, record)) return rc;
  int32_t profile_id;
  bool use_profile;
  if (ErrorCode rc = CheckImageIccProfile(ctx, record, &profile_id, &use_profile)) return rc;
  if (ErrorCode rc = WriteDecodeForZeroIsWhite(ctx, record)) return rc;
  if (ErrorCode rc = EncodeImageData(ctx, record)) return rc;
  // The CCITT width is bits times columns, which equals the column count for one-bit samples; the
  // mask writers pass the column count directly.
  if (ErrorCode rc = WriteDecodeParms(ctx, record, record.bits * record.columns, true)) return rc;
  if (ErrorCode rc = WriteFilters(ctx, record)) return rc;
  // /BitsPerComponent is printed after encoding, so it shows record.bits as encoding left them.
  if (ErrorCode rc = OutPrintf(ctx, "/BitsPerComponent %i\n", record.bits)) return rc;
  if (ErrorCode rc = WriteColorSpace(ctx, record, use_profile, profile_id)) return rc;
  if (ErrorCode rc = WriteMaskEntry(ctx, record)) return rc;
  return WriteSamplesStream(ctx, record);
}

// A soft mask has no profile check, no predictor and no mask entry, and is always DeviceGray.
ErrorCode WriteSoftMaskXObject(DocumentContext& ctx, ImageRecord& record) {
  if (ErrorCode rc = WriteHeader(ctx, record)) return rc;
  if (ErrorCode rc = WriteDecodeForZeroIsWhite(ctx, record)) return rc;
  if (ErrorCode rc = EncodeImageData(ctx, record)) return rc;
  if (ErrorCode rc = WriteDecodeParms(ctx, record, record.columns, false)) return rc;
  if (ErrorCode rc = WriteFilters(ctx, record)) return rc;
  // The depth of the delivered alpha, which need not be that of the colours.
  if (ErrorCode rc = OutPrintf(ctx, "/ColorSpace /DeviceGray\n/BitsPerComponent %i\n", record.bits)) return rc;
  return WriteSamplesStream(ctx, record);
}

// A stencil mask is fixed at one bit with /ImageMask true and names no colour space.
ErrorCode WriteMaskXObject(DocumentContext& ctx, ImageRecord& record) {
  if (ErrorCode rc = WriteHeader(ctx, record)) return rc;
  if (ErrorCode rc = OutPrintf(ctx, "/ImageMask true\n/BitsPerComponent 1\n")) return rc;
  if (ErrorCode rc = EncodeImageData(ctx, record)) return rc;
  if (ErrorCode rc = WriteDecodeParms(ctx, record, record.columns, false)) return rc;
  if (ErrorCode rc = WriteFilters(ctx, record)) return rc;
  return WriteSamplesStream(ctx, record);
}

}  // namespace docforge
