#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/ascii85_encoder.h"
#include "core/flate_encoder.h"
#include "core/output_sink.h"
#include "writer_fixture.h"

namespace docforge {
namespace {

// Deterministic bytes that compress only a little.
std::string Noise(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 12345;
  for (auto& c : s) {
    x = x * 1103515245 + 12345;
    c = char(x >> 16);
  }
  return s;
}

// Decodes with Python's zlib and base64 and prints the data's length and a digest.
std::string Decoded(const std::string& python_expr, const std::string& encoded) {
  return test::Python("import sys, zlib, base64, hashlib\nd = sys.stdin.buffer.read()\nr = " + python_expr +
                          "\nprint(len(r), hashlib.md5(r).hexdigest())",
                      encoded);
}

std::string Expected(const std::string& data) {
  return test::Python("import sys, hashlib\nd = sys.stdin.buffer.read()\nprint(len(d), hashlib.md5(d).hexdigest())",
                      data);
}

TEST(Ascii85, EncodesGroupsZerosAndPartialGroups) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {std::string(4, '\0'), "z~>\n"},
      {std::string("\0\0\0\1", 4), "!!!!\"~>\n"},
      {"\xFF", "rr~>\n"},
      {"", "~>\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    Ascii85Encode(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), Ascii85End::kEndOfData, &out);
    EXPECT_EQ(out, c.text);
  }
  std::string groups(52 * 4, '\x11');
  std::string out;
  Ascii85Encode(reinterpret_cast<const uint8_t*>(groups.data()), groups.size(), Ascii85End::kLineFeed, &out);
  EXPECT_EQ(out.find('\n'), 65u);
  EXPECT_EQ(out.find('\n', 66), 131u);
}

TEST(Ascii85, OutputDecodesWithAnIndependentDecoder) {
  for (size_t n : {1u, 3u, 256u, 1000u, 1027u}) {
    std::string data = Noise(n);
    data[n / 2] = 0;
    std::string out;
    Ascii85Encode(reinterpret_cast<const uint8_t*>(data.data()), data.size(), Ascii85End::kEndOfData, &out);
    EXPECT_EQ(Decoded("base64.a85decode(d.strip(), adobe=True)", out), Expected(data)) << n;
  }
}

TEST(Flate, OneShotOutputIsAZlibStream) {
  for (size_t n : {0u, 1u, 256u, 5000u}) {
    std::string data = Noise(n);
    std::vector<uint8_t> out;
    ASSERT_EQ(FlateCompress(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &out), kEncoderOk);
    EXPECT_EQ(Decoded("zlib.decompress(d)", std::string(out.begin(), out.end())), Expected(data)) << n;
  }
}

// Threads that compress at once share the process's compressors, one stream to a set at
// a time: every stream comes out as it does alone, whichever set and state it met.
TEST(Flate, StreamsCompressedOnManyThreadsAtOnceAreThoseOfOneThread) {
  const FlateBy kinds[] = {FlateBy::kOnePass, FlateBy::kGlyphPlaced, FlateBy::kZlib};
  std::vector<std::string> blocks;
  for (size_t n : {10u, 3000u, 9000u, 40000u}) blocks.push_back(Noise(n) + std::string(n, 'a'));
  std::vector<std::vector<uint8_t>> alone;
  for (const std::string& b : blocks)
    for (FlateBy by : kinds) {
      alone.emplace_back();
      ASSERT_EQ(FlateCompress(reinterpret_cast<const uint8_t*>(b.data()), b.size(), &alone.back(), by), kEncoderOk);
    }
  constexpr int kThreads = 8, kRounds = 20;
  std::vector<int> differing(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round)
        for (size_t i = 0; i < alone.size(); ++i) {
          // Each thread walks the cases from its own start, so sets meet every kind in turn.
          const size_t k = (i + size_t(t) + size_t(round)) % alone.size();
          const std::string& b = blocks[k / std::size(kinds)];
          std::vector<uint8_t> out;
          if (FlateCompress(reinterpret_cast<const uint8_t*>(b.data()), b.size(), &out, kinds[k % std::size(kinds)]) !=
                  kEncoderOk ||
              out != alone[k])
            ++differing[t];
        }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(differing, std::vector<int>(kThreads, 0));
}

// The sink's streaming compressor, with and without the ASCII85 step, over lengths that
// fill the 256-byte blocks exactly and not.
TEST(Flate, StreamingDeflateDecodesAlsoAtExactBlockMultiples) {
  for (bool ascii : {false, true}) {
    for (size_t n : {1u, 255u, 256u, 512u, 4096u, 70000u}) {
      test::CapturedOutput out;
      out.ctx.ascii_filter = ascii;
      std::string data = Noise(n);
      ASSERT_EQ(DeflateBegin(out.ctx), kOk);
      // Written in uneven pieces, as operators arrive.
      for (size_t i = 0; i < n; i += 37) {
        ASSERT_EQ(DeflateWrite(out.ctx, reinterpret_cast<const uint8_t*>(data.data()) + i, std::min<size_t>(37, n - i)),
                  kOk);
      }
      ASSERT_EQ(DeflateEnd(out.ctx), kOk);
      EXPECT_FALSE(out.ctx.flags & 0x800u);
      std::string bytes = out.Bytes();
      std::string expr = ascii ? "zlib.decompress(base64.a85decode(d.strip(), adobe=True))" : "zlib.decompress(d)";
      EXPECT_EQ(Decoded(expr, bytes), Expected(data)) << n << " ascii " << ascii;
      if (ascii) {
        EXPECT_EQ(bytes.find_first_not_of("!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuz\n~"),
                  std::string::npos);
        EXPECT_EQ(bytes.substr(bytes.size() - 3), "~>\n");
      }
    }
  }
}

// A stream held whole takes the one-pass compressor and leaves the file in the same
// blocks as the streaming one, with and without the ASCII85 step.
TEST(Flate, WholeStreamDecodesAlsoAtExactBlockMultiples) {
  for (bool ascii : {false, true}) {
    for (size_t n : {0u, 1u, 255u, 256u, 512u, 4096u, 70000u}) {
      test::CapturedOutput out;
      out.ctx.ascii_filter = ascii;
      std::string data = Noise(n);
      ASSERT_EQ(WriteDeflatedWhole(out.ctx, reinterpret_cast<const uint8_t*>(data.data()), n), kOk);
      EXPECT_FALSE(out.ctx.flags & 0x800u);
      std::string bytes = out.Bytes();
      std::string expr = ascii ? "zlib.decompress(base64.a85decode(d.strip(), adobe=True))" : "zlib.decompress(d)";
      EXPECT_EQ(Decoded(expr, bytes), Expected(data)) << n << " ascii " << ascii;
      if (ascii) {
        EXPECT_EQ(bytes.substr(bytes.size() - 3), "~>\n") << n;
      }
    }
  }
}

}  // namespace
}  // namespace docforge
