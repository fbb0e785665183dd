#include "lzw_decoder.h"

#include <array>
#include <cstdint>

namespace lzwkit {

namespace {

constexpr int kMaxWidth = 12;
constexpr int kTableSize = 1 << kMaxWidth;

// Hands out codes of a given width from the byte string in either bit order; at most
// kMaxWidth + 7 bits are ever held, so the 32-bit holder cannot overflow.
class CodeReader {
 public:
  CodeReader(std::string_view in, BitOrder order) : in_(in), order_(order) {}

  // False once fewer than `width` bits are left; the trailing bits are padding.
  bool Next(int width, unsigned& code) {
    while (held_ < width) {
      if (pos_ == in_.size()) return false;
      const uint32_t byte = static_cast<unsigned char>(in_[pos_++]);
      if (order_ == BitOrder::kMostSignificantFirst)
        bits_ = (bits_ << 8) | byte;
      else
        bits_ |= byte << held_;
      held_ += 8;
    }
    const uint32_t mask = (uint32_t{1} << width) - 1;
    held_ -= width;
    if (order_ == BitOrder::kMostSignificantFirst) {
      code = (bits_ >> held_) & mask;
      bits_ &= (uint32_t{1} << held_) - 1;
    } else {
      code = bits_ & mask;
      bits_ >>= width;
    }
    return true;
  }

 private:
  std::string_view in_;
  BitOrder order_;
  size_t pos_ = 0;
  uint32_t bits_ = 0;
  int held_ = 0;
};

// Each entry is its prefix entry plus one byte, so a string is written back to front.
class CodeTable {
 public:
  explicit CodeTable(int min_code_size) : literals_(1u << min_code_size) {
    for (unsigned c = 0; c < literals_; ++c) {
      prefix_[c] = 0;
      last_[c] = static_cast<uint8_t>(c);
      first_[c] = static_cast<uint8_t>(c);
      length_[c] = 1;
    }
    Clear();
  }

  void Clear() { next_ = literals_ + 2; }
  unsigned next() const { return next_; }
  bool full() const { return next_ == kTableSize; }
  unsigned clear_code() const { return literals_; }
  unsigned end_code() const { return literals_ + 1; }
  bool Defined(unsigned code) const {
    return code < literals_ || (code >= literals_ + 2 && code < next_);
  }
  uint8_t First(unsigned code) const { return first_[code]; }

  void Add(unsigned prefix, uint8_t byte) {
    prefix_[next_] = static_cast<uint16_t>(prefix);
    last_[next_] = byte;
    first_[next_] = first_[prefix];
    length_[next_] = static_cast<uint16_t>(length_[prefix] + 1);
    ++next_;
  }

  void Append(unsigned code, std::string& out) const {
    const size_t start = out.size();
    out.resize(start + length_[code]);
    for (size_t at = out.size(); at > start; code = prefix_[code])
      out[--at] = static_cast<char>(last_[code]);
  }

 private:
  unsigned literals_;
  unsigned next_ = 0;
  std::array<uint16_t, kTableSize> prefix_;
  std::array<uint8_t, kTableSize> last_;
  std::array<uint8_t, kTableSize> first_;
  std::array<uint16_t, kTableSize> length_;
};

int Width(const CodeTable& table, const LzwVariant& variant) {
  int width = variant.min_code_size + 1;
  while (width < kMaxWidth && table.next() + unsigned(variant.early_change) >= (1u << width))
    ++width;
  return width;
}

}  // namespace

int DecodeLzw(std::string_view in, const LzwVariant& variant, std::string& out) {
  CodeTable table(variant.min_code_size);
  CodeReader reader(in, variant.order);
  constexpr unsigned kNone = kTableSize;
  unsigned previous = kNone;
  unsigned code = 0;
  while (reader.Next(Width(table, variant), code)) {
    if (code == table.clear_code()) {
      table.Clear();
      previous = kNone;
      continue;
    }
    if (code == table.end_code()) return LZWKIT_OK;
    if (table.Defined(code)) {
      if (previous != kNone && !table.full()) table.Add(previous, table.First(code));
    } else if (code == table.next() && previous != kNone) {
      // The code being defined by this very step: the previous string plus its own first byte.
      table.Add(previous, table.First(previous));
    } else {
      return LZWKIT_INVALID_CODE;
    }
    table.Append(code, out);
    previous = code;
  }
  return LZWKIT_NO_END_CODE;
}

}  // namespace lzwkit
