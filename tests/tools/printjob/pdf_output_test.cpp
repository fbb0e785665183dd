// Jobs played through the driver into PDF files: page count and size, the automation
// file, the job log, and the failure paths through the recording docforge2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "job_runner.h"
#include "pdf_check.h"
#include "settings_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using jobtest::Lines;
using jobtest::MakeProduct;
using jobtest::PixelAt;
using jobtest::RunJob;

std::string PdfInfo(const std::string& pdf) { return pptest::RunCommand({"pdfinfo", pdf}).out; }

TEST(PdfOutput, JobBecomesOnePdfWithItsPagesAtA4Size) {
  pptest::TempDir dir;
  const auto run = RunJob(dir, MakeProduct(dir, false), pptest::SourcePath("samples/two_pages.job"));
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  const std::string info = PdfInfo(run.pdf);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("595.32 x 841.92 pts"), std::string::npos) << info;
  // Without security settings the document is not encrypted.
  EXPECT_NE(pptest::RunCommand({"qpdf", "--show-encryption", run.pdf}).out.find("File is not encrypted"),
            std::string::npos);
  EXPECT_NE(run.ini.find("ErrCode=5004"), std::string::npos) << run.ini;
  EXPECT_NE(run.ini.find("ErrInfo=output PDF file success!"), std::string::npos) << run.ini;
  for (const char* line : {"Doc file name is :\nReport.doc", "---DrvStartPage---",
                           "---DrvFillPath---", "---StrokePath---", "---DrvPaint---",
                           "---DrvSentPage---\n---DrvSentPage---", "end docfile"})
    EXPECT_NE(run.log.find(line), std::string::npos) << line << "\n" << run.log;
  EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
}

TEST(PdfOutput, FillsStrokesAndClipsLandOnTheirPixels) {
  pptest::TempDir dir;
  const auto run = RunJob(dir, MakeProduct(dir, false), pptest::SourcePath("samples/two_pages.job"));
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  struct Case {
    int page, x, y;
    const char* colour;
  } cases[] = {
      {1, 2400, 1200, "3366CC"}, {1, 599, 1200, "FFFFFF"}, {1, 4201, 1200, "FFFFFF"},
      {1, 2400, 2200, "000000"}, {1, 2400, 2180, "FFFFFF"},   // an 8-pixel solid line
      {2, 1800, 1800, "00CC00"}, {2, 1201, 1201, "00CC00"},   // inside the clip
      {2, 900, 900, "FFFFFF"},   {2, 2700, 2700, "FFFFFF"},   // painted area outside it
  };
  for (const Case& c : cases)
    EXPECT_EQ(PixelAt(run.pdf, c.page, c.x, c.y), c.colour) << c.page << " " << c.x << "," << c.y;
}

TEST(PdfOutput, PathEscapesMakeAClipWithoutPaintingTheOutline) {
  pptest::TempDir dir;
  const auto run = RunJob(dir, MakeProduct(dir, false), pptest::SourcePath("samples/path_escapes.job"));
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  for (const char* line : {"14: DrvEscape 4097 -> 1", "15: DrvEscape 4097 -> 1",
                           "18: DrvEscape 4097 -> 1", "19: DrvEscape 8 -> 1",
                           "20: DrvEscape 8 -> 0", "21: DrvEscape 4121 -> 1"})
    EXPECT_NE(run.result.out.find(line), std::string::npos) << line << "\n" << run.result.out;
  EXPECT_EQ(PixelAt(run.pdf, 1, 1800, 1800), "0000FF");  // inside the outline
  EXPECT_EQ(PixelAt(run.pdf, 1, 900, 900), "FFFFFF");    // painted area outside it
  EXPECT_EQ(PixelAt(run.pdf, 1, 2700, 1800), "FFFFFF");
  EXPECT_EQ(PixelAt(run.pdf, 1, 3200, 3200), "00C000");  // the fill after the restore
}

TEST(PdfOutput, TextIsSearchableAtItsPosition) {
  pptest::TempDir dir;
  const auto run = RunJob(dir, MakeProduct(dir, false), pptest::SourcePath("samples/drawing.job"));
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  // The string starts at x 600 pixels = 72 pt and its baseline lies at y 4200 pixels.
  const std::string text =
      pptest::RunCommand({"pdftotext", "-x", "60", "-y", "480", "-W", "500", "-H", "30", "-layout",
                          run.pdf, "-"}).out;
  EXPECT_NE(text.find("Hello from the printer driver: https://example.com/"), std::string::npos)
      << text;
}

