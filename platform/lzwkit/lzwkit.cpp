// The two exports: argument checks, a private result string (so `in` and `out` may be
// one string), and the one place where an allocation failure becomes a result.
#include "lzwkit.h"

#include <exception>

#include "lzw_decoder.h"

namespace {

int Decode(const std::string* in, std::string* out, const lzwkit::LzwVariant& variant) {
  if (!in || !out) return LZWKIT_BAD_ARGUMENT;
  std::string decoded;
  int result = LZWKIT_NO_MEMORY;
  try {
    result = lzwkit::DecodeLzw(*in, variant, decoded);
  } catch (const std::exception&) {  // bad_alloc, or length_error from a huge output
  }
  out->swap(decoded);
  return result;
}

}  // namespace

extern "C" {

LZWKIT_API int DecodePdfData(const std::string* in, std::string* out) {
  return Decode(in, out, lzwkit::kPdfLzw);
}

LZWKIT_API int DecodeGifData(const std::string* in, std::string* out, int min_code_size) {
  if (min_code_size < 2 || min_code_size > 8) return LZWKIT_BAD_ARGUMENT;
  return Decode(in, out, lzwkit::GifLzw(min_code_size));
}

}  // extern "C"
