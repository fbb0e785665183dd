// PNG and TIFF predictors after Flate or LZW decoding.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foliant_page.h"
#include "stream_filters.h"

namespace FOLIANT {

namespace {

// The bit depths the standard allows. PredictorParamsFault refuses any other.
bool ValidBits(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

// Picks the neighbour closest to a+b-c, and ties favour left, then above. For a=10, b=20, c=15:
// p=15, pa=5, pb=5, pc=0, so it picks c, 15.
unsigned char Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<unsigned char>(a);
  return static_cast<unsigned char>(pb <= pc ? b : c);
}

int UndoPng(std::string& data, std::uint64_t row_bytes, std::uint64_t pixel_bytes) {
  // Each row carries one leading filter-type byte. Three RGB pixels at 8 bits give row_bytes 9 and
  // a stride of 10.
  const std::uint64_t stride = row_bytes + 1;
  // A cut last row cannot be undone without guessing its missing bytes; it is refused
  // rather than dropped.
  if (data.size() % stride != 0) return kReaderBadFilterData;
  const std::uint64_t rows = data.size() / stride;
  std::string out;
  out.resize(std::size_t(rows * row_bytes));
  const unsigned char* src = reinterpret_cast<const unsigned char*>(data.data());
  unsigned char* dst = reinterpret_cast<unsigned char*>(out.data());
  for (std::uint64_t r = 0; r < rows; ++r) {
    const unsigned char tag = src[r * stride];
    const unsigned char* in = src + r * stride + 1;
    unsigned char* row = dst + r * row_bytes;
    // Rows are undone into out in order, so `up` is the previous row already decoded. The first
    // row sees zeros above it.
    const unsigned char* up = r > 0 ? row - row_bytes : nullptr;
    for (std::uint64_t i = 0; i < row_bytes; ++i) {
      // The left neighbour is the same component of the previous pixel. Below 8 bits, pixel_bytes
      // is 1, so it is simply the previous byte.
      const int left = i >= pixel_bytes ? row[i - pixel_bytes] : 0;
      const int above = up ? up[i] : 0;
      const int corner = up && i >= pixel_bytes ? up[i - pixel_bytes] : 0;
      int value = in[i];
      switch (tag) {
        case 0: break;
        case 1: value += left; break;
        case 2: value += above; break;
        // The average truncates. The cast at the store keeps every sum modulo 256.
        case 3: value += (left + above) / 2; break;
        case 4: value += Paeth(left, above, corner); break;
        // The tag is read per row, so predictors 10 to 15 all reach this loop. An unknown tag
        // refuses the whole stream.
        default: return kReaderBadFilterData;
      }
      row[i] = static_cast<unsigned char>(value);
    }
  }
  // data is replaced only on success and stays untouched on any refusal.
  data.swap(out);
  return kReaderOk;
}

int UndoTiff(std::string& data, std::uint64_t row_bytes, int colors, int bits) {
  // Only 8- and 16-bit samples are undone. The other valid depths are refused as an unsupported
  // filter.
  if (bits != 8 && bits != 16) return kReaderBadFilter;
  unsigned char* p = reinterpret_cast<unsigned char*>(data.data());
  const std::uint64_t rows = data.size() / row_bytes;
  const std::uint64_t sample_bytes = std::uint64_t(bits / 8);
  const std::uint64_t pixel_bytes = sample_bytes * std::uint64_t(colors);
  for (std::uint64_t r = 0; r < rows; ++r) {
    unsigned char* row = p + r * row_bytes;
    // Starts one pixel in, so each row's first pixel stays as it is. Each sample adds the
    // already-undone sample one pixel back, so the sums accumulate along the row.
    for (std::uint64_t i = pixel_bytes; i + sample_bytes <= row_bytes; i += sample_bytes) {
      if (bits == 8) {
        row[i] = static_cast<unsigned char>(row[i] + row[i - pixel_bytes]);
      } else {
        // Samples are big-endian, and only the low 16 bits are kept: 0x01FF + 0x0002 gives 0x0201.
        const unsigned v = ((row[i] << 8) | row[i + 1]) +
                           ((row[i - pixel_bytes] << 8) | row[i - pixel_bytes + 1]);
        row[i] = static_cast<unsigned char>(v >> 8);
        row[i + 1] = static_cast<unsigned char>(v);
      }
    }
  }
  return kReaderOk;
}

}  // namespace

std::string PredictorParamsFault(const DecodeParams& params) {
  // A value the standard does not allow is damage: taking the default for it would undo a
  // predictor the data were never given, and import garbage under a success.
  if (!ValidBits(params.bits_per_component))
    return "/BitsPerComponent " + std::to_string(params.bits_per_component) + ", which is not 1, 2, 4, 8 or 16";
  if (params.colors < 1 || params.colors > 32)
    return "/Colors " + std::to_string(params.colors) + ", which is not 1 to 32";
  if (params.columns < 1) return "/Columns " + std::to_string(params.columns) + ", which is no width";
  return "";
}

// Gives 0 for predictors outside 10 to 15, or for bad parameters. Otherwise it gives the packed
// row plus the tag byte: 5 columns of 1-bit gray give 1 + 1 = 2.
std::uint64_t PngRowStride(const DecodeParams& params) {
  if (params.predictor < 10 || params.predictor > 15 || !PredictorParamsFault(params).empty()) return 0;
  const int colors = params.colors, bits = params.bits_per_component, columns = params.columns;
  return (std::uint64_t(columns) * std::uint64_t(colors) * std::uint64_t(bits) + 7) / 8 + 1;
}

int ApplyPredictor(const DecodeParams& params, std::string& data, std::size_t cap) {
  // Predictor 1 returns before the parameters are checked, so faulty parameters pass unnoticed
  // there.
  if (params.predictor == 1) return kReaderOk;
  if (!PredictorParamsFault(params).empty()) return kReaderBadFilterData;
  const int colors = params.colors, bits = params.bits_per_component, columns = params.columns;
  // Row sizes in 64 bits, so no product of the parameters can wrap.
  const std::uint64_t row_bits = std::uint64_t(columns) * std::uint64_t(colors) * std::uint64_t(bits);
  const std::uint64_t row_bytes = (row_bits + 7) / 8;
  // cap bounds a single row, so a huge /Columns is refused before any row is undone.
  if (row_bytes == 0 || row_bytes > cap) return kReaderBadFilterData;
  if (params.predictor == 2) return UndoTiff(data, row_bytes, colors, bits);
  // Predictors 3 to 9, and values below 1 or above 15, are refused as unsupported filters rather
  // than as bad data.
  if (params.predictor < 10 || params.predictor > 15) return kReaderBadFilter;
  // Rounds up to whole bytes: 1-bit gray gives 1, and 16-bit RGB gives 6.
  const std::uint64_t pixel_bytes = (std::uint64_t(colors) * std::uint64_t(bits) + 7) / 8;
  return UndoPng(data, row_bytes, pixel_bytes);
}

}  // namespace FOLIANT
