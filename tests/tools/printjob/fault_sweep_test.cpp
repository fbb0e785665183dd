// Faults injected one by one, as SQLite tests its I/O: the fault injector
// (tests/support/fault_injector.c) fails the Nth write, read, open, close, rename or sync
// of printjob playing a sample job, or of a docforge program writing a document of five
// pages, two faces, an image, an imported page, an outline and links (with and without
// RC4). After every run: no signal and no hang; at the path the earlier file byte for byte
// or a whole new PDF that shows what the unfaulted run shows; nothing left beside it or in
// TMPDIR; the exit status, the last line and the automation report telling one outcome; and
// a failure names the system's reason. The suite runs a sample of each sweep (a few calls spread over each
// kind); scripts/fault-sweep runs every call (PP_FAULT_SWEEP=full).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "job_runner.h"
#include "pdf_check.h"
#include "process.h"
#include "settings_writer.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using jobtest::MakeProduct;
using pptest::TempDir;

bool FullSweep() {
  const char* sweep = std::getenv("PP_FAULT_SWEEP");
  return sweep && std::string(sweep) == "full";
}

// A kind of call failed and the error it fails with; `reason` is what the run must say (one
// of the texts between '|').
struct Fault {
  const char* call;
  const char* error;
  const char* reason;
};

constexpr Fault kFaults[] = {
    {"write", "ENOSPC", "No space left on device"}, {"read", "EIO", "Input/output error"},
    {"open", "EMFILE", "Too many open files"},      {"close", "EIO", "Input/output error"},
    {"rename", "EXDEV", "Invalid cross-device link"}, {"sync", "EIO", "Input/output error"},
};
// Allocations fail only where no sanitizer's allocator comes before the injector's: in the
// full sweep of a build without them (scripts/fault-sweep --release).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PP_SANITIZED_ALLOCATOR 1
#endif
#endif
#ifdef PP_SANITIZED_ALLOCATOR
constexpr bool kAllocationsFail = false;
#else
constexpr bool kAllocationsFail = true;
#endif
// The library's codes' texts, the system's, and the platform layer's "out of memory".
constexpr Fault kAllocationFault = {"malloc", "ENOMEM",
                                    "Cannot allocate memory|Memory Not Enough|access memory|out of memory"};

template <size_t N>
std::vector<Fault> Faults(const Fault (&faults)[N]) {
  if (!FullSweep()) return std::vector<Fault>(std::begin(faults), std::end(faults));
  std::vector<Fault> all(std::begin(kFaults), std::end(kFaults));
  if (kAllocationsFail) all.push_back(kAllocationFault);
  return all;
}

// Whether the run said one of the reasons ("a|b").
bool SaysReason(const std::string& said, const std::string& reasons) {
  for (size_t at = 0; at <= reasons.size();) {
    const size_t bar = std::min(reasons.find('|', at), reasons.size());
    if (said.find(reasons.substr(at, bar - at)) != std::string::npos) return true;
    at = bar + 1;
  }
  return false;
}

// How many calls of each kind a run of the suite fails; the full sweep fails every one.
constexpr long kSampledCalls = 4;

std::string Injector() { return std::string(PP_TESTS_DIR) + "/libfault_injector.so"; }

// A program run under the injector: its command, the path it writes, its TMPDIR and the
// environment it needs beside the injector's.
struct Target {
  std::vector<std::string> command;
  std::string path;
  std::string tmp;
  std::string ini;  // the automation file, empty where the program writes none
  std::vector<std::string> env;
  std::string holds;  // bytes a PDF written under a success holds (what the job asked for)
};

struct Outcome {
  pptest::CommandResult result;
  long calls = 0;  // calls of the kind the run made
};

Outcome RunUnder(const Target& t, const Fault& fault, long nth, const std::string& report, bool trace = false) {
  std::remove(report.c_str());
  if (!t.ini.empty()) std::remove(t.ini.c_str());
  // timeout and env are run without the injector; env hands it to the program alone.
  std::vector<std::string> argv = {"timeout", "-s", "KILL", "600", "env"};
  for (const std::string& e : t.env) argv.push_back(e);
  argv.insert(argv.end(), {"LD_PRELOAD=" + Injector(), std::string("PP_FAULT_CALL=") + fault.call,
                           "PP_FAULT_N=" + std::to_string(nth), std::string("PP_FAULT_ERRNO=") + fault.error,
                           "PP_FAULT_REPORT=" + report, std::string("PP_FAULT_TRACE=") + (trace ? "1" : "0")});
  argv.insert(argv.end(), t.command.begin(), t.command.end());
  Outcome o;
  o.result = pptest::RunCommand(argv);
  const std::string text = pptest::ReadFileBytes(report);
  if (text.rfind("calls ", 0) == 0) o.calls = std::strtol(text.c_str() + 6, nullptr, 10);
  return o;
}

