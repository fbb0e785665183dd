#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "pdf_check.h"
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

// A document refused at its start (its settings file is not there) says so once: the later
// statements that fail with it are counted in one line, and each still counts as failed.
TEST(PrintJob, LaterStatementsOfADocumentThatFailedAreCountedNotRepeated) {
  pptest::TempDir dir;
  const std::string job = dir.file("refused.job");
  std::ofstream out(job);
  out << "settings nothere.set\nprinter default\nenable\nstartdoc x\nstartpage\nbrush 000000\n";
  for (int i = 0; i < 40; ++i) out << "rect 100 " << 100 + 10 * i << " 200 " << 105 + 10 * i << "\n";
  out << "sendpage\nenddoc\nenable\n";
  out.close();
  const auto r = RunJob(dir, job);
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("1: settings: no settings file nothere.set"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("4: DrvStartDoc -> 0 (the settings file cannot be read: there is no settings file nothere.set"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("DrvPaint"), std::string::npos) << r.out;
  // The next device statement ends the failed document, and is said as it plays.
  const size_t counted = r.out.find(
      "printjob: 41 later statement(s) of the document that failed at line 4 failed too (lines 7 to 47)\n");
  EXPECT_NE(counted, std::string::npos) << r.out;
  EXPECT_LT(counted, r.out.find("49: DrvEnablePDEV -> 1")) << r.out;
  EXPECT_NE(r.out.find("printjob: 43 statement(s) failed"), std::string::npos) << r.out;
}

// printjob's own lines that do not reach standard output (a full disk, a pipe whose reader
// has gone) fail the run, as the system's tools do, and never end it by a signal: the
// job's report is not taken for a success that nobody could read.
TEST(PrintJob, OutputThatCannotBeWrittenFailsTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> command;  // runs printjob, then --work DIR JOB
    const char* said;
  };
  // The pipe's reading end is closed before printjob starts, with a closed pipe's signal
  // as the system sets it for a program (Python ignores it for itself).
  const char* closed_pipe =
      "import os, signal, sys\n"
      "signal.signal(signal.SIGPIPE, signal.SIG_DFL)\n"
      "r, w = os.pipe()\n"
      "os.close(r)\n"
      "os.dup2(w, 1)\n"
      "os.execv(sys.argv[1], sys.argv[1:])\n";
  const Case cases[] = {
      {"a full disk", {"sh", "-c", "exec \"$0\" \"$@\" >/dev/full"}, "No space left on device"},
      {"a pipe whose reader has gone", {"/usr/bin/python3", "-c", closed_pipe}, "Broken pipe"},
  };
  for (const Case& c : cases) {
    pptest::TempDir dir;
    setenv("PP_REGISTRY_FILE", dir.file("registry.txt").c_str(), 1);
    setenv("PDF_INI", dir.file("auto.ini").c_str(), 1);
    std::vector<std::string> command = c.command;
    for (const std::string& word : {std::string(PP_PRODUCT_DIR) + "/printjob", std::string("--work"), dir.path(),
                                    pptest::SourcePath("samples/device_life_cycle.job")})
      command.push_back(word);
    const auto r = pptest::RunCommand(command);
    unsetenv("PDF_INI");
    unsetenv("PP_REGISTRY_FILE");
    EXPECT_EQ(r.exit_code, 1) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(std::string("printjob: standard output: ") + c.said), std::string::npos) << c.name << "\n"
                                                                                                     << r.err;
    const std::string ini = pptest::ReadFileBytes(dir.file("auto.ini"));
    EXPECT_EQ(ini.find("ErrCode=5004"), std::string::npos) << c.name << "\n" << ini;
  }
}

