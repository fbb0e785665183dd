/*
 * Encodes bytes in the PDF run-length format in one pass, holding at any moment either a pending
 * literal run in a 128-byte buffer or a pending repeat of one byte, never both. RunLengthWriter
 * turns each finished run into its length byte and data, and any failed append ends the encoding
 * with kEncoderNoMemory.
 */
#include "core/encoders/run_length_encoder.h"


#include "core/encoders/encoder_params.h"

namespace docforge {
namespace {

constexpr std::size_t kMaxRun = 128;
constexpr std::uint8_t kEndOfData = 128;

class RunLengthWriter {
 public:
  explicit RunLengthWriter(ByteBuffer& out) : out_(out) {}

  bool Literal(const std::uint8_t* bytes, std::size_t n) {
    if (n == 0) return true;
    // n is 1..128 here, so the length byte is 0..127; a call with n of 0 writes nothing.
    const std::uint8_t length = static_cast<std::uint8_t>(n - 1);
    return out_.Append(&length, 1) && out_.Append(bytes, n);
  }
  bool Repeat(std::uint8_t byte, std::size_t n) {
    // For n of 2..128 this gives 255..129, e.g. a run of 3 gives 254.
    const std::uint8_t run[2] = {static_cast<std::uint8_t>(257 - n), byte};
    return out_.Append(run, 2);
  }
  bool End() { return out_.Append(&kEndOfData, 1); }

 private:
  ByteBuffer& out_;
};

}  // namespace

int RunLengthEncode(std::span<const std::uint8_t> input, ByteBuffer& out) {
  RunLengthWriter writer(out);
  std::uint8_t literal[kMaxRun];
  std::size_t literalLength = 0;
  std::size_t repeatLength = 0;  // 0 while a literal run is pending
  std::uint8_t repeated = 0;

  for (std::uint8_t b : input) {
    bool ok = true;
    if (repeatLength > 0) {
      if (b == repeated && repeatLength < kMaxRun) {
        ++repeatLength;
        continue;
      }
      ok = writer.Repeat(repeated, repeatLength);
      repeatLength = 0;
      // The literal buffer was emptied when the repeat began, so this write stays in bounds.
      literal[literalLength++] = b;
    } else if (literalLength > 0 && b == literal[literalLength - 1]) {
      // Example: A B B B C becomes 0 A, 254 B, 0 C and then 128, because the second B takes the
      // literal's last byte into a repeat of 2.
      ok = writer.Literal(literal, literalLength - 1);
      literalLength = 0;
      repeated = b;
      repeatLength = 2;
    } else {
      literal[literalLength++] = b;
      if (literalLength == kMaxRun) {
        ok = writer.Literal(literal, literalLength);
        literalLength = 0;
      }
    }
    if (!ok) return kEncoderNoMemory;
  }
  // Empty input leaves both runs empty, so only the end marker 128 is written.
  const bool ok = repeatLength > 0 ? writer.Repeat(repeated, repeatLength)
                                   : writer.Literal(literal, literalLength);
  return ok && writer.End() ? kEncoderOk : kEncoderNoMemory;
}

}  // namespace docforge
