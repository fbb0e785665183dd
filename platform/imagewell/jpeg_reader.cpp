// JPEG files through libjpeg: the file's bytes are kept for pass-through and the samples
// decoded; the embedded ICC profile is read from its APP2 markers.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "raster_data.h"

namespace zugs {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back
// into DecodeJpeg, whose frame holds no objects with destructors.
struct JpegSession {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jmp_buf jump;
  bool created = false;
  ~JpegSession() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

void JumpOut(j_common_ptr info) {
  auto* session = reinterpret_cast<JpegSession*>(info->client_data);
  longjmp(session->jump, 1);
}

// Warnings are quiet, except running out of data: libjpeg would pad the rest of the
// image with grey, and a truncated file is refused like any other broken one.
void RefuseTruncation(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) JumpOut(info);
}

// Every 8 x 8 block of a Huffman-coded scan takes at least one bit; arithmetic coding
// can take less, so only the pixel limit bounds it.
constexpr uint64_t kPixelsPerHuffmanByte = 8 * 64;
// libjpeg's own buffers (a progressive file keeps every coefficient) stay below this.
constexpr long kDecoderMemory = 512L << 20;

// Decodes into `out`; false after a libjpeg failure. Only `session` and `out`, both owned
// by the caller, are touched after setjmp.
bool DecodeJpeg(JpegSession& session, const std::vector<uint8_t>& file, RasterData& out) {
  jpeg_decompress_struct& info = session.info;
  info.err = jpeg_std_error(&session.errors);
  session.errors.error_exit = JumpOut;
  session.errors.emit_message = RefuseTruncation;
  info.client_data = &session;
  if (setjmp(session.jump)) return false;
  jpeg_create_decompress(&info);
  session.created = true;
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
  info.mem->max_memory_to_use = kDecoderMemory;
  jpeg_read_header(&info, TRUE);
  uint64_t pixels = uint64_t(info.image_width) * info.image_height;
  if (!PlausibleSize(info.image_width, info.image_height, pixels, file.size(),
                     info.arith_code ? 0 : kPixelsPerHuffmanByte)) {
    return false;
  }
  switch (info.num_components) {
    case 1: out.model = ColorModel::kGray; info.out_color_space = JCS_GRAYSCALE; break;
    case 3: out.model = ColorModel::kRGB; info.out_color_space = JCS_RGB; break;
    case 4: out.model = ColorModel::kCMYK; info.out_color_space = JCS_CMYK; break;
    default: return false;
  }
  // Adobe's CMYK JPEGs store the inks inverted.
  out.zero_is_white = info.num_components == 4 && info.saw_Adobe_marker;
  out.progressive = jpeg_has_multiple_scans(&info);
  JOCTET* icc = nullptr;
  unsigned int icc_length = 0;
  if (jpeg_read_icc_profile(&info, &icc, &icc_length) && icc) {
    out.icc.assign(icc, icc + icc_length);
    free(icc);
  }
  if (out.header_only) {
    out.width = static_cast<int>(info.image_width);
    out.height = static_cast<int>(info.image_height);
    out.bits = 8;
    return true;
  }
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.bits = 8;
  size_t row = out.RowBytes();
  out.samples.resize(row * out.height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = &out.samples[row * info.output_scanline];
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

bool ReadJpeg(const std::vector<uint8_t>& file, RasterData& out) {
  out.type = GT_JPEG;
  JpegSession session;
  if (!DecodeJpeg(session, file, out)) {
    out.error = {"JpegReader", 1};
    return false;
  }
  if (out.header_only) return true;
  out.pass_data = file;
  out.pass_compression = COMP_DCT;
  return true;
}

}  // namespace zugs
