/* imagewell: stands in for the outside image library through which docforge reads the
 * raster images it places on pages (BMP, JPEG, PNG and TIFF files). A GS_Graphic loads
 * a file; its GS_RasterImage answers what the file says and delivers the samples, either
 * as the file's own compressed data ("pass-through") or decoded, optionally converted,
 * reduced to 8 bits and down-sampled. A BMP file stays open while its GS_Graphic lives:
 * its rows are read when they are delivered, a few at a time when down-sampled, so a
 * large file is held neither whole nor decoded. Sample, palette and alpha buffers handed out in a
 * GS_GrafData are released with gl_ReleaseGData, profile data with
 * gl_ReleaseColorProfileData. Nothing here throws. */
#ifndef IMAGEWELL_H
#define IMAGEWELL_H

#include <cstdint>
#include <memory>

#if defined(IMAGEWELL_BUILD)
#define IMAGEWELL_API __attribute__((visibility("default")))
#else
#define IMAGEWELL_API
#endif

namespace zugs {

/* The kind of file a graphic was read from. Types 0 and 3 deliver data whose Flate
 * predictor parameters (Predictor()) describe it. */
enum GS_GraphicType : int32_t {
  GT_TIFF = 0,
  GT_BMP = 1,
  GT_JPEG = 2,
  GT_PNG = 3,
  GT_UNSUPPORTED = 10000,
};

/* Colour values of ClSpace() and of GS_GrafData::colorType. */
enum GS_ColorSpace : int32_t {
  CS_ONEBIT = 0,     /* one bit per pixel, gray */
  CS_GRAY = 1,
  CS_CALGRAY = 2,
  CS_RGB = 3,
  CS_CMYK = 5,
  CS_LAB = 7,
  CS_INDEXED = 8,    /* indexes into an RGB colour table */
};

/* ColorType(): the class of an image's delivered colours. */
enum GS_ColorClass : int32_t { CT_ONEBIT = 0, CT_GRAY = 1, CT_COLOR = 2 };

/* Sources of setCSConvOpt. */
enum GS_SrcCSType : int32_t {
  /* A colour table whose entries carry alpha: delivered as RGB samples (a PDF colour
   * table has no alpha) with the alpha as alpha samples. */
  SRC_CS_INDEXED_ALPHA = 6,
  /* Colour models PDF cannot describe (TIFF YCbCr, CIE L*u*v*, separations other than
   * CMYK): delivered as RGB; without this option they fail the conversion. */
  SRC_CS_OTHER = 9,
};
/* Destinations of setCSConvOpt. */
enum GS_DstCSType : int32_t { DST_CS_RGB = 3 };

/* Bits of setNoPassThroughOpt: each refuses the pass-through of one kind of data. */
enum GS_NoPassThrough : int32_t {
  NOPASS_FLATE = 1,
  NOPASS_LZW = 2,
  NOPASS_CCITT = 4,
  NOPASS_DCT = 8,
  NOPASS_JPX = 16,             /* JPXDecode needs PDF 1.5 */
  NOPASS_PROGRESSIVE_DCT = 32, /* progressive JPEG, which PDF 1.3 readers may not decode */
};

/* Sampling types of gl_setDownsample. Every type but GSQV_SUBSAMPLE mixes the source
 * pixels under each target pixel, so a down-sampled image of fewer than 8 bits a sample
 * is delivered as 8-bit gray, and an indexed one as the RGB colours of its table (gray
 * where every entry is gray); colours are weighted by their alpha. */
enum GSQV_SAMPLINGTYPE : int32_t {
  GSQV_AVERAGE = 0,    /* mean of the source pixels, each weighted by the area it covers */
  GSQV_SUBSAMPLE = 1,  /* the source pixel at each target pixel's centre, as it is */
  GSQV_BILINEAR = 2,   /* kernels widened to the target pixel's size */
  GSQV_BICUBIC = 3,
};

/* Compression of passed-through data (GS_GrafData::compression). */
enum GS_Compression : int32_t {
  COMP_NONE = 0,
  COMP_FLATE = 1,
  COMP_LZW = 2,
  COMP_RUNLENGTH = 3,
  COMP_CCITT = 6,
  COMP_DCT = 7,
  COMP_JPX = 8,
};

/* The largest image decoded, in pixels (16384 x 16384): larger files are refused at
 * load, as is any file whose header claims more samples than its compressed data can
 * expand to. */
#define GS_MAX_IMAGE_PIXELS (1ull << 28)

/* What a GS_Graphic reads of its file. */
enum GS_LoadScope : int32_t {
  LOAD_SAMPLES = 0, /* the facts and the samples */
  LOAD_FACTS = 1,   /* the facts only (size, colours, transparency): no sample delivery */
};

/* Results of the read operations. */
enum GS_ReadResult : int32_t {
  GR_OK = 0,
  GR_NO_PASSTHROUGH = 101, /* the data cannot be passed through; read it converted */
  GR_FAILED = 1,
};

/* The colour key of an image: the lowest and highest masked colour, packed as
 * 0x00RRGGBB, 0xCCMMYYKK or a gray or index value. */
struct GS_TransColor {
  uint32_t first = 0;
  uint32_t second = 0;
};

/* Delivered data; the caller zeroes it before a read. Samples are packed rows of
 * bitsPerComponent x components x columns bits, each row starting on a byte; 16-bit
 * samples are big-endian. */
struct GS_GrafData {
  int32_t sampleLength;
  uint8_t* samples;
  int32_t paletteEntries;
  int32_t paletteLength;
  uint8_t* palette;  /* RGB triples */
  int32_t alphaLength;
  uint8_t* alpha;    /* one alpha sample per pixel, rows packed like the samples */
  int32_t bitsPerComponent;
  int32_t colorType;   /* a GS_ColorSpace */
  int32_t compression; /* a GS_Compression */
  int32_t alphaBits;   /* bits of each alpha sample (8 or 16) */
};

/* An embedded colour profile. */
struct tag_CPBlockTD {
  uint8_t* data;
  int32_t size;
};

class RasterData;

class IMAGEWELL_API GS_RasterImage {
 public:
  explicit GS_RasterImage(std::unique_ptr<RasterData> data);
  virtual ~GS_RasterImage();
  GS_RasterImage(const GS_RasterImage&) = delete;
  GS_RasterImage& operator=(const GS_RasterImage&) = delete;

