/*
 * Drives the printer driver's device life cycle through DriverFixture. Enabling a device fills the
 * GDIINFO and DEVINFO records, and DrvEnableSurface makes the page surface. DrvStartDoc,
 * DrvStartPage, DrvSendPage and DrvEndDoc run a job, and DrvResetPDEV moves an open job to a new
 * device. DrvDisableSurface and then DrvDisablePDEV tear everything down. Results are read from
 * the records, the PDEV fields, the engine host's live palette and surface counts, its last error,
 * its message box log and the job log text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device_caps.h"
#include "driver_fixture.h"
#include "pdev.h"
#include "win/ui.h"

namespace {

using drivertest::CountOf;
using drivertest::DriverFixture;
using printbridge::PDEV;

class DeviceLifeCycle : public DriverFixture {};

// A4 (210 x 297 mm) at 600 dpi rounds to 4961 x 7016 pixels, since 210 / 25.4 * 600 = 4960.6. The
// negative sizes give the page in micrometres, and ulAspectXY 849 is the ceiling of the 600-by-600
// diagonal.
TEST_F(DeviceLifeCycle, DefaultPrinterGivesAnA4SurfaceAt600Dpi) {
  GDIINFO caps{};
  DEVINFO info{};
  DHPDEV pdev = EnablePdev(u"PDF Printer", nullptr, &caps, &info);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(caps.ulVersion, 0x500u);
  EXPECT_EQ(caps.ulTechnology, 2u);
  EXPECT_EQ(caps.ulHorzRes, 4961u);
  EXPECT_EQ(caps.ulVertRes, 7016u);
  EXPECT_EQ(caps.ulHorzSize, -210000);
  EXPECT_EQ(caps.ulVertSize, -297000);
  EXPECT_EQ(caps.ulLogPixelsX, 600u);
  EXPECT_EQ(caps.ulAspectX, 600u);
  EXPECT_EQ(caps.ulAspectY, 600u);
  EXPECT_EQ(caps.ulAspectXY, 849u);
  EXPECT_EQ(caps.xStyleStep, 1);
  EXPECT_EQ(caps.denStyleStep, 24);
  EXPECT_EQ(caps.cBitsPixel, 24u);
  EXPECT_EQ(caps.flTextCaps, 0x17FFFu);
  EXPECT_EQ(caps.szlPhysSize.cx, 4961);
  EXPECT_EQ(caps.szlPhysSize.cy, 7016);
  EXPECT_EQ(caps.ulHTPatternSize, 5u);
  EXPECT_EQ(caps.ciDevice.Red.x, 6380);  // the standard colour information
  EXPECT_EQ(info.flGraphicsCaps, 0x23DFu);
  EXPECT_EQ(info.iDitherFormat, uint32_t(BMF_24BPP));
  EXPECT_NE(info.hpalDefault, nullptr);

  HSURF surface = DrvEnableSurface(pdev);
  ASSERT_NE(surface, nullptr);
  SURFOBJ* so = EngLockSurface(surface);
  EXPECT_EQ(so->sizlBitmap.cx, 4961);
  EXPECT_EQ(so->sizlBitmap.cy, 7016);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->dhpdev, pdev);
  EXPECT_EQ(EngSurfaceHooks(surface), 0x384FBu);
  EngUnlockSurface(so);
  // Counted after the surface is made and before teardown: disabling must free exactly one
  // palette.
  const int64_t palettes = EngLivePaletteCount();
  DrvDisableSurface(pdev);
  DrvDisablePDEV(pdev);
  EXPECT_EQ(EngLivePaletteCount(), palettes - 1);
}

TEST_F(DeviceLifeCycle, IntegerDiagonalIsTheCeilingOfTheHypotenuse) {
  // 300 and 300 give 424.26, rounded up to 425; 72 and 72 give 101.82, so 102; the cases 3, 4 and
  // 0, 0 are exact.
  struct Case { uint32_t a, b, n; } cases[] = {{600, 600, 849}, {300, 300, 425}, {3, 4, 5},
                                               {72, 72, 102}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(printbridge::IntegerDiagonal(c.a, c.b), c.n) << c.a;
}

TEST_F(DeviceLifeCycle, ShortCapabilityBufferWarnsAndWritesOnlyItsSize) {
  // 16 spare bytes past a full GDIINFO, all 0xAB, show any write beyond the 200 bytes granted.
  std::vector<uint8_t> caps(sizeof(GDIINFO) + 16, 0xAB);
  win::ClearMessageBoxLog();
  std::u16string name = u"PDF Printer";
  // Only 200 bytes are offered for the capabilities, less than a GDIINFO, so the driver warns once
  // and fills just those bytes.
  DHPDEV pdev = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, 200,
                              reinterpret_cast<GDIINFO*>(caps.data()), 0, nullptr, device_,
                              name.data(), printer_);
  ASSERT_NE(pdev, nullptr);
  const auto boxes = win::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"GDIINFO space not enough!");
  EXPECT_EQ(boxes[0].caption, u"Warning");
  EXPECT_NE(caps[199], 0xAB);  // ulVersion etc. were written
  for (size_t i = 200; i < caps.size(); ++i) ASSERT_EQ(caps[i], 0xAB) << i;
  DrvDisablePDEV(pdev);
}

TEST_F(DeviceLifeCycle, ShortDeviceInfoBufferWarnsToo) {
  // Only 8 bytes are offered for DEVINFO: the same single warning is expected, and nothing may be
  // written from byte 8 on.
  std::vector<uint8_t> info(sizeof(DEVINFO) + 8, 0xCD);
  GDIINFO caps{};
  win::ClearMessageBoxLog();
  std::u16string name = u"PDF Printer";
  DHPDEV pdev = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof caps, &caps, 8,
                              reinterpret_cast<DEVINFO*>(info.data()), device_, name.data(),
                              printer_);
  ASSERT_NE(pdev, nullptr);
  const auto boxes = win::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"DEVINFO space not enough!");
  for (size_t i = 8; i < info.size(); ++i) ASSERT_EQ(info[i], 0xCD) << i;
  DrvDisablePDEV(pdev);
}

// Hexadecimal of little-endian 32-bit values.
std::string Hex32(std::initializer_list<uint32_t> values) {
  std::string out;
  char buffer[9];
  for (uint32_t v : values) {
    // Writes each value as its four bytes, low first: 150 becomes "96000000" and 3 becomes
    // "03000000".
    std::snprintf(buffer, sizeof buffer, "%02X%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF,
                  (v >> 16) & 0xFF, v >> 24);
    out += buffer;
  }
  return out;
}

TEST_F(DeviceLifeCycle, PrinterDataValuesOfTheRightSizeAreTaken) {
  std::string form;  // "Letter" in 32 UTF-16 units, then the sizes
  // The first four hex digits of each character's Hex32 form one UTF-16 unit, so 'L' gives "4C00";
  // the 26 zero units that follow fill the name out to 32 units.
  for (char c : std::string("Letter")) form += Hex32({uint32_t(c)}).substr(0, 4);
  form += std::string((32 - 6) * 4, '0');
  form += Hex32({215900, 279400, 0, 0, 215900, 279400});
  const std::string path = dir_.file("data.txt");
  FILE* f = std::fopen(path.c_str(), "w");
  // The printer record names the data file, a 300 dpi Letter devmode and four printer data values.
  // HTPatternSize is given in 2 bytes, not the 4 of a 32-bit value, and so is not taken.
  std::fprintf(f,
               "name PDF Printer\ndata-file printer.dat\ndevmode printquality 300\n"
               "devmode papersize 1\n"
               "data InstalledForm binary %s\ndata DevPelsDPI binary %s\n"
               "data HTPatternSize binary 0700\ndata TextAndArtCompression binary %s\n",
               form.c_str(), Hex32({150}).c_str(), Hex32({3}).c_str());
  std::fclose(f);
  PRINTER_HANDLE printer = nullptr;
  ASSERT_EQ(SpOpenPrinter(path.c_str(), &printer), 0u);
  GDIINFO caps{};
  auto* pdev = static_cast<PDEV*>(EnablePdev(u"PDF Printer", nullptr, &caps, nullptr, printer));
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->installedForm.name, u"Letter");
  EXPECT_EQ(pdev->installedForm.size.width, 215900);
  EXPECT_EQ(pdev->deviceData.pels_dpi, 150);
  EXPECT_EQ(pdev->deviceData.halftone_pattern_size, 5);  // 2 bytes: not the value's size
  EXPECT_EQ(pdev->printerDataCompression.text_and_art, 3u);
  // (2159 * 300 + 127) / 254 is 2550, and the height gives 3300; adding 127, half of 254, rounds
  // tenths of a millimetre at 300 dpi to the nearest pixel.
  EXPECT_EQ(caps.ulHorzRes, uint32_t((2159 * 300 + 127) / 254));
  EXPECT_EQ(caps.ulVertRes, uint32_t((2794 * 300 + 127) / 254));
  DrvDisablePDEV(pdev);
  SpClosePrinter(printer);
}

TEST_F(DeviceLifeCycle, PrinterWithoutDataFileGivesNoDevice) {
  const std::string path = dir_.file("nodata.txt");
  FILE* f = std::fopen(path.c_str(), "w");
  // The record has no data-file line, so enabling the device must fail.
  std::fputs("name PDF Printer\ndriver printbridge\n", f);
  std::fclose(f);
  PRINTER_HANDLE printer = nullptr;
  ASSERT_EQ(SpOpenPrinter(path.c_str(), &printer), 0u);
  EXPECT_EQ(EnablePdev(u"PDF Printer", nullptr, nullptr, nullptr, printer), nullptr);
  SpClosePrinter(printer);
}

TEST_F(DeviceLifeCycle, ForeignSurfaceRecordFailsEveryHookWith63) {
  // Zeroed memory the size of a PDEV, not made by the driver: each hook tried here rejects it with
  // last error 63.
  std::vector<uint64_t> foreign(sizeof(PDEV) / 8 + 1, 0);
  SURFOBJ so{};
  so.dhpdev = foreign.data();
  EngSetLastError(0);
  EXPECT_FALSE(DrvStartPage(&so));
  EXPECT_EQ(EngGetLastError(), 63u);
  EngSetLastError(0);
  EXPECT_FALSE(DrvPaint(&so, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(EngGetLastError(), 63u);
  // With no record at all, DrvTextOut fails too; its error is not checked.
  so.dhpdev = nullptr;
  EXPECT_FALSE(DrvTextOut(&so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, 0));
}

TEST_F(DeviceLifeCycle, AbortedJobStaysAbortedWith63) {
  DHPDEV pdev = EnablePdev();
  ASSERT_NE(pdev, nullptr);
  HSURF surface = DrvEnableSurface(pdev);
  SURFOBJ* so = EngLockSurface(surface);
  EXPECT_TRUE(DrvStartPage(so));
  // Once the host reports the job aborted, the next page start fails with 63, and the PDEV keeps
  // kPdevAborted set.
  EngHostSetAbort(device_, 1);
  EXPECT_FALSE(DrvStartPage(so));
  EXPECT_EQ(EngGetLastError(), 63u);
  EXPECT_TRUE(static_cast<PDEV*>(pdev)->flags & printbridge::kPdevAborted);
  EngUnlockSurface(so);
  DrvDisableSurface(pdev);
  DrvDisablePDEV(pdev);
}

TEST_F(DeviceLifeCycle, FailedAssociationDeletesTheSurfaceOnce) {
  DHPDEV pdev = EnablePdev();
  ASSERT_NE(pdev, nullptr);
  const int64_t before = EngLiveSurfaceCount();
  // The host refuses to associate the surface: DrvEnableSurface must return null, clear
  // pdev->surface and leave the live surface count where it began.
  EngHostFailAssociate(device_, 1);
  EXPECT_EQ(DrvEnableSurface(pdev), nullptr);
  EXPECT_EQ(static_cast<PDEV*>(pdev)->surface, nullptr);
  EXPECT_EQ(EngLiveSurfaceCount(), before);
  DrvDisableSurface(pdev);
  DrvDisablePDEV(pdev);
}

TEST_F(DeviceLifeCycle, ResetBetweenDifferentNamesFails) {
  DHPDEV a = EnablePdev(u"PDF Printer");
  DHPDEV b = EnablePdev(u"Other Printer");
  ASSERT_TRUE(a && b);
  EngSetLastError(0);
  // Devices with different printer names cannot hand over state: the reset fails with last error
  // 87.
  EXPECT_FALSE(DrvResetPDEV(a, b));
  EXPECT_EQ(EngGetLastError(), 87u);
  DrvDisablePDEV(a);
  DrvDisablePDEV(b);
}

TEST_F(DeviceLifeCycle, ResetWithoutJobMovesNothing) {
  DHPDEV a = EnablePdev();
  DHPDEV b = EnablePdev();
  // No job is open, so b keeps freshDocument at 1.
  EXPECT_TRUE(DrvResetPDEV(a, b));
  EXPECT_EQ(static_cast<PDEV*>(b)->freshDocument, 1);
  DrvDisablePDEV(a);
  DrvDisablePDEV(b);
}

TEST_F(DeviceLifeCycle, ResetMovesTheOpenJobToTheNewDevice) {
  DHPDEV a = EnablePdev();
  HSURF sa = DrvEnableSurface(a);
  SURFOBJ* so_a = EngLockSurface(sa);
  std::u16string doc = u"report %s.txt";
  ASSERT_TRUE(DrvStartDoc(so_a, doc.data(), 1));
  DHPDEV b = EnablePdev();
  // The open PDF context moves from a to b, and b is marked as mid-document, so tearing down a
  // must not end the document.
  ASSERT_TRUE(DrvResetPDEV(a, b));
  EXPECT_EQ(static_cast<PDEV*>(b)->freshDocument, 0);
  EXPECT_TRUE(static_cast<PDEV*>(b)->job.pdf_context);
  EXPECT_FALSE(static_cast<PDEV*>(a)->job.pdf_context);
  EngUnlockSurface(so_a);
  DrvDisableSurface(a);
  DrvDisablePDEV(a);
  EXPECT_EQ(CountOf(LogText(), "end docfile"), 0u);

  HSURF sb = DrvEnableSurface(b);
  SURFOBJ* so_b = EngLockSurface(sb);
  EXPECT_TRUE(DrvStartDoc(so_b, doc.data(), 1));  // goes on in the same document
  EngUnlockSurface(so_b);
  DrvDisableSurface(b);
  DrvDisablePDEV(b);
  const std::string log = LogText();
  // One document was opened and ended across both devices, so its name and the file-name line each
  // appear once.
  EXPECT_EQ(CountOf(log, "Doc file name is :"), 1u);
  EXPECT_EQ(CountOf(log, "report %s.txt"), 1u);
  EXPECT_EQ(CountOf(log, "end docfile"), 1u);
}

// An ended document moves with a reset only to be closed: the new device's next start
// begins a document of its own, after the first is closed.
TEST_F(DeviceLifeCycle, ResetAfterTheDocumentsEndLeavesTheNextStartFresh) {
  DHPDEV a = EnablePdev();
  HSURF sa = DrvEnableSurface(a);
  SURFOBJ* so_a = EngLockSurface(sa);
  std::u16string first = u"first", second = u"second";
  ASSERT_TRUE(DrvStartDoc(so_a, first.data(), 1));
  ASSERT_TRUE(DrvStartPage(so_a));
  ASSERT_TRUE(DrvSendPage(so_a));
  ASSERT_TRUE(DrvEndDoc(so_a, 0));
  DHPDEV b = EnablePdev();
  // The ended document moves only to be closed, so b stays fresh (1) and its next start opens a
  // second document.
  ASSERT_TRUE(DrvResetPDEV(a, b));
  EXPECT_EQ(static_cast<PDEV*>(b)->freshDocument, 1);
  EngUnlockSurface(so_a);
  DrvDisableSurface(a);
  DrvDisablePDEV(a);

  HSURF sb = DrvEnableSurface(b);
  SURFOBJ* so_b = EngLockSurface(sb);
  ASSERT_TRUE(DrvStartDoc(so_b, second.data(), 1));
  EXPECT_TRUE(DrvStartPage(so_b));
  EXPECT_TRUE(DrvSendPage(so_b));
  EXPECT_TRUE(DrvEndDoc(so_b, 0));
  EngUnlockSurface(so_b);
  DrvDisableSurface(b);
  DrvDisablePDEV(b);
  // The log, opened afresh by each document, tells of the second one.
  EXPECT_EQ(CountOf(LogText(), "second"), 1u);
}

TEST_F(DeviceLifeCycle, DisableSurfaceThenPdevClosesOnce) {
  DHPDEV pdev = EnablePdev();
  HSURF surface = DrvEnableSurface(pdev);
  SURFOBJ* so = EngLockSurface(surface);
  std::u16string doc = u"doc";
  ASSERT_TRUE(DrvStartDoc(so, doc.data(), 1));
  EXPECT_TRUE(DrvStartPage(so));
  EXPECT_TRUE(DrvSendPage(so));
  EXPECT_TRUE(DrvEndDoc(so, 0));
  EngUnlockSurface(so);
  // Disabling the surface already closes the job, so the PDF context is gone before
  // DrvDisablePDEV, which must not end the document a second time.
  DrvDisableSurface(pdev);
  EXPECT_FALSE(static_cast<PDEV*>(pdev)->job.pdf_context);
  DrvDisablePDEV(pdev);
  const std::string log = LogText();
  EXPECT_EQ(CountOf(log, "end docfile"), 1u);
  EXPECT_EQ(CountOf(log, "---DrvStartPage---"), 1u);
  // The page end ends an open clip and then a pending bitmap, logging each step.
  EXPECT_EQ(CountOf(log, "---DrvSentPage---"), 2u);
}

TEST_F(DeviceLifeCycle, DisablePdevAloneClosesTheJob) {
  DHPDEV pdev = EnablePdev();
  HSURF surface = DrvEnableSurface(pdev);
  SURFOBJ* so = EngLockSurface(surface);
  std::u16string doc = u"doc";
  ASSERT_TRUE(DrvStartDoc(so, doc.data(), 1));
  EngUnlockSurface(so);
  EngDeleteSurface(surface);  // the engine's own clean-up
  // Cleared so that DrvDisablePDEV does not touch the surface the engine already deleted;
  // disabling the PDEV alone must still end the open document once.
  static_cast<PDEV*>(pdev)->surface = nullptr;
  DrvDisablePDEV(pdev);
  EXPECT_EQ(CountOf(LogText(), "end docfile"), 1u);
}

}  // namespace