TEST(PdfOutput, PageSizeFollowsThePixelRoundingOfTheResolution) {
  pptest::TempDir dir;
  const std::string job = dir.file("300.job");
  std::ofstream(job) << "printer default\ndevmode printquality 300\nenable\nstartdoc x\n"
                        "startpage\nsendpage\nenddoc\ndisable\n";
  const auto run = RunJob(dir, MakeProduct(dir, false), job);
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  EXPECT_NE(PdfInfo(run.pdf).find("595.2 x 841.92 pts"), std::string::npos) << PdfInfo(run.pdf);
}

// Each operation of the job in turn fails: the failure is logged and left in the
// automation file, the job fails (a failure at the close fails the document's end), and
// neither the PDF nor a temporary file stays behind.
TEST(PdfOutput, FailingOperationLeavesItsReportAndNoFiles) {
  pptest::TempDir probe;
  const std::string job = pptest::SourcePath("samples/two_pages.job");
  const std::string record = probe.file("calls.txt");
  RunJob(probe, MakeProduct(probe, true), job, {{"PP_DOCFORGE2_RECORD", record}});
  const std::vector<std::string> calls = Lines(pptest::ReadFileBytes(record));
  ASSERT_FALSE(calls.empty());
  for (const std::string op : {"SetPdfVersion", "InitFonts", "OpenPdf", "CreatePages",
                               "CreatePage", "SetPagePaper", "Paint", "SetLineWidth",
                               "ClosePage", "ClosePages", "ClosePdf"}) {
    SCOPED_TRACE(op);
    size_t nth = 0;
    while (nth < calls.size() && calls[nth] != op) ++nth;
    ASSERT_LT(nth, calls.size());
    pptest::TempDir dir;
    const auto run = RunJob(dir, MakeProduct(dir, true), job,
                            {{"PP_DOCFORGE2_FAIL_AT", std::to_string(nth + 1)},
                             {"PP_DOCFORGE2_FAIL_CODE", "3001"}});
    EXPECT_EQ(run.result.exit_code, 1) << run.result.out;
    EXPECT_NE(run.result.out.find("printjob: no PDF written\n"), std::string::npos) << run.result.out;
    EXPECT_FALSE(pptest::FileExists(run.pdf));
    EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
    EXPECT_NE(run.ini.find("ErrCode=3001"), std::string::npos) << run.ini;
    EXPECT_NE(run.ini.find("ErrInfo=Error occured when trying " + op), std::string::npos) << run.ini;
    // A refused open gives, after the recorded text, why the file could not be made.
    const std::string recorded = "Error occured when trying " + op +
                                 (op == "OpenPdf" ? ": the PDF cannot be made at " + run.pdf + ": " : "\n");
    const size_t block = run.log.find("/********************************\n" + recorded);
    EXPECT_NE(block, std::string::npos) << run.log;
    EXPECT_NE(run.log.find("\nErrorCode =  3001\n********************************/", block), std::string::npos)
        << run.log;
  }
}

// The names in a folder.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Writes a job file made by the test.
std::string WriteJob(const pptest::TempDir& dir, const std::string& name, const std::string& text) {
  const std::string path = dir.file(name);
  std::ofstream(path) << text;
  return path;
}

// The times a file named `name` in `folder` is closed after writing while `run` runs.
int WritesDuring(const std::string& folder, const std::string& name, const std::function<void()>& run) {
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watch, 0);
  EXPECT_GE(inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE), 0);
  run();
  int writes = 0;
  alignas(inotify_event) char buffer[65536];
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      EXPECT_FALSE(event->mask & IN_Q_OVERFLOW);
      if (event->len && name == event->name) ++writes;
      at += ssize_t(sizeof(inotify_event) + event->len);
    }
  }
  close(watch);
  return writes;
}