// A statement that runs out of memory stops the run: the document it was drawing is
// cancelled, so the file at its path stays as it was, and the run and its report fail
// naming the statement. (Under an address-space limit a sanitizer's own mappings fail
// first: a build without one runs it, as scripts/fault-sweep --release does.)
TEST(PrintJob, StatementOutOfMemoryStopsTheRunAndKeepsTheFileAtItsPath) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer reserves more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "a sanitizer reserves more address space than the limit leaves";
#endif
#endif
  pptest::TempDir dir;
  const std::string job = dir.file("long.job");
  std::ofstream(job) << "printer default\nenable\nstartdoc Long\nstartpage\n"
                     << "font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 1\nbrush 000000\n"
                     << "text 0 100 " << std::string(4000000, 'x') << "\nsendpage\nenddoc\ndisable\n";
  std::filesystem::create_directories(dir.file("out"));
  const std::string pdf = dir.file("out/long_001.pdf");
  std::ofstream(pdf) << "yesterday's file\n";
  setenv("PP_REGISTRY_FILE", dir.file("registry.txt").c_str(), 1);
  setenv("PDF_AUTO", "1", 1);
  setenv("PDF_FOLDER", dir.file("out/long").c_str(), 1);
  setenv("PDF_COUNT", "1", 1);
  setenv("PDF_INI", dir.file("auto.ini").c_str(), 1);
  // fontconfig short of memory may find no face in a folder whose cache it takes for stale,
  // and writes that to the first cache folder it may write: here the test's own, never the
  // machine's.
  const std::string fonts_conf = dir.file("fonts.conf");
  std::ofstream(fonts_conf) << "<?xml version='1.0'?>\n<!DOCTYPE fontconfig SYSTEM 'fonts.dtd'>\n<fontconfig><cachedir>"
                            << dir.file("fontconfig") << "</cachedir><include>/etc/fonts/fonts.conf</include></fontconfig>\n";
  setenv("FONTCONFIG_FILE", fonts_conf.c_str(), 1);
  // About 156 MB of address space: enough to start, not to lay out four million characters.
  const auto r = pptest::RunCommand({"sh", "-c", "ulimit -v 160000 && exec \"$0\" \"$@\"",
                                     std::string(PP_PRODUCT_DIR) + "/printjob", "--work", dir.path(), job});
  for (const char* name : {"PP_REGISTRY_FILE", "PDF_AUTO", "PDF_FOLDER", "PDF_COUNT", "PDF_INI", "FONTCONFIG_FILE"})
    unsetenv(name);
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("printjob: the run stopped: Cannot allocate memory\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("7: text: Cannot allocate memory\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("8: DrvSendPage"), std::string::npos) << r.out;
  EXPECT_EQ(pptest::ReadFileBytes(pdf), "yesterday's file\n");
  const std::string ini = pptest::ReadFileBytes(dir.file("auto.ini"));
  EXPECT_NE(ini.find("ErrCode=5003"), std::string::npos) << ini;
  EXPECT_NE(ini.find("7: text: Cannot allocate memory"), std::string::npos) << ini;
}

// The automation report of a run whose first document lost a drawing names that document
// and why, though its second document is in place; the exit status says the same.
TEST(PrintJob, AutomationReportNamesTheDocumentThatFailed) {
  pptest::TempDir dir;
  const std::string job = dir.file("two.job");
  std::ofstream(job) << "printer default\nenable\nstartdoc First\nstartpage\nbitmap missing.bmp 0 0 10 10\n"
                        "sendpage\nenddoc\nstartdoc Second\nstartpage\nsendpage\nenddoc\ndisable\n";
  setenv("PDF_INI", dir.file("auto.ini").c_str(), 1);
  const auto r = RunJob(dir, job);
  unsetenv("PDF_INI");
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  const std::string ini = pptest::ReadFileBytes(dir.file("auto.ini"));
  EXPECT_EQ(ini.find("ErrCode=5004"), std::string::npos) << ini;
  EXPECT_NE(ini.find("ErrInfo=document 1 \"First\": 5: "), std::string::npos) << ini;
  EXPECT_NE(ini.find("missing.bmp"), std::string::npos) << ini;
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
                           "9: DrvEscape 8 -> 0", "10: no such file: ", "1 statement(s) failed"})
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

