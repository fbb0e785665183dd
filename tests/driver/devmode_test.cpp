/*
 * Tests how the driver takes a caller's DEVMODEW when a device is enabled. Each test builds a
 * record with only the chosen dmFields marked set and enables a device through the fixture. It
 * then reads back the PDEV's merged record, page size or surface, or it calls the validating and
 * converting helpers directly. Every device a test enables is disabled again before the next one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devmode.h"
#include "device_caps.h"
#include "driver_fixture.h"
#include "pdev.h"

namespace {

using drivertest::DriverFixture;
using printbridge::PDEV;

class Devmode : public DriverFixture {
 protected:
  // A caller record of the current size with a private part behind it.
  struct CallerDevmode {
    DEVMODEW pub{};
    printbridge::DevmodePrivate priv{};
  };
  // Fills a record of this build's full size whose dmDriverExtra counts the private part, so the
  // driver reads the private block right after the public one. Only the given dmFields are marked
  // set, and the private colour adjustment starts from the default so it passes validation.
  static CallerDevmode Caller(uint32_t fields) {
    CallerDevmode dm;
    dm.pub.dmSpecVersion = 0x401;
    dm.pub.dmSize = sizeof(DEVMODEW);
    dm.pub.dmDriverExtra = sizeof(printbridge::DevmodePrivate);
    dm.pub.dmFields = fields;
    dm.priv.adjust = printbridge::kDefaultColourAdjustment;
    return dm;
  }
  // Passes only the public part's address; the driver reaches the private part through
  // dmDriverExtra, which is why both live in one struct.
  PDEV* Enable(CallerDevmode& dm, GDIINFO* caps = nullptr) {
    return static_cast<PDEV*>(EnablePdev(u"PDF Printer", &dm.pub, caps));
  }
};

// Negative quality values give 300 dpi and supported values are taken as given, while 150 and 0
// fall back to the 600 dpi default.
TEST_F(Devmode, PrintQualityRules) {
  struct Case { int16_t quality; int32_t dpi; } cases[] = {
      {-3, 300}, {-1, 300}, {150, 600}, {1200, 1200}, {72, 72}, {0, 600}};
  for (const Case& c : cases) {
    CallerDevmode dm = Caller(DM_PRINTQUALITY);
    dm.pub.dmPrintQuality = c.quality;
    PDEV* pdev = Enable(dm);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(pdev->resolution, c.dpi) << c.quality;
    DrvDisablePDEV(pdev);
  }
}

// 50 by 50 tenths of a millimetre is too small, so the page reverts to the printer's form, 210 mm
// wide. At 600 dpi, (2100 * 600 + 127) / 254 gives 4961 pixels.
TEST_F(Devmode, TinyUserPaperFallsBackToThePrintersForm) {
  CallerDevmode dm = Caller(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
  dm.pub.dmPaperSize = 256;
  dm.pub.dmPaperLength = 50;
  dm.pub.dmPaperWidth = 50;
  PDEV* pdev = Enable(dm);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->devmode.pub.dmPaperSize, 9);
  EXPECT_EQ(pdev->formSize.width, 210000);
  EXPECT_EQ(pdev->surfaceWidth, 4961);
  DrvDisablePDEV(pdev);
}

// 1000 tenths of a millimetre is 100 mm, which is kept with no form name. The expected surface
// width of 2362 pixels rounds by adding 127 before dividing by 254.
TEST_F(Devmode, UserPaperOfTenCentimetresIsTaken) {
  CallerDevmode dm = Caller(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
  dm.pub.dmPaperSize = 256;
  dm.pub.dmPaperLength = 1000;
  dm.pub.dmPaperWidth = 1000;
  PDEV* pdev = Enable(dm);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->devmode.pub.dmPaperSize, 256);
  EXPECT_EQ(pdev->devmode.pub.dmFormName[0], u'\0');
  EXPECT_EQ(pdev->formSize.width, 100000);
  EXPECT_EQ(pdev->surfaceWidth, (1000 * 600 + 127) / 254);
  DrvDisablePDEV(pdev);
}

// A form number fills in the width, length and name, and a form name fills in the number; both
// come from the spooler's form list.
TEST_F(Devmode, FormByNumberOrNameSetsThePaper) {
  CallerDevmode by_number = Caller(DM_PAPERSIZE);
  by_number.pub.dmPaperSize = 11;  // A5 in the spooler's list
  PDEV* pdev = Enable(by_number);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->devmode.pub.dmPaperWidth, 1480);
  EXPECT_EQ(pdev->devmode.pub.dmPaperLength, 2100);
  EXPECT_EQ(std::u16string(pdev->devmode.pub.dmFormName), u"A5");
  DrvDisablePDEV(pdev);

  CallerDevmode by_name = Caller(DM_FORMNAME);
  std::u16string letter = u"Letter";
  std::copy(letter.begin(), letter.end(), by_name.pub.dmFormName);
  pdev = Enable(by_name);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->devmode.pub.dmPaperSize, 1);
  EXPECT_EQ(pdev->formSize.width, 215900);
  DrvDisablePDEV(pdev);
}

// Orientation 2 swaps the capabilities. 2970 tenths at 600 dpi is 7016 pixels across, and 2100
// tenths is 4961 pixels down.
TEST_F(Devmode, LandscapeTurnsThePage) {
  CallerDevmode dm = Caller(DM_ORIENTATION);
  dm.pub.dmOrientation = 2;
  GDIINFO caps{};
  PDEV* pdev = Enable(dm, &caps);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(caps.ulHorzRes, 7016u);
  EXPECT_EQ(caps.ulVertRes, 4961u);
  DrvDisablePDEV(pdev);
}

// Each invalid value is dropped and the default record's value stays: orientation 3, scale 0 and
// 5000 copies give 1, 100 and 1.
TEST_F(Devmode, RejectedFieldsKeepTheirDefaults) {
  CallerDevmode dm = Caller(DM_ORIENTATION | DM_SCALE | DM_COPIES);
  dm.pub.dmOrientation = 3;
  dm.pub.dmScale = 0;
  dm.pub.dmCopies = 5000;
  PDEV* pdev = Enable(dm);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->devmode.pub.dmOrientation, 1);
  EXPECT_EQ(pdev->devmode.pub.dmScale, 100);
  EXPECT_EQ(pdev->devmode.pub.dmCopies, 1);
  DrvDisablePDEV(pdev);
}

// Validation replaces out-of-range members in place and returns false if any was replaced. An
// in-range member such as brightness -50 is kept, until caSize is wrong; after that it is reset
// too.
TEST_F(Devmode, ColourAdjustmentMembersOutOfRangeAreReplaced) {
  COLORADJUSTMENT a = printbridge::kDefaultColourAdjustment;
  EXPECT_TRUE(printbridge::ValidateColourAdjustment(a));
  a.caIlluminantIndex = 9;
  a.caRedGamma = 100;
  a.caContrast = 101;
  a.caBrightness = -50;
  EXPECT_FALSE(printbridge::ValidateColourAdjustment(a));
  EXPECT_EQ(a.caIlluminantIndex, 0);
  EXPECT_EQ(a.caRedGamma, 10000);
  EXPECT_EQ(a.caContrast, 0);
  EXPECT_EQ(a.caBrightness, -50);
  a.caSize = 10;
  EXPECT_FALSE(printbridge::ValidateColourAdjustment(a));
  EXPECT_EQ(a.caBrightness, 0);
}

// A 188-byte record is read only up to its own size. The member past that size (dmICMMethod) stays
// zero, the spec version becomes 0x320 and the extra count is set to zero. A size of 10 bytes is
// refused.
TEST_F(Devmode, OlderSmallerRecordIsConvertedUpToItsSize) {
  std::vector<uint8_t> bytes(188, 0);
  DEVMODEW head{};
  head.dmSize = 188;
  head.dmFields = DM_ORIENTATION;
  head.dmOrientation = 2;
  std::memcpy(bytes.data(), &head, 188);
  printbridge::DeviceDevmode out;
  uint32_t extra = 99;
  ASSERT_TRUE(printbridge::ConvertDevmode(reinterpret_cast<DEVMODEW*>(bytes.data()), out, extra));
  EXPECT_EQ(out.pub.dmSpecVersion, 0x320);
  EXPECT_EQ(out.pub.dmOrientation, 2);
  EXPECT_EQ(out.pub.dmICMMethod, 0u);
  EXPECT_EQ(extra, 0u);
  head.dmSize = 10;  // too short to know its fields
  std::memcpy(bytes.data(), &head, 188);
  EXPECT_FALSE(printbridge::ConvertDevmode(reinterpret_cast<DEVMODEW*>(bytes.data()), out, extra));
}

}  // namespace
