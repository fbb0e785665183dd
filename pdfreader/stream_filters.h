// Stream filters of the reader: the /Filter and /DecodeParms of a stream as a chain of
// steps, and the decoders (Flate, LZW, ASCIIHex, ASCII85, RunLength, then PNG and TIFF
// predictors); CCITT fax and DCT data are images' own and are not decoded (2000).
// Every decoder stops with 2001 once its output passes the cap it is given. Flate and LZW
// keep what decoded before damaged or cut data, and give 2001 only when nothing did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf_object.h"

namespace FOLIANT {

enum FilterCode { kFilterFlate = 1, kFilterLzw, kFilterAsciiHex, kFilterAscii85,
                  kFilterRunLength, kFilterCcittFax, kFilterDct };

struct DecodeParams {
  int predictor = 1;
  int colors = 1;
  int bits_per_component = 8;
  int columns = 1;
  int early_change = 1;
};

struct FilterStep {
  int code = 0;
  DecodeParams params;
};
using FilterSpec = std::vector<FilterStep>;

// Reads the (already resolved) /Filter and /DecodeParms values; /DecodeParms may be a
// dictionary, an array aligned with a filter array, or null. 0 or 2000.
int ParseFilterSpec(const PdfObject& filter, const PdfObject& parms, FilterSpec& out);

// Runs `in` through the chain into `out`; 0 or the first decoder's code. On a failure
// `why`, when given, says which filter failed and how ("its /RunLengthDecode data decode
// past the reader's limit of 1048576 bytes").
int DecodeFilterChain(const FilterSpec& spec, std::string_view in, std::string& out, std::size_t cap,
                      std::string* why = nullptr);

// The decoders give 2001 when their output would pass `cap`, setting `past_cap` then.
int DecodeFlate(std::string_view in, std::string& out, std::size_t cap, bool* past_cap = nullptr);
int DecodeAsciiHex(std::string_view in, std::string& out);
int DecodeAscii85(std::string_view in, std::string& out);
int DecodeLzw(std::string_view in, std::string& out, std::size_t cap, bool* past_cap = nullptr);
int DecodeRunLength(std::string_view in, std::string& out, std::size_t cap, bool* past_cap = nullptr);
// Undoes a PNG (10..15, a tag per row) or TIFF (2) predictor in place; 1 does nothing.
int ApplyPredictor(const DecodeParams& params, std::string& data, std::size_t cap);
// Which predictor parameter holds a value no predictor takes, and what it holds; empty when
// every one fits.
std::string PredictorParamsFault(const DecodeParams& params);
// The bytes of one PNG-predicted row, its tag included; 0 without a PNG predictor or
// with parameters no row fits.
std::uint64_t PngRowStride(const DecodeParams& params);

// Whether lzwkit was found when the library was loaded.
bool LzwDecoderAvailable();

}  // namespace FOLIANT
