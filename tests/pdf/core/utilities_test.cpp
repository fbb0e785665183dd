/*
 * Pins the core helpers' observable behaviour: stream growth and end-of-data reads, capped copies
 * and UTF-8 conversion of UTF-16 text, byte-order packing, float comparison to n decimals, PDF
 * date strings per time zone, and the text block allocator. Tests share no objects. Only the
 * process's TZ variable is changed, and the PdfDate fixture restores it after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "core/block_stream.h"
#include "core/byte_order.h"
#include "core/float_compare.h"
#include "core/memory_tables.h"
#include "core/pdf_date.h"
#include "core/u16_string.h"

namespace docforge {
namespace {

// Capacity is the total rounded up to a multiple of 5120: 5000 + 120 fits one step exactly, while
// 5000 + 121 needs 10240.
TEST(BlockStream, GrowsInWholeStepsOf5120) {
  struct Case {
    std::vector<int32_t> appends;
    int32_t capacity;
  };
  const Case cases[] = {
      {{1}, 5120}, {{5120}, 10240}, {{5121}, 10240}, {{5000, 120}, 5120}, {{5000, 121}, 10240}, {{10240}, 15360},
  };
  for (const auto& c : cases) {
    BlockStream s;
    int32_t total = 0;
    for (int32_t n : c.appends) {
      std::vector<uint8_t> bytes(static_cast<size_t>(n), 0x5A);
      ASSERT_EQ(s.Append(bytes.data(), n), kOk);
      total += n;
    }
    EXPECT_EQ(s.capacity(), c.capacity) << c.appends.size();
    EXPECT_EQ(s.length(), total);
    EXPECT_EQ(s.position(), total);
  }
}

TEST(BlockStream, ReadStopsAtTheEnd) {
  BlockStream s;
  const uint8_t bytes[] = {1, 2, 3};
  s.Append(bytes, 3);
  s.Rewind(false);
  uint8_t out[8] = {};
  // Read returns the count actually copied: 2, then only the last of the three bytes, then 0 once
  // at the end.
  EXPECT_EQ(s.Read(out, 2), 2);
  EXPECT_EQ(s.Read(out, 8), 1);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(s.Read(out, 8), 0);
  EXPECT_EQ(s.position(), 3);
  UBlockStream u;
  u.Append(u"ab", 2);
  u.Seek(1, 0);
  EXPECT_EQ(u.length(), 0);
}

TEST(U16Strings, CopyMax501CutsWithoutTouchingTheSource) {
  std::u16string source(600, u'x');
  std::u16string destination(600, u'\0');
  U16StrCopyMax501(source.c_str(), destination.data());
  EXPECT_EQ(U16StrLen(destination.c_str()), 501u);
  EXPECT_EQ(U16StrLen(source.c_str()), 600u);
  EXPECT_EQ(U16StrLen(source.c_str(), 2), 1200u);
  EXPECT_EQ(U16StrLen(nullptr), 0u);
}

TEST(U16Strings, SystemCodePageIsUtf8) {
  EXPECT_EQ(MbsToU16("caf\xC3\xA9 \xF0\x9F\x98\x80"), u"caf\u00E9 \U0001F600");
  EXPECT_EQ(U16ToMbs(u"caf\u00E9 \U0001F600"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  // The output is cut to 255 units, and the emoji above takes two UTF-16 units as a surrogate
  // pair.
  EXPECT_EQ(MbsToU16(std::string(400, 'a')).size(), 255u);
  EXPECT_EQ(U16ToHex(u"A\u00E9"), "004100E9");
  EXPECT_EQ(ClampToU16(0x1F600), 0xFFFF);
}

TEST(ByteOrder, ReadsAndWritesBothOrders) {
  uint8_t b[4];
  PutU32(kBigEndian, 0x01020304, b);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(GetU32(0, b), 0x04030201u);
  PutU16(0, 0xABCD, b);
  EXPECT_EQ(b[0], 0xCD);
  EXPECT_EQ(GetU16(kBigEndian, b), 0xCDABu);
}

TEST(Numbers, CompareWithDecimalTolerance) {
  // At 3 decimals the tolerance is 0.001, so a difference of 0.0005 counts as equal and 0.0015
  // does not.
  EXPECT_TRUE(FloatEqual(0.0015, 0.001, 3));
  EXPECT_FALSE(FloatEqual(0.0025, 0.001, 3));
  EXPECT_TRUE(FloatGreater(1.0, 0.99, 3));
  EXPECT_FALSE(FloatGreater(1.0005, 1.0, 3));
  // This also holds for negative n: -2 gives 100.
  for (int n = -2; n <= 20; ++n) EXPECT_EQ(DecimalTolerance(n), std::pow(10.0, -n)) << n;
  float a[4] = {1, 2, 3, 4};
  const float b[4] = {0, 1, 1, 0};
  // a becomes a × b in row-major order, and this b swaps the columns, so [1 2; 3 4] becomes [2 1;
  // 4 3].
  MatrixMultiply(a, b, 2);
  EXPECT_EQ(a[0], 2);
  EXPECT_EQ(a[1], 1);
  EXPECT_EQ(a[2], 4);
  EXPECT_EQ(a[3], 3);
}

class PdfDate : public ::testing::Test {
 protected:
  void SetZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // Captured before any SetZone, so TearDown restores the process's own value and leaves an unset
  // TZ unset rather than empty.
  std::optional<std::string> saved_ = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

// Noon UTC on a winter and a summer day of 2024.
constexpr std::time_t kWinter = 1705320000;  // 2024-01-15 12:00:00 UTC
constexpr std::time_t kSummer = 1720958400;  // 2024-07-14 12:00:00 UTC

TEST_F(PdfDate, UsesTheRealOffsetOfEachZoneAndSeason) {
  struct Case {
    const char* zone;
    std::time_t when;
    const char* text;
  };
  // Under the POSIX rule XST0:30, local time is half an hour behind UTC, so noon becomes 113000
  // with -00'30'. Berlin's offset moves from +01'00' to +02'00' in summer.
  const Case cases[] = {
      {"Asia/Tokyo", kWinter, "D:20240115210000+09'00'"},
      {"Europe/Berlin", kWinter, "D:20240115130000+01'00'"},
      {"Europe/Berlin", kSummer, "D:20240714140000+02'00'"},
      {"America/New_York", kWinter, "D:20240115070000-05'00'"},
      {"America/New_York", kSummer, "D:20240714080000-04'00'"},
      {"America/St_Johns", kWinter, "D:20240115083000-03'30'"},
      {"UTC", kWinter, "D:20240115120000+00'00'"},
      {"XST0:30", kWinter, "D:20240115113000-00'30'"},
  };
  for (const auto& c : cases) {
    SetZone(c.zone);
    EXPECT_EQ(PdfDateString(c.when), c.text) << c.zone;
  }
}

TEST(MemoryTables, TextBlocksStayPutAndLargeRequestsGetTheirOwnBlock) {
  UCharTable table;
  char16_t* a;
  char16_t* b;
  ASSERT_EQ(table.Alloc(1000, &a), kOk);
  ASSERT_EQ(table.Alloc(1000, &b), kOk);
  EXPECT_EQ(b, a + 1000);
  EXPECT_EQ(table.block_count(), 1u);
  char16_t* c;
  ASSERT_EQ(table.Alloc(100, &c), kOk);  // 2000 + 100 reaches 2048: a new block
  EXPECT_EQ(table.block_count(), 2u);
  char16_t* big;
  // 9000 units exceed a block and get one of their own. Writing a[999] afterwards shows that
  // earlier blocks stay valid.
  ASSERT_EQ(table.Alloc(9000, &big), kOk);
  big[8999] = u'x';  // the whole request is usable
  a[999] = u'y';
  EXPECT_EQ(table.block_count(), 3u);
}

}  // namespace
}  // namespace docforge