// Allocations that fail inside a system library which then ends the process itself, as no
// caller can prevent: the stack of the failed call passes through `failed_in` (a function
// of the library's interface) and the innermost frames of the crash through `crashed_in`
// (the library, or a function of it). Any other signal fails the run.
struct ForeignFault {
  const char* failed_in;
  const char* crashed_in;
  const char* what;
};
constexpr ForeignFault kForeignFaults[] = {
    // fontconfig 2.14's configuration parser follows null pointers after a failed
    // allocation, or leaves rules that crash when their configuration is destroyed.
    {"FcInitLoadConfigAndFonts", "libfontconfig.so", "fontconfig's configuration parser"},
    // glibc 2.36's first name-service lookup of a process dereferences its state when it
    // could not allocate it, and asserts that reading nsswitch.conf succeeded.
    {"__nss_", "__nss_", "glibc's first name-service lookup"},
};
// The crash's frames looked at: the signal handler's, the signal's own, an abort's five and
// the two of the library that led to it.
constexpr size_t kInnermostFrames = 10;

// What ended the run by a signal when it is a foreign fault (the run made again with the
// injector's stacks), else empty.
std::string ForeignFaultOf(const pptest::CommandResult& traced) {
  const std::string said = traced.out + traced.err;
  // The injector prints the failed call's stack, then (from its signal handler, whose frame
  // has no name) the crash's.
  const size_t crash = said.find("libfault_injector.so(+");
  if (crash == std::string::npos) return "";
  size_t innermost_end = crash;
  for (size_t frame = 0; frame < kInnermostFrames && innermost_end != std::string::npos; ++frame)
    innermost_end = said.find('\n', innermost_end + 1);
  const std::string failed = said.substr(0, crash), innermost = said.substr(crash, innermost_end - crash);
  for (const ForeignFault& f : kForeignFaults)
    if (failed.find(f.failed_in) != std::string::npos && innermost.find(f.crashed_in) != std::string::npos)
      return f.what;
  return "";
}

// The pages as pdftoppm draws them at a low resolution, which a changed image, pattern or
// text shows in.
std::string Rendered(const std::string& pdf) {
  return pptest::RunCommand({"pdftoppm", "-r", "20", "-gray", pdf}).out;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& e : fs::directory_iterator(folder, ignored)) names.push_back(e.path().filename().string());
  return names;
}

class FaultSweep {
 public:
  FaultSweep(const Target& target, const std::string& earlier, const std::string& report)
      : t_(target), earlier_(earlier), report_(report), shown_(Rendered(earlier)) {}

  // Fails calls of the fault's kind in turn and checks each run.
  void Sweep(const Fault& fault) {
    SCOPED_TRACE(std::string(fault.call) + " " + fault.error);
    const Outcome counted = RunUnder(t_, fault, 0, report_);
    ASSERT_EQ(counted.result.exit_code, 0) << counted.result.out << counted.result.err;
    const long calls = counted.calls;
    const long stride = FullSweep() ? 1 : std::max(1L, calls / kSampledCalls);
    // The sample starts inside the stride, so that the last calls (the PDF's own) are reached.
    for (long n = FullSweep() ? 1 : stride / 2 + 1; n <= calls; n += stride) Check(fault, n);
  }