size_t Occurrences(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// A document that failed early records its failure once: however many drawing and text
// calls follow, the automation file is written as often and the log has one error block
// and at most one block of a font that could not be set.
TEST(PdfOutput, FailedDocumentRecordsItsFailureOnce) {
  const std::string repeated = "text 600 1200 more text\nrect 100 100 400 400\nmove 0 0\nline 900 900\nstroke\n";
  struct Case {
    const char* op;    // the first call of this operation fails
    const char* code;  // what the failure is recorded as
    const char* text;
  } cases[] = {{"ShowTextU", "3001", "Error occured when trying ShowText"},
               {"Paint", "3001", "Error occured when trying Paint"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    int writes[2] = {};
    const int repeats[2] = {1, 60};
    for (int k = 0; k < 2; ++k) {
      pptest::TempDir dir;
      const std::string product = MakeProduct(dir, true);
      std::string body =
          "printer default\nenable\nstartdoc Failed.doc\nstartpage\nbrush 000000\npen 000000 3\n"
          "font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 100\ntext 600 600 first\n";
      for (int i = 0; i < repeats[k]; ++i) body += repeated;
      const std::string job = WriteJob(dir, "failed.job", body + "sendpage\nenddoc\ndisable\n");
      const std::string record = dir.file("calls.txt");
      fs::remove(RunJob(dir, product, job, {{"PP_DOCFORGE2_RECORD", record}}).pdf);
      const std::vector<std::string> calls = Lines(pptest::ReadFileBytes(record));
      size_t nth = 0;
      while (nth < calls.size() && calls[nth] != c.op) ++nth;
      ASSERT_LT(nth, calls.size());
      const std::vector<std::pair<std::string, std::string>> fail = {
          {"PP_DOCFORGE2_FAIL_AT", std::to_string(nth + 1)}, {"PP_DOCFORGE2_FAIL_CODE", c.code}};
      jobtest::JobRun run;
      writes[k] = WritesDuring(dir.path(), "auto.ini", [&] { run = RunJob(dir, product, job, fail); });
      EXPECT_EQ(run.result.exit_code, 1) << run.result.out;
      EXPECT_FALSE(pptest::FileExists(run.pdf));
      EXPECT_NE(run.ini.find(std::string("ErrCode=") + c.code + "\n"), std::string::npos) << run.ini;
      EXPECT_NE(run.ini.find(std::string("ErrInfo=") + c.text + "\n"), std::string::npos) << run.ini;
      EXPECT_EQ(Occurrences(run.log, "/********************************"), 1u) << run.log;
      // The first text after any failure can set no font either: that ends the job's text.
      const size_t font_blocks = Occurrences(run.log, "Font information which cannot be set");
      EXPECT_LE(font_blocks, 1u);
    }
    EXPECT_EQ(writes[1], writes[0]);
  }
}


// What a Python snippet prints about the PDF opened by pikepdf as `p`.
std::string Pikepdf(const std::string& pdf, const std::string& code) {
  return pptest::RunCommand({"/usr/bin/python3", "-c", "import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n" + code,
                             pdf}).out;
}

// The operation failed, and what the job's exit gives: the close runs in the disable
// hooks, which have no result to fail.
struct FailingOperation {
  std::string op;
  int exit_code;
};

void PrintTo(const FailingOperation& f, std::ostream* out) { *out << f.op; }

class FailingJob : public ::testing::TestWithParam<FailingOperation> {};

// An automated job writing over its own name (PDF_COUNT=0) that fails, wherever it fails,
// leaves the earlier good file where it was, byte for byte, and no file of its own.
TEST_P(FailingJob, LeavesTheEarlierFile) {
  const FailingOperation& c = GetParam();
  const std::string job = pptest::SourcePath("samples/two_pages.job");
  pptest::TempDir dir;
  const std::string product = MakeProduct(dir, true);
  const std::string record = dir.file("calls.txt");
  const auto good = RunJob(dir, product, job, {{"PP_DOCFORGE2_RECORD", record}});
  ASSERT_TRUE(pptest::FileExists(good.pdf)) << good.result.out;
  const std::vector<std::string> calls = Lines(pptest::ReadFileBytes(record));
  size_t nth = 0;
  while (nth < calls.size() && calls[nth] != c.op) ++nth;
  ASSERT_LT(nth, calls.size());
  const std::string earlier = pptest::ReadFileBytes(good.pdf);
  const std::set<std::string> names = Names(dir.path());
  const auto run = RunJob(dir, product, job,
                          {{"PP_DOCFORGE2_FAIL_AT", std::to_string(nth + 1)}, {"PP_DOCFORGE2_FAIL_CODE", "3001"}});
  EXPECT_EQ(run.result.exit_code, c.exit_code) << run.result.out;
  EXPECT_EQ(pptest::ReadFileBytes(run.pdf), earlier);
  pptest::ExpectValidPdf(run.pdf);
  EXPECT_EQ(Names(dir.path()), names);
}

INSTANTIATE_TEST_SUITE_P(PdfOutput, FailingJob,
                         ::testing::Values(FailingOperation{"SetPdfVersion", 1}, FailingOperation{"OpenPdf", 1},
                                           FailingOperation{"CreatePage", 1}, FailingOperation{"ClosePage", 1},
                                           FailingOperation{"ClosePdf", 1}),
                         [](const ::testing::TestParamInfo<FailingOperation>& info) { return info.param.op; });

// A job cancelled between pages or inside one leaves the earlier file byte for byte and
// removes its temporary bitmaps. A killed job can remove nothing: the earlier file stays
// as well, and its unfinished document is left under a hidden temporary name beside it.
struct InterruptedJob {
  std::string name;
  std::string job;  // the job reads "fifo.bmp" where it is killed
  bool killed;
};

void PrintTo(const InterruptedJob& j, std::ostream* out) { *out << j.name; }

std::vector<InterruptedJob> InterruptedJobs() {
  const std::string page = "startpage\nbitmap " + pptest::SourcePath("samples/raster/photo24.bmp") +
                           " 300 300 460 396\nbrush 3366CC\nrect 600 600 1200 1200\n";
  const std::string start = "printer default\nenable\nstartdoc Report.doc\n" + page;
  const std::string end = "enddoc\ndisable\n";
  return {
      {"CancelledBetweenPages", start + "sendpage\nabort\n" + page + "sendpage\n" + end, false},
      {"CancelledInsideAPage", start + "sendpage\n" + page + "abort\nsendpage\n" + end, false},
      {"KilledInsideAPage", start + "sendpage\n" + page + "bitmap fifo.bmp 0 0 10 10\nsendpage\n" + end, true},
  };
}

class InterruptedJobTest : public ::testing::TestWithParam<InterruptedJob> {};

TEST_P(InterruptedJobTest, LeavesTheEarlierFile) {
  const InterruptedJob& c = GetParam();
  pptest::TempDir dir;
  const std::string product = MakeProduct(dir, false);
  const auto good = RunJob(dir, product, pptest::SourcePath("samples/two_pages.job"));
  ASSERT_TRUE(pptest::FileExists(good.pdf)) << good.result.out;
  const std::string earlier = pptest::ReadFileBytes(good.pdf);
  const std::string job = WriteJob(dir, "job.job", c.job);
  if (c.killed) {
    ASSERT_EQ(mkfifo(dir.file("fifo.bmp").c_str(), 0644), 0);
  }
  const std::set<std::string> names = Names(dir.path());
  if (!c.killed) {
    const auto run = RunJob(dir, product, job);
    EXPECT_EQ(run.result.exit_code, 1) << run.result.out;
    EXPECT_NE(run.result.out.find("DrvSendPage -> 0 (last error 63)"), std::string::npos) << run.result.out;
    EXPECT_EQ(Names(dir.path()), names);
  } else {
    const pid_t child = jobtest::StartJob(dir, product, job);
    ASSERT_GT(child, 0);
    // The job waits in the bitmap's open for a writer; once this side opens the FIFO it is
    // inside its second page, its first page written, and is killed there.
    int fifo = -1, status = 0;
    while ((fifo = open(dir.file("fifo.bmp").c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
           waitpid(child, &status, WNOHANG) == 0)
      usleep(10000);
    ASSERT_GE(fifo, 0) << "the job ended before its bitmap: " << status;
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(fifo);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    std::set<std::string> left = Names(dir.path());
    for (const std::string& name : names) left.erase(name);
    ASSERT_EQ(left.size(), 1u);
    const std::string partial = *left.begin();
    EXPECT_EQ(partial.rfind(".out.pdf.", 0), 0u) << partial;
    EXPECT_EQ(partial.substr(partial.size() - 5), ".part") << partial;
    EXPECT_FALSE(fs::is_empty(dir.file("tmp")));  // its bitmaps
  }
  EXPECT_EQ(pptest::ReadFileBytes(good.pdf), earlier);
  pptest::ExpectValidPdf(good.pdf);
  if (!c.killed) {
    EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
  } else {
    // The next job on the path removes what the killed one left.
    const auto next = RunJob(dir, product, pptest::SourcePath("samples/two_pages.job"));
    EXPECT_EQ(next.result.exit_code, 0) << next.result.out;
    pptest::ExpectValidPdf(next.pdf);
    EXPECT_EQ(Names(dir.path()), names);
    EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
  }
}

INSTANTIATE_TEST_SUITE_P(PdfOutput, InterruptedJobTest, ::testing::ValuesIn(InterruptedJobs()),
                         [](const ::testing::TestParamInfo<InterruptedJob>& info) { return info.param.name; });

// A file as a job that is writing it holds it: open, with an exclusive flock.
struct HeldFile {
  int fd = -1;
  explicit HeldFile(const std::string& path) : fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << path;
  }
  ~HeldFile() { close(fd); }
};

// A job removes the hidden documents that killed jobs left beside its output and their
// bitmaps in the temporary folder: files of exactly those names that no process holds.
// What a live job holds, other names, links and other users' files stay.
TEST(PdfOutput, JobRemovesWhatKilledJobsLeftAndKeepsWhatLiveJobsHold) {
  pptest::TempDir dir;
  const std::string product = MakeProduct(dir, false);
  fs::create_directories(dir.file("tmp"));
  const std::string victim = dir.file("victim.txt");
  std::ofstream(victim) << "a file a link points at";
  const std::vector<std::string> dead = {".out.pdf.Dead01.part", ".out.pdf.zZ9aB0.part", "tmp/PD1A2B.tmp",
                                         "tmp/PD7.tmp"};
  const std::vector<std::string> kept = {".out.pdf.Dead1.part", ".out.pdf.Dead012.part", ".other.pdf.Dead01.part",
                                         "out.pdf.Dead01.part", "tmp/PD12345.tmp",       "tmp/PDbeef.tmp",
                                         "tmp/PD1A2B.tmp.bak",  "tmp/PDG1.tmp",          "tmp/XPD1.tmp"};
  for (const auto& name : dead) std::ofstream(dir.file(name)) << "left by a killed job";
  for (const auto& name : kept) std::ofstream(dir.file(name)) << "not ours";
  HeldFile live_part(dir.file(".out.pdf.Live01.part"));
  HeldFile live_temp(dir.file("tmp/PDBEEF.tmp"));
  ASSERT_EQ(symlink(victim.c_str(), dir.file("tmp/PD2.tmp").c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), dir.file(".out.pdf.Link01.part").c_str()), 0);
  // Another user's file stays where this user may not decide for it (only root can make one).
  std::ofstream(dir.file("tmp/PD3.tmp")) << "another user's";
  const bool foreign = chown(dir.file("tmp/PD3.tmp").c_str(), 65534, 65534) == 0;

  const auto run = RunJob(dir, product, pptest::SourcePath("samples/two_pages.job"));
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  for (const auto& name : dead) EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file(name)))) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir.file(name))) << name;
  EXPECT_TRUE(fs::exists(dir.file(".out.pdf.Live01.part")));
  EXPECT_TRUE(fs::exists(dir.file("tmp/PDBEEF.tmp")));
  EXPECT_TRUE(fs::is_symlink(dir.file("tmp/PD2.tmp")));
  EXPECT_TRUE(fs::is_symlink(dir.file(".out.pdf.Link01.part")));
  EXPECT_EQ(pptest::ReadFileBytes(victim), "a file a link points at");
  EXPECT_EQ(fs::exists(dir.file("tmp/PD3.tmp")), foreign);
}

