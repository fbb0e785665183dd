/*
 * Compresses 8-bit image rows to baseline JPEG through libjpeg and collects the output in a
 * private ByteBuffer until Finish copies it out. DctStripWriter keeps the libjpeg objects in a
 * heap State. Start validates the parameters and begins compression, Write feeds rows in order,
 * and Finish completes the stream. Each of them arms setjmp first, so a libjpeg error lands back
 * in that method and sets the failed flag. DctEncode runs the three steps over one whole image.
 */
#include "core/encoders/dct_encoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

namespace docforge {
namespace {

// libjpeg reports errors through error_exit, which must not return; it jumps back into the
// DctStripWriter method that called libjpeg, whose frame holds only trivially destructible
// objects.
struct JpegErrorManager {
  // Must stay the first member: JumpOnError casts the jpeg_error_mgr pointer that libjpeg holds
  // back to the whole struct.
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void JumpOnError(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  std::longjmp(errors->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

// A libjpeg destination that hands the compressed bytes to a ByteBuffer in blocks.
struct JpegDestination {
  // First member for the same reason, so the callbacks can cast cinfo->dest back and reach out and
  // block.
  jpeg_destination_mgr base;
  ByteBuffer* out;
  JOCTET block[4096];
};

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
  dest->base.next_output_byte = dest->block;
  dest->base.free_in_buffer = sizeof dest->block;
}

boolean EmptyDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
  // A failed append becomes a libjpeg error and jumps out. Returning TRUE tells libjpeg the whole
  // block was taken, so compression goes on.
  if (!dest->out->Append(dest->block, sizeof dest->block)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  InitDestination(cinfo);
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
  // Called from jpeg_finish_compress. Only the part of the block filled since the last flush is
  // appended.
  const std::size_t used = sizeof dest->block - dest->base.free_in_buffer;
  if (!dest->out->Append(dest->block, used)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
}

}  // namespace

// The libjpeg objects live here, apart from any call's frame, so that an error's jump
// back into the calling method leaves them for the destructor to destroy.
struct DctStripWriter::State {
  jpeg_compress_struct cinfo;
  JpegErrorManager errors;
  JpegDestination dest;
  ByteBuffer jpeg;
  bool started = false, failed = false;
  std::size_t stride = 0;
};

DctStripWriter::DctStripWriter() = default;

DctStripWriter::~DctStripWriter() {
  if (state_) jpeg_destroy_compress(&state_->cinfo);
}

int DctStripWriter::Start(const EncoderParams& params) {
  const int components = params.components;
  // A State that already exists means Start ran before, so a writer can be started at most once.
  if (state_ || params.columns <= 0 || params.rows <= 0 || params.columns > JPEG_MAX_DIMENSION ||
      params.rows > JPEG_MAX_DIMENSION || (components != 1 && components != 3 && components != 4))
    return kEncoderJpegFailed;
  state_ = std::make_unique<State>();
  State& s = *state_;
  s.dest.base.init_destination = InitDestination;
  s.dest.base.empty_output_buffer = EmptyDestination;
  s.dest.base.term_destination = TermDestination;
  s.dest.out = &s.jpeg;
  // The error manager is set up before jpeg_create_compress, which already reports through it.
  s.cinfo.err = jpeg_std_error(&s.errors.base);
  s.errors.base.error_exit = JumpOnError;
  s.errors.base.output_message = IgnoreMessage;
  if (setjmp(s.errors.jump) != 0) {
    s.failed = true;
    return kEncoderJpegFailed;
  }
  jpeg_create_compress(&s.cinfo);
  s.cinfo.dest = &s.dest.base;
  s.cinfo.image_width = JDIMENSION(params.columns);
  s.cinfo.image_height = JDIMENSION(params.rows);
  s.cinfo.input_components = components;
  s.cinfo.in_color_space = components == 3 ? JCS_RGB : components == 4 ? JCS_CMYK : JCS_GRAYSCALE;
  jpeg_set_defaults(&s.cinfo);
  // Quality is clamped, so 150 becomes 100 and -5 becomes 0. TRUE keeps the quantization values
  // within the range baseline JPEG allows.
  jpeg_set_quality(&s.cinfo, params.quality < 0 ? 0 : params.quality > 100 ? 100 : params.quality, TRUE);
  jpeg_start_compress(&s.cinfo, TRUE);
  s.started = true;
  // Bytes per input row: 640 columns of RGB give 1920.
  s.stride = std::size_t(params.columns) * std::size_t(components);
  return kEncoderOk;
}

int DctStripWriter::Write(const std::uint8_t* samples, int rows) {
  if (!state_ || !state_->started || state_->failed || !samples || rows < 0 ||
      JDIMENSION(rows) > state_->cinfo.image_height - state_->cinfo.next_scanline)
    return kEncoderJpegFailed;
  State& s = *state_;
  if (setjmp(s.errors.jump) != 0) {
    s.failed = true;
    return kEncoderJpegFailed;
  }
  for (int y = 0; y < rows; ++y) {
    // libjpeg's row type is non-const, although compression only reads the samples.
    JSAMPROW row = const_cast<JSAMPROW>(samples + s.stride * std::size_t(y));
    jpeg_write_scanlines(&s.cinfo, &row, 1);
  }
  return kEncoderOk;
}

int DctStripWriter::Finish(ByteBuffer& out) {
  if (!state_ || !state_->started || state_->failed || state_->cinfo.next_scanline < state_->cinfo.image_height)
    return kEncoderJpegFailed;
  State& s = *state_;
  if (setjmp(s.errors.jump) != 0) {
    s.failed = true;
    return kEncoderJpegFailed;
  }
  jpeg_finish_compress(&s.cinfo);
  s.started = false;
  s.failed = true;  // finished: nothing more can be written
  // The JPEG is complete in s.jpeg at this point, so a failed copy to out reports memory rather
  // than libjpeg.
  return out.Append(s.jpeg.bytes()) ? kEncoderOk : kEncoderNoMemory;
}

int DctEncode(std::span<const std::uint8_t> samples, const EncoderParams& params,
              ByteBuffer& out) {
  DctStripWriter writer;
  if (int rc = writer.Start(params)) return rc;
  // Checked after Start, which has already refused non-positive sizes and bad component counts.
  // Example: 4 columns by 2 rows of RGB need 24 bytes.
  const std::size_t needed =
      std::size_t(params.columns) * std::size_t(params.rows) * std::size_t(params.components);
  if (samples.data() == nullptr || samples.size() < needed) return kEncoderJpegFailed;
  if (int rc = writer.Write(samples.data(), params.rows)) return rc;
  return writer.Finish(out);
}

}  // namespace docforge