 private:
  void Check(const Fault& fault, long n) {
    SCOPED_TRACE("call " + std::to_string(n));
    fs::copy_file(earlier_, t_.path, fs::copy_options::overwrite_existing);
    const Outcome o = RunUnder(t_, fault, n, report_);
    const std::string said = o.result.out + o.result.err;
    if (o.result.exit_code >= 128 && std::string(fault.call) == "malloc") {
      const std::string foreign = ForeignFaultOf(RunUnder(t_, fault, n, report_, true).result);
      if (!foreign.empty()) {
        // As after a kill: the earlier file or a whole new PDF; what the process left behind
        // goes, so that the next run is judged alone.
        std::printf("call %ld ended by a signal in %s\n", n, foreign.c_str());
        if (pptest::ReadFileBytes(t_.path) != pptest::ReadFileBytes(earlier_)) {
          EXPECT_EQ(pptest::CheckPdf(t_.path), "") << said;
        }
        const std::string folder = fs::path(t_.path).parent_path().string();
        for (const std::string& name : Entries(folder))
          if (name.find(".part") != std::string::npos) fs::remove(fs::path(folder) / name);
        for (const std::string& name : Entries(t_.tmp)) fs::remove_all(fs::path(t_.tmp) / name);
        return;
      }
    }
    ASSERT_LT(o.result.exit_code, 128) << "killed by a signal or the time limit\n" << said;
    EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << said;
    const std::string there = pptest::ReadFileBytes(t_.path);
    const bool kept = there == pptest::ReadFileBytes(earlier_);
    if (!kept) {
      EXPECT_EQ(pptest::CheckPdf(t_.path), "") << said;
    }
    if (o.result.exit_code == 0) {
      EXPECT_FALSE(kept) << "success, but the earlier file is still there\n" << said;
      EXPECT_EQ(Rendered(t_.path), shown_) << "a page changed under a success\n" << said;
    } else {
      EXPECT_TRUE(SaysReason(said, fault.reason)) << "the reason is not named\n" << said;
    }
    // One outcome: the exit status, the last line and the automation report agree. A
    // success is a document in place and reported so; a failure is reported as one, with
    // the document it cost, also when the PDF was written without what failed. A report the
    // disk would not take is said instead, and the run fails for it.
    if (said.find("no report is written to PDF_INI: ") != std::string::npos) {
      EXPECT_NE(o.result.exit_code, 0) << said;
    } else if (!t_.ini.empty()) {
      const std::string ini = pptest::ReadFileBytes(t_.ini);
      const bool reported = ini.find("ErrCode=5004\n") != std::string::npos;
      const std::vector<std::string> lines = jobtest::Lines(o.result.out);
      const bool wrote = !lines.empty() && lines.back().rfind("printjob: wrote ", 0) == 0;
      EXPECT_EQ(reported, o.result.exit_code == 0) << ini << said;
      if (o.result.exit_code == 0) {
        EXPECT_TRUE(wrote) << said;
      }
      if (o.result.exit_code == 1) {
        EXPECT_NE(ini.find("ErrCode="), std::string::npos) << "a failure is not reported\n" << said;
      }
    }
    if (o.result.exit_code == 0 && !t_.holds.empty()) {
      EXPECT_NE(there.find(t_.holds), std::string::npos) << "written without what the job asked\n" << said;
    }
    // The settings file is there: a failure to read or record the job's choice of it is
    // named as what it is, never as a file that is missing or a registry that was written.
    EXPECT_EQ(said.find("no settings file"), std::string::npos) << said;
    if (std::string(fault.call) == "read") {
      EXPECT_EQ(said.find("cannot write the registry file"), std::string::npos) << said;
    }
    const std::string folder = fs::path(t_.path).parent_path().string();
    for (const std::string& name : Entries(folder))
      EXPECT_EQ(name.find(".part"), std::string::npos) << name << " left beside the PDF\n" << said;
    EXPECT_EQ(Entries(t_.tmp), std::vector<std::string>{}) << "left in TMPDIR";
  }

  Target t_;
  std::string earlier_, report_, shown_;
};

// printjob playing a sample job, over the earlier PDF of an unfaulted run; `holds` is what
// its PDF holds under a success, and `prepare` readies the product folder.
void SweepSample(const std::string& job, const std::vector<Fault>& faults, const std::string& holds = "",
                 void (*prepare)(const std::string& product) = nullptr) {
  TempDir dir;
  const std::string product = MakeProduct(dir, false);
  if (prepare) prepare(product);
  fs::create_directories(dir.file("tmp"));
  fs::create_directories(dir.file("work"));
  Target t;
  t.path = dir.file("out.pdf");
  t.tmp = dir.file("tmp");
  t.ini = dir.file("auto.ini");
  t.env = {"PP_REGISTRY_FILE=" + dir.file("registry.txt"), "PDF_AUTO=1", "PDF_FOLDER=" + dir.file("out"),
           "PDF_COUNT=0", "PDF_INI=" + t.ini, "TMPDIR=" + t.tmp, "PP_SHELL_OPEN=0"};
  t.command = {product + "printjob", "--product", product, "--work", dir.file("work"),
               job[0] == '/' ? job : pptest::SourcePath(job)};
  t.holds = holds;
  const Outcome first = RunUnder(t, kFaults[0], 0, dir.file("report"));
  ASSERT_EQ(first.result.exit_code, 0) << first.result.out << first.result.err;
  fs::copy_file(t.path, dir.file("earlier.pdf"));
  FaultSweep sweep(t, dir.file("earlier.pdf"), dir.file("report"));
  for (const Fault& fault : faults) sweep.Sweep(fault);
}