// Without a chosen settings name an installed product's Settings folder is no settings
// file: the job gets the defaults, among them compression and the open action.
TEST(PdfOutput, SettingsFolderWithoutANameGivesTheDefaults) {
  pptest::TempDir dir;
  const std::string product = MakeProduct(dir, false);
  fs::create_directories(product + "Settings");
  fs::create_directories(product + "CustomSettings");
  const auto run = RunJob(dir, product, pptest::SourcePath("samples/two_pages.job"));
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  // The open action shows the first page whole; content streams are compressed.
  EXPECT_EQ(Pikepdf(run.pdf, "a=p.Root.OpenAction\nc=p.pages[0].obj.Contents\n"
                             "c=c[0] if isinstance(c,pikepdf.Array) else c\n"
                             "print(p.pages[0].obj.objgen==a[0].objgen, a[1], '/FlateDecode' in repr(c.Filter))"),
            "True /Fit True\n");
}

// The open action of the settings names its page and view in the output.
TEST(PdfOutput, OpenActionNamesItsPageAndView) {
  pptest::TempDir dir;
  const std::string product = MakeProduct(dir, false);
  fs::create_directories(product + "Settings");
  drivertest::CurrentSettingsWriter w;
  w.Int(0x1BC, 2);  // page 2
  w.Int(0x1C0, 2);  // FitH
  drivertest::WriteFile(product + "Settings/job.set", w.Bytes());
  const std::string text = pptest::ReadFileBytes(pptest::SourcePath("samples/two_pages.job"));
  std::string with_settings = text;
  with_settings.insert(with_settings.find("printer default\n") + 16, "settings job.set\n");
  const auto run = RunJob(dir, product, WriteJob(dir, "open.job", with_settings));
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  EXPECT_EQ(Pikepdf(run.pdf, "a=p.Root.OpenAction\n"
                             "print([i for i,pg in enumerate(p.pages) if pg.obj.objgen==a[0].objgen], a[1])"),
            "[1] /FitH\n");
}

