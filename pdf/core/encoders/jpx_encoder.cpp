/*
 * Compresses 8-bit gray or RGB samples to a JP2 file with OpenJPEG. The quality is mapped to a
 * single-layer rate, and the interleaved samples are split into one plane per component. The codec
 * writes through callbacks into a growable in-memory file, which is copied to the output buffer
 * once the stream is destroyed. Every OpenJPEG object is held by a unique_ptr with its own
 * deleter, so each early return releases whatever was created.
 */
#include "core/encoders/jpx_encoder.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace docforge {
namespace {

struct RateStep {
  // The smallest quality that still earns this step's rate.
  int lowestQuality;
  double rate;
};

// Quality bands and their rates, best first.
constexpr RateStep kRateSteps[] = {
    {85, 0.1}, {75, 0.05}, {65, 0.033}, {55, 0.025}, {45, 0.01},
    {35, 0.005}, {25, 0.0033}, {15, 0.0025}, {0, 0.001},
};

// A seekable in-memory file for OpenJPEG's output; the JP2 writer goes back to fill in
// box lengths.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  // The next write offset. Seeks and skips may move it back, to fill in box lengths, or past the
  // end.
  std::size_t position = 0;
};

OPJ_SIZE_T WriteToMemory(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  try {
    // Grows the file to cover the write, so a write after seeking back overwrites in place.
    // Returning (OPJ_SIZE_T)-1 tells OpenJPEG the write failed.
    if (file->position + count > file->bytes.size()) file->bytes.resize(file->position + count);
  } catch (const std::bad_alloc&) {
    return static_cast<OPJ_SIZE_T>(-1);
  }
  std::memcpy(file->bytes.data() + file->position, buffer, count);
  file->position += count;
  return count;
}

OPJ_OFF_T SkipInMemory(OPJ_OFF_T count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  const OPJ_OFF_T target = static_cast<OPJ_OFF_T>(file->position) + count;
  if (target < 0) return -1;
  // A skip past the end leaves a gap, which the next write's resize fills with zero bytes.
  file->position = static_cast<std::size_t>(target);
  return count;
}

OPJ_BOOL SeekInMemory(OPJ_OFF_T offset, void* user) {
  if (offset < 0) return OPJ_FALSE;
  static_cast<MemoryFile*>(user)->position = static_cast<std::size_t>(offset);
  return OPJ_TRUE;
}

void IgnoreMessage(const char*, void*) {}

struct CodecDeleter {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// Enough wavelet levels for the image: OpenJPEG refuses more than the smaller side allows.
int ResolutionsFor(int width, int height) {
  int levels = 1;
  // Example: for 10 by 40 the smaller side halves from 10 to 5 to 2 and stops at 1, giving 4
  // levels. A 1-pixel side gives 1, and 6 is the cap.
  for (int side = std::min(width, height); side >= 2 && levels < 6; side /= 2) ++levels;
  return levels;
}

}  // namespace

double JpxRateForQuality(int quality) {
  // Quality 100, like any value outside 0..99, gives 1.0. JpxEncode codes that with the reversible
  // wavelet and no rate limit.
  if (quality < 0 || quality > 99) return 1.0;
  for (const RateStep& step : kRateSteps) {
    // Steps run best first, so the first step whose lowestQuality is not above the quality wins.
    // For 80, the 85 step is passed and the 75 step gives 0.05.
    if (quality >= step.lowestQuality) return step.rate;
  }
  return 1.0;
}

int JpxEncode(std::span<const std::uint8_t> samples, const EncoderParams& params,
              ByteBuffer& out) {
  const int width = params.columns;
  const int height = params.rows;
  const int components = params.components;
  if ((components != 1 && components != 3) || params.quality < 0 || params.quality > 100 ||
      width <= 0 || height <= 0) {
    return kEncoderJpxFailed;
  }
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  // Dividing the sample count instead of multiplying the need avoids overflow. Example: 10 by 10
  // RGB needs 300 bytes, and 299 / 3 = 99 pixels is refused.
  if (samples.data() == nullptr || samples.size() / std::size_t(components) < pixels) {
    return kEncoderJpxFailed;
  }

  opj_image_cmptparm_t parts[3];
  std::memset(parts, 0, sizeof parts);
  for (int c = 0; c < components; ++c) {
    parts[c].dx = parts[c].dy = 1;
    parts[c].w = static_cast<OPJ_UINT32>(width);
    parts[c].h = static_cast<OPJ_UINT32>(height);
    parts[c].prec = 8;
    parts[c].sgnd = 0;
  }
  std::unique_ptr<opj_image_t, ImageDeleter> image(opj_image_create(
      static_cast<OPJ_UINT32>(components), parts, components == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY));
  if (!image) return kEncoderJpxFailed;
  image->x0 = image->y0 = 0;
  image->x1 = static_cast<OPJ_UINT32>(width);
  image->y1 = static_cast<OPJ_UINT32>(height);
  for (int c = 0; c < components; ++c) {
    OPJ_INT32* plane = image->comps[c].data;
    // Interleaved samples become planes: in RGB, the green sample of pixel 2 is samples[7].
    for (std::size_t i = 0; i < pixels; ++i) plane[i] = samples[i * std::size_t(components) + std::size_t(c)];
  }

  opj_cparameters_t settings;
  opj_set_default_encoder_parameters(&settings);
  const double rate = JpxRateForQuality(params.quality);
  settings.tcp_numlayers = 1;
  settings.cp_disto_alloc = 1;
  // OpenJPEG takes a compression ratio where the rate is a fraction of the raw size.
  settings.tcp_rates[0] = rate >= 1.0 ? 0.0f : static_cast<float>(1.0 / rate);
  settings.irreversible = rate >= 1.0 ? 0 : 1;
  settings.numresolution = ResolutionsFor(width, height);
  // RGB gets the multiple-component transform; gray has nothing to combine.
  settings.tcp_mct = components == 3 ? 1 : 0;

  std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_compress(OPJ_CODEC_JP2));
  if (!codec) return kEncoderJpxFailed;
  opj_set_error_handler(codec.get(), IgnoreMessage, nullptr);
  opj_set_warning_handler(codec.get(), IgnoreMessage, nullptr);
  opj_set_info_handler(codec.get(), IgnoreMessage, nullptr);
  if (!opj_setup_encoder(codec.get(), &settings, image.get())) return kEncoderJpxFailed;

  MemoryFile file;
  // OPJ_FALSE makes this an output stream. file is declared before the stream, so it outlives the
  // stream's final flush.
  std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
  if (!stream) return kEncoderJpxFailed;
  opj_stream_set_user_data(stream.get(), &file, nullptr);
  opj_stream_set_write_function(stream.get(), WriteToMemory);
  opj_stream_set_skip_function(stream.get(), SkipInMemory);
  opj_stream_set_seek_function(stream.get(), SeekInMemory);

  if (!opj_start_compress(codec.get(), image.get(), stream.get()) ||
      !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get())) {
    return kEncoderJpxFailed;
  }
  // The stream holds the last bytes until it is flushed or destroyed.
  stream.reset();
  return out.Append(file.bytes.data(), file.bytes.size()) ? kEncoderOk : kEncoderNoMemory;
}

}  // namespace docforge