// The docforge program, over its own earlier document.
void SweepDocument(bool rc4) {
  TempDir dir;
  fs::create_directories(dir.file("out"));
  fs::create_directories(dir.file("tmp"));
  const std::string program = std::string(PP_TESTS_DIR) + "/fault_document";
  const std::string image = pptest::SourcePath("samples/raster/photo24.bmp");
  const auto source = pptest::RunCommand({program, dir.file("source.pdf"), image});
  ASSERT_EQ(source.exit_code, 0) << source.err;
  Target t;
  t.path = dir.file("out/doc.pdf");
  t.tmp = dir.file("tmp");
  t.env = {"TMPDIR=" + t.tmp};
  t.command = {program, t.path, image, "--import", dir.file("source.pdf")};
  if (rc4) t.command.push_back("--rc4");
  const Outcome first = RunUnder(t, kFaults[0], 0, dir.file("report"));
  ASSERT_EQ(first.result.exit_code, 0) << first.result.err;
  fs::copy_file(t.path, dir.file("earlier.pdf"));
  FaultSweep sweep(t, dir.file("earlier.pdf"), dir.file("report"));
  for (const Fault& fault : Faults(kFaults)) sweep.Sweep(fault);
}

TEST(FaultSweep, RasterJobKeepsEarlierFileOrWritesWholePdfAndNamesTheReason) {
  SweepSample("samples/raster.job", Faults(kFaults));
}
TEST(FaultSweep, TextJobKeepsEarlierFileOrWritesWholePdfAndNamesTheReason) {
  SweepSample("samples/text.job", Faults(kFaults));
}
// The other samples are swept by scripts/fault-sweep alone: the two above reach every kind
// of drawing the driver keeps in temporary files, and the suite stays quick.
TEST(FaultSweep, EverySampleJobKeepsEarlierFileOrWritesWholePdfAndNamesTheReason) {
  if (!FullSweep()) GTEST_SKIP() << "swept by scripts/fault-sweep";
  for (const char* job : {"samples/drawing.job", "samples/two_pages.job", "samples/path_escapes.job",
                          "samples/device_life_cycle.job", "samples/reset_device.job"}) {
    SCOPED_TRACE(job);
    SweepSample(job, Faults(kFaults));
  }
}
// A job that names a settings file with an owner password: every fault in the registry or
// the settings file refuses the document with its code and the reason, or the PDF is
// encrypted as the file asks; never written with the defaults under any report.
TEST(FaultSweep, SettingsJobIsRefusedOrHoldsItsSettings) {
  TempDir jobs;
  const std::string job = jobs.file("secret.job");
  std::ofstream(job) << "settings secret.set\nprinter default\nenable\nstartdoc Secret\nstartpage\n"
                        "brush 336699\nrect 600 600 3000 2000\nsendpage\nenddoc\ndisable\n";
  SweepSample(job, Faults(kFaults), "/Encrypt", [](const std::string& product) {
    fs::create_directories(product + "Settings");
    drivertest::CurrentSettingsWriter w;
    w.Int(0x08, 1);                // PDF 1.4
    w.Text(0x0E0, u"owner-only");  // owner password
    drivertest::WriteFile(product + "Settings/secret.set", w.Bytes());
  });
}

TEST(FaultSweep, DocumentKeepsEarlierFileOrWritesWholePdfAndNamesTheReason) { SweepDocument(false); }
TEST(FaultSweep, EncryptedDocumentKeepsEarlierFileOrWritesWholePdfAndNamesTheReason) { SweepDocument(true); }

