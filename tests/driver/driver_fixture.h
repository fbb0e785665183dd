// A driver enabled against the default printer in a private folder: its own registry
// file, product folder and spooler description, and an engine device with the hooks.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver_exports.h"
#include "engine.h"
#include "spooler.h"
#include "pdf_check.h"
#include "temp_dir.h"
#include "win/environment.h"
#include "win/registry.h"
#include "win/text.h"

namespace drivertest {

class DriverFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PP_REGISTRY_FILE", dir_.file("registry.txt").c_str(), 1);
    product_ = dir_.path() + "/product/";
    for (const char* folder : {"log", "Settings", "CustomSettings"})
      std::filesystem::create_directories(product_ + folder);
    // The library set the driver loads at a document's start, from the build.
    for (const auto& entry : std::filesystem::directory_iterator(PP_PRODUCT_DIR))
      if (entry.path().extension() == ".so")
        std::filesystem::create_symlink(entry.path(), product_ + entry.path().filename().string());
    // An automated run: the output file is named, not asked for.
    win::SetEnvironmentVariable("PDF_AUTO", "1");
    win::SetEnvironmentVariable("PDF_FOLDER", dir_.file("out").c_str());
    win::SetEnvironmentVariable("PDF_COUNT", "0");
    SetRegistry(win::Hive::kLocalMachine, u"PdfDllPath", win::ToUtf16(product_));
    char path[1024];
    ASSERT_EQ(SpWriteDefaultPrinter(dir_.path().c_str(), path, sizeof path), 0u);
    description_ = path;
    ASSERT_EQ(SpOpenPrinter(path, &printer_), 0u);
    ASSERT_TRUE(DrvEnableDriver(ENG_DDI_VERSION, sizeof(DRVENABLEDATA), &enable_));
    device_ = EngHostCreateDevice(&enable_);
  }

  void TearDown() override {
    // A job the test ran to its end leaves its PDF, which must be sound.
    if (pptest::FileExists(dir_.file("out.pdf"))) pptest::ExpectValidPdf(dir_.file("out.pdf"));
    EngHostDeleteDevice(device_);
    DrvDisableDriver();
    SpClosePrinter(printer_);
    for (const char* name : {"PDF_AUTO", "PDF_FOLDER", "PDF_COUNT"})
      win::SetEnvironmentVariable(name, nullptr);
    unsetenv("PP_REGISTRY_FILE");
  }

  static void SetRegistry(win::Hive hive, const std::u16string& name, const std::u16string& value) {
    win::RegKeyHolder key;
    ASSERT_EQ(win::RegCreateKey(hive, u"SOFTWARE\\NORVANE\\Foliant\\2.0\\", key.out()), 0u);
    ASSERT_EQ(win::RegSetString(key.get(), name.c_str(), value.c_str()), 0u);
  }

  static std::u16string GetRegistry(win::Hive hive, const std::u16string& name) {
    win::RegKeyHolder key;
    if (win::RegOpenKey(hive, u"SOFTWARE\\NORVANE\\Foliant\\2.0\\", key.out())) return u"<no key>";
    char16_t buffer[600] = {};
    size_t length = 0;
    if (win::RegQueryString(key.get(), name.c_str(), buffer, 600, &length)) return u"<missing>";
    return std::u16string(buffer, length);
  }

  // A device of the printer with the given name, completed with the engine device.
  DHPDEV EnablePdev(const char16_t* name = u"PDF Printer", DEVMODEW* devmode = nullptr,
                    GDIINFO* caps = nullptr, DEVINFO* devinfo = nullptr,
                    PRINTER_HANDLE printer = nullptr) {
    GDIINFO local_caps{};
    DEVINFO local_info{};
    std::u16string device_name(name);
    DHPDEV pdev = DrvEnablePDEV(devmode, nullptr, 0, nullptr, sizeof(GDIINFO),
                                caps ? caps : &local_caps, sizeof(DEVINFO),
                                devinfo ? devinfo : &local_info, device_, device_name.data(),
                                printer ? printer : printer_);
    if (pdev) {
      DrvCompletePDEV(pdev, device_);
      EngHostSetDriverDevice(device_, pdev);
    }
    return pdev;
  }

  std::string LogText() const { return pptest::ReadFileBytes(product_ + "log/ZOZUVODedaved.log"); }

  pptest::TempDir dir_;
  std::string product_;
  std::string description_;
  PRINTER_HANDLE printer_ = nullptr;
  DRVENABLEDATA enable_{};
  HDEV device_ = nullptr;
};

inline size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace drivertest