TEST(PdfOutput, CancelledSaveDialogLeavesNoLogAndNoFile) {
  pptest::TempDir dir;
  const std::string product = MakeProduct(dir, false);
  const std::string answers = dir.file("answers.txt");
  std::ofstream(answers) << "dialog-cancel\n";
  const auto run = RunJob(dir, product, pptest::SourcePath("samples/two_pages.job"),
                          {{"PDF_AUTO", "0"}, {"PP_UI_ANSWERS", answers}});
  EXPECT_EQ(run.result.exit_code, 1);
  EXPECT_NE(run.result.out.find("DrvStartDoc -> 0"), std::string::npos) << run.result.out;
  EXPECT_FALSE(pptest::FileExists(product + "log/ZOZUVODedaved.log"));
  EXPECT_FALSE(pptest::FileExists(run.pdf));
  EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
}

constexpr const char* kOnePage = "startpage\nbrush 3366CC\nrect 600 600 1800 1800\nsendpage\n";

// An application printing twice on one device context, and one that enables a second
// device while the first holds a document: each document becomes its own valid PDF.
TEST(PdfOutput, EachDocumentOfADeviceBecomesItsOwnPdf) {
  const std::string twice_on_one_device = std::string("printer default\nenable\nstartdoc First\n") + kOnePage +
                                          "enddoc\nstartdoc Second\n" + kOnePage + "enddoc\ndisable\n";
  const std::string second_enable = std::string("printer default\nenable\nstartdoc First\n") + kOnePage +
                                    "enddoc\nenable\nstartdoc Second\n" + kOnePage + "enddoc\ndisable\n";
  for (const std::string& text : {twice_on_one_device, second_enable}) {
    pptest::TempDir dir;
    const auto run = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, "two.job", text), {{"PDF_COUNT", "1"}});
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    for (const char* name : {"out_001.pdf", "out_002.pdf"}) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(pptest::FileExists(dir.file(name))) << run.result.out;
      pptest::ExpectValidPdf(dir.file(name));
      EXPECT_NE(PdfInfo(dir.file(name)).find("Pages:           1"), std::string::npos);
    }
  }
}

