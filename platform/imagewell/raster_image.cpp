// GS_RasterImage: the facts of a loaded file and the delivery of its samples.
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "raster_data.h"
#include "sample_plane.h"

namespace zugs {

namespace {

// Answers the facts of a loaded file from its RasterData and hands its samples, palette, alpha and
// ICC profile to the caller as malloc'd blocks that gl_ReleaseGData and gl_ReleaseColorProfileData
// free. Decoded files go through Deliver, which builds a Delivery that points into the decoded
// buffers or, after colour-table alpha, 16-bit reduction or resampling, into buffers of its own.
// Files with a RowReader go through DeliverRows and ReadRowRange, which read rows from the file
// straight into the output blocks or into the resampler. The caller's options (setCSConvOpt,
// setBPC16Opt, setNoPassThroughOpt, gl_setDownsample) are stored in the RasterData, so they must
// be set before a read to affect it. Failures leave a module name and location number in
// data_->error.
int Channels(ColorModel model) {
  switch (model) {
    // Lab counts three channels like RGB; gray, indexed and kOther all count one.
    case ColorModel::kRGB:
    case ColorModel::kLab: return 3;
    case ColorModel::kCMYK: return 4;
    default: return 1;
  }
}

// The model and depth of resampled samples: indexes stay indexed; mixed indexes are the
// colours (or grays) of their table, and mixed samples below 8 bits are 8-bit.
void TakeResampled(const Resampled& r, ColorModel& model, int& bits) {
  // Only an indexed model can change here: when the resampler did not keep indexes, one returned
  // channel means gray and any other count means RGB; every model takes the new depth.
  if (model == ColorModel::kIndexed && !r.indexed) model = r.channels == 1 ? ColorModel::kGray : ColorModel::kRGB;
  bits = r.bits;
}

}  // namespace

// Feeds RowBytes, e.g. RGB at 8 bits and width 10 gives (10*8*3+7)/8 = 30 bytes, and indexed at 4
// bits and width 5 gives (5*4+7)/8 = 3.
int RasterData::Components() const { return Channels(model); }

namespace {

int ColorSpaceOf(ColorModel model, int bits) {
  switch (model) {
    // Only 1-bit gray is CS_ONEBIT; RGB and kOther both fall to CS_RGB.
    case ColorModel::kGray: return bits == 1 ? CS_ONEBIT : CS_GRAY;
    case ColorModel::kCMYK: return CS_CMYK;
    case ColorModel::kIndexed: return CS_INDEXED;
    case ColorModel::kLab: return CS_LAB;
    default: return CS_RGB;
  }
}

// A malloc'd copy, so that both release paths (gl_ReleaseGData and the C library's
// free) can take it.
uint8_t* CopyOut(const std::vector<uint8_t>& bytes, int32_t* length) {
  *length = static_cast<int32_t>(bytes.size());
  // An empty buffer hands out a null block with length 0, so an image without palette or alpha
  // yields nulls.
  if (bytes.empty()) return nullptr;
  auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
  // Thrown so the callers' catch blocks can release what was already handed out and record an
  // error.
  if (!copy) throw std::bad_alloc();
  std::memcpy(copy, bytes.data(), bytes.size());
  return copy;
}

// The samples as they are delivered after the caller's options: the decoded buffers
// themselves where no option changes them, else buffers of their own.
struct Delivery {
  ColorModel model = ColorModel::kGray;
  int bits = 8;
  // These point into the RasterData or at the own_ buffers below; a copied Delivery would still
  // point at the original's own buffers.
  const std::vector<uint8_t>* samples = nullptr;
  const std::vector<uint8_t>* palette = nullptr;
  const std::vector<uint8_t>* alpha = nullptr;
  int alpha_bits = 0;
  std::vector<uint8_t> own_samples, own_palette, own_alpha;

