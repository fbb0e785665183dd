#include "core/serializer.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "writer_fixture.h"

namespace docforge {
namespace {

struct RealCase {
  double value;
  int precision;
  const char* text;
};

TEST(Serializer, PutRealFormatsAtEachPrecisionWithoutNegativeZero) {
  const RealCase cases[] = {
      {1.5, 3, "1.5"},        {2.0, 3, "2"},          {-0.0004, 3, "0"},     {0.0004, 3, "0"},
      {595.2756, 3, "595.276"}, {100, 3, "100"},      {-12.5, 3, "-12.5"},   {1e-4, 3, "0"},
      {1e-4, 5, "0.0001"},    {-0.0000001, 0, "0"},   {0.1234567, 0, "0.123457"},
      {-0.0004, 1, "0"},      {-0.06, 1, "0"},      {-0.0006, 3, "0"}, {-0.0016, 3, "-0.002"}, {-0.001, 3, "-0.001"},     {12345678, 2, "12345678"},
      {-0.0, 3, "0"},         {0.5, 0, "0.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatReal(c.value, c.precision), c.text) << c.value;
}

// A matrix's scale keeps six significant digits however small it is: three decimals
// would draw 0.01234 as 0.012 and 0.0004 as nothing.
TEST(Serializer, ScalesKeepTheirSizeHoweverSmall) {
  const std::pair<double, const char*> cases[] = {
      {0.01234, "0.01234"}, {0.0004, "0.0004"},   {-0.0004, "-0.0004"}, {1, "1"},
      {0.8660254, "0.866025"}, {-0.5, "-0.5"},    {2.5, "2.5"},         {1234.5678, "1234.568"},
      {1e-7, "0.0000001"},  {0, "0"},             {-0.0, "0"},          {0.001234567, "0.00123457"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatScale(value), text) << value;
}

// A length of user space keeps a thousandth of a point on the page: three decimals where
// a unit step stays a unit or shrinks, one more for each tenfold enlargement.
TEST(Serializer, LengthDecimalsFollowWhatTheMatrixDoesToAUnit) {
  const float turn = 0.6f, cos_turn = std::cos(turn), sin_turn = std::sin(turn);
  const std::pair<std::array<float, 6>, int> cases[] = {
      {{1, 0, 0, 1, 0, 0}, 3},          {{cos_turn, sin_turn, -sin_turn, cos_turn, 50, 9}, 3},
      {{1, 0, 0, -1, 0, 842}, 3},       {{0.0004f, 0, 0, 0.0004f, 0, 0}, 3},
      {{0.6f, 0, 0, 0.6f, 0, 0}, 3},    {{1.3f, 0, 0, 1.3f, 0, 0}, 4},
      {{1000, 0, 0, 1000, 0, 0}, 6},    {{100000, 0, 0, 100000, 0, 0}, 8},
      {{1000, 0, 0, 1, 0, 0}, 6},       {{0, 2.5f, -2.5f, 0, 0, 0}, 4},
      {{1e12f, 0, 0, 1e12f, 0, 0}, 12}, {{0, 0, 0, 0, 0, 0}, 3},
  };
  for (const auto& [matrix, decimals] : cases) EXPECT_EQ(LengthDecimals(matrix), decimals) << matrix[0];
}

// With more than three decimals a length is rounded there, but never written with more
// digits than the caller's float holds; no exponent and no "-0" at any precision.
TEST(Serializer, LengthsKeepTheirDigitsAndNoMore) {
  const struct {
    float value;
    int decimals;
    const char* text;
  } cases[] = {
      {595.2756f, 3, "595.276"}, {-0.0004f, 3, "0"},      {0.0104f, 6, "0.0104"},       {1.1f, 8, "1.1"},
      {0.0101234f, 6, "0.010123"}, {100000.01f, 8, "100000.01"}, {0.000104f, 8, "0.000104"},
      {2.5e-7f, 8, "0.00000025"}, {-1e-13f, 12, "0"},    {-0.0f, 8, "0"},             {-0.0000026f, 6, "-0.000003"},
      {12.5f, 6, "12.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatLength(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
  // Any float at any precision reads back as the float itself or within half a unit of
  // the last place written.
  uint32_t bits = 12345;
  for (int i = 0; i < 20000; ++i) {
    bits = bits * 1664525u + 1013904223u;
    const float value = float(int32_t(bits)) / float(1u << (bits % 31));
    const int decimals = 3 + int(bits % 10);
    const std::string text = FormatLength(value, decimals);
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    EXPECT_NE(text, "-0");
    const double read = std::stod(text);
    EXPECT_TRUE(float(read) == value || std::fabs(read - double(value)) <= 0.5001 * std::pow(10.0, -decimals))
        << value << " at " << decimals << " is " << text;
  }
}

TEST(Serializer, NumbersIgnoreTheCallersLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) std::setlocale(LC_ALL, "C.UTF-8");
  EXPECT_EQ(FormatReal(1.25, 3), "1.25");
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(Serializer, NamesEscapeEveryByteOutsideRegularCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"Type", "/Type"},         {"\xE9", "/#e9"},     {"\x1F", "/#1f"},   {"a b", "/a#20b"},
      {"\x7F", "/#7f"},          {"A#B", "/A#23B"},    {"x(y)", "/x#28y#29"}, {"[]<>{}/%", "/#5b#5d#3c#3e#7b#7d#2f#25"},
      {"", "/"},
  };
  for (const auto& [name, text] : cases) EXPECT_EQ(EscapeName(name), text);
}

TEST(Serializer, LiteralStringsEscapeAndContinuePast255Bytes) {
  EXPECT_EQ(EscapeLiteralString("a\nb\rc\\d(e)f"), "(a\\nb\\rc\\\\d\\(e\\)f)");
  std::string plain(300, 'x');
  EXPECT_EQ(EscapeLiteralString(plain), "(" + std::string(256, 'x') + "\\\n" + std::string(44, 'x') + ")");
  EXPECT_EQ(EscapeLiteralString(""), "()");
}

TEST(Serializer, SerializerBreaksLinesAt80Columns) {
  test::CapturedOutput out;
  for (int i = 0; i < 30; ++i) ASSERT_EQ(PutInteger(out.ctx, 1000 + i), kOk);
  std::string bytes = out.Bytes();
  // Tokens of 4 characters and a space: after 17 tokens the column is 84.
  std::string first_line = bytes.substr(0, bytes.find('\n'));
  EXPECT_EQ(first_line.size(), 84u);
  EXPECT_EQ(first_line.back(), '6');
  EXPECT_EQ(bytes.substr(first_line.size(), 5), "\n1017");
}

TEST(Serializer, KeywordModesPlaceSeparatorsAndLineFeeds) {
  test::CapturedOutput out;
  PutInteger(out.ctx, 12);
  PutInteger(out.ctx, 0);
  PutKeyword(out.ctx, "R", KeywordMode::kSeparated);
  PutKeyword(out.ctx, "]", KeywordMode::kNoSeparator);
  PutKeyword(out.ctx, "obj", KeywordMode::kSeparatedLine);
  PutName(out.ctx, "Length");
  PutBoolean(out.ctx, true);
  EXPECT_EQ(out.Bytes(), "12 0 R] obj\n/Length true");
}

TEST(Serializer, TextStringsTakePdfDocEncodingOrUtf16) {
  test::CapturedOutput out;
  PutTextStringU16(out.ctx, u"Caf\u00E9");
  PutTextStringU16(out.ctx, u"\u65E5");
  out.ctx.ascii_filter = true;
  PutTextStringU16(out.ctx, u"A\u65E5");
  EXPECT_EQ(out.Bytes(), "(Caf\xE9) (\xFE\xFF\x65\xE5) <FEFF004165E5>");
}

TEST(Serializer, HexStringsUseLowerCaseDigits) {
  test::CapturedOutput out;
  const uint8_t bytes[] = {0x00, 0xAB, 0x7F};
  PutHexString(out.ctx, bytes, 3);
  PutUnicodeHexString(out.ctx, u"\u00ABz", true);
  EXPECT_EQ(out.Bytes(), "<00ab7f><00AB007A>");
}

// An operator laid out whole by TokenRun is byte for byte what the writers put one token
// at a time, line breaks and the column it leaves included.
TEST(Serializer, TokenRunLaysOutWhatTheWritersWriteOneByOne) {
  const uint8_t codes[] = {0x00, 0x03, 0x00, 0x44, 0xAB, 0xFF};
  std::vector<uint8_t> long_codes(300);
  for (size_t i = 0; i < long_codes.size(); ++i) long_codes[i] = uint8_t(i * 7);
  for (int start_column : {0, 1, 78, 79, 80, 120}) {
    test::CapturedOutput one_by_one, laid_out;
    one_by_one.ctx.column = laid_out.ctx.column = start_column;
    PutKeyword(one_by_one.ctx, "[", KeywordMode::kSeparated);
    for (int i = 0; i < 12; ++i) {
      PutHexString(one_by_one.ctx, codes, 2 + size_t(i % 5));
      PutInteger(one_by_one.ctx, i * -250 + 7);
    }
    PutHexString(one_by_one.ctx, long_codes.data(), long_codes.size());
    PutLiteralString(one_by_one.ctx, "(a)\\b");
    PutInteger(one_by_one.ctx, -32767);
    PutKeyword(one_by_one.ctx, "]", KeywordMode::kNoSeparator);
    PutKeyword(one_by_one.ctx, "TJ", KeywordMode::kSeparatedLine);
    PutKeyword(one_by_one.ctx, "Tj", KeywordMode::kSeparated);

    std::string buffer = "left over";
    TokenRun run(laid_out.ctx, buffer);
    run.Keyword("[", KeywordMode::kSeparated);
    for (int i = 0; i < 12; ++i) {
      run.HexString(codes, 2 + size_t(i % 5));
      run.Integer(i * -250 + 7);
    }
    run.HexString(long_codes.data(), long_codes.size());
    run.LiteralString("(a)\\b");
    run.Integer(-32767);
    run.Keyword("]", KeywordMode::kNoSeparator);
    run.Keyword("TJ", KeywordMode::kSeparatedLine);
    run.Keyword("Tj", KeywordMode::kSeparated);
    ASSERT_EQ(run.Flush(), kOk);
    EXPECT_EQ(laid_out.ctx.column, one_by_one.ctx.column) << start_column;
    // The next token is separated as it would be.
    PutInteger(one_by_one.ctx, 5);
    PutInteger(laid_out.ctx, 5);
    EXPECT_EQ(laid_out.Bytes(), one_by_one.Bytes()) << start_column;
  }
}

}  // namespace
}  // namespace docforge
