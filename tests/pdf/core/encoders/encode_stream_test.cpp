/*
 * Tests EncodeStream by having qpdf decode Flate, ASCII85, RunLength and a chained
 * Flate-then-ASCII85 stream back to the input. It also checks the ASCII85 end mark for each mode
 * and the return codes for reserved, unhandled and missing parameters.
 */
#include "core/encoders/encode_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mini_pdf.h"
#include "pdf_check.h"
#include "temp_dir.h"

namespace docforge {
namespace {

// When result is given the caller checks the return code; otherwise it must be kEncoderOk.
std::string Encode(const std::string& input, EncoderCode code, int ascii85Mode, int* result = nullptr) {
  ByteBuffer in, out;
  EXPECT_TRUE(in.Append(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
  EncoderParams params;
  params.code = code;
  const int rc = EncodeStream(in, out, &params, ascii85Mode);
  if (result) *result = rc;
  else EXPECT_EQ(rc, kEncoderOk);
  return std::string(out.bytes().begin(), out.bytes().end());
}

TEST(EncodeStreamTest, QpdfDecodesFlateAscii85AndRunLength) {
  std::mt19937 random(8);
  std::string input;
  // Every seventh byte is random and the rest are letters that change every 50 bytes, so the input
  // mixes runs with noise; char() keeps only the draw's low byte.
  for (int i = 0; i < 5000; ++i) input += char(i % 7 == 0 ? random() : 'a' + (i / 50) % 5);

  pptest::MiniPdf pdf;
  const int flate = pdf.Add(pptest::StreamBody("/Filter /FlateDecode", Encode(input, EncoderCode::kFlate, 0)));
  const int ascii85 =
      pdf.Add(pptest::StreamBody("/Filter /ASCII85Decode", Encode(input, EncoderCode::kAscii85, 2)));
  const int runLength =
      pdf.Add(pptest::StreamBody("/Filter /RunLengthDecode", Encode(input, EncoderCode::kRunLength, 0)));
  // Encodings chain: Flate first, then ASCII85 over it, listed in reverse order.
  const int chained = pdf.Add(pptest::StreamBody(
      "/Filter [/ASCII85Decode /FlateDecode]",
      Encode(Encode(input, EncoderCode::kFlate, 0), EncoderCode::kAscii85, 2)));
  // An empty content stream; the page exists only so the file is a complete document.
  const int content = pdf.Add(pptest::StreamBody("", ""));
  const int root = pdf.AddOnePage(content, "<< >>");
  pptest::TempDir dir;
  const std::string path = dir.file("streams.pdf");
  pdf.Write(path, root);
  for (int object : {flate, ascii85, runLength, chained}) {
    // --filtered-stream-data makes qpdf undo the stream's filters, so its output must equal the
    // original input.
    EXPECT_EQ(pptest::Run({"qpdf", "--show-object=" + std::to_string(object), "--filtered-stream-data", path}),
              input)
        << "object " << object;
  }
  pptest::ExpectValidPdf(path);
}

TEST(EncodeStreamTest, Ascii85EndsAsTheModeAsks) {
  // Four zero bytes code as z; mode 2 ends with ~> and mode 1 leaves the mark out.
  EXPECT_EQ(Encode(std::string(4, '\0'), EncoderCode::kAscii85, 2), "z~>\n");
  EXPECT_EQ(Encode(std::string(4, '\0'), EncoderCode::kAscii85, 1), "z\n");
}

TEST(EncodeStreamTest, ReservedAndUnknownCodes) {
  int result = -1;
  // A reserved code returns an error, while kAsciiHex and an unknown code 42 return success; all
  // three write nothing.
  EXPECT_EQ(Encode("abc", EncoderCode::kReserved, 0, &result), "");
  EXPECT_EQ(result, kEncoderReservedCode);
  EXPECT_EQ(Encode("abc", EncoderCode::kAsciiHex, 0, &result), "");
  EXPECT_EQ(result, kEncoderOk);
  EXPECT_EQ(Encode("abc", static_cast<EncoderCode>(42), 0, &result), "");
  EXPECT_EQ(result, kEncoderOk);
  ByteBuffer in, out;
  // Null parameters with empty input return success.
  EXPECT_EQ(EncodeStream(in, out, nullptr, 0), kEncoderOk);
}

}  // namespace
}  // namespace docforge
