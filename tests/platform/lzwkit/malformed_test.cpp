// Streams stated code by code: the table's edge cases and damaged input, which must
// end decoding cleanly (the sanitizer build checks every access).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "code_packer.h"
#include "lzwkit.h"

namespace {

using lzwtest::BitOrder;
using lzwtest::Code;
using lzwtest::PackCodes;

// Gives every value the 9-bit width used right after a clear, enough for these short streams whose
// tables never grow large enough to widen codes.
std::vector<Code> Nine(std::vector<unsigned> values) {
  std::vector<Code> codes;
  for (unsigned v : values) codes.push_back({v, 9});
  return codes;
}

// PDF LZW data pack codes most significant bit first.
std::string Pdf(std::vector<unsigned> values) {
  return PackCodes(Nine(values), BitOrder::kMsbFirst);
}

struct PdfCase {
  const char* what;
  std::string in;
  std::string out;
  int result;
};

TEST(LzwPdfData, EdgeCasesAndDamagedStreams) {
  const std::string ab_end = Pdf({'A', 'B', 257});
  // 256 clears and 257 ends. In "code defined by the step that uses it", 258 is read before the
  // table holds it and decodes as the previous string plus its own first byte, A + A, giving "AAA"
  // in all.
  const PdfCase cases[] = {
      {"empty input", "", "", LZWKIT_NO_END_CODE},
      {"end code only", Pdf({257}), "", LZWKIT_OK},
      {"literals without a leading clear", ab_end, "AB", LZWKIT_OK},
      {"code defined by the step that uses it", Pdf({256, 'A', 258, 257}), "AAA", LZWKIT_OK},
      {"bytes after the end code are ignored", Pdf({'A', 257, 'B', 'C'}), "A", LZWKIT_OK},
      {"no end code", Pdf({'A', 'B'}), "AB", LZWKIT_NO_END_CODE},
      {"cut inside a code", ab_end.substr(0, ab_end.size() - 1), "AB", LZWKIT_NO_END_CODE},
      {"code beyond the table", Pdf({'A', 300, 'B', 257}), "A", LZWKIT_INVALID_CODE},
      {"table code before any string", Pdf({258, 'A', 257}), "", LZWKIT_INVALID_CODE},
      {"table code just cleared", Pdf({'A', 'B', 256, 258, 257}), "AB", LZWKIT_INVALID_CODE},
  };
  for (const PdfCase& c : cases) {
    // out starts as "stale", so each case shows that decoding replaces it; empty input leaves it
    // empty.
    std::string out = "stale";
    EXPECT_EQ(DecodePdfData(&c.in, &out), c.result) << c.what;
    EXPECT_EQ(out, c.out) << c.what;
  }
}

TEST(LzwGifData, EdgeCasesAndArguments) {
  struct GifCase {
    const char* what;
    int min_code_size;
    std::vector<Code> codes;
    std::string out;
    int result;
  };
  // With a minimum code size of n, clear is 2^n, end is 2^n + 1 and codes start n + 1 bits wide.
  // For 2 that gives clear 4, end 5 and first entry 6 in 3-bit codes, so code 7 right after one
  // literal lies beyond the table.
  const GifCase cases[] = {
      {"two-bit codes, code defined by its own step",
       2,
       {{4, 3}, {1, 3}, {6, 3}, {5, 3}},
       "\1\1\1",
       LZWKIT_OK},
      {"code beyond the table", 2, {{1, 3}, {7, 3}, {5, 3}}, "\1", LZWKIT_INVALID_CODE},
      {"seven-bit literals", 7, {{128, 8}, {100, 8}, {127, 8}, {129, 8}}, "\x64\x7f", LZWKIT_OK},
      {"no end code", 3, {{8, 4}, {2, 4}, {3, 4}, {1, 4}}, "\2\3\1", LZWKIT_NO_END_CODE},
  };
  for (const GifCase& c : cases) {
    const std::string in = PackCodes(c.codes, BitOrder::kLsbFirst);
    std::string out;
    EXPECT_EQ(DecodeGifData(&in, &out, c.min_code_size), c.result) << c.what;
    EXPECT_EQ(out, c.out) << c.what;
  }

  const std::string in = PackCodes({{4, 3}, {1, 3}, {5, 3}}, BitOrder::kLsbFirst);
  // Sizes outside 2 to 8 are refused before out is touched.
  for (int size : {-1, 0, 1, 9, 12}) {
    std::string out = "kept";
    EXPECT_EQ(DecodeGifData(&in, &out, size), LZWKIT_BAD_ARGUMENT) << size;
    EXPECT_EQ(out, "kept");
  }
  std::string out;
  EXPECT_EQ(DecodeGifData(nullptr, &out, 2), LZWKIT_BAD_ARGUMENT);
  EXPECT_EQ(DecodeGifData(&in, nullptr, 2), LZWKIT_BAD_ARGUMENT);
  EXPECT_EQ(DecodePdfData(nullptr, &out), LZWKIT_BAD_ARGUMENT);
  EXPECT_EQ(DecodePdfData(&in, nullptr), LZWKIT_BAD_ARGUMENT);
}

// A stream of literals only fills the table without a clear code; the codes then stay
// 12 bits wide and the table's last entries still decode. The index of the first code
// read with 10, 11 and 12 bits after a clear is the format's own schedule: PDF data
// widen one code early, GIF data when the table reaches the power of two.
TEST(LzwFullTable, KeepsTwelveBitCodesWithoutAddingEntries) {
  struct Flavour {
    const char* what;
    BitOrder order;
    size_t widen_at[3];
    int (*decode)(const std::string&, std::string&);
  };
  const Flavour flavours[] = {
      {"pdf",
       BitOrder::kMsbFirst,
       {254, 766, 1790},
       [](const std::string& in, std::string& out) { return DecodePdfData(&in, &out); }},
      {"gif",
       BitOrder::kLsbFirst,
       {255, 767, 1791},
       [](const std::string& in, std::string& out) { return DecodeGifData(&in, &out, 8); }},
  };
  constexpr size_t kLiterals = 4096 - 258 + 1;  // the last one adds entry 4095
  for (const Flavour& f : flavours) {
    std::vector<Code> codes{{256, 9}};
    std::string literals;
    for (size_t i = 0; i < kLiterals; ++i) {
      // The width counts the thresholds passed: for PDF, literal 254 is the first 10-bit code, 766
      // the first 11-bit and 1790 the first 12-bit.
      const int width = 9 + (i >= f.widen_at[0]) + (i >= f.widen_at[1]) + (i >= f.widen_at[2]);
      // Adding i / 256 shifts the 256-step cycle of i * 37 by one each round, so the byte sequence
      // does not simply repeat.
      const unsigned char byte = static_cast<unsigned char>(i * 37 + i / 256);
      codes.push_back({byte, width});
      literals.push_back(static_cast<char>(byte));
    }
    // Entry 258 + j holds literal j followed by literal j + 1.
    codes.insert(codes.end(), {{4095, 12}, {300, 12}, {'x', 12}, {257, 12}});
    // Entry 4095 decodes to literals 3837 and 3838, and entry 300 to literals 42 and 43.
    const std::string expected =
        literals + literals.substr(4095 - 258, 2) + literals.substr(300 - 258, 2) + "x";
    std::string out;
    EXPECT_EQ(f.decode(PackCodes(codes, f.order), out), LZWKIT_OK) << f.what;
    EXPECT_TRUE(out == expected) << f.what;
  }
}

TEST(LzwDamagedInput, RandomBytesEndDecodingCleanly) {
  // The fixed seed makes all 400 rounds repeat identically. Each input is 0 to 399 random bytes,
  // decoded as PDF and as GIF with minimum code sizes cycling through 2 to 8.
  std::mt19937 rng(1214);
  for (int round = 0; round < 400; ++round) {
    std::string in(rng() % 400, '\0');
    for (char& c : in) c = static_cast<char>(rng());
    std::string out;
    const int pdf = DecodePdfData(&in, &out);
    // Any of the three stream outcomes passes; decoding must return one of them and never
    // LZWKIT_BAD_ARGUMENT or a crash.
    EXPECT_TRUE(pdf == LZWKIT_OK || pdf == LZWKIT_NO_END_CODE || pdf == LZWKIT_INVALID_CODE);
    const int gif = DecodeGifData(&in, &out, 2 + round % 7);
    EXPECT_TRUE(gif == LZWKIT_OK || gif == LZWKIT_NO_END_CODE || gif == LZWKIT_INVALID_CODE);
  }
}

}  // namespace
