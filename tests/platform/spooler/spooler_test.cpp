/*
 * Checks the printer spooler emulation, which builds a printer from a text description of keyword
 * lines and answers Windows-style queries on its handle. Open writes the description to a
 * temporary file and opens it, and TearDown closes the handle. Queries use two calls: the first
 * asks for the needed size with no buffer, and the second fills a buffer of that size.
 * Descriptions with unknown keywords or bad values are refused at open.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "spooler.h"
#include "temp_dir.h"

namespace {

// Maps a null pointer to a visible marker, so a comparison prints readable text instead of
// building a string from null.
std::u16string Str(const char16_t* s) { return s ? std::u16string(s) : u"<null>"; }

class Spooler : public ::testing::Test {
 protected:
  void Open(const std::string& text) {
    const std::string path = dir_.file("p.txt");
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    ASSERT_EQ(SpOpenPrinter(path.c_str(), &printer_), 0u);
  }
  void TearDown() override { SpClosePrinter(printer_); }

  pptest::TempDir dir_;
  PRINTER_HANDLE printer_ = nullptr;
};

TEST_F(Spooler, DriverInformationUsesTheTwoCallProtocol) {
  Open("name P\ndriver printbridge\ndata-file sub/dev.dat\n");
  uint32_t needed = 0;
  EXPECT_FALSE(SpGetPrinterDriver(printer_, 2, nullptr, 0, &needed));
  EXPECT_EQ(EngGetLastError(), 122u);
  EXPECT_GT(needed, sizeof(DRIVER_INFO_2));
  // The buffer is made of uint64_t so the structure at its start is 8-byte aligned; needed / 8 + 1
  // words always give at least needed bytes.
  std::vector<uint64_t> buffer(needed / 8 + 1);
  // A buffer one byte short of needed must still fail, which shows the reported size is the
  // minimum.
  EXPECT_FALSE(SpGetPrinterDriver(printer_, 2, reinterpret_cast<uint8_t*>(buffer.data()),
                                  needed - 1, &needed));
  ASSERT_TRUE(SpGetPrinterDriver(printer_, 2, reinterpret_cast<uint8_t*>(buffer.data()), needed,
                                 &needed));
  const auto* info = reinterpret_cast<DRIVER_INFO_2*>(buffer.data());
  EXPECT_EQ(Str(info->pName), u"printbridge");
  // Only the tail is compared, because the data file comes back with a folder prefix in front of
  // the relative path given in the description.
  EXPECT_EQ(Str(info->pDataFile).substr(Str(info->pDataFile).size() - 12), u"/sub/dev.dat");
  EXPECT_FALSE(SpGetPrinterDriver(printer_, 3, nullptr, 0, &needed));
  EXPECT_EQ(EngGetLastError(), 124u);
}

TEST_F(Spooler, FormsFollowThePaperNumbersAndAddThePrintersOwn) {
  Open("name P\nform printer 100000 100000 0 0 100000 100000 Square Card\n");
  uint32_t needed = 0, returned = 0;
  EXPECT_FALSE(SpEnumForms(printer_, 1, nullptr, 0, &needed, &returned));
  std::vector<uint64_t> buffer(needed / 8 + 1);
  ASSERT_TRUE(SpEnumForms(printer_, 1, reinterpret_cast<uint8_t*>(buffer.data()), needed, &needed,
                          &returned));
  const auto* forms = reinterpret_cast<FORM_INFO_1*>(buffer.data());
  ASSERT_GT(returned, 9u);
  // Built-in forms come first, with A4 at index 8; forms from the description follow them, so the
  // last one is the printer's own, and its two-word name stays whole.
  EXPECT_EQ(Str(forms[8].pName), u"A4");
  EXPECT_EQ(forms[8].Size.cx, 210000);
  EXPECT_EQ(forms[8].Flags, uint32_t(FORM_BUILTIN));
  EXPECT_EQ(Str(forms[returned - 1].pName), u"Square Card");
  EXPECT_EQ(forms[returned - 1].Flags, uint32_t(FORM_PRINTER));
}

TEST_F(Spooler, PrinterDataReportsMoreDataThenFills) {
  // The binary value is the hex bytes 58 02 00 00; read low byte first below, they give 0x58 +
  // 0x02 * 256 = 600.
  Open("name P\ndata DevPelsDPI binary 58020000\ndata Count dword 7\n");
  uint32_t type = 0, needed = 0;
  EXPECT_EQ(SpGetPrinterData(printer_, u"DevPelsDPI", &type, nullptr, 0, &needed), 234u);
  EXPECT_EQ(type, uint32_t(REG_BINARY));
  EXPECT_EQ(needed, 4u);
  uint8_t data[4] = {};
  ASSERT_EQ(SpGetPrinterData(printer_, u"DevPelsDPI", &type, data, 4, &needed), 0u);
  EXPECT_EQ(data[0] | (data[1] << 8), 600);
  EXPECT_EQ(SpGetPrinterData(printer_, u"Count", &type, data, 4, &needed), 0u);
  EXPECT_EQ(type, uint32_t(REG_DWORD));
  EXPECT_EQ(SpGetPrinterData(printer_, u"Missing", &type, data, 4, &needed), 2u);
}

TEST_F(Spooler, PrinterInformationCarriesItsSettingsRecord) {
  Open("name My Printer\ndevmode printquality 600\ndevmode formname A4\n");
  uint32_t needed = 0;
  SpGetPrinter(printer_, 2, nullptr, 0, &needed);
  std::vector<uint64_t> buffer(needed / 8 + 1);
  ASSERT_TRUE(SpGetPrinter(printer_, 2, reinterpret_cast<uint8_t*>(buffer.data()), needed, &needed));
  const auto* info = reinterpret_cast<PRINTER_INFO_2*>(buffer.data());
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_EQ(info->pDevMode->dmPrintQuality, 600);
  // dmFields must list exactly the two fields set by devmode lines.
  EXPECT_EQ(info->pDevMode->dmFields, uint32_t(DM_PRINTQUALITY | DM_FORMNAME));
  EXPECT_EQ(Str(info->pDevMode->dmDeviceName), u"My Printer");
  EXPECT_EQ(Str(info->pDevMode->dmFormName), u"A4");
}

TEST_F(Spooler, MalformedDescriptionsAreRefused) {
  // The four descriptions each hold one malformed line, from an unknown keyword to a non-hex
  // digit, and all must be refused with the same code.
  const char* bad[] = {"colour blue\n", "devmode nosuchfield 1\n", "data X binary 0g\n",
                       "form odd 1 2 3 4 5 6 N\n"};
  for (const char* text : bad) {
    const std::string path = dir_.file("bad.txt");
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text, f);
    std::fclose(f);
    PRINTER_HANDLE p = nullptr;
    EXPECT_EQ(SpOpenPrinter(path.c_str(), &p), 13u) << text;
  }
  PRINTER_HANDLE p = nullptr;
  // A missing description must give a different code from a malformed one.
  EXPECT_EQ(SpOpenPrinter(dir_.file("none.txt").c_str(), &p), 2u);
}

TEST_F(Spooler, DefaultPrinterIsWrittenWithItsDeviceData) {
  char path[512];
  ASSERT_EQ(SpWriteDefaultPrinter(dir_.path().c_str(), path, sizeof path), 0u);
  ASSERT_EQ(SpOpenPrinter(path, &printer_), 0u);
  const std::string dat = pptest::ReadFileBytes(dir_.file("printer.dat"));
  ASSERT_GE(dat.size(), 256u);
  EXPECT_EQ(dat.substr(0, 4), "Plot");
  // The device data file is written next to the description; its header starts with Plot and must
  // hold 256, low byte first, at offset 8.
  EXPECT_EQ(uint8_t(dat[8]) | (uint8_t(dat[9]) << 8), 256);
  char small[4];
  EXPECT_NE(SpWriteDefaultPrinter(dir_.path().c_str(), small, sizeof small), 0u);
}

}  // namespace
