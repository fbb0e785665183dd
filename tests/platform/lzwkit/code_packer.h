// Packs LZW codes of given widths into bytes, so tests can state streams code by code.
#pragma once
#include <string>
#include <vector>

namespace lzwtest {

struct Code {
  unsigned value;
  int width;
};

enum class BitOrder { kMsbFirst, kLsbFirst };

// The codes in order, the last byte padded with zero bits.
std::string PackCodes(const std::vector<Code>& codes, BitOrder order);

}  // namespace lzwtest
