#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "process.h"
#include "temp_dir.h"

namespace {

// Runs a job with a private registry file and work folder.
pptest::CommandResult RunJob(const pptest::TempDir& dir, const std::string& job) {
  setenv("PP_REGISTRY_FILE", dir.file("registry.txt").c_str(), 1);
  setenv("PDF_AUTO", "1", 1);
  setenv("PDF_FOLDER", dir.file("out").c_str(), 1);
  setenv("PDF_COUNT", "1", 1);
  auto r = pptest::RunCommand({std::string(PP_PRODUCT_DIR) + "/printjob", "--work", dir.path(), job});
  for (const char* name : {"PP_REGISTRY_FILE", "PDF_AUTO", "PDF_FOLDER", "PDF_COUNT"}) unsetenv(name);
  return r;
}

TEST(PrintJob, SampleLifeCycleRunsEveryHookWithSuccess) {
  pptest::TempDir dir;
  const auto r = RunJob(dir, pptest::SourcePath("samples/device_life_cycle.job"));
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  for (const char* line : {"DrvEnableDriver -> 1", "DrvEnablePDEV -> 1",
                           "device 4961 x 7016 pixels, 600 dpi", "DrvEnableSurface -> 1",
                           "DrvStartDoc -> 1", "DrvStartPage -> 1", "DrvSendPage -> 1",
                           "DrvEndDoc -> 1", "DrvDisablePDEV", "0 statement(s) failed"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(PrintJob, ResetMovesTheJobAndDrawingReachesTheHooks) {
  pptest::TempDir dir;
  auto r = RunJob(dir, pptest::SourcePath("samples/reset_device.job"));
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("device 7016 x 4961 pixels"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DrvResetPDEV -> 1"), std::string::npos) << r.out;
  r = RunJob(dir, pptest::SourcePath("samples/drawing.job"));
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("DrvTextOut -> 1"), std::string::npos) << r.out;
}

TEST(PrintJob, CancelledJobFailsTheHooksWith63) {
  pptest::TempDir dir;
  const std::string job = dir.file("cancel.job");
  FILE* f = std::fopen(job.c_str(), "w");
  std::fputs("printer default\nenable\nstartdoc x\nabort\nstartpage\nnosuchstatement\n", f);
  std::fclose(f);
  const auto r = RunJob(dir, job);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("5: DrvStartPage -> 0 (last error 63)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("unknown statement nosuchstatement"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2 statement(s) failed"), std::string::npos) << r.out;
}

// A reset with no device to replace fails its statement before a device is made, so
// the run ends without a leak report.
TEST(PrintJob, ResetWithoutADeviceFailsAndLeavesNothingBehind) {
  pptest::TempDir dir;
  const std::string job = dir.file("reset.job");
  std::ofstream(job) << "printer default\nreset\nenable\ndisable\n";
  const auto r = RunJob(dir, job);
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("2: reset without a device"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 statement(s) failed"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
}

// A settings file of the current layout that only sets the resolution.
void WriteSettings(const std::string& path, int32_t resolution) {
  std::string bytes(0x1C4, '\0');
  const uint32_t words[2] = {0x20000, uint32_t(resolution)};
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < 4; ++i) bytes[size_t(4 * w + i)] = char(words[w] >> (8 * i));
  std::ofstream(path, std::ios::binary) << bytes;
}

// A 2 x 2 BMP file of 24 bits per pixel (rows of 8 bytes, bottom row first).
void WriteBmp(const std::string& path) {
  std::string b = "BM";
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(char(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    b.push_back(char(v));
    b.push_back(char(v >> 8));
  };
  put32(54 + 16);
  put32(0);
  put32(54);
  put32(40);
  put32(2);
  put32(2);
  put16(1);
  put16(24);
  for (int i = 0; i < 6; ++i) put32(0);
  b += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00", 8);
  b += std::string("\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 8);
  std::ofstream(path, std::ios::binary) << b;
}

TEST(PrintJob, BitmapsGlyphsAndEscapesReachTheirHooks) {
  pptest::TempDir dir;
  WriteBmp(dir.file("tiny.bmp"));
  const std::string job = dir.file("extras.job");
  std::ofstream(job) << "printer default\nenable\nstartdoc x\nstartpage\n"
                        "bitmap tiny.bmp 100 100 102 102\n"
                        "bitmap tiny.bmp 100 100 300 300\n"
                        "font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 80\n"
                        "glyphs 100 400 36 37 38\n"
                        "escape 8 00 00\n"
                        "bitmap missing.bmp 0 0 1 1\n"
                        "sendpage\nenddoc\ndisable\n";
  const auto r = RunJob(dir, job);
  for (const char* line : {"5: DrvBitBlt -> 1", "6: DrvStretchBlt -> 1", "8: DrvTextOut -> 1",
                           "9: DrvEscape 8 -> 0", "not a BMP file", "1 statement(s) failed"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(PrintJob, OnlyIllustratorExactlyTakesTheSettingsResolution) {
  pptest::TempDir dir;
  std::filesystem::create_directories(dir.file("folder/Settings"));
  WriteSettings(dir.file("folder/Settings/job.set"), 300);
  const std::string job = dir.file("job.job");
  std::ofstream(job) << "registry machine PdfDllPath " << dir.file("folder") << "/\n"
                     << "settings job.set\nprinter default\nenable\ndisable\n";
  struct Case { const char* program; const char* device; } cases[] = {
      {"Illustrator.exe", "device 2480 x 3508 pixels, 300 dpi"},
      {"illustrator.exe", "device 4961 x 7016 pixels, 600 dpi"},
  };
  for (const Case& c : cases) {
    const std::string program = dir.file(c.program);
    std::filesystem::copy_file(std::string(PP_PRODUCT_DIR) + "/printjob", program,
                               std::filesystem::copy_options::overwrite_existing);
    setenv("PP_REGISTRY_FILE", dir.file("registry.txt").c_str(), 1);
    const auto r = pptest::RunCommand(
        {program, "--product", PP_PRODUCT_DIR, "--work", dir.path(), job});
    unsetenv("PP_REGISTRY_FILE");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(c.device), std::string::npos) << c.program << "\n" << r.out;
  }
}

}  // namespace
