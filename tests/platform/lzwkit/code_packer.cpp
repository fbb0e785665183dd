/*
 * Packs each code's low width bits into bytes in the order given. MSB-first shifts codes in at the
 * bottom and emits bytes from the top; LSB-first places codes above the bits held and emits bytes
 * from the bottom. Each value must fit its width.
 */
#include "code_packer.h"

#include <cstdint>

namespace lzwtest {

std::string PackCodes(const std::vector<Code>& codes, BitOrder order) {
  std::string out;
  uint32_t bits = 0;
  int held = 0;
  for (const Code& c : codes) {
    if (order == BitOrder::kMsbFirst) {
      bits = (bits << c.width) | c.value;
      held += c.width;
      while (held >= 8) {
        held -= 8;
        out.push_back(static_cast<char>(bits >> held));
      }
      // Drops the bits already written, so at most 7 pending bits remain and the 32-bit word
      // cannot overflow across codes.
      bits &= (uint32_t{1} << held) - 1;
    } else {
      bits |= c.value << held;
      held += c.width;
      while (held >= 8) {
        out.push_back(static_cast<char>(bits));
        bits >>= 8;
        held -= 8;
      }
    }
  }
  if (held > 0)
    out.push_back(static_cast<char>(order == BitOrder::kMsbFirst ? bits << (8 - held) : bits));
  return out;
}

}  // namespace lzwtest