// The first run of a new user: no automation variables and a home folder without a
// Documents folder. The save dialog's folder is made, the PDF is written there, titled
// with the document's name, and printjob says where it went.
TEST(PrintJob, FirstRunWithoutAutomationWritesIntoANewDocumentsFolderAndSaysWhere) {
  pptest::TempDir dir;
  const std::string home = dir.file("home");
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(dir.file("tmp"));
  const std::string job = dir.file("letter.job");
  std::ofstream(job) << "printer default\nenable\nstartdoc Letter\nstartpage\n"
                        "font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 80\n"
                        "text 400 400 Dear reader\nsendpage\nenddoc\ndisable\n";
  const std::vector<std::pair<const char*, std::string>> environment = {
      {"HOME", home}, {"TMPDIR", dir.file("tmp")}, {"PP_SHELL_OPEN", "0"}};
  std::vector<std::pair<std::string, std::string>> saved;
  for (const auto& [name, value] : environment) {
    if (const char* old = std::getenv(name)) saved.emplace_back(name, old);
    setenv(name, value.c_str(), 1);
  }
  for (const char* name : {"PDF_AUTO", "PDF_FOLDER", "PDF_COUNT", "PDF_INI", "PDF_SAVEAS",
                           "PP_REGISTRY_FILE", "PP_DOCUMENTS_DIR", "PP_UI_ANSWERS", "XDG_CONFIG_HOME"})
    unsetenv(name);
  const auto r = pptest::RunCommand({std::string(PP_PRODUCT_DIR) + "/printjob", job});
  for (const auto& [name, value] : environment) unsetenv(name);
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);

  const std::string pdf = home + "/Documents/Letter.pdf";
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("printjob: wrote " + pdf + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("[message box]"), std::string::npos) << r.err;
  ASSERT_TRUE(std::filesystem::exists(pdf));
  pptest::ExpectValidPdf(pdf);
  const auto info = pptest::RunCommand({"pdfinfo", pdf});
  EXPECT_NE(info.out.find("Title:           Letter\n"), std::string::npos) << info.out;
}

// A settings name the driver would find in neither settings folder is refused, so a
// job never runs on the defaults by a misspelt name; a name that is there is taken.
TEST(PrintJob, SettingsStatementRefusesANameFoundInNeitherSettingsFolder) {
  pptest::TempDir dir;
  std::filesystem::create_directories(dir.file("folder/CustomSettings"));
  WriteSettings(dir.file("folder/CustomSettings/mine.set"), 300);
  const std::string job = dir.file("job.job");
  std::ofstream(job) << "registry machine PdfDllPath " << dir.file("folder") << "/\n"
                     << "settings mine.set\nsettings nosuch.set\n";
  const auto r = RunJob(dir, job);
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("3: settings: no settings file nosuch.set in " + dir.file("folder") +
                       "/Settings/ or " + dir.file("folder") + "/CustomSettings/"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("1 statement(s) failed"), std::string::npos) << r.out;
}

