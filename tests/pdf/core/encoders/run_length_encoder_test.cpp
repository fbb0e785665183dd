/*
 * Checks the run-length encoder in two ways: against fixed byte sequences for short inputs and
 * runs at the 128-byte limit, and by round trip, where qpdf decodes an encoded stream inside a
 * small PDF and must give back the input. Going by the cases, a literal run of n bytes is coded as
 * n-1 followed by the bytes, a run of n equal bytes as 257-n followed by the byte, and every
 * output ends with 0x80.
 */
#include "core/encoders/run_length_encoder.h"

#include "core/encoders/encoder_params.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mini_pdf.h"
#include "pdf_check.h"
#include "temp_dir.h"

namespace docforge {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns the encoded bytes even when the encoder fails; the failure is only recorded by
// EXPECT_EQ.
Bytes Encode(const Bytes& input) {
  ByteBuffer out;
  EXPECT_EQ(RunLengthEncode(input, out), kEncoderOk);
  return Bytes(out.bytes().begin(), out.bytes().end());
}

Bytes Repeat(std::uint8_t b, std::size_t n) { return Bytes(n, b); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Worked example: 130 equal bytes make one run of 128 (257-128 = 0x81) and one run of 2 (0xFF),
// and 129 distinct bytes make a literal of 128 (0x7F) and then one of 1 (0x00).
TEST(RunLengthEncoderTest, CodesRunsAndLiteralsAsSpecified) {
  Bytes literal128(128);
  for (int i = 0; i < 128; ++i) literal128[i] = std::uint8_t(i);
  const struct {
    const char* what;
    Bytes in, out;
  } cases[] = {
      {"empty", {}, {0x80}},
      {"one byte", {0x41}, {0x00, 0x41, 0x80}},
      {"repeat then literal", {0x41, 0x41, 0x42}, {0xFF, 0x41, 0x00, 0x42, 0x80}},
      {"literal then repeat", {1, 2, 3, 3, 3}, {0x01, 1, 2, 0xFE, 3, 0x80}},
      {"128 equal", Repeat(9, 128), {0x81, 9, 0x80}},
      {"129 equal", Repeat(9, 129), {0x81, 9, 0x00, 9, 0x80}},
      {"130 equal", Repeat(9, 130), {0x81, 9, 0xFF, 9, 0x80}},
      {"128 distinct", literal128, Concat({{0x7F}, literal128, {0x80}})},
      {"129 distinct", Concat({literal128, {5}}), Concat({{0x7F}, literal128, {0x00, 5, 0x80}})},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.in), c.out) << c.what;
}

TEST(RunLengthEncoderTest, QpdfDecodesBackToTheInput) {
  // The fixed seed makes every run encode the same input.
  std::mt19937 random(11);
  std::string input;
  for (int block = 0; block < 400; ++block) {
    // Kind 0 repeats one byte, kind 1 gives random bytes (mostly literals), and kind 2 uses only
    // the values 0 to 2, which makes many short runs. Lengths of up to 300 force runs to be split
    // at 128.
    const int kind = random() % 3;
    const int length = 1 + random() % 300;
    const char byte = char(random());
    for (int i = 0; i < length; ++i) input += kind == 0 ? byte : char(random() % (kind == 1 ? 256 : 3));
  }
  const Bytes encoded = Encode(Bytes(input.begin(), input.end()));

  pptest::MiniPdf pdf;
  const int stream = pdf.Add(pptest::StreamBody("/Filter /RunLengthDecode",
                                                std::string(encoded.begin(), encoded.end())));
  const int content = pdf.Add(pptest::StreamBody("", ""));
  const int root = pdf.AddOnePage(content, "<< >>");
  pptest::TempDir dir;
  const std::string path = dir.file("runlength.pdf");
  pdf.Write(path, root);
  // qpdf prints the stream after applying /RunLengthDecode, so the output must equal the input
  // byte for byte.
  EXPECT_EQ(pptest::Run({"qpdf", "--show-object=" + std::to_string(stream),
                         "--filtered-stream-data", path}),
            input);
  pptest::ExpectValidPdf(path);
}

}  // namespace
}  // namespace docforge