// The private folders printjob (its work folder, the first made) and the driver (its
// temporary files' folder, the second) make with mkdtemp: each open that follows the
// making fails in turn (no descriptor left). The run says why, and no folder is left in
// TMPDIR: one that is made but not held goes at once, as no later sweep would know it.
TEST(FaultSweep, PrivateFolderThatCannotBeHeldIsRemoved) {
  TempDir dir;
  const std::string product = MakeProduct(dir, false);
  fs::create_directories(dir.file("tmp"));
  Target t;
  t.path = dir.file("out.pdf");
  t.tmp = dir.file("tmp");
  t.command = {product + "printjob", "--product", product, pptest::SourcePath("samples/raster.job")};
  const Fault fault = {"open", "EMFILE", "Too many open files"};
  for (int folder = 1; folder <= 2; ++folder)
    for (int n = 1; n <= 4; ++n) {
      SCOPED_TRACE("folder " + std::to_string(folder) + ", open " + std::to_string(n));
      t.env = {"PP_REGISTRY_FILE=" + dir.file("registry.txt"), "PDF_AUTO=1", "PDF_FOLDER=" + dir.file("out"),
               "PDF_COUNT=0", "TMPDIR=" + t.tmp, "PP_SHELL_OPEN=0",
               "PP_FAULT_AFTER_MKDTEMP=" + std::to_string(folder)};
      const Outcome o = RunUnder(t, fault, n, dir.file("report"));
      const std::string said = o.result.out + o.result.err;
      ASSERT_LT(o.result.exit_code, 128) << said;
      if (o.result.exit_code != 0) {
        EXPECT_TRUE(SaysReason(said, fault.reason)) << said;
      }
      EXPECT_EQ(Entries(t.tmp), std::vector<std::string>{}) << "left in TMPDIR\n" << said;
      std::remove(t.path.c_str());
    }
}

