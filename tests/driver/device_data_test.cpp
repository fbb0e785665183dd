/*
 * Checks the device-data block reader and its cache. Each parse test writes a block with
 * SpWriteDeviceDataFile and reads the bytes back, sometimes damaging them first. It then hands
 * them to ParseDeviceData, which must give either null or a block whose sizes, forms, pens and
 * limits are brought into range. The cache tests create and destroy the cache around each test and
 * pair every AcquireDeviceData with ReleaseDeviceData. They watch DeviceDataCacheSize stay at 16
 * or below once entries are released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "device_data.h"
#include "device_data_cache.h"
#include "spooler.h"
#include "temp_dir.h"
#include "win/text.h"

namespace {

using printbridge::DeviceData;

// Returns the written file's bytes so a test can change them before parsing; a non-zero write
// status fails the test.
std::vector<uint8_t> WriteAndRead(const SpDeviceData& data) {
  pptest::TempDir dir;
  const std::string path = dir.file("d.dat");
  EXPECT_EQ(SpWriteDeviceDataFile(path.c_str(), &data), 0u);
  const std::string bytes = pptest::ReadFileBytes(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

SpDeviceData Default() {
  SpDeviceData d;
  SpDefaultDeviceData(&d);
  return d;
}

// Little-endian: 0x11223344 written at offset 10 puts 44, 33, 22 and 11 in bytes 10 to 13. The
// four bytes from at onward must lie inside b.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(DeviceDataFile, DefaultDeviceReadsBackValidated) {
  auto d = printbridge::ParseDeviceData(WriteAndRead(Default()));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->name, "PDF Printer");
  EXPECT_EQ(d->width, 297000);
  EXPECT_EQ(d->height, 420000);
  EXPECT_EQ(d->raster_dpi_x, 1200);
  EXPECT_EQ(d->raster_dpi_y, 1200);
  EXPECT_EQ(d->plotter_dpi_y, 1200);
  ASSERT_EQ(d->forms.size(), 4u);
  EXPECT_EQ(d->forms[0].name, "A4");
  EXPECT_EQ(d->colour_info[0], 6380);  // no colour information: the standard one
  ASSERT_EQ(d->init_string().size(), 3u);
  EXPECT_EQ(d->init_string()[0], 'P');
}

TEST(DeviceDataFile, HeightsAreBroughtIntoRange) {
  SpDeviceData small = Default();
  // Too small a height is replaced: 5000 reads back as 15240000.
  small.height = 5000;
  auto d = printbridge::ParseDeviceData(WriteAndRead(small));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->height, 15240000);

  SpDeviceData margins = Default();
  // A height of 20000 with margins 1 and 3 of 6000 and 8000 reads back as 24000, and the width is
  // left alone.
  margins.height = 20000;
  margins.margins[1] = 6000;
  margins.margins[3] = 8000;
  d = printbridge::ParseDeviceData(WriteAndRead(margins));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->height, 24000);
  EXPECT_EQ(d->width, 297000);
}

TEST(DeviceDataFile, SizesAroundHugeMarginsStayWithin32Bits) {
  SpDeviceData huge = Default();
  huge.height = 20000;
  // With every margin at INT32_MAX, sums with them would overflow 32 bits; the expected sizes stop
  // at INT32_MAX instead of wrapping.
  for (int32_t& m : huge.margins) m = INT32_MAX;
  auto d = printbridge::ParseDeviceData(WriteAndRead(huge));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->width, INT32_MAX);
  EXPECT_EQ(d->height, INT32_MAX);
}

TEST(DeviceDataFile, DamagedFilesGiveNoBlock) {
  const std::vector<uint8_t> good = WriteAndRead(Default());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Each copy differs from the good block in one way: emptied, cut to 255 bytes, short by its last
  // byte, a changed first byte, byte 9 set to 2, or bytes 10 and 11 zeroed. Every one must give
  // null.
  cases.push_back({"empty", {}});
  cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 255)});
  cases.push_back({"short extra", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  std::vector<uint8_t> bad_id = good;
  bad_id[0] = 'X';
  cases.push_back({"id", bad_id});
  std::vector<uint8_t> bad_header = good;
  bad_header[9] = 0x02;
  cases.push_back({"header size", bad_header});
  std::vector<uint8_t> no_extra = good;
  no_extra[10] = no_extra[11] = 0;
  cases.push_back({"no extra", no_extra});
  for (const Case& c : cases) EXPECT_EQ(printbridge::ParseDeviceData(c.bytes), nullptr) << c.what;
}

TEST(DeviceDataFile, TablesOutsideTheBlockAreDropped) {
  std::vector<uint8_t> b = WriteAndRead(Default());
  Put32(b, 244, 0xFFFFFF00u);  // forms offset far outside
  b[240] = 0xFF;               // and a huge count
  Put32(b, 236, uint32_t(b.size()));  // init string just past the end
  // The block still parses; only the tables whose offset or count runs past its end are left
  // empty.
  auto d = printbridge::ParseDeviceData(b);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->forms.empty());
  EXPECT_TRUE(d->init_string().empty());
}

TEST(DeviceDataFile, FormsThatDoNotFitAreRemoved) {
  // Of six forms only A4 and Landscape pass, in their original order; each of the other four is
  // dropped for the reason beside it.
  const SpDeviceForm forms[] = {
      {"Big", 500000, 600000, {0, 0, 0, 0}},     // larger than the device
      {"A4", 210000, 297000, {0, 0, 0, 0}},
      {"Thin", 9000, 297000, {0, 0, 0, 0}},      // narrower than 10 mm
      {"Roll", 210000, 5000, {0, 0, 0, 0}},      // height becomes 0: no roll forms
      {"Margins", 210000, 297000, {0, 150000, 0, 150000}},
      {"Landscape", 420000, 297000, {0, 0, 0, 0}},
  };
  SpDeviceData data = Default();
  data.forms = forms;
  data.form_count = 6;
  auto d = printbridge::ParseDeviceData(WriteAndRead(data));
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->forms.size(), 2u);
  EXPECT_EQ(d->forms[0].name, "A4");
  EXPECT_EQ(d->forms[1].name, "Landscape");
}

TEST(DeviceDataFile, HalftoneSizeFollowsTheResolution) {
  // The code steps down with the dpi; 180 still gives 5 and 179 gives 3, so the last step lies
  // between them.
  struct Case { int32_t dpi, code; } cases[] = {
      {2400, 15}, {1800, 13}, {1200, 11}, {900, 9}, {400, 7}, {180, 5}, {179, 3}};
  for (const Case& c : cases) EXPECT_EQ(printbridge::PickHalftoneSize(c.dpi), c.code) << c.dpi;
}

TEST(DeviceDataFile, MonochromeDeviceClampsPensAndLimits) {
  const uint16_t pens[] = {1, 10, 11, 200};
  SpDeviceData data = Default();
  // With flags 0 every limit set above is cut: pens to 32, quality to 4, rop level to 3 and
  // polygon points from 2 to 0, and the flags gain the 0x202 bits.
  data.flags = 0;
  data.max_pens = 200;
  data.max_quality = 9;
  data.rop_level = 7;
  data.max_polygon_points = 2;
  data.pens = pens;
  data.pen_count = 4;
  auto d = printbridge::ParseDeviceData(WriteAndRead(data));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->max_pens, 32);
  EXPECT_EQ(d->max_quality, 4);
  EXPECT_EQ(d->rop_level, 3);
  EXPECT_EQ(d->max_polygon_points, 0);
  EXPECT_EQ(d->flags & 0x202u, 0x202u);
  // Pen values 1 and 10 stay, while 11 and 200 become 0.
  EXPECT_EQ(d->pens, (std::vector<uint16_t>{1, 10, 0, 0}));
}

class DeviceDataCache : public ::testing::Test {
 protected:
  // A fresh cache for each test, so the sizes counted in one test start from zero.
  void SetUp() override { printbridge::CreateDeviceDataCache(); }
  void TearDown() override { printbridge::DestroyDeviceDataCache(); }

  // Writes default device data to devN.dat and returns its path in UTF-16, the form the cache
  // takes as a name.
  std::u16string Write(int i) {
    const std::string path = dir_.file("dev" + std::to_string(i) + ".dat");
    SpDeviceData d = Default();
    EXPECT_EQ(SpWriteDeviceDataFile(path.c_str(), &d), 0u);
    return win::ToUtf16(path);
  }

  pptest::TempDir dir_;
};

TEST_F(DeviceDataCache, HoldsSixteenEntriesAfterSeventeenDevices) {
  std::vector<std::u16string> names;
  // Each device is released at once, so the cache may free it; the size must never pass 16.
  for (int i = 0; i < 17; ++i) {
    names.push_back(Write(i));
    auto block = printbridge::AcquireDeviceData(names.back());
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(printbridge::ReleaseDeviceData(block.get()));
    EXPECT_LE(printbridge::DeviceDataCacheSize(), 16u);
  }
  EXPECT_EQ(printbridge::DeviceDataCacheSize(), 16u);
  // The least recently used (the first) was freed: acquiring it reads it again.
  auto again = printbridge::AcquireDeviceData(names.back());
  ASSERT_NE(again, nullptr);
  printbridge::ReleaseDeviceData(again.get());
}

TEST_F(DeviceDataCache, ReferencedEntriesStay) {
  std::vector<std::shared_ptr<const DeviceData>> held;
  // All 18 blocks stay referenced, so none can be freed and the cache grows past 16.
  for (int i = 0; i < 18; ++i) held.push_back(printbridge::AcquireDeviceData(Write(i)));
  EXPECT_EQ(printbridge::DeviceDataCacheSize(), 18u);  // nothing could be freed
  for (auto& b : held) printbridge::ReleaseDeviceData(b.get());
  // With every block released, one more acquisition trims the cache back to 16.
  printbridge::AcquireDeviceData(Write(99));
  EXPECT_EQ(printbridge::DeviceDataCacheSize(), 16u);
}

TEST_F(DeviceDataCache, NameInAnotherCaseHitsTheSameEntry) {
  const std::u16string name = Write(1);
  auto first = printbridge::AcquireDeviceData(name);
  std::u16string upper = name;
  const size_t slash = upper.rfind(u'/');
  // Only the part after the last slash is upper-cased; the directory stays as written.
  for (size_t i = slash; i < upper.size(); ++i)
    if (upper[i] >= u'a' && upper[i] <= u'z') upper[i] = char16_t(upper[i] - 32);
  auto second = printbridge::AcquireDeviceData(upper);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(printbridge::DeviceDataCacheSize(), 1u);
}

TEST_F(DeviceDataCache, ThreadsShareTheCacheUnderItsLock) {
  std::vector<std::u16string> names;
  for (int i = 0; i < 20; ++i) names.push_back(Write(i));
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        // Thread t starts at name (7t) mod 20 and moves on one name each round, so thread 1 takes
        // name 7 in round 0. Eight threads over 20 names make entries collide and push past 16.
        auto block = printbridge::AcquireDeviceData(names[size_t((t * 7 + round) % 20)]);
        // A failed acquire, a wrong name in the block or a failed release each count as one
        // failure; the atomic counter is shared by all threads.
        if (!block || block->name != "PDF Printer" || !printbridge::ReleaseDeviceData(block.get()))
          ++failures;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_LE(printbridge::DeviceDataCacheSize(), 16u);
}

TEST_F(DeviceDataCache, MissingFileGivesNothing) {
  // Releasing null also reports failure.
  EXPECT_EQ(printbridge::AcquireDeviceData(u"/nonexistent/x.dat"), nullptr);
  EXPECT_FALSE(printbridge::ReleaseDeviceData(nullptr));
}

}  // namespace