  int Columns() const;
  int Rows() const;
  GS_GraphicType Gtype() const;
  short BitsPerComponent() const;
  bool ZeroIsWhite() const;
  int RgbOrder() const;
  int Predictor() const;
  int ClSpace() const;
  const float* getWhitePoint() const;
  const float* getBlackPoint() const;
  const int* getRangeValue() const;
  bool hasTransparency() const;
  int getTransType() const; /* 2 colour key, 3 alpha channel */
  GS_TransColor getTransColor() const;
  const char* errModule() const;
  int errLocation() const;
  /* The system's error (errno) of a read of the file that failed, else 0. */
  int systemError() const;

  void setCSConvOpt(GS_SrcCSType source, GS_DstCSType destination);
  void setBPC16Opt(bool keep16);
  void setNoPassThroughOpt(int bits);
  /* Asks for samples of width x height; false (and samples of the full size again) for a
   * size that is not smaller than the image or not positive. */
  bool gl_setDownsample(int width, int height, GSQV_SAMPLINGTYPE type);

  virtual int ReadConvertedData(GS_GrafData* data);
  virtual int ReadPassThroughData(GS_GrafData* data);
  /* The alpha samples alone, in `samples` (a gray image of `bitsPerComponent`). */
  virtual int ReadAlphaData(GS_GrafData* data);
  virtual int ReadColorProfileData(tag_CPBlockTD* profile);
  /* Whether ReadConvertedRows can deliver this image: its rows are read from the file as
   * they are asked for, at full size (no down-sampling set). */
  bool RowsReadable() const;
  /* Rows [first, first + count) of what ReadConvertedData delivers (of ReadAlphaData with
   * `alpha_only`), in the same fields, so that a large image can be encoded strip by
   * strip without being held whole; GR_FAILED where RowsReadable() is false or the rows
   * lie outside the image. */
  int ReadConvertedRows(int first, int count, bool alpha_only, GS_GrafData* data);
  virtual int ColorType() const;

 private:
  /* The converted data; the samples are left out where `samples_wanted` is false and
   * the file allows it. */
  int ReadDelivered(GS_GrafData* data, bool samples_wanted);
  std::unique_ptr<RasterData> data_;
};

class IMAGEWELL_API GS_Graphic {
 public:
  /* Reads the file at `path` (UTF-8, '/' or '\'); `resolution` is kept for the caller. */
  GS_Graphic(const char* path, float resolution);
  GS_Graphic(const char* path, float resolution, GS_LoadScope scope);
  ~GS_Graphic();
  GS_Graphic(const GS_Graphic&) = delete;
  GS_Graphic& operator=(const GS_Graphic&) = delete;

  GS_RasterImage* image; /* null when the file could not be loaded */

  bool Loaded() const;
  bool isRaster() const;
  int errCode() const;
  /* The system's error (errno) when the file could not be opened or read, else 0. */
  int systemError() const;

 private:
  int err_code_ = 0;
  int system_error_ = 0;
};

/* Frees the three buffers of `data` and zeroes their pointers and lengths. */
IMAGEWELL_API void gl_ReleaseGData(GS_GrafData* data);
IMAGEWELL_API void gl_ReleaseColorProfileData(tag_CPBlockTD& profile);

}  // namespace zugs

#endif