// Every failing statement prints one line with its line number and the reason.
TEST(PrintJob, EachFailingStatementSaysWhichAndWhy) {
  pptest::TempDir dir;
  const std::string job = dir.file("bad.job");
  std::ofstream(job) << "printer default\n"
                        "devmode colour 1\n"
                        "registry local Name value\n"
                        "pen 000000 2 wavy\n"
                        "line 1 2 3\n"
                        "clip rect 1 2 3\n"
                        "brush hatch 9 000000\n"
                        "font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 20 wide\n"
                        "font nosuch.ttf 20\n"
                        "font /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc:7 20\n"
                        "disable\n"
                        "enable\n"
                        "text 0 0 no font yet\n"
                        "pen zz 1\n";
  const auto r = RunJob(dir, job);
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  const char* expected[] = {
      "2: devmode: unknown field colour\n",
      "3: registry: the hive is machine or user, not local\n",
      "4: pen: unknown pen word wavy\n",
      "5: line: needs pairs of coordinates\n",
      "6: clip: needs none, path, or rect with groups of four coordinates\n",
      "7: brush: hatch styles are 0 to 5\n",
      "8: font: unknown font word wide\n",
      "9: font: no such font file " ,
      "10: font: cannot open face 7 of font /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc\n",
      "11: disable: no device to disable\n",
      "13: text: no font: a font statement comes first\n",
      "14: pen: bad arguments (",
      "12 statement(s) failed",
  };
  for (const char* line : expected) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// "file.ttc:1" opens the collection's second face; the same file without an index its first.
TEST(PrintJob, FontStatementPicksTheFaceOfACollection) {
  const std::string collection = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
  if (!std::filesystem::exists(collection)) GTEST_SKIP() << collection;
  pptest::TempDir dir;
  const std::string job = dir.file("faces.job");
  std::ofstream(job) << "printer default\nenable\nstartdoc Faces\nstartpage\n"
                     << "font " << collection << ":1 80\ntext 100 400 A\n"
                     << "font " << collection << " 80\ntext 100 800 B\n"
                     << "sendpage\nenddoc\ndisable\n";
  const auto r = RunJob(dir, job);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string pdf = dir.file("out_001.pdf");
  pptest::ExpectValidPdf(pdf);
  const auto fonts = pptest::RunCommand({"pdffonts", pdf});
  EXPECT_NE(fonts.out.find("WenQuanYiZenHeiMono"), std::string::npos) << fonts.out;
  EXPECT_NE(fonts.out.find("WenQuanYiZenHei "), std::string::npos) << fonts.out;
}

// A font statement that fails leaves the font before it current, as a failing statement
// leaves the drawing state; a face met again at its size is drawn as before, however many
// fonts the job made in between.
TEST(PrintJob, FailedFontStatementKeepsTheFontBeforeItAndAFontMetAgainIsTheSame) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::string liberation = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
  pptest::TempDir dir;
  const std::string job = dir.file("fonts.job");
  {
    std::ofstream out(job);
    out << "printer default\nenable\nstartdoc Fonts\nstartpage\n"
        << "font " << dejavu << " 200\ntext 600 800 Tall\n"
        << "font nosuch.ttf 80\ntext 600 1200 Kept\n";
    for (int i = 0; i < 300; ++i) out << "font " << liberation << " " << 10 + i % 150 << (i < 150 ? "" : " italic")
                                      << "\ntext 600 " << 1500 + 15 * i << " s\n";
    out << "font " << dejavu << " 200\ntext 600 6500 Again\nsendpage\nenddoc\ndisable\n";
  }
  const auto r = RunJob(dir, job);
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("7: font: no such font file " + dir.file("nosuch.ttf") + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 statement(s) failed"), std::string::npos) << r.out;
  const std::string pdf = dir.file("out_001.pdf");
  pptest::ExpectValidPdf(pdf);
  // Each word's box, from pdftotext's list: the three words of the 200-pixel face are alike.
  const std::string boxes = pptest::RunCommand({"pdftotext", "-bbox", pdf, "-"}).out;
  const auto height = [&](const std::string& word) {
    const size_t end = boxes.find(">" + word + "</word>");
    if (end == std::string::npos) return -1.0;
    const size_t start = boxes.rfind("<word", end);
    const std::string box = boxes.substr(start, end - start);
    const auto number = [&](const char* name) {
      return std::stod(box.substr(box.find(name) + std::strlen(name) + 2));
    };
    return number("yMax") - number("yMin");
  };
  const double tall = height("Tall");
  EXPECT_GT(tall, 20.0) << boxes;
  EXPECT_NEAR(height("Kept"), tall, 0.01) << boxes;
  EXPECT_NEAR(height("Again"), tall, 0.01) << boxes;
  const auto fonts = pptest::RunCommand({"pdffonts", pdf}).out;
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
}

// Every statement that takes a file name takes one with spaces in double quotes; a name
// without spaces still needs none, and a quote left open fails its statement alone.
TEST(PrintJob, QuotedFileNamesMayHoldSpaces) {
  pptest::TempDir dir;
  std::filesystem::create_directories(dir.file("My Fonts"));
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir.file("My Fonts/2019 Sans.ttf"));
  WriteBmp(dir.file("our \"logo\".bmp"));
  WriteBmp(dir.file("tiny.bmp"));
  const std::string job = dir.file("quoted.job");
  std::ofstream(job) << "printer default\nenable\nstartdoc Quoted\nstartpage\n"
                     << "font \"" << dir.file("My Fonts/2019 Sans.ttf") << "\" 80\n"
                     << "text 100 400 Quoted\n"
                        "bitmap \"our \\\"logo\\\".bmp\" 100 500 300 700\n"
                        "copybits \"our \\\"logo\\\".bmp\" 400 500\n"
                        "alphablend \"our \\\"logo\\\".bmp\" 500 500 600 600 128\n"
                        "brush pattern \"our \\\"logo\\\".bmp\"\nrect 700 500 800 600\n"
                        "bitmap tiny.bmp 100 800 300 1000\n"
                        "bitmap \"tiny.bmp 100 800 300 1000\n"
                        "sendpage\nenddoc\ndisable\n";
  const auto r = RunJob(dir, job);
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  for (const char* line : {"6: DrvTextOut -> 1", "7: DrvStretchBlt -> 1", "8: DrvCopyBits -> 1",
                           "9: DrvAlphaBlend -> 1", "11: DrvPaint -> 1", "12: DrvStretchBlt -> 1",
                           "13: bitmap: the quoted name tiny.bmp 100 800 300 1000 has no closing quote\n",
                           "1 statement(s) failed"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  const std::string pdf = dir.file("out_001.pdf");
  pptest::ExpectValidPdf(pdf);
  EXPECT_NE(pptest::RunCommand({"pdffonts", pdf}).out.find("DejaVuSans"), std::string::npos);
}

}  // namespace
