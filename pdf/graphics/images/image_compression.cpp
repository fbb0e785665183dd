/*
 * Encodes an image record's samples for its stream and appends the matching filters to
 * record.filters. EncodeImageData picks the path from the record's class settings: one-bit images
 * take fax, run-length or Flate; colour and gray images take DCT, JPX, Flate, none, or a contest
 * in which a lossy result must beat Flate and the raw size. TryEncode runs a main encoder, then an
 * ASCII85 pass when the filter list names it. Pending rows are read whole first, except for DCT,
 * which streams them in strips.
 */
#include "graphics/images/image_compression.h"

#include <algorithm>
#include <span>

#include "core/document_context.h"
#include "core/encoders/byte_buffer.h"
#include "core/encoders/dct_encoder.h"
#include "core/encoders/encode_stream.h"
#include "core/error_report.h"
#include "graphics/images/image_errors.h"

namespace docforge {
namespace {

constexpr int kAscii85WithEnd = 2;

// Gray is one component, CMYK four, and every other kind three, RGB and Lab included.
int32_t Components(int32_t kind) {
  return kind == kImageGray ? 1 : kind == kImageCMYK ? 4 : 3;
}

bool Lists(const FilterList& filters, StreamFilter filter) {
  return std::find(filters.begin(), filters.end(), filter) != filters.end();
}

// ASCII85 is listed only when the document asks for the ASCII filter; TryEncode reads the list to
// decide whether to run that pass.
void AddAscii85(DocumentContext& ctx, FilterList* filters) {
  if (ctx.ascii_filter) filters->push_back(StreamFilter::kASCII85);
}

EncoderParams ImageParams(EncoderCode code, const ImageRecord& record) {
  EncoderParams p;
  p.code = code;
  p.columns = record.columns;
  p.rows = record.rows;
  p.quality = record.quality;
  p.components = Components(record.color_kind);
  return p;
}

// Encodes without recording: the automatic choice may drop a lossy candidate that fails.
// The input is read where it lies, not copied first, so a large image is held once.
int TryEncode(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, const EncoderParams& params,
              const FilterList& filters, int ascii85_mode = kAscii85WithEnd) {
  std::span<const uint8_t> data(in);
  ByteBuffer coded, text;
  // Codes kNone and kAscii85 skip the first stage, so Ascii85CompressBlock, whose list names
  // ASCII85, encodes its data once, not twice.
  if (params.code != EncoderCode::kNone && params.code != EncoderCode::kAscii85) {
    if (int rc = EncodeStream(data, coded, &params, ascii85_mode)) return rc;
    data = coded.bytes();
  }
  if (Lists(filters, StreamFilter::kASCII85)) {
    EncoderParams ascii;
    ascii.code = EncoderCode::kAscii85;
    if (int rc = EncodeStream(data, text, &ascii, ascii85_mode)) return rc;
    data = text.bytes();
  }
  // out is written only on success; on failure the caller's input is left as it was.
  out.assign(data.begin(), data.end());
  return kEncoderOk;
}

// kEncoderNoMemory becomes kMemoryNotEnough; every other encoder failure, DCT and JPX ones
// included, is recorded as kFlateCompression.
ErrorCode Record(DocumentContext& ctx, int result) {
  if (result == kEncoderOk) return kOk;
  return RecordCodeError(ctx, result == kEncoderNoMemory ? kMemoryNotEnough : kFlateCompression);
}

ErrorCode FrontEnd(DocumentContext& ctx, std::vector<uint8_t>& data, const EncoderParams& params,
                   FilterList* filters, StreamFilter filter, bool ascii_allowed) {
  // The filter and then ASCII85 are appended to the caller's list before encoding runs.
  if (filter != StreamFilter::kNone) filters->push_back(filter);
  if (ascii_allowed) AddAscii85(ctx, filters);
  return CompressBlock(ctx, data, params, *filters, kAscii85WithEnd);
}

// DCT or JPX against Flate: the lossy result wins when it is shorter than both the Flate
// result and the raw samples; a lossy encoder that cannot take the samples loses.
ErrorCode CompressAutomatic(DocumentContext& ctx, ImageRecord& record, EncoderCode lossy_code,
                            StreamFilter lossy_filter) {
  // Each candidate gets its own list, ASCII85 added as the document wants, and only the winner's
  // list is appended to record.filters.
  FilterList flate_filters{StreamFilter::kFlate}, lossy_filters{lossy_filter};
  AddAscii85(ctx, &flate_filters);
  AddAscii85(ctx, &lossy_filters);
  std::vector<uint8_t> flate, lossy;
  EncoderParams flate_params;
  flate_params.code = EncoderCode::kFlate;
  // A Flate failure is recorded and ends the call with the samples unchanged; a lossy failure only
  // loses the contest.
  if (ErrorCode rc = Record(ctx, TryEncode(record.samples, flate, flate_params, flate_filters))) return rc;
  int lossy_rc = TryEncode(record.samples, lossy, ImageParams(lossy_code, record), lossy_filters);
  // Example: 30000 raw bytes, Flate 12000, DCT 9000 takes DCT; DCT 13000 keeps Flate although it
  // is shorter than the raw samples.
  bool take_lossy = lossy_rc == kEncoderOk && lossy.size() < flate.size() && lossy.size() < record.samples.size();
  record.samples = take_lossy ? std::move(lossy) : std::move(flate);
  const FilterList& chosen = take_lossy ? lossy_filters : flate_filters;
  record.filters.insert(record.filters.end(), chosen.begin(), chosen.end());
  return kOk;
}

bool JpxCapable(const ImageRecord& record) {
  // A 100 by 50 gray image fails the size limits, so a JPX choice for it becomes DCT in
  // ColourMethod.
  return record.color_kind != kImageCMYK && record.columns >= 128 && record.rows >= 64;
}

// The method a colour or gray record's samples are written with.
int32_t ColourMethod(const ImageClassSettings& s, const ImageRecord& record) {
  int32_t m = s.compression;
  // Only 8-bit gray, RGB, CMYK or Lab may be lossy: a 16-bit RGB image goes to Flate whatever the
  // settings say.
  bool lossy_capable = record.bits == 8 && (record.color_kind == kImageGray || record.color_kind == kImageRGB ||
                                             record.color_kind == kImageCMYK || record.color_kind == kImageLab);
  if (!lossy_capable) {
    m = kCompressFlate;
  } else if (m == kCompressJpx && !JpxCapable(record)) {
    m = kCompressDct;
  }
  // A colour key names exact sample values, which a lossy encoding would move.
  if (record.mask_kind == kMaskColorKey && m != kCompressFlate && m != kCompressNone) m = kCompressFlate;
  return m;
}

// Rows of a strip read at once: about a megabyte.
int32_t StripRows(const ImageRecord& record) {
  // Example: 1000 RGB columns make a 3000-byte row, and 1048576 / 3000 gives 349 rows, clamped to
  // at least 1 and at most the image's rows.
  const size_t row = std::max<size_t>(1, size_t(record.columns) * size_t(Components(record.color_kind)));
  return int32_t(std::clamp<size_t>((size_t(1) << 20) / row, 1, size_t(std::max(record.rows, 1))));
}

// The rows of a strip, released on every path.
struct RowStrip {
  zugs::GS_GrafData data{};
  ~RowStrip() { zugs::gl_ReleaseGData(&data); }
};

// The whole samples of a record whose rows were left to be read, for the encodings that
// take them at once.
ErrorCode ReadPendingRows(DocumentContext& ctx, ImageRecord& record) {
  // The flag is cleared before reading, so the record is not read again even when this read fails.
  record.rows_pending = false;
  zugs::GS_RasterImage* image = record.raster();
  RowStrip strip;
  if (!image) return RecordCodeError(ctx, kImageLoad);
  if (image->ReadConvertedRows(0, record.rows, record.rows_alpha, &strip.data) != zugs::GR_OK)
    return ReportImageError(ctx, record.path, image, kImageConversion);
  record.samples.assign(strip.data.samples, strip.data.samples + std::max(strip.data.sampleLength, 0));
  return kOk;
}

// The JPEG of a record whose rows were left to be read, written a strip at a time: the
// bytes DctCompressBlock gives, without the samples ever being held whole.
ErrorCode EncodeRowsAsDct(DocumentContext& ctx, ImageRecord& record) {
  // As in ReadPendingRows the flag is cleared first; DCT and ASCII85 are appended before any row
  // is read.
  record.rows_pending = false;
  zugs::GS_RasterImage* image = record.raster();
  if (!image) return RecordCodeError(ctx, kImageLoad);
  record.filters.push_back(StreamFilter::kDCT);
  AddAscii85(ctx, &record.filters);
  const EncoderParams params = ImageParams(EncoderCode::kDct, record);
  // A strip shorter than row times its row count stops the loop as a JPEG failure, which Record
  // reports as kFlateCompression.
  const size_t row = size_t(std::max(params.columns, 0)) * size_t(params.components);
  const int32_t strip_rows = StripRows(record);
  DctStripWriter writer;
  int rc = writer.Start(params);
  // Example: 200 rows in strips of 64 read 64, 64, 64 and then 8 rows; the loop stops at the first
  // writer error.
  for (int32_t first = 0; rc == kEncoderOk && first < record.rows; first += strip_rows) {
    const int32_t count = std::min(strip_rows, record.rows - first);
    RowStrip strip;
    if (image->ReadConvertedRows(first, count, record.rows_alpha, &strip.data) != zugs::GR_OK)
      return ReportImageError(ctx, record.path, image, kImageConversion);
    rc = size_t(std::max(strip.data.sampleLength, 0)) < row * size_t(count) ? kEncoderJpegFailed
                                                                           : writer.Write(strip.data.samples, count);
  }
  ByteBuffer jpeg, text;
  if (rc == kEncoderOk) rc = writer.Finish(jpeg);
  std::span<const uint8_t> bytes = jpeg.bytes();
  if (rc == kEncoderOk && Lists(record.filters, StreamFilter::kASCII85)) {
    EncoderParams ascii;
    ascii.code = EncoderCode::kAscii85;
    rc = EncodeStream(bytes, text, &ascii, kAscii85WithEnd);
    bytes = text.bytes();
  }
  // Only here, on success, are the samples replaced, with the JPEG or its ASCII85 text.
  if (ErrorCode code = Record(ctx, rc)) return code;
  record.samples.assign(bytes.begin(), bytes.end());
  return kOk;
}

}  // namespace

int32_t StoredImageCompression(int32_t method, int32_t version_level) {
  // Below kPdf15 the JPX methods give way: 4 becomes 1 and so kCompressDct, 3 becomes 0 and so
  // kCompressAuto.
  if (version_level < kPdf15) {
    if (method == 4) method = 1;
    else if (method == 3) method = 0;
  }
  // Every unlisted value, 0 included, is kCompressAuto.
  switch (method) {
    case -1: return kCompressNone;
    case 1: return kCompressDct;
    case 2: return kCompressFlate;
    case 3: return kCompressAutoJpx;
    case 4: return kCompressJpx;
    default: return kCompressAuto;
  }
}

// Values 1 to 4 are kept; any other, 0 and negatives included, becomes kMonoGroup4.
int32_t StoredMonoCompression(int32_t method) { return method >= 1 && method <= 4 ? method : kMonoGroup4; }

ErrorCode CompressBlock(DocumentContext& ctx, std::vector<uint8_t>& data, const EncoderParams& params,
                        const FilterList& filters, int ascii85_mode) {
  std::vector<uint8_t> out;
  if (ErrorCode rc = Record(ctx, TryEncode(data, out, params, filters, ascii85_mode))) return rc;
  data = std::move(out);
  return kOk;
}

ErrorCode FlateCompressBlock(DocumentContext& ctx, std::vector<uint8_t>& data, FilterList* filters,
                             bool ascii_allowed) {
  EncoderParams p;
  p.code = EncoderCode::kFlate;
  return FrontEnd(ctx, data, p, filters, StreamFilter::kFlate, ascii_allowed);
}

ErrorCode DctCompressBlock(DocumentContext& ctx, const ImageRecord& record, std::vector<uint8_t>& data,
                           FilterList* filters) {
  return FrontEnd(ctx, data, ImageParams(EncoderCode::kDct, record), filters, StreamFilter::kDCT, true);
}

ErrorCode JpxCompressBlock(DocumentContext& ctx, const ImageRecord& record, std::vector<uint8_t>& data,
                           FilterList* filters) {
  return FrontEnd(ctx, data, ImageParams(EncoderCode::kJpx, record), filters, StreamFilter::kJPX, true);
}

ErrorCode Ascii85CompressBlock(DocumentContext& ctx, std::vector<uint8_t>& data, FilterList* filters,
                               int ascii85_mode) {
  // ASCII85 is appended before encoding; the kAscii85 code makes TryEncode skip its first stage,
  // so only the ASCII85 pass runs.
  filters->push_back(StreamFilter::kASCII85);
  EncoderParams p;
  p.code = EncoderCode::kAscii85;
  return CompressBlock(ctx, data, p, *filters, ascii85_mode);
}

ErrorCode MonoCompressBlock(DocumentContext& ctx, const ImageRecord& record, std::vector<uint8_t>& data,
                            int32_t method, FilterList* filters) {
  EncoderParams p;
  // The width passed is bits times columns, so 100 pixels of 2 bits pass 200.
  p.columns = record.bits * record.columns;
  p.rows = record.rows;
  StreamFilter filter;
  switch (method) {
    case kMonoGroup4: p.code = EncoderCode::kCcittFax, p.k = -1, filter = StreamFilter::kCCITTFax2; break;
    case kMonoCcitt1D: p.code = EncoderCode::kCcittFax, p.k = 0, filter = StreamFilter::kCCITTFax; break;
    case kMonoRunLength: p.code = EncoderCode::kRunLength, filter = StreamFilter::kRunLength; break;
    default: return kOk;  // none: the samples stay raw, even with the ASCII filter
  }
  return FrontEnd(ctx, data, p, filters, filter, true);
}

ErrorCode FlateCompressString(DocumentContext& ctx, std::string& bytes, FilterList* filters, bool ascii_allowed) {
  // The string is copied into a byte vector for the encoder and copied back only on success.
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  if (ErrorCode rc = FlateCompressBlock(ctx, data, filters, ascii_allowed)) return rc;
  bytes.assign(data.begin(), data.end());
  return kOk;
}

ErrorCode EncodeImageData(DocumentContext& ctx, ImageRecord& record) {
  // A colour or gray record whose method is DCT is encoded straight from its strips and returns;
  // any other pending record is read whole first.
  if (record.rows_pending) {
    // The class is clamped to 0..2, so an out-of-range class still picks one of the three
    // settings.
    const ImageClassSettings& s = ctx.images.classes[std::clamp(record.image_class, 0, 2)];
    if (record.image_class != kClassOneBit && ColourMethod(s, record) == kCompressDct) {
      record.quality = s.quality;
      return EncodeRowsAsDct(ctx, record);
    }
    if (ErrorCode rc = ReadPendingRows(ctx, record)) return rc;
  }
  // A record that already carries filters is not encoded again; at most an ASCII85 pass is added.
  if (!record.filters.empty()) {
    // Passed-through data is already encoded.
    if (ctx.ascii_filter) return Ascii85CompressBlock(ctx, record.samples, &record.filters, kAscii85WithEnd);
    return kOk;
  }
  const ImageClassSettings& s = ctx.images.classes[std::clamp(record.image_class, 0, 2)];
  if (record.image_class == kClassOneBit) {
    // The fax codes take one bit a pixel: samples of more (a one-bit image mixed into
    // grays as it was down-sampled, or widened beside a colour key) are kept as exactly
    // by Flate.
    const bool fax = s.compression == kMonoGroup4 || s.compression == kMonoCcitt1D;
    // Flate serves kMonoFlate and fax settings over multi-bit samples; run-length takes any bit
    // depth through MonoCompressBlock.
    if (s.compression == kMonoFlate || (fax && record.bits != 1))
      return FlateCompressBlock(ctx, record.samples, &record.filters, true);
    // A method MonoCompressBlock does not list leaves the samples raw.
    return MonoCompressBlock(ctx, record, record.samples, s.compression, &record.filters);
  }
  const int32_t m = ColourMethod(s, record);
  const bool jpx_capable = JpxCapable(record);
  record.quality = s.quality;
  switch (m) {
    case kCompressDct: return DctCompressBlock(ctx, record, record.samples, &record.filters);
    case kCompressFlate: return FlateCompressBlock(ctx, record.samples, &record.filters, true);
    case kCompressJpx: {
      // A sample layout the JPX encoder cannot take is written with Flate instead.
      FilterList filters{StreamFilter::kJPX};
      AddAscii85(ctx, &filters);
      std::vector<uint8_t> out;
      // This run is unrecorded, and any failure, ASCII85 pass included, falls back to Flate on the
      // record's own filter list.
      if (TryEncode(record.samples, out, ImageParams(EncoderCode::kJpx, record), filters) != kEncoderOk) {
        return FlateCompressBlock(ctx, record.samples, &record.filters, true);
      }
      record.samples = std::move(out);
      record.filters.insert(record.filters.end(), filters.begin(), filters.end());
      return kOk;
    }
    // JPX is the lossy candidate when the image can take it, DCT otherwise.
    case kCompressAutoJpx:
      if (jpx_capable) return CompressAutomatic(ctx, record, EncoderCode::kJpx, StreamFilter::kJPX);
      return CompressAutomatic(ctx, record, EncoderCode::kDct, StreamFilter::kDCT);
    case kCompressNone:
      if (ctx.ascii_filter) return Ascii85CompressBlock(ctx, record.samples, &record.filters, kAscii85WithEnd);
      return kOk;
    // kCompressAuto and any unlisted method run the DCT-against-Flate contest.
    default: return CompressAutomatic(ctx, record, EncoderCode::kDct, StreamFilter::kDCT);
  }
}

}  // namespace docforge
