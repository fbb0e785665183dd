// TIFF files through libtiff: gray, bilevel, RGB, palette and CMYK strips of 1 to 16 bits
// are read as they are; every other layout (tiles, separate planes, YCbCr, CIE colour,
// other inks) is decoded to RGB by libtiff and delivered only when the caller allows
// that conversion.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include <tiffio.h>

#include "raster_data.h"

namespace zugs {
namespace {

// The functions of libtiff this reader calls. libtiff and the seven libraries it needs
// cost a process more to load than a short job takes to print, and most jobs hold no
// TIFF picture: the library is opened when the first TIFF file is read, not with the
// program.
struct Libtiff {
  decltype(&::TIFFOpen) Open = nullptr;
  decltype(&::TIFFClose) Close = nullptr;
  decltype(&::TIFFGetField) GetField = nullptr;
  decltype(&::TIFFGetFieldDefaulted) GetFieldDefaulted = nullptr;
  decltype(&::TIFFGetStrileByteCount) GetStrileByteCount = nullptr;
  decltype(&::TIFFIsTiled) IsTiled = nullptr;
  decltype(&::TIFFNumberOfStrips) NumberOfStrips = nullptr;
  decltype(&::TIFFNumberOfTiles) NumberOfTiles = nullptr;
  decltype(&::TIFFReadRGBAImageOriented) ReadRGBAImageOriented = nullptr;
  decltype(&::TIFFReadScanline) ReadScanline = nullptr;
  decltype(&::TIFFScanlineSize) ScanlineSize = nullptr;
  decltype(&::TIFFScanlineSize64) ScanlineSize64 = nullptr;
  decltype(&::TIFFSetErrorHandler) SetErrorHandler = nullptr;
  decltype(&::TIFFSetWarningHandler) SetWarningHandler = nullptr;
};

template <typename F>
bool Bind(void* handle, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(handle, name));
  return function != nullptr;
}

// libtiff, opened once for the process and kept; null when it cannot be opened.
const Libtiff* LoadLibtiff() {
  static const Libtiff* const loaded = []() -> const Libtiff* {
    void* handle = dlopen(PP_LIBTIFF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    static Libtiff l;
    const bool bound = Bind(handle, "TIFFOpen", l.Open) && Bind(handle, "TIFFClose", l.Close) &&
                       Bind(handle, "TIFFGetField", l.GetField) &&
                       Bind(handle, "TIFFGetFieldDefaulted", l.GetFieldDefaulted) &&
                       Bind(handle, "TIFFGetStrileByteCount", l.GetStrileByteCount) &&
                       Bind(handle, "TIFFIsTiled", l.IsTiled) && Bind(handle, "TIFFNumberOfStrips", l.NumberOfStrips) &&
                       Bind(handle, "TIFFNumberOfTiles", l.NumberOfTiles) &&
                       Bind(handle, "TIFFReadRGBAImageOriented", l.ReadRGBAImageOriented) &&
                       Bind(handle, "TIFFReadScanline", l.ReadScanline) &&
                       Bind(handle, "TIFFScanlineSize", l.ScanlineSize) &&
                       Bind(handle, "TIFFScanlineSize64", l.ScanlineSize64) &&
                       Bind(handle, "TIFFSetErrorHandler", l.SetErrorHandler) &&
                       Bind(handle, "TIFFSetWarningHandler", l.SetWarningHandler);
    if (!bound) return nullptr;
    // libtiff's default handlers print to stderr; a failure is reported through the result.
    l.SetErrorHandler(nullptr);
    l.SetWarningHandler(nullptr);
    return &l;
  }();
  return loaded;
}

struct TiffCloser {
  const Libtiff* lib;
  void operator()(TIFF* tiff) const { lib->Close(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

bool TiffFail(RasterData& out, int location) {
  out.error = {"TiffReader", location};
  return false;
}

// How many times its coded size the data of one compression can expand to at most;
// 0 where that is not bounded by the coding (CCITT runs are bounded per row instead).
uint64_t MaxExpansion(uint16_t compression, uint64_t row_bytes, uint16_t spp) {
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;          // two bytes repeat one 128 times
    case COMPRESSION_LZW: return 4096;             // a code stands for at most 4096 bytes
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE: return 1032;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return row_bytes * 8 + 8;  // a row takes at least one bit
    case COMPRESSION_OJPEG:
    case COMPRESSION_JPEG: return 8 * 64 * uint64_t(spp) * 2;  // a bit per 8 x 8 block
    default: return 1 << 15;
  }
}

// The bytes of coded data the file really holds for its strips or tiles.
uint64_t CodedBytes(const Libtiff& lib, TIFF* t, uint64_t file_size) {
  uint32_t count = lib.IsTiled(t) ? lib.NumberOfTiles(t) : lib.NumberOfStrips(t);
  uint64_t sum = 0;
  for (uint32_t i = 0; i < count && sum < file_size; ++i) sum += lib.GetStrileByteCount(t, i);
  return std::min(sum, file_size);
}

bool ReadRgba(const Libtiff& lib, TIFF* tiff, RasterData& out, bool alpha) {
  std::vector<uint32_t> raster(size_t(out.width) * out.height);
  // Stops at the first strip that cannot be read in full: a short strip is a broken
  // file, not an image with a blank rest.
  if (!lib.ReadRGBAImageOriented(tiff, out.width, out.height, raster.data(), ORIENTATION_TOPLEFT, 1))
    return TiffFail(out, 5);
  out.model = ColorModel::kRGB;
  out.bits = 8;
  out.samples.resize(raster.size() * 3);
  if (alpha) {
    out.alpha.resize(raster.size());
    out.alpha_bits = 8;
  }
  for (size_t i = 0; i < raster.size(); ++i) {
    out.samples[i * 3] = TIFFGetR(raster[i]);
    out.samples[i * 3 + 1] = TIFFGetG(raster[i]);
    out.samples[i * 3 + 2] = TIFFGetB(raster[i]);
    if (alpha) out.alpha[i] = TIFFGetA(raster[i]);
  }
  return true;
}

}  // namespace

bool ReadTiff(const std::string& path, uint64_t file_size, RasterData& out) {
  out.type = GT_TIFF;
  const Libtiff* loaded = LoadLibtiff();
  if (!loaded) return TiffFail(out, 1);
  const Libtiff& lib = *loaded;
  TiffPtr tiff(lib.Open(path.c_str(), "rm"), TiffCloser{loaded});
  if (!tiff) return TiffFail(out, 1);
  TIFF* t = tiff.get();
  uint32_t width = 0, height = 0;
  uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
  uint16_t inkset = INKSET_CMYK, extra_count = 0, compression = COMPRESSION_NONE;
  uint16_t* extra = nullptr;
  lib.GetField(t, TIFFTAG_IMAGEWIDTH, &width);
  lib.GetField(t, TIFFTAG_IMAGELENGTH, &height);
  lib.GetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  lib.GetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  lib.GetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
  lib.GetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  lib.GetFieldDefaulted(t, TIFFTAG_INKSET, &inkset);
  lib.GetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
  lib.GetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  if (width == 0 || height == 0 || width > 65535 || height > 65535 || spp == 0) return TiffFail(out, 2);
  uint64_t plane_row = lib.ScanlineSize64(t);
  uint64_t decoded = plane_row * height * (planar == PLANARCONFIG_SEPARATE ? spp : 1);
  if (plane_row == 0 ||
      !PlausibleSize(width, height, decoded, CodedBytes(lib, t, file_size), MaxExpansion(compression, plane_row, spp)))
    return TiffFail(out, 6);
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  uint32_t icc_length = 0;
  void* icc = nullptr;
  if (lib.GetField(t, TIFFTAG_ICCPROFILE, &icc_length, &icc) && icc && icc_length) {
    out.icc.assign(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + icc_length);
  }

  int colors = 0;
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
      out.model = ColorModel::kGray, colors = 1;
      out.zero_is_white = photometric == PHOTOMETRIC_MINISWHITE;
      break;
    case PHOTOMETRIC_RGB: out.model = ColorModel::kRGB, colors = 3; break;
    case PHOTOMETRIC_PALETTE: out.model = ColorModel::kIndexed, colors = 1; break;
    case PHOTOMETRIC_SEPARATED:
      if (inkset == INKSET_CMYK) out.model = ColorModel::kCMYK, colors = 4;
      break;
    default: break;
  }
  bool alpha = extra_count > 0 && extra &&
               (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
  bool direct = colors > 0 && planar == PLANARCONFIG_CONTIG && !lib.IsTiled(t) &&
                spp == colors + (alpha ? 1 : 0) && (bps == 1 || bps == 2 || bps == 4 || bps == 8 || bps == 16) &&
                (!alpha || bps >= 8);
  out.has_alpha = alpha;
  if (!direct) {
    out.needs_conversion = true;
    out.zero_is_white = false;
    if (out.header_only) {
      out.model = ColorModel::kRGB;
      out.bits = 8;
      return true;
    }
    return ReadRgba(lib, t, out, alpha);
  }
  out.bits = bps;
  // A colour table of 16-bit indexes has more entries than an indexed PDF image may
  // have (256): its pixels are delivered as the 16-bit RGB colours they index.
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  const bool expand_palette = out.model == ColorModel::kIndexed && bps == 16;
  if (out.model == ColorModel::kIndexed) {
    if (!lib.GetField(t, TIFFTAG_COLORMAP, &red, &green, &blue)) return TiffFail(out, 3);
    if (expand_palette) {
      out.model = ColorModel::kRGB;
    } else {
      for (int i = 0; i < (1 << bps); ++i) {
        out.palette.insert(out.palette.end(), {uint8_t(red[i] >> 8), uint8_t(green[i] >> 8), uint8_t(blue[i] >> 8)});
      }
    }
  }
  if (out.header_only) return true;
  tmsize_t line = lib.ScanlineSize(t);
  std::vector<uint8_t> row(static_cast<size_t>(line));
  size_t row_bytes = out.RowBytes();
  size_t sample_bytes = bps / 8;
  size_t pixel_bytes = size_t(spp) * bps / 8 + (expand_palette ? 2 * sample_bytes : 0);
  std::vector<uint8_t> expanded(expand_palette ? size_t(width) * pixel_bytes : 0);
  out.samples.resize(row_bytes * height);
  if (alpha) {
    out.alpha.resize(size_t(width) * height * sample_bytes);
    out.alpha_bits = bps;
  }
  for (uint32_t y = 0; y < height; ++y) {
    if (lib.ReadScanline(t, row.data(), y, 0) < 0) return TiffFail(out, 4);
    if (bps == 16) {
      // Samples leave libtiff in the machine's order; PDF wants them big-endian.
      for (size_t i = 0; i + 1 < row.size(); i += 2) {
        uint16_t v;
        std::memcpy(&v, &row[i], 2);
        row[i] = uint8_t(v >> 8), row[i + 1] = uint8_t(v);
      }
    }
    if (expand_palette) {
      // Index, then alpha when there is one, becomes red, green, blue, then alpha.
      const size_t source_pixel = pixel_bytes - 2 * sample_bytes;
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* px = &row[x * source_pixel];
        const size_t index = size_t(px[0]) << 8 | px[1];
        uint8_t* to = &expanded[x * pixel_bytes];
        for (const uint16_t* channel : {red, green, blue}) {
          *to++ = uint8_t(channel[index] >> 8);
          *to++ = uint8_t(channel[index]);
        }
        if (alpha) to[0] = px[2], to[1] = px[3];
      }
    }
    const uint8_t* pixels = expand_palette ? expanded.data() : row.data();
    uint8_t* dst = &out.samples[row_bytes * y];
    if (!alpha) {
      std::memcpy(dst, pixels, row_bytes);
      continue;
    }
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* px = &pixels[x * pixel_bytes];
      std::memcpy(dst + x * (pixel_bytes - sample_bytes), px, pixel_bytes - sample_bytes);
      std::memcpy(&out.alpha[(size_t(y) * width + x) * sample_bytes], px + pixel_bytes - sample_bytes,
                  sample_bytes);
    }
  }
  return true;
}

}  // namespace zugs