// An input the job names that the system cannot read at one point is named with the
// system's reason at its statement, never taken for a missing, short or damaged file: the
// printer description, a BMP's colour table (its second read) and a face made again at its
// size (the second open of its file).
TEST(FaultSweep, InputTheSystemCannotReadIsNamedWithTheReasonAtItsStatement) {
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::string bmp = pptest::SourcePath("samples/raster/logo8.bmp");
  struct Case {
    const char* name;
    std::string statements, file;
    Fault fault;
    long nth;
    std::string said;
  } cases[] = {
      {"printer description", "", "printer.txt", {"read", "EIO", "Input/output error"}, 1,
       "printer.txt -> 30 (Input/output error)"},
      {"BMP colour table", "bitmap " + bmp + " 100 100 400 400\n", "logo8.bmp", {"read", "EIO", "Input/output error"},
       2, "cannot read " + bmp + ": Input/output error"},
      {"face at its size", "font " + font + " 100\n", "DejaVuSans.ttf", {"open", "EMFILE", "Too many open files"}, 2,
       "font: the font file " + font + " cannot be read: Too many open files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string product = MakeProduct(dir, false);
    fs::create_directories(dir.file("tmp"));
    const std::string job = dir.file("job.txt");
    std::ofstream(job) << "printer default\nenable\nstartdoc Faults\nstartpage\n" << c.statements
                       << "sendpage\nenddoc\ndisable\n";
    Target t;
    t.path = dir.file("out.pdf");
    t.tmp = dir.file("tmp");
    t.env = {"PP_REGISTRY_FILE=" + dir.file("registry.txt"), "PDF_AUTO=1", "PDF_FOLDER=" + dir.file("out"),
             "PDF_COUNT=0", "TMPDIR=" + t.tmp, "PP_SHELL_OPEN=0", "PP_FAULT_PATH=" + c.file};
    t.command = {product + "printjob", "--product", product, job};
    const Outcome o = RunUnder(t, c.fault, c.nth, dir.file("report"));
    const std::string said = o.result.out + o.result.err;
    EXPECT_EQ(o.result.exit_code, 1) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    // The rest of the job is printed whole where the document went on.
    if (pptest::FileExists(t.path)) {
      EXPECT_EQ(pptest::CheckPdf(t.path), "") << said;
    }
  }
}

// Memory that runs out while a face is read is no damaged face: the document stops with
// 3019 and the reason, and no other face stands in for it; a run that read the face whole
// prints its text in it. Reads of the face file fail with ENOMEM one at a time (the
// allocator itself cannot fail under the sanitizer, and a reader meets both alike).
TEST(FaultSweep, FaceThatMemoryRunsOutReadingStopsTheDocumentAndIsNeverReplaced) {
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const Fault fault = {"read", "ENOMEM", "Cannot allocate memory|Memory Not Enough"};
  TempDir dir;
  const std::string product = MakeProduct(dir, false);
  fs::create_directories(dir.file("tmp"));
  const std::string job = dir.file("job.txt");
  std::ofstream(job) << "printer default\nenable\nstartdoc Faces\nstartpage\nfont " << font
                     << " 100\ntext 600 600 abc\nsendpage\nenddoc\ndisable\n";
  Target t;
  t.path = dir.file("out.pdf");
  t.tmp = dir.file("tmp");
  t.ini = dir.file("auto.ini");
  t.env = {"PP_REGISTRY_FILE=" + dir.file("registry.txt"), "PDF_AUTO=1", "PDF_FOLDER=" + dir.file("out"),
           "PDF_COUNT=0", "PDF_INI=" + t.ini, "TMPDIR=" + t.tmp, "PP_SHELL_OPEN=0", "PP_FAULT_PATH=DejaVuSans.ttf"};
  t.command = {product + "printjob", "--product", product, job};
  const long calls = RunUnder(t, fault, 0, dir.file("report")).calls;
  ASSERT_GT(calls, 0);
  int stopped = 0;
  for (long nth = 1; nth <= calls; ++nth) {
    SCOPED_TRACE(nth);
    std::remove(t.path.c_str());
    const Outcome o = RunUnder(t, fault, nth, dir.file("report"));
    const std::string said = o.result.out + o.result.err, ini = pptest::ReadFileBytes(t.ini);
    const std::string log = pptest::ReadFileBytes(product + "log/ZOZUVODedaved.log");
    EXPECT_EQ(said.find("is used in its place"), std::string::npos) << said;
    EXPECT_EQ(log.find("is used in its place"), std::string::npos) << log;
    if (ini.find("ErrCode=3019") != std::string::npos) {
      ++stopped;
      EXPECT_EQ(o.result.exit_code, 1) << said;
      EXPECT_FALSE(pptest::FileExists(t.path));
      EXPECT_NE(ini.find("ErrInfo=Error occured when trying "), std::string::npos) << ini;
      EXPECT_TRUE(SaysReason(ini, fault.reason)) << ini;
    } else if (o.result.exit_code == 0) {
      EXPECT_EQ(pptest::CheckPdf(t.path), "") << said;
      EXPECT_NE(pptest::RunCommand({"pdftotext", t.path, "-"}).out.find("abc"), std::string::npos) << said;
    }
  }
  // Some read of the face was the PDF library's own, which stopped the document.
  EXPECT_GT(stopped, 0);
}

// ---- Disks that fill, without the injector ----

using Env = std::vector<std::pair<std::string, std::string>>;

// An automated run of `job` whose PDF goes to <dir>/out.pdf, over an earlier file there.
Env AutomatedRun(const TempDir& dir) {
  fs::create_directories(dir.file("tmp"));
  fs::create_directories(dir.file("work"));
  std::ofstream(dir.file("out.pdf")) << "earlier";
  return {{"PP_REGISTRY_FILE", dir.file("registry.txt")}, {"PDF_AUTO", "1"}, {"PDF_FOLDER", dir.file("out")},
          {"PDF_COUNT", "0"}, {"PDF_INI", dir.file("auto.ini")}, {"TMPDIR", dir.file("tmp")},
          {"PP_SHELL_OPEN", "0"}};
}

pptest::CommandResult RunOnSmallDisk(const Env& env, const std::string& setup, const std::string& folder,
                                     const std::string& product, const std::string& job) {
  for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
  const auto r = jobtest::RunInMountNamespace(setup, folder, "", product, job);
  for (const auto& [k, v] : env) unsetenv(k.c_str());
  return r;
}

// A TMPDIR too small for the raster sample's bitmaps: the document fails at the first
// bitmap the driver cannot keep, naming the file, TMPDIR and the system's reason, in the
// run's lines and the automation report; the earlier file stays and TMPDIR is left empty.
TEST(DiskFull, FullTemporaryFolderFailsTheDocumentNamingTmpdirAndTheReason) {
  TempDir dir;
  const std::string product = MakeProduct(dir, false);
  const Env env = AutomatedRun(dir);
  const auto r = RunOnSmallDisk(env, "mount -t tmpfs -o size=24k,mode=0700 tmpfs \"$1\"", dir.file("tmp"), product,
                                pptest::SourcePath("samples/raster.job"));
  if (r.exit_code == 125) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  const std::string reason = std::string(std::strerror(ENOSPC)) + " (in the temporary folder " + dir.file("tmp") +
                             "/, TMPDIR)";
  EXPECT_NE(r.out.find("cannot be written: " + reason), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("printjob: no PDF written"), std::string::npos) << r.out;
  const std::string ini = pptest::ReadFileBytes(dir.file("auto.ini"));
  EXPECT_NE(ini.find("ErrCode=3003\nErrInfo=Error occured when trying WriteTempFile: the temporary file " +
                     dir.file("tmp") + "/printbridge-"),
            std::string::npos)
      << ini;
  EXPECT_NE(ini.find(reason), std::string::npos) << ini;
  EXPECT_EQ(pptest::ReadFileBytes(dir.file("out.pdf")), "earlier");
  EXPECT_EQ(jobtest::Lines(r.out).back(), "left: ") << r.out;
}

// A file-size limit (ulimit -f) below the document's size: printjob and a program of the
// PDF library fail the write that reaches it with "File too large", as any failed write,
// and leave no hidden file beside the path: never ended by SIGXFSZ.
TEST(DiskFull, FileSizeLimitFailsTheWriteWithItsReasonNotBySignal) {
  TempDir dir;
  const std::string product = MakeProduct(dir, false);
  const Env env = AutomatedRun(dir);
  fs::create_directories(dir.file("doc"));
  const std::string image = pptest::SourcePath("samples/raster/photo24.bmp");
  struct Case {
    const char* name;
    std::vector<std::string> command;
    std::string folder;
  } cases[] = {
      {"printjob", {product + "printjob", "--product", product, pptest::SourcePath("samples/raster.job")},
       dir.path()},
      {"a program of the library", {std::string(PP_TESTS_DIR) + "/fault_document", dir.file("doc/doc.pdf"), image},
       dir.file("doc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {"env"};
    for (const auto& [k, v] : env) argv.push_back(k + "=" + v);
    // 16 KiB: more than the registry, the job's log and the settings take, less than a PDF.
    argv.insert(argv.end(), {"sh", "-c", "ulimit -f 16 && exec \"$@\"", "sh"});
    argv.insert(argv.end(), c.command.begin(), c.command.end());
    const auto r = pptest::RunCommand(argv);
    const std::string said = r.out + r.err;
    EXPECT_EQ(r.exit_code, 1) << said;
    EXPECT_NE(said.find(std::strerror(EFBIG)), std::string::npos) << said;
    for (const std::string& name : Entries(c.folder))
      EXPECT_EQ(name.find(".part"), std::string::npos) << name << " left\n" << said;
  }
  const std::string ini = pptest::ReadFileBytes(dir.file("auto.ini"));
  EXPECT_NE(ini.find("ErrCode=3003\n"), std::string::npos) << ini;
  EXPECT_EQ(pptest::ReadFileBytes(dir.file("out.pdf")), "earlier");
}

// A log folder that fills while the job writes its log: the run says the log was cut
// short and why, and prints its PDF.
TEST(DiskFull, LogFolderThatFillsDuringTheJobIsSaid) {
  TempDir dir;
  const std::string product = MakeProduct(dir, false);
  const Env env = AutomatedRun(dir);
  std::ofstream job(dir.file("long.job"));
  job << "printer default\nenable\nstartdoc Long\nstartpage\nbrush 000000\n";
  for (int i = 0; i < 500; ++i) job << "rect 100 " << 100 + 10 * i << " 200 " << 105 + 10 * i << "\n";
  job << "sendpage\nenddoc\ndisable\n";
  job.close();
  // One page of the small disk is left for the log: its mark fits, its body does not.
  const auto r = RunOnSmallDisk(env,
                                "mount -t tmpfs -o size=8k,mode=0755 tmpfs \"$1\" && "
                                "head -c 4096 /dev/zero > \"$1/fill\"",
                                product + "log", product, dir.file("long.job"));
  if (r.exit_code == 125) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("printjob: job log cut short: " + product + "log/ZOZUVODedaved.log: " + std::strerror(ENOSPC) +
                       "\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("printjob: wrote " + dir.file("out.pdf")), std::string::npos) << r.out;
  pptest::ExpectValidPdf(dir.file("out.pdf"));
}

}  // namespace
