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
  auto r = pptest::RunCommand({std::string(PP_PRODUCT_DIR) + "/printjob", "--work", dir.path(), job});
  unsetenv("PP_REGISTRY_FILE");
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

// A settings file of the current layout that only sets the resolution.
void WriteSettings(const std::string& path, int32_t resolution) {
  std::string bytes(0x1C4, '\0');
  const uint32_t words[2] = {0x20000, uint32_t(resolution)};
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < 4; ++i) bytes[size_t(4 * w + i)] = char(words[w] >> (8 * i));
  std::ofstream(path, std::ios::binary) << bytes;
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
