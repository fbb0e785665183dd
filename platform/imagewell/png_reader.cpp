// PNG files through libpng: gray, RGB and palette images of every bit depth, an alpha
// channel split from the colours, tRNS as a colour key (or, for a colour table with
// partly transparent entries, as alpha per entry) and the embedded ICC profile.
#include <csetjmp>
#include <cstring>

#include <png.h>

#include "raster_data.h"

namespace zugs {
namespace {

struct PngSource {
  const std::vector<uint8_t>* file;
  size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (source->at + count > source->file->size()) png_error(png, "truncated");
  std::memcpy(out, source->file->data() + source->at, count);
  source->at += count;
}

void Silence(png_structp, png_const_charp) {}
void JumpOut(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct PngSession {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngSource source{};
  std::vector<png_bytep> rows;
  std::vector<uint8_t> pixels;  // rows as libpng delivers them, alpha interleaved
  ~PngSession() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// libpng's errors jump back here; only `s` and `out`, both owned by the caller, are
// touched after setjmp.
bool DecodePng(PngSession& s, RasterData& out) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_read_fn(s.png, &s.source, ReadFromMemory);
  png_read_info(s.png, s.info);
  png_uint_32 width, height;
  int depth, color_type, interlace;
  png_get_IHDR(s.png, s.info, &width, &height, &depth, &color_type, &interlace, nullptr, nullptr);
  if (width == 0 || height == 0 || width > 65535 || height > 65535) return false;
  // Deflate expands at most 1032 times, so a file claiming more rows than its bytes can
  // hold is refused before a buffer is made for them.
  constexpr uint64_t kDeflateRatio = 1032;
  uint64_t decoded = (uint64_t(png_get_rowbytes(s.png, s.info)) + 1) * height;
  if (!PlausibleSize(width, height, decoded, s.source.file->size(), kDeflateRatio)) return false;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.bits = depth;
  bool has_alpha = color_type & PNG_COLOR_MASK_ALPHA;
  out.has_alpha = has_alpha;
  switch (color_type & ~PNG_COLOR_MASK_ALPHA) {
    case PNG_COLOR_TYPE_GRAY: out.model = ColorModel::kGray; break;
    case PNG_COLOR_TYPE_RGB: out.model = ColorModel::kRGB; break;
    case PNG_COLOR_TYPE_PALETTE: out.model = ColorModel::kIndexed; break;
    default: return false;
  }
  if (out.model == ColorModel::kIndexed) {
    png_colorp palette;
    int entries = 0;
    if (png_get_PLTE(s.png, s.info, &palette, &entries)) {
      for (int i = 0; i < entries; ++i) {
        out.palette.insert(out.palette.end(), {palette[i].red, palette[i].green, palette[i].blue});
      }
    }
  }
  png_bytep trans_alpha = nullptr;
  int trans_count = 0;
  png_color_16p trans_color = nullptr;
  if (png_get_tRNS(s.png, s.info, &trans_alpha, &trans_count, &trans_color)) {
    if (out.model == ColorModel::kIndexed) {
      // One fully transparent entry and opaque others is a colour key on that index.
      int transparent = -1, partial = 0;
      for (int i = 0; i < trans_count; ++i) {
        if (trans_alpha[i] == 0 && transparent < 0) transparent = i;
        else if (trans_alpha[i] != 255) ++partial;
      }
      if (transparent >= 0 && partial == 0) {
        out.has_key = true;
        out.key = {uint32_t(transparent), uint32_t(transparent)};
      } else if (transparent >= 0 || partial) {
        out.palette_alpha.assign(trans_alpha, trans_alpha + trans_count);
      }
    } else if (trans_color) {
      uint32_t shift = depth == 16 ? 8 : 0;  // a 16-bit key is delivered at 8 bits
      uint32_t key = out.model == ColorModel::kGray
                         ? uint32_t(trans_color->gray >> shift)
                         : uint32_t(trans_color->red >> shift) << 16 |
                               uint32_t(trans_color->green >> shift) << 8 | (trans_color->blue >> shift);
      out.has_key = true;
      out.key = {key, key};
    }
  }
  png_charp name;
  int compression;
  png_bytep profile;
  png_uint_32 profile_length;
  if (png_get_iCCP(s.png, s.info, &name, &compression, &profile, &profile_length) && profile_length) {
    out.icc.assign(profile, profile + profile_length);
  }
  if (out.header_only) return true;
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  size_t row_bytes = png_get_rowbytes(s.png, s.info);
  s.pixels.resize(row_bytes * height);
  s.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) s.rows[y] = &s.pixels[row_bytes * y];
  png_read_image(s.png, s.rows.data());
  png_read_end(s.png, nullptr);

  if (!has_alpha) {
    out.samples = std::move(s.pixels);
    return true;
  }
  // Split the interleaved alpha sample off every pixel.
  int colors = out.Components();
  int bytes = depth / 8;
  out.samples.resize(out.RowBytes() * height);
  out.alpha.resize(size_t(width) * height * bytes);
  out.alpha_bits = depth;
  const uint8_t* src = s.pixels.data();
  uint8_t* color = out.samples.data();
  uint8_t* alpha = out.alpha.data();
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    std::memcpy(color, src, size_t(colors) * bytes);
    color += colors * bytes;
    src += colors * bytes;
    std::memcpy(alpha, src, bytes);
    alpha += bytes;
    src += bytes;
  }
  return true;
}

}  // namespace

bool ReadPng(const std::vector<uint8_t>& file, RasterData& out) {
  out.type = GT_PNG;
  PngSession s;
  s.source = {&file, 0};
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOut, Silence);
  if (s.png) s.info = png_create_info_struct(s.png);
  if (!s.png || !s.info || !DecodePng(s, out)) {
    out.error = {"PngReader", 1};
    return false;
  }
  return true;
}

}  // namespace zugs
