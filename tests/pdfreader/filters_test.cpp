// Stream decoders and predictors, with zlib and lzwkit's own data as the reference.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "foliant_page.h"
#include "reader_fixtures.h"
#include "stream_filters.h"
#include "temp_dir.h"

namespace {

using namespace FOLIANT;

TEST(FiltersTest, Ascii85DecodesGroupsZerosAndPartialGroups) {
  const struct {
    std::string in;
    int rc;
    std::string out;
  } kCases[] = {
      {"87cURD_*#4~>", 0, "Hello, W"},
      {"87cT~>", 0, "Hel"},
      {"z~>", 0, std::string(4, '\0')},
      {"8z~>", kReaderBadFilterData, ""},
      // Without the end marker the data end with the stream.
      {"87cURD]i", 0, "Hello "},
      {"87cURD]i~", 0, "Hello "},
      {"s8W-!~>", 0, "\xff\xff\xff\xff"},
      {"uuuuu~>", kReaderBadFilterData, ""},
      // A last group of one digit carries no whole byte: it yields nothing.
      {"87cURD_*#4a~>", 0, "Hello, W"},
      {"a~>", 0, ""},
      {"87cURa~>", 0, "Hell"},
  };
  for (const auto& c : kCases) {
    std::string out;
    EXPECT_EQ(DecodeAscii85(c.in, out), c.rc) << c.in;
    if (c.rc == 0) {
      EXPECT_EQ(out, c.out) << c.in;
    }
  }
}

TEST(FiltersTest, AsciiHexSkipsBlanksAndCompletesAnOddDigit) {
  std::string out;
  EXPECT_EQ(DecodeAsciiHex("48 65 6c 6C 6>", out), 0);
  EXPECT_EQ(out, "Hell`");
  EXPECT_EQ(DecodeAsciiHex("4x>", out), kReaderBadFilterData);
}

TEST(FiltersTest, FlateKeepsWhatACutStreamProducedAndFailsOnGarbage) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += char('a' + i * 7 % 26);
  const std::string packed = pptest::Deflate(text);
  std::string out;
  ASSERT_EQ(DecodeFlate(packed, out, 1 << 20), 0);
  EXPECT_EQ(out, text);
  ASSERT_EQ(DecodeFlate(packed.substr(0, packed.size() / 2), out, 1 << 20), 0);
  EXPECT_FALSE(out.empty());
  EXPECT_EQ(text.compare(0, out.size(), out), 0);
  EXPECT_EQ(DecodeFlate("garbage!", out, 1 << 20), kReaderBadFilterData);
}

