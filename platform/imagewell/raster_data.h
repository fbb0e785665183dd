// What a loaded image file holds, in one form for every file format, and the readers
// that fill it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "imagewell.h"

namespace zugs {

enum class ColorModel { kGray, kRGB, kCMYK, kIndexed, kLab, kOther };

// Why a read failed: the reader and a number unique to the failing step.
struct ReadError {
  const char* module = "";
  int location = 0;
  int system = 0;  // the system's error of a read of the file that failed, 0 for any other failure
};

// The rows of a file decoded only when they are delivered, one at a time, so that a large
// file is held neither whole nor decoded before the caller's size is known.
class RowReader {
 public:
  virtual ~RowReader() = default;
  // Row y (top row 0) into `samples` (RowBytes() of them) and, where `alpha` is not null,
  // its 8-bit alpha (one a pixel); false when the file no longer holds the row.
  virtual bool Read(int y, uint8_t* samples, uint8_t* alpha) = 0;
  // The system's error of the last read of the file that failed (EIO), else 0.
  int system_error = 0;
};

class RasterData {
 public:
  GS_GraphicType type = GT_UNSUPPORTED;
  int width = 0, height = 0;
  int bits = 8;        // per component as stored: 1, 2, 4, 8 or 16
  ColorModel model = ColorModel::kGray;
  bool zero_is_white = false;
  std::vector<uint8_t> samples;  // packed rows; 16-bit samples big-endian
  std::vector<uint8_t> palette;  // RGB triples
  std::vector<uint8_t> palette_alpha;  // alpha per colour-table entry (may be shorter)
  std::vector<uint8_t> alpha;    // alpha per pixel, `alpha_bits` each, rows packed
  // Where set, `samples` and `alpha` stay empty: the rows (8-bit alpha where `alpha_bits`
  // is 8) are read from the file as they are delivered.
  std::shared_ptr<RowReader> rows;
  int alpha_bits = 0;
  bool has_alpha = false;  // the file carries alpha per pixel (known without decoding)
  bool has_key = false;
  GS_TransColor key;
  std::vector<uint8_t> icc;
  std::vector<float> white_point, black_point;
  std::vector<int> range;
  // The file's compressed data when it can stand as a PDF stream as it is.
  std::vector<uint8_t> pass_data;
  GS_Compression pass_compression = COMP_NONE;
  bool progressive = false;
  // Models PDF cannot describe, decoded as RGB only when the caller allows it.
  bool needs_conversion = false;
  ReadError error;

  // Options of the caller.
  bool convert_indexed_alpha = false;
  bool convert_other = false;
  bool keep16 = false;
  int no_pass_bits = 0;
  int target_width = 0, target_height = 0;
  GSQV_SAMPLINGTYPE sampling = GSQV_AVERAGE;
  // Only the facts of the file are wanted: readers stop before decoding samples.
  bool header_only = false;

  int Components() const;
  size_t RowBytes() const { return (size_t(width) * bits * Components() + 7) / 8; }
};

// Whether an image of width x height pixels whose samples take `decoded` bytes can be
// decoded: within GS_MAX_IMAGE_PIXELS, and, where `max_ratio` is not 0, no more than
// `max_ratio` times the `coded` bytes its compression can expand to.
bool PlausibleSize(uint64_t width, uint64_t height, uint64_t decoded, uint64_t coded, uint64_t max_ratio);

// Each reader fills `out` from a whole file in memory (a BMP file from the open file,
// whose rows it reads when they are delivered); false with out.error set when the file
// cannot be read.
bool ReadBmp(std::unique_ptr<FILE, int (*)(FILE*)> file, uint64_t file_size, RasterData& out);
bool ReadJpeg(const std::vector<uint8_t>& file, RasterData& out);
bool ReadPng(const std::vector<uint8_t>& file, RasterData& out);
bool ReadTiff(const std::string& path, uint64_t file_size, RasterData& out);

// Little-endian fields of a byte block, bounds-checked: a field past the end reads 0.
uint32_t GetU32le(const std::vector<uint8_t>& bytes, size_t at);
uint16_t GetU16le(const std::vector<uint8_t>& bytes, size_t at);

}  // namespace zugs
