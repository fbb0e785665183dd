/*
 * Encodes bytes four at a time. PutGroup writes a big-endian 32-bit value as base-85 digits offset
 * from '!'. The main loop emits full groups, using 'z' for zero groups and breaking lines by a
 * running character count. The tail is zero-padded and emits only its leading digits.
 */
#include "core/ascii85_encoder.h"

namespace docforge {
namespace {

constexpr int kLineLimit = 65;

void PutGroup(uint32_t value, int chars, std::string* out) {
  char digits[5];
  // Digits fill from index 4 down, so digits[0] is the most significant. A partial group keeps the
  // leading chars digits.
  for (int i = 4; i >= 0; --i) {
    digits[i] = char('!' + value % 85);
    value /= 85;
  }
  out->append(digits, static_cast<size_t>(chars));
}

}  // namespace

void Ascii85Encode(const uint8_t* data, size_t count, Ascii85End end, std::string* out) {
  int line = 0;
  size_t i = 0;
  // Testing i + 4 <= count, rather than i < count - 4, cannot underflow when count is below 4.
  for (; i + 4 <= count; i += 4) {
    uint32_t v = uint32_t(data[i]) << 24 | uint32_t(data[i + 1]) << 16 |
                 uint32_t(data[i + 2]) << 8 | data[i + 3];
    if (v == 0) {
      *out += 'z';
      line += 1;
    } else {
      PutGroup(v, 5, out);
      line += 5;
    }
    if (line >= kLineLimit) {
      *out += '\n';
      line = 0;
    }
  }
  if (size_t rest = count - i; rest > 0) {
    uint32_t v = 0;
    // Example: one remaining byte 0x41 gives v = 0x41000000, and its first two digits are written.
    for (size_t k = 0; k < 4; ++k) v = v << 8 | (k < rest ? data[i + k] : 0u);
    PutGroup(v, static_cast<int>(rest) + 1, out);
  }
  if (end == Ascii85End::kEndOfData) *out += "~>";
  *out += '\n';
}

}  // namespace docforge