// The deflate data decide: data that end as they should decode whatever their checksum
// says (an empty page's contents as much as a full one's), as other readers take them.
TEST(FiltersTest, FlateJudgesTheDeflateDataNotTheirChecksum) {
  const std::string text = "0 0 m 100 100 l S";
  auto wrong_checksum = [](std::string packed) {
    packed.back() = char(packed.back() ^ 0x5A);
    return packed;
  };
  const std::string empty = pptest::Deflate("");
  const struct {
    const char* name;
    std::string in;
    int rc;
    std::string out;
  } kCases[] = {
      {"empty data", "", 0, ""},
      {"nothing deflated", empty, 0, ""},
      {"nothing deflated, wrong checksum", wrong_checksum(empty), 0, ""},
      {"nothing deflated, no checksum", empty.substr(0, empty.size() - 4), 0, ""},
      {"text, wrong checksum", wrong_checksum(pptest::Deflate(text)), 0, text},
      {"raw deflate without a zlib header", pptest::Deflate(text).substr(2), kReaderBadFilterData, ""},
      {"a preset dictionary", std::string("\x78\xBB", 2) + pptest::Deflate(text).substr(2), kReaderBadFilterData, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string out = "old";
    EXPECT_EQ(DecodeFlate(c.in, out, 1 << 20), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(out, c.out);
    }
  }
}

TEST(FiltersTest, RunLengthCopiesLiteralsRepeatsBytesAndStopsAtTheEnd) {
  const struct {
    const char* name;
    std::string in;
    std::string out;
  } kCases[] = {
      {"literal run", std::string("\x02" "abc" "\x80", 5), "abc"},
      {"repeat run", std::string("\xFE" "x" "\x80", 3), "xxx"},
      {"longest runs", std::string("\x81" "y", 2) + std::string(1, '\x7F') + std::string(128, 'z') + "\x80",
       std::string(128, 'y') + std::string(128, 'z')},
      {"bytes after the end of data", std::string("\x00" "a" "\x80" "\x00" "b", 5), "a"},
      {"no end of data", std::string("\x01" "ab" "\xFF" "c", 5), "abcc"},
      {"literal run cut short", std::string("\x05" "ab", 3), "ab"},
      {"repeat run without its byte", std::string("\x00" "a" "\xFD", 3), "a"},
      {"empty", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string out;
    ASSERT_EQ(DecodeRunLength(c.in, out, 1 << 20), 0);
    EXPECT_EQ(out, c.out);
  }
  // The chain runs it like any other filter, and its output stops at the cap.
  FilterSpec spec;
  ASSERT_EQ(ParseFilterSpec(PdfObject::MakeName("RunLengthDecode"), PdfObject(), spec), 0);
  std::string out;
  ASSERT_EQ(DecodeFilterChain(spec, std::string("\xFE" "q" "\x80", 3), out, 1 << 20), 0);
  EXPECT_EQ(out, "qqq");
  EXPECT_EQ(DecodeRunLength(std::string(8, '\x81') + "\x80", out, 100), kReaderBadFilterData);
  EXPECT_EQ(DecodeRunLength(std::string(1, '\x7F') + std::string(128, 'a'), out, 100), kReaderBadFilterData);
}

// A RunLength cross-reference stream lists the page's objects in a RunLength object
// stream, and the page's contents are RunLength too: the reader decodes all three.
TEST(FiltersTest, RunLengthDataDecodeWhereverTheReaderReadsThem) {
  const std::string content = "0 g 10 10 80 80 re f" + std::string(300, ' ') + "0.5 g 100 100 50 50 re f";
  const std::string bodies[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"};
  std::string header, body;
  for (std::size_t i = 0; i < std::size(bodies); ++i) {
    header += std::to_string(i + 1) + " " + std::to_string(body.size()) + " ";
    body += bodies[i] + "\n";
  }
  auto stream = [](int number, const std::string& entries, const std::string& data) {
    const std::string packed = pptest::RunLengthEncoded(data);
    return std::to_string(number) + " 0 obj\n<< " + entries + " /Filter /RunLengthDecode /Length " +
           std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream\nendobj\n";
  };
  std::string pdf = "%PDF-1.5\n";
  std::size_t offsets[7] = {};
  offsets[4] = pdf.size();
  pdf += stream(4, "", content);
  offsets[5] = pdf.size();
  pdf += stream(5, "/Type /ObjStm /N 3 /First " + std::to_string(header.size()), header + body);
  offsets[6] = pdf.size();
  // Entries of /W [1 2 1]: object 0 free, 1 to 3 in object stream 5, 4 to 6 in the file.
  std::string entries = std::string("\x00\x00\x00\xFF", 4);
  for (int i = 0; i < 3; ++i) entries += std::string("\x02\x00\x05", 3) + char(i);
  for (int n = 4; n <= 6; ++n)
    entries += std::string("\x01", 1) + char(offsets[n] >> 8) + char(offsets[n] & 0xFF) + '\0';
  pdf += stream(6, "/Type /XRef /Size 7 /W [1 2 1] /Root 1 0 R", entries);
  pdf += "startxref\n" + std::to_string(offsets[6]) + "\n%%EOF\n";

  pptest::TempDir dir;
  CFoliantPage reader(pptest::WriteFileBytes(dir, "runlength.pdf", pdf).c_str());
  ASSERT_EQ(reader.init(), 0);
  ASSERT_EQ(reader.getPageCount(), 1u);
  ASSERT_EQ(reader.setPageNo(1), 0);
  const std::string* contents = nullptr;
  ASSERT_EQ(reader.getPageContents(&contents), 0);
  EXPECT_EQ(*contents, content + "\r");
}

TEST(FiltersTest, DecodedOutputStopsAtTheCap) {
  const std::string bomb = pptest::Deflate(std::string(10 << 20, '\0'));
  std::string out;
  EXPECT_EQ(DecodeFlate(bomb, out, 1 << 20), kReaderBadFilterData);
  EXPECT_EQ(DecodeFlate(bomb, out, 20 << 20), 0);
  EXPECT_EQ(out.size(), std::size_t(10 << 20));
}

TEST(FiltersTest, PngPredictorsUndoEachRowsOwnTag) {
  // Two colours, three columns: rows of 6 bytes, each with a tag byte in front.
  const unsigned char raw[] = {
      1, 1, 2, 1, 1, 1, 1,        // Sub: left neighbour (2 bytes back)
      2, 1, 1, 1, 1, 1, 1,        // Up
      0, 9, 9, 9, 9, 9, 9,        // None
      3, 2, 2, 2, 2, 2, 2,        // Average
      4, 1, 1, 1, 1, 1, 1,        // Paeth
  };
  std::string data(reinterpret_cast<const char*>(raw), sizeof raw);
  DecodeParams p;
  p.predictor = 12;  // the tag in each row wins over the announced predictor
  p.colors = 2;
  p.columns = 3;
  ASSERT_EQ(ApplyPredictor(p, data, 1 << 20), 0);
  const unsigned char expected[] = {1, 2, 2, 3, 3, 4,  2, 3, 3, 4, 4, 5,  9, 9, 9, 9, 9, 9,
                                    6, 6, 9, 9, 11, 11, 7, 7, 10, 10, 12, 12};
  EXPECT_EQ(data, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST(FiltersTest, PredictorParametersAreChecked) {
  std::string data(10, '\0');
  DecodeParams p;
  p.predictor = 12;
  p.bits_per_component = 3;
  EXPECT_EQ(ApplyPredictor(p, data, 1 << 20), kReaderBadFilterData);
  p.bits_per_component = 8;
  p.predictor = 7;
  EXPECT_EQ(ApplyPredictor(p, data, 1 << 20), kReaderBadFilter);
  // A row length whose product overflows 32 bits is refused, not wrapped.
  p.predictor = 12;
  p.columns = 1000000;
  p.colors = 32;
  p.bits_per_component = 16;
  EXPECT_EQ(ApplyPredictor(p, data, 1 << 20), kReaderBadFilterData);
  std::string bad_tag = std::string("\x07\x01", 2);
  p = DecodeParams{};
  p.predictor = 10;
  EXPECT_EQ(ApplyPredictor(p, bad_tag, 1 << 20), kReaderBadFilterData);
}

// A predictor parameter the standard does not allow is damage named as such: taken as its
// default, it would undo a prediction the data never had and import garbage as contents.
TEST(FiltersTest, PredictorParameterNoPredictorTakesIsRefusedNamingIt) {
  const struct {
    DecodeParams params;
    const char* named;
  } kCases[] = {
      {{2, 1, 0, 7, 1}, "/BitsPerComponent 0, which is not 1, 2, 4, 8 or 16"},
      {{12, 1, -8, 7, 1}, "/BitsPerComponent -8"},
      {{2, 0, 8, 7, 1}, "/Colors 0, which is not 1 to 32"},
      {{12, 1, 8, 0, 1}, "/Columns 0, which is no width"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.named);
    FilterSpec spec{FilterStep{}};
    spec[0].code = kFilterFlate;
    spec[0].params = c.params;
    std::string out, why;
    EXPECT_EQ(DecodeFilterChain(spec, pptest::Deflate("BT /F1 12 Tf (Potato) Tj ET"), out, 1 << 20, &why),
              kReaderBadFilterData);
    EXPECT_NE(why.find(std::string("its /FlateDecode data carry ") + c.named), std::string::npos) << why;
  }
}

TEST(FiltersTest, PngDataThatEndInsideARowAreRefused) {
  // Rows of two bytes and a tag: a cut last row is neither dropped nor guessed.
  DecodeParams p;
  p.predictor = 12;
  p.columns = 2;
  const struct {
    std::string data;
    int rc;
    std::string out;
  } kCases[] = {
      {std::string("\x02\x01\x02\x02\x01\x01", 6), 0, "\x01\x02\x02\x03"},
      {std::string("\x02\x01\x02\x02\x01", 5), kReaderBadFilterData, ""},
      {std::string("\x02\x01\x02\x02", 4), kReaderBadFilterData, ""},
  };
  for (const auto& c : kCases) {
    std::string data = c.data;
    EXPECT_EQ(ApplyPredictor(p, data, 1 << 20), c.rc) << c.data.size();
    if (c.rc == 0) {
      EXPECT_EQ(data, c.out);
    }
  }
}

TEST(FiltersTest, TiffPredictorAddsTheLeftSample) {
  std::string data("\x01\x01\x01\x05\x01\x01", 6);
  DecodeParams p;
  p.predictor = 2;
  p.columns = 3;
  ASSERT_EQ(ApplyPredictor(p, data, 1 << 20), 0);
  EXPECT_EQ(data, std::string("\x01\x02\x03\x05\x06\x07", 6));
}

TEST(FiltersTest, LzwDecodesThroughLzwkit) {
  ASSERT_TRUE(LzwDecoderAvailable());
  // "-----A---B" from the PDF reference's LZW example, with its end-of-data code.
  const unsigned char encoded[] = {0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01};
  std::string out;
  ASSERT_EQ(DecodeLzw(std::string(reinterpret_cast<const char*>(encoded), sizeof encoded), out, 1 << 20), 0);
  EXPECT_EQ(out, "-----A---B");
}

TEST(FiltersTest, ChainRunsFiltersInOrderWithAlignedParameters) {
  PdfObject filter;
  filter.kind = ObjKind::kArray;
  filter.array = std::make_shared<PdfArray>();
  *filter.array = {PdfObject::MakeName("ASCIIHexDecode"), PdfObject::MakeName("FlateDecode")};
  FilterSpec spec;
  ASSERT_EQ(ParseFilterSpec(filter, PdfObject(), spec), 0);
  const std::string packed = pptest::Deflate("content");
  std::string hex;
  for (unsigned char c : packed) {
    static const char kHex[] = "0123456789ABCDEF";
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  std::string out;
  ASSERT_EQ(DecodeFilterChain(spec, hex + ">", out, 1 << 20), 0);
  EXPECT_EQ(out, "content");
  filter.array->push_back(PdfObject::MakeName("JBIG2Decode"));
  EXPECT_EQ(ParseFilterSpec(filter, PdfObject(), spec), kReaderBadFilter);
  FilterSpec dct;
  ASSERT_EQ(ParseFilterSpec(PdfObject::MakeName("DCTDecode"), PdfObject(), dct), 0);
  EXPECT_EQ(DecodeFilterChain(dct, "x", out, 1 << 20), kReaderBadFilter);
}


namespace damaged {

// LZW as PDF writes it: a clear code, 9-bit codes (the text is short enough never to
// widen them), the end-of-data code; `bad_code_at` puts a code not yet in the table
// before that many codes of the text.
std::string LzwEncode(const std::string& text, std::size_t bad_code_at = std::string::npos) {
  std::vector<unsigned> codes{256};
  std::map<std::string, unsigned> table;
  for (unsigned i = 0; i < 256; ++i) table[std::string(1, char(i))] = i;
  unsigned next = 258;
  std::string w;
  for (char c : text) {
    if (table.count(w + c)) {
      w += c;
      continue;
    }
    if (codes.size() - 1 == bad_code_at) codes.push_back(next + 10);
    codes.push_back(table[w]);
    table[w + c] = next++;
    w = std::string(1, c);
  }
  codes.push_back(table[w]);
  codes.push_back(257);
  std::string out;
  unsigned long long bits = 0;
  int count = 0;
  for (unsigned code : codes) {
    bits = (bits << 9) | code;
    count += 9;
    while (count >= 8) {
      out += char((bits >> (count - 8)) & 0xFF);
      count -= 8;
    }
  }
  if (count > 0) out += char((bits << (8 - count)) & 0xFF);
  return out;
}

}  // namespace damaged

// Damaged Flate or LZW content keeps what decoded before the damage, as other readers
// show it; only data of which nothing decodes fail with 2001.
TEST(FiltersTest, DamagedFlateAndLzwPagesKeepWhatDecodedBeforeTheDamage) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "0 0 m " + std::to_string(100 + i) + " 100 l S\n";
  const std::string flate = pptest::Deflate(text);
  const std::string lzw = damaged::LzwEncode(text);
  std::string bad_checksum = flate;
  bad_checksum.back() = char(bad_checksum.back() ^ 0x5A);
  enum Expect { kWhole, kPrefix, kRefused };
  const struct {
    const char* name;
    const char* filter;
    std::string data;
    Expect expect;
  } kCases[] = {
      {"flate", "FlateDecode", flate, kWhole},
      {"flate cut in half", "FlateDecode", flate.substr(0, flate.size() / 2), kPrefix},
      {"flate with a wrong checksum", "FlateDecode", bad_checksum, kWhole},
      {"flate garbage", "FlateDecode", "garbage!", kRefused},
      {"lzw", "LZWDecode", lzw, kWhole},
      {"lzw cut in half", "LZWDecode", lzw.substr(0, lzw.size() / 2), kPrefix},
      {"lzw with an unknown code", "LZWDecode", damaged::LzwEncode(text, 40), kPrefix},
      {"lzw unknown first code", "LZWDecode", damaged::LzwEncode(text, 0), kRefused},
  };
  pptest::TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = pptest::BuildPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
         "<< /Length " + std::to_string(c.data.size()) + " /Filter /" + c.filter + " >>\nstream\n" + c.data +
             "\nendstream"});
    const std::string path = pptest::WriteFileBytes(dir, "damaged.pdf", pdf);
    CFoliantPage reader(path.c_str());
    ASSERT_EQ(reader.init(), 0);
    ASSERT_EQ(reader.setPageNo(1), 0);
    const std::string* contents = nullptr;
    const int rc = reader.getPageContents(&contents);
    if (c.expect == kRefused) {
      EXPECT_EQ(rc, kReaderBadFilterData);
      continue;
    }
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(contents);
    ASSERT_FALSE(contents->empty());
    const std::string decoded = contents->substr(0, contents->size() - 1);  // each stream ends with CR
    if (c.expect == kWhole) {
      // The final line feed is white space after the last token, which the CR replaces.
      EXPECT_EQ(decoded + "\n", text);
    } else {
      EXPECT_LT(decoded.size(), text.size());
      EXPECT_EQ(text.compare(0, decoded.size(), decoded), 0) << decoded;
    }
  }
}

}  // namespace