// Document names with dots that are no extension keep their whole name in the proposed
// file, so two invoices give two files; a later document of the run put at an earlier
// one's file (one name twice, or every document sent to one file by a count of 0) is said
// in a line of its own naming the file, and so is a document other than the last put at
// a file that was there before the run (the last says it on the run's last line).
TEST(PdfOutput, DottedDocumentNamesGiveFilesOfTheirOwnAndAReplacedFileIsSaid) {
  constexpr const char* kByThisRun = "which an earlier document of this run wrote";
  constexpr const char* kBeforeTheRun = "a file that was there before this run";
  struct Case {
    const char* name;
    std::vector<std::string> documents;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> files;  // in the documents folder, or beside PDF_FOLDER
    std::vector<std::pair<std::string, const char*>> replaced;  // the files said to be replaced, in order
    std::vector<std::string> before;                            // files there before the run
  } cases[] = {
      {"names through the save dialog",
       {"Invoice No. 42", "Invoice No. 43", "Minutes 16.12.2026", "Report v1.2 final", "report.doc", "Untitled",
        "notes.xlsx"},
       {{"PDF_AUTO", "0"}},
       {"Invoice No. 42.pdf", "Invoice No. 43.pdf", "Minutes 16.12.2026.pdf", "Report v1.2 final.pdf",
        "report.pdf", "Untitled.pdf", "notes.pdf"},
       {},
       {}},
      {"one name twice through the save dialog",
       {"report.doc", "Invoice No. 42", "report.doc"},
       {{"PDF_AUTO", "0"}},
       {"report.pdf", "Invoice No. 42.pdf"},
       {{"report.pdf", kByThisRun}},
       {}},
      {"every document to one file", {"Invoice No. 42", "Invoice No. 43", "Invoice No. 44"}, {}, {"out.pdf"},
       {{"out.pdf", kByThisRun}, {"out.pdf", kByThisRun}},
       {}},
      {"numbered files", {"Invoice No. 42", "Invoice No. 42"}, {{"PDF_COUNT", "1"}}, {"out_001.pdf", "out_002.pdf"},
       {},
       {}},
      // A second run of the same count, as a daily report that keeps its name.
      {"numbered files over an earlier run's",
       {"Invoice No. 42", "Invoice No. 42", "Invoice No. 42"},
       {{"PDF_COUNT", "1"}},
       {"out_001.pdf", "out_002.pdf", "out_003.pdf"},
       {{"out_001.pdf", kBeforeTheRun}, {"out_002.pdf", kBeforeTheRun}},
       {"out_001.pdf", "out_002.pdf", "out_003.pdf"}},
      {"every document to one file that was there", {"Invoice No. 42", "Invoice No. 43"}, {}, {"out.pdf"},
       {{"out.pdf", kBeforeTheRun}, {"out.pdf", kByThisRun}}, {"out.pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const std::string documents = dir.file("Documents");
    std::vector<std::pair<std::string, std::string>> env = c.env;
    env.emplace_back("PP_DOCUMENTS_DIR", documents);
    const bool dialog = !c.env.empty() && c.env[0].second == "0";
    const auto path_of = [&](const std::string& file) { return dialog ? documents + "/" + file : dir.file(file); };
    std::string text = "printer default\nenable\n";
    for (const std::string& document : c.documents) text += "startdoc " + document + "\n" + kOnePage + "enddoc\n";
    for (const std::string& file : c.before) std::ofstream(path_of(file)) << "yesterday's report";
    const auto run = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, "names.job", text + "disable\n"), env);
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    for (const std::string& file : c.files) {
      SCOPED_TRACE(file);
      ASSERT_TRUE(pptest::FileExists(path_of(file))) << run.result.out;
      pptest::ExpectValidPdf(path_of(file));
    }
    if (dialog) {
      EXPECT_EQ(Names(documents).size(), c.files.size());
    }
    std::vector<std::string> said;
    for (const std::string& line : Lines(run.result.out))
      if (line.starts_with("printjob: replaced ")) said.push_back(line);
    std::vector<std::string> expected;
    for (const auto& [file, why] : c.replaced) expected.push_back("printjob: replaced " + path_of(file) + ", " + why);
    EXPECT_EQ(said, expected) << run.result.out;
    // The last document (here the last file's) took the place of a file from before the
    // run, which the last line says.
    if (!c.before.empty())
      EXPECT_EQ(Lines(run.result.out).back(),
                "printjob: wrote " + path_of(c.files.back()) + " (an earlier file of that name was replaced)");
  }
}

