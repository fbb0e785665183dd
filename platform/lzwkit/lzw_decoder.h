// The LZW decoder both exports share: PDF and GIF data differ only in bit order,
// first code width and when the width grows.
#ifndef PP_LZWKIT_LZW_DECODER_H
#define PP_LZWKIT_LZW_DECODER_H

#include <string>
#include <string_view>

#include "lzwkit.h"

namespace lzwkit {

enum class BitOrder { kMostSignificantFirst, kLeastSignificantFirst };

struct LzwVariant {
  int min_code_size;  // bits of a literal; the clear code is 1 << min_code_size
  BitOrder order;
  int early_change;  // 1: the width grows one code before the table needs it
};

constexpr LzwVariant kPdfLzw{8, BitOrder::kMostSignificantFirst, 1};
inline LzwVariant GifLzw(int min_code_size) {
  return {min_code_size, BitOrder::kLeastSignificantFirst, 0};
}

// Appends the decoded bytes of `in` to `out`; one of the LzwKitResult values.
int DecodeLzw(std::string_view in, const LzwVariant& variant, std::string& out);

}  // namespace lzwkit

#endif