  void SetSamples(std::vector<uint8_t> bytes) {
    own_samples = std::move(bytes);
    samples = &own_samples;
  }
  void SetAlpha(std::vector<uint8_t> bytes) {
    own_alpha = std::move(bytes);
    alpha = &own_alpha;
  }
};

// The high byte of each 16-bit sample.
std::vector<uint8_t> ReducedTo8(const std::vector<uint8_t>& samples) {
  // An odd trailing byte is dropped; samples are big-endian, so byte i*2 is the high byte, e.g.
  // 0x12 0x34 gives 0x12.
  std::vector<uint8_t> out(samples.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = samples[i * 2];
  return out;
}

// Whether the decoded buffers hold every row the facts promise; a file read for its
// facts only, or one whose format is not decoded, holds none.
bool Complete(const RasterData& d) {
  // A header-only read or a non-positive size counts as incomplete, so nothing is delivered.
  if (d.header_only || d.width <= 0 || d.height <= 0) return false;
  // A row-reader file keeps its samples empty by design, so its completeness cannot be judged from
  // them.
  if (d.rows) return true;
  // Integer division ignores a trailing partial row.
  if (d.samples.size() / d.RowBytes() < size_t(d.height)) return false;
  size_t alpha_row = (size_t(d.width) * d.alpha_bits + 7) / 8;
  // No alpha is complete; alpha with zero alpha_bits gives alpha_row 0 and counts as incomplete,
  // which also keeps the division from dividing by zero.
  return d.alpha.empty() || (alpha_row && d.alpha.size() / alpha_row >= size_t(d.height));
}

bool Deliver(const RasterData& d, Delivery& out) {
  if (!Complete(d)) return false;
  out.model = d.needs_conversion ? ColorModel::kRGB : d.model;
  out.bits = d.bits;
  out.samples = &d.samples;
  out.palette = &d.palette;
  out.alpha = &d.alpha;
  out.alpha_bits = d.alpha_bits;
  int width = d.width, height = d.height;
  if (d.model == ColorModel::kIndexed && !d.palette_alpha.empty()) {
    // Alpha per pixel from the colour table; with the conversion option the colours too.
    const PackedRows indexes{d.samples.data(), width, height, 1, d.bits};
    size_t entries = d.palette.size() / 3;
    const size_t pixels = size_t(width) * size_t(height);
    std::vector<uint8_t> alpha(pixels), rgb(d.convert_indexed_alpha ? pixels * 3 : 0);
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = indexes.Row(y);
      for (int x = 0; x < width; ++x) {
        const size_t i = size_t(y) * width + x;
        const size_t index = ReadSample(row, size_t(x), d.bits);
        // The alpha table may be shorter than the palette; indexes past it are opaque, e.g. with
        // two alpha entries index 5 gets 255.
        alpha[i] = index < d.palette_alpha.size() ? d.palette_alpha[index] : 255;
        if (d.convert_indexed_alpha) {
          // An index beyond the colour table converts to black.
          for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = index < entries ? d.palette[index * 3 + c] : 0;
        }
      }
    }
    out.SetAlpha(std::move(alpha));
    out.alpha_bits = 8;
    if (d.convert_indexed_alpha) {
      out.model = ColorModel::kRGB;
      out.bits = 8;
      out.SetSamples(std::move(rgb));
      // The empty own_palette hands out no palette once the indexes have become RGB.
      out.palette = &out.own_palette;
    }
  }
  // 16-bit samples stay only when asked for, and never beside a colour key, whose
  // ranges are kept in 8 bits.
  if (out.bits == 16 && (!d.keep16 || d.has_key)) {
    // ReducedTo8 builds its result before SetSamples runs, so this is sound even when out.samples
    // already points at own_samples.
    out.SetSamples(ReducedTo8(*out.samples));
    out.bits = 8;
  }
  // Unlike the samples, 16-bit alpha is kept beside a colour key.
  if (out.alpha_bits == 16 && !d.keep16) {
    out.SetAlpha(ReducedTo8(*out.alpha));
    out.alpha_bits = 8;
  }
  // target_width is only positive after gl_setDownsample accepted a width below the file's.
  if (d.target_width > 0) {
    const bool indexed = out.model == ColorModel::kIndexed;
    // Indexed samples are resampled as one channel together with their table; alpha_bits 0 tells
    // the resampler there is no alpha.
    const PlaneLayout layout{width, height, indexed ? 1 : Channels(out.model), out.bits,
                             indexed ? out.palette : nullptr, out.alpha->empty() ? 0 : out.alpha_bits};
    const PackedRows plane{out.samples->data(), width, height, layout.channels, layout.bits};
    const PackedRows alpha{out.alpha->data(), width, height, 1, layout.alpha_bits};
    Resampled r;
    // Rows come from the in-memory planes, so each read succeeds.
    Resample(
        [&](int y, uint8_t* samples, uint8_t* a) {
          std::memcpy(samples, plane.Row(y), plane.RowBytes());
          if (a) std::memcpy(a, alpha.Row(y), alpha.RowBytes());
          return true;
        },
        layout, d.target_width, d.target_height, d.sampling, r);
    TakeResampled(r, out.model, out.bits);
    // Mixed indexes became colours, so the colour table is no longer handed out.
    if (!r.indexed) out.palette = &out.own_palette;
    out.SetSamples(std::move(r.samples));
    if (layout.alpha_bits) out.SetAlpha(std::move(r.alpha));
  }
  return true;
}

// A malloc'd block of `n` bytes, zeroed.
uint8_t* Allocate(size_t n) {
  // calloc zeroes the block, so rows never read stay zero.
  if (n == 0) return nullptr;
  auto* block = static_cast<uint8_t*>(std::calloc(n, 1));
  if (!block) throw std::bad_alloc();
  return block;
}

// Rows [first, first + count) of a file whose rows are read as they are delivered, read
// straight into the blocks handed out: the samples where asked, and the alpha.
bool ReadRowRange(const RasterData& d, int first, int count, bool samples_wanted, GS_GrafData* out) {
  const size_t row_bytes = d.RowBytes(), width = size_t(d.width);
  // Only 8-bit alpha is read alongside the rows; any other alpha_bits delivers no alpha.
  const bool alpha = d.alpha_bits == 8;
  // RowReader::Read always needs a sample destination, so alpha-only reads fill and discard this
  // one row.
  std::vector<uint8_t> scratch(samples_wanted ? 0 : row_bytes);
  if (samples_wanted) {
    out->samples = Allocate(row_bytes * size_t(count));
    out->sampleLength = int32_t(row_bytes * size_t(count));
  }
  if (alpha) {
    out->alpha = Allocate(width * size_t(count));
    out->alphaLength = int32_t(width * size_t(count));
  }
  // When neither samples nor alpha are wanted no row is read at all.
  for (int y = 0; y < count && (samples_wanted || alpha); ++y) {
    uint8_t* samples = samples_wanted ? out->samples + row_bytes * size_t(y) : scratch.data();
    // On failure the blocks already allocated stay in out for the caller to release with
    // gl_ReleaseGData.
    if (!d.rows->Read(first + y, samples, alpha ? out->alpha + width * size_t(y) : nullptr)) return false;
  }
  return true;
}

// Delivers the samples (where asked) and the alpha of a file whose rows are read as they
// are delivered: at full size they are read straight into the blocks handed out, so the
// image is held once; down-sampled, only the rows each output row needs are held. Such a
// file has 8-bit alpha at most, 16-bit samples never, and no colour-table alpha.
bool DeliverRows(const RasterData& d, GS_GrafData* out, bool samples_wanted) {
  RowReader& rows = *d.rows;
  const bool alpha = d.alpha_bits == 8;
  std::vector<uint8_t> scratch(d.RowBytes());
  out->bitsPerComponent = d.bits;
  out->colorType = ColorSpaceOf(d.model, d.bits);
  out->compression = COMP_NONE;
  out->alphaBits = alpha ? 8 : 0;
  // The palette is copied before resampling and freed below if the indexes are mixed.
  out->palette = CopyOut(d.palette, &out->paletteLength);
  out->paletteEntries = out->paletteLength / 3;
  if (d.target_width > 0) {
    Resampled r;
    if (samples_wanted) {
      const bool indexed = d.model == ColorModel::kIndexed;
      const PlaneLayout layout{d.width, d.height, d.Components(), d.bits, indexed ? &d.palette : nullptr,
                               alpha ? 8 : 0};
      if (!Resample([&](int y, uint8_t* samples, uint8_t* a) { return rows.Read(y, samples, a); }, layout,
                    d.target_width, d.target_height, d.sampling, r))
        return false;
      ColorModel model = d.model;
      int bits = d.bits;
      TakeResampled(r, model, bits);
      out->bitsPerComponent = bits;
      out->colorType = ColorSpaceOf(model, bits);
      if (!r.indexed) {
        std::free(out->palette);
        out->palette = nullptr;
        out->paletteLength = out->paletteEntries = 0;
      }
      out->samples = CopyOut(r.samples, &out->sampleLength);
    } else if (alpha) {
      // The alpha alone, as a plane of its own.
      if (!Resample([&](int y, uint8_t* a, uint8_t*) { return rows.Read(y, scratch.data(), a); },
                    PlaneLayout{d.width, d.height, 1, 8, nullptr, 0}, d.target_width, d.target_height, d.sampling, r))
        return false;
      r.alpha = std::move(r.samples);
    }
    if (alpha) out->alpha = CopyOut(r.alpha, &out->alphaLength);
    return true;
  }
  // Full size: every row, read straight into the handed-out blocks.
  return ReadRowRange(d, 0, d.height, samples_wanted, out);
}

}  // namespace

GS_RasterImage::GS_RasterImage(std::unique_ptr<RasterData> data) : data_(std::move(data)) {}
GS_RasterImage::~GS_RasterImage() = default;

// After a successful gl_setDownsample these report the target size rather than the file's.
int GS_RasterImage::Columns() const { return data_->target_width > 0 ? data_->target_width : data_->width; }
int GS_RasterImage::Rows() const { return data_->target_height > 0 ? data_->target_height : data_->height; }
GS_GraphicType GS_RasterImage::Gtype() const { return data_->type; }
short GS_RasterImage::BitsPerComponent() const { return static_cast<short>(data_->bits); }
bool GS_RasterImage::ZeroIsWhite() const { return data_->zero_is_white; }
int GS_RasterImage::RgbOrder() const { return 0; }
int GS_RasterImage::Predictor() const { return 1; }
// Models that need conversion are always reported as RGB.
int GS_RasterImage::ClSpace() const {
  return data_->needs_conversion ? CS_RGB : ColorSpaceOf(data_->model, data_->bits);
}
// The white point, black point and range are handed out only when they hold exactly 3, 3 and 4
// values.
const float* GS_RasterImage::getWhitePoint() const {
  return data_->white_point.size() == 3 ? data_->white_point.data() : nullptr;
}
const float* GS_RasterImage::getBlackPoint() const {
  return data_->black_point.size() == 3 ? data_->black_point.data() : nullptr;
}
const int* GS_RasterImage::getRangeValue() const {
  return data_->range.size() == 4 ? data_->range.data() : nullptr;
}
// has_alpha is known without decoding, so a header-only read can still report transparency.
bool GS_RasterImage::hasTransparency() const {
  return data_->has_key || data_->has_alpha || !data_->alpha.empty() || !data_->palette_alpha.empty() ||
         (data_->rows && data_->alpha_bits > 0);
}
int GS_RasterImage::getTransType() const { return data_->has_key ? 2 : 3; }
GS_TransColor GS_RasterImage::getTransColor() const { return data_->key; }
const char* GS_RasterImage::errModule() const { return data_->error.module; }
int GS_RasterImage::systemError() const { return data_->error.system; }
int GS_RasterImage::errLocation() const { return data_->error.location; }

// Only an RGB destination sets an option, and no call clears one.
void GS_RasterImage::setCSConvOpt(GS_SrcCSType source, GS_DstCSType destination) {
  if (destination != DST_CS_RGB) return;
  if (source == SRC_CS_INDEXED_ALPHA) data_->convert_indexed_alpha = true;
  if (source == SRC_CS_OTHER) data_->convert_other = true;
}
void GS_RasterImage::setBPC16Opt(bool keep16) { data_->keep16 = keep16; }
void GS_RasterImage::setNoPassThroughOpt(int bits) { data_->no_pass_bits = bits; }

// A width not below the file's, or a non-positive size, resets to full size; the height is
// clamped, e.g. a 1000 x 800 file asked for 500 x 900 gives 500 x 800.
bool GS_RasterImage::gl_setDownsample(int width, int height, GSQV_SAMPLINGTYPE type) {
  if (width <= 0 || height <= 0 || width >= data_->width) {
    data_->target_width = data_->target_height = 0;  // full size again
    return false;
  }
  data_->target_width = width;
  data_->target_height = height < data_->height ? height : data_->height;
  data_->sampling = type;
  return true;
}

int GS_RasterImage::ReadConvertedData(GS_GrafData* out) { return ReadDelivered(out, true); }

int GS_RasterImage::ReadDelivered(GS_GrafData* out, bool samples_wanted) {
  const RasterData& d = *data_;
  // Refused before any block is allocated, so out needs no release.
  if (d.needs_conversion && !d.convert_other) {
    data_->error = {"RasterImage", 10};
    return GR_FAILED;
  }
  try {
    if (d.rows) {
      // The samples or alpha read so far are released, and the RowReader's system error, if any,
      // is kept with the failure.
      if (!Complete(d) || !DeliverRows(d, out, samples_wanted)) {
        gl_ReleaseGData(out);
        data_->error = {"RasterImage", 13, d.rows->system_error};
        return GR_FAILED;
      }
      return GR_OK;
    }
    Delivery delivery;
    // Deliver allocates nothing in out, so failing here needs no release.
    if (!Deliver(d, delivery)) {
      data_->error = {"RasterImage", 13};
      return GR_FAILED;
    }
    out->samples = CopyOut(*delivery.samples, &out->sampleLength);
    out->palette = CopyOut(*delivery.palette, &out->paletteLength);
    out->paletteEntries = out->paletteLength / 3;
    out->alpha = CopyOut(*delivery.alpha, &out->alphaLength);
    out->alphaBits = delivery.alpha_bits;
    out->bitsPerComponent = delivery.bits;
    out->colorType = ColorSpaceOf(delivery.model, delivery.bits);
    out->compression = COMP_NONE;
    return GR_OK;
  } catch (const std::bad_alloc&) {
    // A failed CopyOut may follow successful ones; those blocks are freed here.
    gl_ReleaseGData(out);
    data_->error = {"RasterImage", 11};
    return GR_FAILED;
  }
}

int GS_RasterImage::ReadPassThroughData(GS_GrafData* out) {
  const RasterData& d = *data_;
  bool refused = (d.pass_compression == COMP_DCT && (d.no_pass_bits & NOPASS_DCT)) ||
                 (d.progressive && (d.no_pass_bits & NOPASS_PROGRESSIVE_DCT));
  // No pass-through when none was kept, when the caller refused this compression, or when
  // down-sampling is set, since pass_data is always the full-size file.
  if (d.pass_data.empty() || refused || d.target_width > 0) return GR_NO_PASSTHROUGH;
  try {
    out->samples = CopyOut(d.pass_data, &out->sampleLength);
  } catch (const std::bad_alloc&) {
    data_->error = {"RasterImage", 12};
    return GR_FAILED;
  }
  out->bitsPerComponent = d.bits;
  out->colorType = ColorSpaceOf(d.model, d.bits);
  out->compression = d.pass_compression;
  return GR_OK;
}

int GS_RasterImage::ReadAlphaData(GS_GrafData* out) {
  GS_GrafData all{};
  // The colours are not read where they can be left out.
  if (int rc = ReadDelivered(&all, false)) return rc;
  // The alpha block moves to out and is cleared in all, so the release below frees only the
  // samples and palette; with no alpha, out gets null and length 0.
  out->samples = all.alpha;
  out->sampleLength = all.alphaLength;
  out->bitsPerComponent = all.alphaBits;
  out->colorType = CS_GRAY;
  all.alpha = nullptr;
  gl_ReleaseGData(&all);
  return GR_OK;
}

// Only a full-size row-reader file whose model needs no refused conversion can be read in row
// ranges.
bool GS_RasterImage::RowsReadable() const {
  const RasterData& d = *data_;
  return d.rows && !d.header_only && d.target_width == 0 && !(d.needs_conversion && !d.convert_other);
}

int GS_RasterImage::ReadConvertedRows(int first, int count, bool alpha_only, GS_GrafData* out) {
  const RasterData& d = *data_;
  // first > height - count tests first + count > height without overflowing, e.g. height 100,
  // first 90, count 20 fails since 90 > 80.
  if (!RowsReadable() || first < 0 || count <= 0 || first > d.height - count || (alpha_only && d.alpha_bits != 8)) {
    data_->error = {"RasterImage", 14};
    return GR_FAILED;
  }
  GS_GrafData rows{};
  try {
    if (!ReadRowRange(d, first, count, !alpha_only, &rows)) {
      gl_ReleaseGData(&rows);
      data_->error = {"RasterImage", 13, d.rows ? d.rows->system_error : 0};
      return GR_FAILED;
    }
    if (alpha_only) {
      out->samples = rows.alpha;
      out->sampleLength = rows.alphaLength;
      rows.alpha = nullptr;
      out->bitsPerComponent = 8;
      out->colorType = CS_GRAY;
      out->compression = COMP_NONE;
      return GR_OK;
    }
    *out = rows;
    rows = GS_GrafData{};  // the blocks are the caller's now
    // CopyOut can still throw here; the blocks then belong to out, and the catch releases out as
    // well as rows.
    out->palette = CopyOut(d.palette, &out->paletteLength);
    out->paletteEntries = out->paletteLength / 3;
    out->alphaBits = d.alpha_bits == 8 ? 8 : 0;
    out->bitsPerComponent = d.bits;
    out->colorType = ColorSpaceOf(d.model, d.bits);
    out->compression = COMP_NONE;
    return GR_OK;
  } catch (const std::bad_alloc&) {
    gl_ReleaseGData(&rows);
    gl_ReleaseGData(out);
    data_->error = {"RasterImage", 11};
    return GR_FAILED;
  }
}

// The block is cleared first, so a failure or an empty profile leaves a null block of size 0.
int GS_RasterImage::ReadColorProfileData(tag_CPBlockTD* profile) {
  profile->data = nullptr;
  profile->size = 0;
  try {
    profile->data = CopyOut(data_->icc, &profile->size);
  } catch (const std::bad_alloc&) {
    profile->size = 0;
    return GR_FAILED;
  }
  return GR_OK;
}

int GS_RasterImage::ColorType() const {
  const RasterData& d = *data_;
  // Models that need conversion count as colour, matching ClSpace's RGB.
  if (d.needs_conversion) return CT_COLOR;
  if (d.model == ColorModel::kGray) return d.bits == 1 ? CT_ONEBIT : CT_GRAY;
  return CT_COLOR;
}

// Every pointer and length is cleared, so releasing the same GS_GrafData twice frees nothing the
// second time.
void gl_ReleaseGData(GS_GrafData* data) {
  if (!data) return;
  std::free(data->samples);
  std::free(data->palette);
  std::free(data->alpha);
  data->samples = data->palette = data->alpha = nullptr;
  data->sampleLength = data->paletteLength = data->paletteEntries = data->alphaLength = 0;
}

// The profile is cleared after freeing, so a second release frees nothing.
void gl_ReleaseColorProfileData(tag_CPBlockTD& profile) {
  std::free(profile.data);
  profile.data = nullptr;
  profile.size = 0;
}

}  // namespace zugs
