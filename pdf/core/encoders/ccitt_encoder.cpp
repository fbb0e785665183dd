#include "core/encoders/ccitt_encoder.h"

#include <algorithm>
#include <cstdlib>

#include "core/encoders/ccitt_code_tables.h"

namespace docforge {
namespace {

// Packs code words most significant bit first and hands them to the output buffer in
// blocks of 256 bytes.
class FaxBitWriter {
 public:
  explicit FaxBitWriter(ByteBuffer& out) : out_(out) {}

  void Put(CcittCode code) {
    for (int bit = code.length - 1; bit >= 0; --bit) {
      pending_ = static_cast<std::uint8_t>(pending_ << 1 | ((code.bits >> bit) & 1));
      if (++pendingBits_ == 8) EmitByte();
    }
  }
  // Zero bits up to the next byte boundary.
  void PadToByte() {
    if (pendingBits_ == 0) return;
    pending_ = static_cast<std::uint8_t>(pending_ << (8 - pendingBits_));
    EmitByte();
  }
  // Pads the last byte and appends what is left; false when memory ran out on the way.
  bool Finish() {
    PadToByte();
    Flush();
    return ok_;
  }

 private:
  void EmitByte() {
    block_[used_++] = pending_;
    pending_ = 0;
    pendingBits_ = 0;
    if (used_ == sizeof block_) Flush();
  }
  void Flush() {
    if (used_ > 0 && ok_) ok_ = out_.Append(block_, used_);
    used_ = 0;
  }

  ByteBuffer& out_;
  std::uint8_t block_[256];
  std::size_t used_ = 0;
  std::uint8_t pending_ = 0;
  int pendingBits_ = 0;
  bool ok_ = true;
};

enum class Color { kWhite, kBlack };

Color Opposite(Color c) { return c == Color::kWhite ? Color::kBlack : Color::kWhite; }

// A run of one colour: make-up codes, then the terminating code.
void PutRun(FaxBitWriter& writer, Color color, int run) {
  const bool white = color == Color::kWhite;
  const CcittCode* terminating = white ? kWhiteTerminatingCodes : kBlackTerminatingCodes;
  const CcittCode* makeUp = white ? kWhiteMakeUpCodes : kBlackMakeUpCodes;
  while (run >= 2560 + 64) {
    writer.Put(kCommonMakeUpCodes[2560 / 64 - 28]);
    run -= 2560;
  }
  if (run >= 1792) {
    writer.Put(kCommonMakeUpCodes[run / 64 - 28]);
    run %= 64;
  } else if (run >= 64) {
    writer.Put(makeUp[run / 64 - 1]);
    run %= 64;
  }
  writer.Put(terminating[run]);
}

// A line's changing elements; positions past the last change read as the row width.
class ChangeList {
 public:
  explicit ChangeList(int width) : width_(width) {}
  std::vector<int>& positions() { return positions_; }
  int at(std::size_t i) const { return i < positions_.size() ? positions_[i] : width_; }

 private:
  int width_;
  std::vector<int> positions_;
};

void EncodeRow1D(FaxBitWriter& writer, const std::vector<int>& changes, int columns) {
  Color color = Color::kWhite;
  int start = 0;
  for (int change : changes) {
    PutRun(writer, color, change - start);
    color = Opposite(color);
    start = change;
  }
  PutRun(writer, color, columns - start);
}

// Codes one row against the reference line (T.6). a0 starts on an imaginary white pixel
// before the first one; where the pass condition holds the coder looks ahead a few pass
// steps and codes horizontal mode at once when passing would not reach a vertical mode.
void EncodeRow2D(FaxBitWriter& writer, const ChangeList& reference, const ChangeList& coding,
                 int columns) {
  int a0 = -1;
  Color color = Color::kWhite;
  std::size_t ka = 0;  // index of a1 on the coding line
  std::size_t kb = 0;  // where the search for b1 resumes on the reference line
  while (true) {
    const int a1 = coding.at(ka);
    // b1: the first change right of a0 whose colour is opposite to a0's; the change at
    // an even index turns the line black.
    while (reference.at(kb) <= a0 && reference.at(kb) < columns) ++kb;
    const std::size_t wantParity = color == Color::kWhite ? 0 : 1;
    std::size_t b1Index = kb % 2 == wantParity ? kb : kb + 1;
    const int b1 = reference.at(b1Index);
    const int b2 = reference.at(b1Index + 1);

    bool horizontal;
    if (b2 < a1) {
      int b1Ahead = b1;
      for (std::size_t j = 1; j <= 5; ++j) {
        b1Ahead = reference.at(b1Index + 2 * j);
        if (reference.at(b1Index + 2 * j + 1) >= a1) break;
      }
      if (std::abs(a1 - b1Ahead) <= 3) {
        writer.Put(kPassCode);
        a0 = b2;
        continue;
      }
      horizontal = true;
    } else {
      horizontal = std::abs(a1 - b1) > 3;
    }

    if (horizontal) {
      const int a2 = coding.at(ka + 1);
      writer.Put(kHorizontalCode);
      PutRun(writer, color, a1 - std::max(a0, 0));
      PutRun(writer, Opposite(color), a2 - a1);
      a0 = a2;
      ka += 2;
    } else {
      writer.Put(kVerticalCodes[a1 - b1 + 3]);
      a0 = a1;
      color = Opposite(color);
      ka += 1;
    }
    if (a0 >= columns) break;
  }
}

}  // namespace

void FindRowChanges(const std::uint8_t* row, int columns, std::vector<int>& changes) {
  changes.clear();
  bool black = false;
  for (int x = 0; x < columns;) {
    const std::uint8_t byte = row[x / 8];
    // Whole bytes of the current colour are skipped at once.
    if (x % 8 == 0 && x + 8 <= columns && byte == (black ? 0x00 : 0xFF)) {
      x += 8;
      continue;
    }
    const bool pixelBlack = ((byte >> (7 - x % 8)) & 1) == 0;
    if (pixelBlack != black) {
      changes.push_back(x);
      black = pixelBlack;
    }
    ++x;
  }
}

int CcittFaxEncode(std::span<const std::uint8_t> samples, const EncoderParams& params,
                   ByteBuffer& out) {
  const int columns = std::max(params.columns, 0);
  const int rows = columns > 0 ? std::max(params.rows, 0) : 0;
  const bool twoDimensional = params.k != 0;
  const std::size_t stride = (static_cast<std::size_t>(columns) + 7) / 8;

  FaxBitWriter writer(out);
  ChangeList reference(columns), coding(columns);
  std::vector<std::uint8_t> padded;  // a row cut short by the end of the samples
  for (int y = 0; y < rows; ++y) {
    const std::size_t offset = static_cast<std::size_t>(y) * stride;
    const std::uint8_t* row = samples.data() + offset;
    if (offset + stride > samples.size()) {
      padded.assign(stride, 0xFF);
      if (offset < samples.size()) {
        std::copy(samples.begin() + offset, samples.end(), padded.begin());
      }
      row = padded.data();
    }
    FindRowChanges(row, columns, coding.positions());
    if (twoDimensional) {
      EncodeRow2D(writer, reference, coding, columns);
      std::swap(reference, coding);
    } else {
      EncodeRow1D(writer, coding.positions(), columns);
    }
    if (params.byteAlign != 0) writer.PadToByte();
  }
  if (twoDimensional) {
    writer.Put(kEndOfLineCode);
    writer.Put(kEndOfLineCode);
  }
  return writer.Finish() ? kEncoderOk : kEncoderNoMemory;
}

}  // namespace docforge