// A wide dashed pen's dashes and gaps grow with its width, and the gaps stay open
// whatever its caps: on a stroke along a row, the middle of the first dash is the pen's
// colour and the middle of the gap after it the page's.
TEST(PdfOutput, WideDashedPensShowTheirGaps) {
  struct Case {
    const char* pen;
    int dash_middle, gap_middle;  // pixels from the stroke's start
  } cases[] = {
      // A width of 30: dash 3 widths, gap 1, the caps' share moved from dash to gap.
      {"pen 006400 30 dash", 30, 90},
      {"pen 006400 30 dash square-cap", 30, 90},
      {"pen 006400 30 dash flat-cap", 45, 105},
      {"pen 006400 30 dashdot", 30, 90},
      {"pen 006400 60 dashdotdot flat-cap", 90, 210},
      {"pen 006400 30 dot", 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pen);
    pptest::TempDir dir;
    const std::string text = std::string("printer default\nenable\nstartdoc Dashes\nstartpage\n") + c.pen +
                             "\nmove 600 1000\nline 3000 1000\nstroke\nsendpage\nenddoc\ndisable\n";
    const auto run = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, "dashes.job", text));
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
    pptest::ExpectValidPdf(run.pdf);
    EXPECT_EQ(PixelAt(run.pdf, 1, 600 + c.dash_middle, 1000), "006400");
    EXPECT_EQ(PixelAt(run.pdf, 1, 600 + c.gap_middle, 1000), "FFFFFF");
  }
}

