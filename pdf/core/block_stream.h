// Growable buffers of bytes and of 16-bit units that grow in whole steps of 5120, so a
// long run of small appends reallocates rarely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/error_codes.h"

namespace docforge {

inline constexpr int32_t kBlockStreamStep = 5120;

template <typename Unit>
class BasicBlockStream {
 public:
  // Starts with `capacity` zeroed units (none for a capacity below 1).
  ErrorCode Init(int32_t capacity);
  void Free();
  // Position back to 0; with `truncate` the contents are dropped too.
  void Rewind(bool truncate);
  // Copies min(count, length - position) units from the position, which advances.
  int32_t Read(Unit* out, int32_t count);
  // Writes at the position, growing the capacity by (count / 5120 + 1) * 5120 units when
  // the rest does not fit; position and length become position + count.
  ErrorCode Append(const Unit* units, int32_t count);
  // Mode 0 sets the position; any other mode empties the stream.
  void Seek(int mode, int32_t position);

  int32_t capacity() const { return capacity_; }
  int32_t position() const { return position_; }
  int32_t length() const { return length_; }
  const Unit* data() const { return data_.get(); }
  Unit* data() { return data_.get(); }

 private:
  int32_t capacity_ = 0;
  int32_t position_ = 0;
  int32_t length_ = 0;
  std::unique_ptr<Unit[]> data_;
};

using BlockStream = BasicBlockStream<uint8_t>;
using UBlockStream = BasicBlockStream<char16_t>;

extern template class BasicBlockStream<uint8_t>;
extern template class BasicBlockStream<char16_t>;

}  // namespace docforge
