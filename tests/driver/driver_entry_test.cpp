/*
 * Tests the driver's entry points. DrvEnableDriver checks the engine version and record size
 * before it fills in its hook table. DrvQueryDriverInfo reports the size it needs when the buffer
 * is too small.
 */
#include <gtest/gtest.h>

#include <set>

#include "driver_exports.h"
#include "engine.h"

namespace {

TEST(DriverEntry, EnableRefusesOldEngineAndShortRecord) {
  DRVENABLEDATA data{};
  EngSetLastError(0);
  // A version below 0x20000 or a size of 11 bytes makes the call fail, with a different last error
  // for each; pdrvfn is left null.
  EXPECT_FALSE(DrvEnableDriver(0x1FFFF, sizeof data, &data));
  EXPECT_EQ(EngGetLastError(), 119u);
  EXPECT_FALSE(DrvEnableDriver(0x20000, 11, &data));
  EXPECT_EQ(EngGetLastError(), 87u);
  EXPECT_EQ(data.pdrvfn, nullptr);
}

TEST(DriverEntry, EnableHandsOutTheTwentySevenHooks) {
  DRVENABLEDATA data{};
  ASSERT_TRUE(DrvEnableDriver(0x20000, sizeof data, &data));
  EXPECT_EQ(data.iDriverVersion, 0x20000u);
  ASSERT_EQ(data.c, 27u);
  const uint32_t expected_order[] = {8,  0,  7,  1,  2,  3,  4,  14, 16, 15, 12, 18, 20, 19,
                                     71, 74, 13, 68, 17, 37, 23, 32, 33, 35, 34, 24, 25};
  std::set<void*> hooks;
  for (uint32_t i = 0; i < data.c; ++i) {
    EXPECT_EQ(data.pdrvfn[i].iFunc, expected_order[i]) << i;
    hooks.insert(data.pdrvfn[i].pfn);
  }
  // The set shows that the 27 entries point to 27 different functions.
  EXPECT_EQ(hooks.size(), 27u);
  DrvDisableDriver();
}

TEST(DriverEntry, QueryDriverInfoFollowsTheSizeProtocol) {
  uint32_t needed = 0;
  uint16_t small = 0;
  EXPECT_FALSE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &small, sizeof small, &needed));
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(EngGetLastError(), 122u);
  uint32_t value = 0;
  EXPECT_FALSE(DrvQueryDriverInfo(2, &value, sizeof value, &needed));
  EXPECT_EQ(EngGetLastError(), 87u);
  ASSERT_TRUE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &value, sizeof value, &needed));
  EXPECT_EQ(value, 1u);
}

}  // namespace