// A restore escape without a save is logged and ignored; the rest of the job and its
// file are unharmed.
TEST(PdfOutput, RestoreEscapeWithoutSaveIsIgnored) {
  pptest::TempDir dir;
  const std::string text = std::string("printer default\nenable\nstartdoc Restore\nstartpage\n") +
                           "escape 4097 01 00\nbrush 3366CC\nrect 600 600 1800 1800\nsendpage\nenddoc\ndisable\n";
  const auto run = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, "restore.job", text));
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  EXPECT_NE(run.result.out.find("5: DrvEscape 4097 -> 1"), std::string::npos) << run.result.out;
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  EXPECT_EQ(PixelAt(run.pdf, 1, 1200, 1200), "3366CC");
  EXPECT_NE(run.log.find("CLIP_TO_PATH restore without save ignored"), std::string::npos) << run.log;
}

// Draw escapes: the PostScript pass-through opens the clip it is given, the ignore
// escape closes it, the support query answers for the draw escapes only.
TEST(PdfOutput, DrawEscapesOpenAndCloseTheirClip) {
  pptest::TempDir dir;
  const std::string text = std::string("printer default\nenable\nstartdoc Draw\nstartpage\n") +
                           "clip rect 600 600 1200 1200\ndrawescape 4115 00 00\nclip none\n"
                           "brush 3366CC\nrect 300 300 1500 1500\ndrawescape 38\n"
                           "rect 1600 1600 1800 1800\n"
                           "drawescape 8 14 10\ndrawescape 8 00 10\ndrawescape 8\ndrawescape 4096\n"
                           "sendpage\nenddoc\ndisable\n";
  const auto run = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, "draw.job", text));
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  for (const char* line : {"6: DrvDrawEscape 4115 -> 1", "10: DrvDrawEscape 38 -> 1",
                           "12: DrvDrawEscape 8 -> 1", "13: DrvDrawEscape 8 -> 0",
                           "14: DrvDrawEscape 8 -> 0", "15: DrvDrawEscape 4096 -> 0"})
    EXPECT_NE(run.result.out.find(line), std::string::npos) << line << "\n" << run.result.out;
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  EXPECT_EQ(PixelAt(run.pdf, 1, 900, 900), "3366CC");    // inside the pass-through's clip
  EXPECT_EQ(PixelAt(run.pdf, 1, 400, 400), "FFFFFF");    // the same fill outside it
  EXPECT_EQ(PixelAt(run.pdf, 1, 1700, 1700), "3366CC");  // after the clip was closed
}

// Values no PDF holds (a pen 1e30 pixels wide, coordinates beyond the engine's range)
// fail their statements clearly; the document is still written, and valid.
TEST(PdfOutput, ExtremeNumbersFailClearly) {
  pptest::TempDir dir;
  const std::string text = std::string("printer default\nenable\nstartdoc Extreme\nstartpage\n") +
                           "pen 000000 1e30 solid\nmove 600 600\nline 1200 1200\nstroke\n"
                           "move 1e12 600\nrect 0 0 99999999999 10\nsendpage\nenddoc\ndisable\n";
  const auto run = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, "extreme.job", text));
  EXPECT_EQ(run.result.exit_code, 1) << run.result.out;
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
}

}  // namespace
