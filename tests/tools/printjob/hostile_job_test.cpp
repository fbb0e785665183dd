// Hostile and careless jobs played through the driver: a drawing call the driver cannot
// draw is left out and its hook fails, hooks out of order are refused, and in every case
// the document keeps its other pages, stays valid and leaves no temporary file.
#include <fcntl.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "job_runner.h"
#include "pdf_check.h"
#include "process.h"
#include "second_user.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using jobtest::MakeProduct;
using jobtest::PixelAt;
using jobtest::RunJob;

const std::string kRaster = PP_SOURCE_DIR "/samples/raster/";
const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int PageCount(const std::string& pdf) {
  const std::string info = pptest::RunCommand({"pdfinfo", pdf}).out;
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

std::string WriteJob(const pptest::TempDir& dir, const std::string& text) {
  const std::string path = dir.file("job.job");
  std::ofstream(path) << text;
  return path;
}

// A first page with a blue square, then a page holding the statements under test and a
// square of its own.
std::string TwoPages(const std::string& second) {
  return "printer default\nenable\nstartdoc Hostile\nstartpage\nbrush 3366CC\nrect 600 600 1800 1800\n"
         "sendpage\nstartpage\n" + second + "\nbrush CC6633\nrect 2400 600 3000 1200\nsendpage\nenddoc\ndisable\n";
}

// The two-page job around `second`, played by a product of its own in `dir`.
jobtest::JobRun PlayTwoPages(const pptest::TempDir& dir, const std::string& second) {
  return RunJob(dir, MakeProduct(dir, false), WriteJob(dir, TwoPages(second)));
}

void ExpectPagesKept(const pptest::TempDir& dir, const jobtest::JobRun& run, int pages) {
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  EXPECT_EQ(PageCount(run.pdf), pages);
  EXPECT_EQ(PixelAt(run.pdf, 1, 1200, 1200), "3366CC");
  EXPECT_EQ(PixelAt(run.pdf, pages, 2700, 900), "CC6633");
  EXPECT_TRUE(fs::is_empty(dir.file("tmp"))) << run.result.out;
}

// Numbers at the ends of the 32-bit range and beyond what a PDF holds: what can be drawn
// is, the rest is left out with its hook failing, and the document keeps both pages.
TEST(HostileJobs, ExtremeDrawingKeepsTheDocumentAndItsPages) {
  struct Case {
    const char* name;
    std::string statements;
    bool drawn;  // every statement's hook succeeds
  } cases[] = {
      {"stretch across the whole range", "bitmap " + kRaster + "photo24.bmp 2147483647 0 -2147483648 2", true},
      {"blend across the whole range", "alphablend " + kRaster + "photo24.bmp 2147483647 0 -2147483648 2 128", true},
      {"pattern brush across the whole range",
       "brush pattern " + kRaster + "brush8.bmp\nrect -2147483648 0 2147483647 10", true},
      {"pattern brush far beyond the page", "brush pattern " + kRaster + "brush8.bmp\nrect 0 0 1000000 1000", true},
      {"gradients reaching both ends of the range",
       "gradient triangle -2147483648 3000 FF0000 2147483647 3000 00FF00 0 3100 0000FF\n"
       "gradient rect-h -2147483648 3200 FF0000 2147483647 3300 0000FF",
       true},
      {"font of 1e30 pixels", "font " + kFont + " 1e30\ntext 600 600 Huge", false},
      {"face the font service does not list",
       "font /usr/share/groff/1.22.4/font/devps/freeeuro.pfa 100\ntext 600 600 Euro", true},
      {"pen of 1e30 pixels", "pen 000000 1e30\nmove 600 600\nline 1200 1200\nstroke", false},
      {"pen of infinite width", "pen 000000 inf\nmove 600 600\nline 1200 1200\nstroke", false},
      {"pen of no number", "pen 000000 nan\nmove 600 600\nline 1200 1200\nstroke", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const auto run = PlayTwoPages(dir, c.statements);
    EXPECT_EQ(run.result.exit_code, c.drawn ? 0 : 1) << run.result.out;
    ExpectPagesKept(dir, run, 2);
  }
}

// The size of the shaded area and the number of clip rectangles of the gradient cases.
// The test runs a small area; PP_HOSTILE_GRADIENT="width height rectangles" (for example
// "4961 7016 100000", the whole page) runs the same cases at any size by hand.
struct GradientSize {
  int width = 1600, height = 1600, rects = 1600;
};

GradientSize GradientSizeFromEnvironment() {
  GradientSize size;
  if (const char* text = std::getenv("PP_HOSTILE_GRADIENT")) {
    std::istringstream in(text);
    GradientSize asked;
    if (in >> asked.width >> asked.height >> asked.rects && asked.width > 0 && asked.height > 0 && asked.rects > 0)
      size = asked;
  }
  return size;
}

// A grid of square clip rectangles over the area, `rects` of them or a few more; the
// centre of the first lies inside, the point between the first two outside.
struct ClipGrid {
  int pitch_x = 0, pitch_y = 0, side = 0;
  std::string statement;
};

ClipGrid MakeClipGrid(const GradientSize& size) {
  ClipGrid grid;
  const int columns = std::max(1, int(std::ceil(std::sqrt(double(size.rects) * size.width / size.height))));
  const int rows = (size.rects + columns - 1) / columns;
  grid.pitch_x = std::max(3, size.width / columns);
  grid.pitch_y = std::max(3, size.height / rows);
  grid.side = std::max(2, std::min(grid.pitch_x, grid.pitch_y) * 2 / 3);
  std::ostringstream out;
  out << "clip rect";
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const int x = c * grid.pitch_x, y = r * grid.pitch_y;
      out << ' ' << x << ' ' << y << ' ' << x + grid.side << ' ' << y + grid.side;
    }
  grid.statement = out.str();
  return grid;
}

bool Reddish(const std::string& rgb) {
  if (rgb.size() != 6) return false;
  const int r = std::stoi(rgb.substr(0, 2), nullptr, 16), b = std::stoi(rgb.substr(4, 2), nullptr, 16);
  return r > 0x90 && b < 0x60;
}

// A gradient over the whole area, alone or under a clip of many rectangles, costs the
// pixels it shades: the page is written with the gradient where the clip lets it show.
TEST(HostileJobs, LargeGradientsAloneAndUnderManyClipRectanglesAreDrawn) {
  const GradientSize size = GradientSizeFromEnvironment();
  const ClipGrid grid = MakeClipGrid(size);
  const std::string w = std::to_string(size.width), h = std::to_string(size.height);
  struct Case {
    const char* name;
    std::string statements;
    int inside_x, inside_y;  // a pixel showing the red end of the gradient
    int outside_x, outside_y;  // a pixel left white, or -1
  } cases[] = {
      {"triangle over the area", "gradient triangle 0 0 FF0000 " + w + " 0 FF0000 0 " + h + " 0000FF", 4, 4, -1, -1},
      {"rectangle under many clip rectangles",
       grid.statement + "\ngradient rect-h 0 0 FF0000 " + w + " " + h + " 0000FF\nclip none", grid.side / 2,
       grid.side / 2, grid.side + (grid.pitch_x - grid.side) / 2, grid.side / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const auto run = PlayTwoPages(dir, c.statements);
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    ExpectPagesKept(dir, run, 2);
    EXPECT_TRUE(Reddish(PixelAt(run.pdf, 2, c.inside_x, c.inside_y))) << PixelAt(run.pdf, 2, c.inside_x, c.inside_y);
    if (c.outside_x >= 0) {
      EXPECT_EQ(PixelAt(run.pdf, 2, c.outside_x, c.outside_y), "FFFFFF");
    }
  }
}

// Paletted bitmaps with raster operations that combine the source, the brush and the
// page: every step's image is written, the hook succeeds and the page is kept.
TEST(HostileJobs, PalettedBitmapsWithMixedRasterOperationsAreWritten) {
  for (const char* rop : {"1234", "CC66", "3434", "1212", "3412"})
    for (const char* bitmap : {"logo8.bmp 600 2400 648 2448", "stripes4.bmp 600 2400 632 2432"}) {
      SCOPED_TRACE(std::string(rop) + " " + bitmap);
      pptest::TempDir dir;
      const std::string statements = "brush 00A000\nbitmap " + kRaster + bitmap + " rop " + rop;
      const auto run = PlayTwoPages(dir, statements);
      EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
      ExpectPagesKept(dir, run, 2);
    }
}

// A job with hooks out of order, the hook refused and the pages the document keeps.
struct OutOfOrderCase {
  const char* name;
  std::string text;
  std::string refused;
  int pages;
  int exit_code = 1;  // an escape's result is an answer, not a failed statement
};

const std::string kFirstPage =
    "printer default\nenable\nstartdoc First\nstartpage\nbrush 3366CC\nrect 600 600 1800 1800\n";
const std::string kLastPageAndEnd = "startpage\nbrush CC6633\nrect 2400 600 3000 1200\nsendpage\nenddoc\n";

void ExpectRefusedAndPagesKept(const OutOfOrderCase& c) {
  SCOPED_TRACE(c.name);
  pptest::TempDir dir;
  const auto run = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, c.text));
  EXPECT_EQ(run.result.exit_code, c.exit_code) << run.result.out;
  EXPECT_NE(run.result.out.find(c.refused), std::string::npos) << run.result.out;
  ExpectPagesKept(dir, run, c.pages);
}

// Hooks out of order are refused; the open document and the pages sent go on.
TEST(HostileJobs, OutOfOrderHooksAreRefusedAndThePagesKept) {
  const std::string& start = kFirstPage;
  const std::string end = kLastPageAndEnd + "disable\n";
  const OutOfOrderCase cases[] = {
      {"a document started inside the open one", start + "sendpage\nstartdoc Second\n" + end,
       "8: DrvStartDoc -> 0", 2},
      {"a document started inside an open page", start + "startdoc Second\nsendpage\n" + end,
       "7: DrvStartDoc -> 0", 2},
      {"a page sent without one begun", start + "sendpage\nsendpage\n" + end, "8: DrvSendPage -> 0", 2},
      {"a page begun inside the open page", start + "startpage\nsendpage\n" + end, "7: DrvStartPage -> 0", 2},
  };
  for (const OutOfOrderCase& c : cases) ExpectRefusedAndPagesKept(c);
}

// A drawing call between two pages is refused; the page before and the page after are
// kept as drawn.
TEST(HostileJobs, DrawingBetweenPagesIsRefusedAndThePagesKept) {
  const std::string start = kFirstPage + "sendpage\n";
  const std::string end = kLastPageAndEnd + "disable\n";
  const OutOfOrderCase cases[] = {
      {"a fill", start + "rect 600 600 1200 1200\n" + end, "8: DrvPaint -> 0", 2},
      {"a bitmap copied", start + "copybits " + kRaster + "photo24.bmp 600 600\n" + end, "8: DrvCopyBits -> 0", 2},
      {"text", start + "font " + kFont + " 100\ntext 600 600 Between\n" + end, "9: DrvTextOut -> 0", 2},
      {"a stroke", start + "pen 000000 4\nmove 600 600\nline 1200 1200\nstroke\n" + end, "11: DrvStrokePath -> 0",
       2},
      {"a clip saved", start + "escape 4097 00 00\n" + end, "8: DrvEscape 4097 -> 0", 2, 0},
  };
  for (const OutOfOrderCase& c : cases) ExpectRefusedAndPagesKept(c);
}

// Any call after the document's end is refused; the finished document is kept.
TEST(HostileJobs, CallsAfterTheDocumentsEndAreRefusedAndThePagesKept) {
  const std::string start = kFirstPage + "sendpage\n" + kLastPageAndEnd;
  const OutOfOrderCase cases[] = {
      {"a fill", start + "rect 600 600 1200 1200\ndisable\n", "13: DrvPaint -> 0", 2},
      {"a bitmap copied", start + "copybits " + kRaster + "photo24.bmp 600 600\ndisable\n", "13: DrvCopyBits -> 0",
       2},
      {"text", start + "font " + kFont + " 100\ntext 600 600 After\ndisable\n", "14: DrvTextOut -> 0", 2},
      {"a page started, drawn and sent", start + "startpage\nrect 600 600 1200 1200\nsendpage\ndisable\n",
       "13: DrvStartPage -> 0", 2},
      {"a page sent", start + "sendpage\ndisable\n", "13: DrvSendPage -> 0", 2},
      {"the document ended again", start + "enddoc\ndisable\n", "13: DrvEndDoc -> 0", 2},
  };
  for (const OutOfOrderCase& c : cases) ExpectRefusedAndPagesKept(c);
}

// A page started but never sent does not cost the document: at the document's end one
// that holds drawing is ended and kept, one that holds nothing is dropped, and success
// is reported for the document written.
TEST(HostileJobs, PageNeverSentIsKeptWithItsDrawingOrDropped) {
  const std::string start =
      "printer default\nenable\nstartdoc Unsent\nstartpage\nbrush 3366CC\nrect 600 600 1800 1800\nsendpage\n";
  const std::string drawn = start + "startpage\nbrush CC6633\nrect 2400 600 3000 1200\n";
  struct Case {
    const char* name;
    std::string text;
    int pages;
    int exit_code;  // 1 where a hook of the job is refused
  } cases[] = {
      {"a fill", drawn + "enddoc\ndisable\n", 2, 0},
      {"a fill and a page begun inside it", drawn + "startpage\nenddoc\ndisable\n", 2, 1},
      {"a fill and a bitmap", drawn + "bitmap " + kRaster + "photo24.bmp 300 3000 460 3096\nenddoc\ndisable\n", 2, 0},
      {"nothing drawn", start + "startpage\nenddoc\ndisable\n", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const auto run = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, c.text));
    EXPECT_EQ(run.result.exit_code, c.exit_code) << run.result.out;
    ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
    pptest::ExpectValidPdf(run.pdf);
    EXPECT_EQ(PageCount(run.pdf), c.pages);
    EXPECT_EQ(PixelAt(run.pdf, 1, 1200, 1200), "3366CC");
    if (c.pages == 2) {
      EXPECT_EQ(PixelAt(run.pdf, 2, 2700, 900), "CC6633");
    }
    // The report agrees with the exit status: a refused hook is the run's failure.
    if (c.exit_code == 0) {
      EXPECT_NE(run.ini.find("ErrCode=5004"), std::string::npos) << run.ini;
    } else {
      EXPECT_NE(run.ini.find("ErrCode=5003\nErrInfo=document 1 \"Unsent\": 11: DrvStartPage -> 0"), std::string::npos)
          << run.ini;
    }
    EXPECT_TRUE(fs::is_empty(dir.file("tmp"))) << run.result.out;
  }
}

// ---- Other users on the machine: shared folders, links and names another user holds. ----

// A folder everybody may write in, sticky as /tmp is, in the test's folder; the test's
// folder is opened for the second user to pass through.
std::string MakeSharedFolder(const pptest::TempDir& dir) {
  chmod(dir.path().c_str(), 0755);
  const std::string shared = dir.file("shared");
  fs::create_directories(shared);
  chmod(shared.c_str(), 01777);
  return shared;
}

// A folder of the victim (the test's own user) with the files the job must not touch.
struct VictimFolder {
  std::string path;
  std::map<std::string, std::string> files;
  explicit VictimFolder(const pptest::TempDir& dir) : path(dir.file("victim")) { fs::create_directories(path); }
  void Add(const std::string& name, const std::string& text) {
    std::ofstream(path + "/" + name) << text;
    files[name] = text;
  }
  void ExpectUntouched() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) names.insert(entry.path().filename().string());
    std::set<std::string> expected;
    for (const auto& [name, text] : files) {
      expected.insert(name);
      EXPECT_EQ(pptest::ReadFileBytes(path + "/" + name), text) << name;
    }
    EXPECT_EQ(names, expected);
  }
};

std::string LastLine(const std::string& out) {
  const std::vector<std::string> lines = jobtest::Lines(out);
  return lines.empty() ? "" : lines.back();
}

const std::string kOnePageJob = TwoPages("brush 808080\nrect 600 2400 1200 3000");

// A link another user put in a shared sticky folder is not followed, whoever prints: the
// document start fails, the victim's files and folders stay as they were (no file is
// replaced, made through a dangling link or removed by the sweep of leftovers), and the
// link stays. As the kernel's protected_symlinks rule has it, whatever the system's setting.
TEST(HostileJobs, AnotherUsersLinkInASharedStickyFolderIsNotFollowed) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // in the shared folder, made in order
    std::string output;                                      // PDF_FOLDER below the shared folder
  } cases[] = {
      {"link to the victim's file", {{"out.pdf", "victim/mine.pdf"}}, "out"},
      {"link to a missing file of the victim", {{"out.pdf", "victim/new.pdf"}}, "out"},
      {"chain of links to a missing file", {{"hop.pdf", "victim/new.pdf"}, {"out.pdf", "hop.pdf"}}, "out"},
      {"link where the sweep would find an abandoned part", {{"report.pdf", "victim/report.pdf"}}, "report"},
      {"link to the victim's folder", {{"sub", "victim"}}, "sub/mine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const std::string shared = MakeSharedFolder(dir);
    VictimFolder victim(dir);
    victim.Add("mine.pdf", "the victim's own file");
    victim.Add(".report.pdf.Dead01.part", "left by the victim's killed job");
    for (const auto& [link, text] : c.links) {
      const std::string target = text.rfind("victim", 0) == 0 ? dir.file(text) : text;
      ASSERT_EQ(symlink(target.c_str(), (shared + "/" + link).c_str()), 0);
      other.Own(shared + "/" + link);
    }
    const auto run = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, kOnePageJob),
                            {{"PDF_FOLDER", shared + "/" + c.output}});
    EXPECT_EQ(run.result.exit_code, 1) << run.result.out;
    EXPECT_NE(run.result.out.find("DrvStartDoc -> 0"), std::string::npos) << run.result.out;
    EXPECT_NE(run.result.out.find(shared + "/" + c.links.back().first +
                                  " is another user's link (" + std::string(getpwuid(other.uid())->pw_name) + "'s) in a shared sticky folder)"),
              std::string::npos)
        << run.result.out;
    EXPECT_EQ(LastLine(run.result.out), "printjob: no PDF written") << run.result.out;
    EXPECT_NE(run.ini.find("ErrCode=3001"), std::string::npos) << run.ini;
    victim.ExpectUntouched();
    for (const auto& [link, text] : c.links) EXPECT_TRUE(fs::is_symlink(shared + "/" + link)) << link;
  }
}

// A link of the printing user, or of the shared folder's owner, is followed as before.
TEST(HostileJobs, OwnAndTheFolderOwnersLinksInASharedStickyFolderAreFollowed) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  struct Case {
    const char* name;
    bool link_of_other;   // the link is the second user's, else the folder owner's
    bool printed_by_other;
  } cases[] = {
      {"the printing user's own link", false, false},
      {"the second user's own link", true, true},
      {"the folder owner's link, printed by the second user", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const std::string shared = MakeSharedFolder(dir);
    const std::string home = dir.file("home");
    fs::create_directories(home + "/work");
    fs::create_directories(home + "/tmp");
    const std::string target = home + "/linked.pdf";
    ASSERT_EQ(symlink(target.c_str(), (shared + "/out.pdf").c_str()), 0);
    if (c.link_of_other) other.Own(shared + "/out.pdf");
    const std::string product = MakeProduct(dir, false);
    pptest::CommandResult result;
    if (c.printed_by_other) {
      for (const std::string& path : {home, home + "/work", home + "/tmp", product + "log"}) other.Own(path);
      std::ofstream(dir.file("job.job")) << kOnePageJob;
      result = other.Run(home, {product + "printjob", "--product", product, "--work", home + "/work", dir.file("job.job")},
                         {{"PP_REGISTRY_FILE", home + "/registry.txt"}, {"PDF_AUTO", "1"},
                          {"PDF_FOLDER", shared + "/out"}, {"PDF_COUNT", "0"}, {"TMPDIR", home + "/tmp"},
                          {"PP_SHELL_OPEN", "0"}, {"HOME", home}});
    } else {
      result = RunJob(dir, product, WriteJob(dir, kOnePageJob), {{"PDF_FOLDER", shared + "/out"}}).result;
    }
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(LastLine(result.out), "printjob: wrote " + shared + "/out.pdf") << result.out;
    EXPECT_TRUE(fs::is_symlink(shared + "/out.pdf"));
    ASSERT_TRUE(pptest::FileExists(target)) << result.out;
    pptest::ExpectValidPdf(target);
  }
}

// A file of another user in a shared sticky folder, which the system would not let the
// printing user replace, is refused when the document starts, whatever its mode: nothing of
// the job is played into a file that cannot be put in place. The start says why, naming
// the owner and the mode; the automation file has the refusal; the other user's file stays
// as it was and nothing of the job is left beside it.
TEST(HostileJobs, AnotherUsersFileInASharedStickyFolderIsRefusedAtTheStartWhateverItsMode) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  for (const mode_t mode : {mode_t(0644), mode_t(0666)}) {
    SCOPED_TRACE(mode);
    pptest::TempDir dir;
    const std::string shared = MakeSharedFolder(dir);
    const std::string theirs = shared + "/out.pdf";
    std::ofstream(theirs) << "the first user's file";
    chmod(theirs.c_str(), mode);
    const std::string home = dir.file("home");
    fs::create_directories(home + "/work");
    fs::create_directories(home + "/tmp");
    const std::string product = MakeProduct(dir, false);
    for (const std::string& path : {home, home + "/work", home + "/tmp", product + "log"}) other.Own(path);
    std::ofstream(dir.file("job.job")) << kOnePageJob;
    const auto result =
        other.Run(home, {product + "printjob", "--product", product, "--work", home + "/work", dir.file("job.job")},
                  {{"PP_REGISTRY_FILE", home + "/registry.txt"}, {"PDF_AUTO", "1"}, {"PDF_FOLDER", shared + "/out"},
                   {"PDF_COUNT", "0"}, {"PDF_INI", home + "/auto.ini"}, {"TMPDIR", home + "/tmp"},
                   {"PP_SHELL_OPEN", "0"}, {"HOME", home}});
    char octal[8];
    std::snprintf(octal, sizeof octal, "%03o", unsigned(mode));
    const std::string why = "the PDF cannot be made at " + theirs + ": " + theirs + " is another user's file (root's, mode " +
                            octal + ") in a sticky folder, where this user may neither replace nor write it; choose a "
                                    "name of your own";
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("DrvStartDoc -> 0 (" + why + ")"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("DrvSendPage -> 1"), std::string::npos) << result.out;
    EXPECT_EQ(LastLine(result.out), "printjob: no PDF written") << result.out;
    EXPECT_NE(pptest::ReadFileBytes(home + "/auto.ini").find("ErrCode=3001\nErrInfo=Error occured when trying OpenPdf: " +
                                                              why + "\n"),
              std::string::npos)
        << pptest::ReadFileBytes(home + "/auto.ini");
    EXPECT_EQ(pptest::ReadFileBytes(theirs), "the first user's file");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(shared)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"out.pdf"});
    EXPECT_TRUE(fs::is_empty(home + "/tmp"));
  }
}

// A TMPDIR the user cannot write in gives no work folder: printjob stops at once with a
// message naming TMPDIR and fails, and removes nothing, neither there nor where it runs.
TEST(HostileJobs, TemporaryFolderThatCannotBeWrittenStopsTheRunAndRemovesNothing) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  pptest::TempDir dir;
  chmod(dir.path().c_str(), 0755);
  const std::string closed = dir.file("closed"), here = dir.file("here");
  fs::create_directories(closed);
  fs::create_directories(here + "/folder");
  std::ofstream(closed + "/kept.txt") << "in TMPDIR";
  std::ofstream(here + "/mine.txt") << "in the folder the job runs in";
  std::ofstream(here + "/folder/deeper.txt") << "deeper";
  for (const std::string& path : {here, here + "/mine.txt", here + "/folder", here + "/folder/deeper.txt"})
    other.Own(path);
  std::ofstream(dir.file("job.job")) << kOnePageJob;
  for (const std::string& tmpdir : {closed, std::string("/")}) {
    SCOPED_TRACE(tmpdir);
    const auto result = other.Run(here, {PP_PRODUCT_DIR "/printjob", dir.file("job.job")},
                                  {{"TMPDIR", tmpdir}, {"PDF_AUTO", "1"}, {"PDF_FOLDER", here + "/out"},
                                   {"PDF_COUNT", "0"}, {"PP_SHELL_OPEN", "0"}, {"HOME", here}});
    EXPECT_EQ(result.exit_code, 2) << result.out << result.err;
    EXPECT_NE(result.err.find("TMPDIR"), std::string::npos) << result.err;
    EXPECT_EQ(pptest::ReadFileBytes(closed + "/kept.txt"), "in TMPDIR");
    EXPECT_EQ(pptest::ReadFileBytes(here + "/mine.txt"), "in the folder the job runs in");
    EXPECT_EQ(pptest::ReadFileBytes(here + "/folder/deeper.txt"), "deeper");
    EXPECT_FALSE(pptest::FileExists(here + "/out.pdf"));
  }
}

// The driver's log in the product folder is never followed as a link nor taken from
// another user or a live job; that job logs under its own name, printjob reports the PDF
// of this run alone, and the file at the shared name stays as it was.
TEST(HostileJobs, DriverLogOfAnotherRunIsNeitherFollowedNorTakenForThisRunsPath) {
  jobtest::SecondUser other;
  struct Case {
    const char* name;
    bool link;             // a link at the log's name, to the victim's file
    bool other_users;      // a file of the second user at the log's name
    bool live;             // a file a live job holds at the log's name
  } cases[] = {
      {"link to the victim's file", true, false, false},
      {"another user's log", false, true, false},
      {"a live job's log", false, false, true},
  };
  const std::string stale = "\nPDF file name is :\n/elsewhere/another-run.pdf\nProcess id is :\n1\nPDF file is in place";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.other_users && !other.missing().empty()) continue;
    pptest::TempDir dir;
    const std::string product = MakeProduct(dir, false);
    const std::string log = product + "log/ZOZUVODedaved.log";
    VictimFolder victim(dir);
    victim.Add("mine.txt", stale);
    int held = -1;
    if (c.link) {
      ASSERT_EQ(symlink((victim.path + "/mine.txt").c_str(), log.c_str()), 0);
    }
    if (!c.link) std::ofstream(log) << stale;
    if (c.other_users) other.Own(log);
    if (c.live) {
      held = open(log.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    }
    const auto run = RunJob(dir, product, WriteJob(dir, kOnePageJob));
    if (held >= 0) close(held);
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    EXPECT_EQ(LastLine(run.result.out), "printjob: wrote " + run.pdf) << run.result.out;
    pptest::ExpectValidPdf(run.pdf);
    victim.ExpectUntouched();
    if (c.link) {
      EXPECT_TRUE(fs::is_symlink(log));
    } else {
      EXPECT_EQ(pptest::ReadFileBytes(log), stale);
    }
  }
}

// A product folder whose log the user cannot write gives the run no log: printjob, which
// learns its PDF from the driver in its own process, still says where it is, and never
// the path an earlier run left there.
TEST(HostileJobs, ProductLogTheUserCannotWriteNamesNoOtherRunsPdf) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  pptest::TempDir dir;
  chmod(dir.path().c_str(), 0755);
  const std::string product = MakeProduct(dir, false);
  std::ofstream(product + "log/ZOZUVODedaved.log")
      << "\nPDF file name is :\n/elsewhere/another-run.pdf\nProcess id is :\n1\nPDF file is in place";
  const std::string home = dir.file("home");
  fs::create_directories(home + "/work");
  fs::create_directories(home + "/tmp");
  for (const std::string& path : {home, home + "/work", home + "/tmp"}) other.Own(path);
  std::ofstream(dir.file("job.job")) << kOnePageJob;
  const auto result =
      other.Run(home, {product + "printjob", "--product", product, "--work", home + "/work", dir.file("job.job")},
                {{"PP_REGISTRY_FILE", home + "/registry.txt"}, {"PDF_AUTO", "1"}, {"PDF_FOLDER", home + "/out"},
                 {"PDF_COUNT", "0"}, {"TMPDIR", home + "/tmp"}, {"PP_SHELL_OPEN", "0"}, {"HOME", home}});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(result.out.find("another-run.pdf"), std::string::npos) << result.out;
  EXPECT_EQ(LastLine(result.out), "printjob: wrote " + home + "/out.pdf") << result.out;
  pptest::ExpectValidPdf(home + "/out.pdf");
}

// Every "PD<hex>.tmp" name of the shared temporary folder taken by another user costs the
// job nothing: its temporary files are in a folder of its own, its bitmaps are drawn, and
// the other user's files stay.
TEST(HostileJobs, TemporaryNamesTakenInTheSharedFolderCostTheJobNothing) {
  jobtest::SecondUser other;
  if (!other.missing().empty()) GTEST_SKIP() << other.missing();
  pptest::TempDir dir;
  const std::string tmp = dir.file("tmp");
  fs::create_directories(tmp);
  char name[16];
  for (unsigned n = 1; n <= 0xFFFF; ++n) {
    std::snprintf(name, sizeof name, "PD%X.tmp", n);
    close(open((tmp + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    other.Own(tmp + "/" + name);
  }
  const auto run = RunJob(dir, MakeProduct(dir, false),
                          WriteJob(dir, TwoPages("bitmap " + kRaster + "photo24.bmp 600 2400 760 2496")));
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  EXPECT_EQ(PageCount(run.pdf), 2);
  const std::string images = pptest::RunCommand({"pdfimages", "-list", run.pdf}).out;
  EXPECT_GE(jobtest::Lines(images).size(), 3u) << images;  // a header of two lines and the bitmap
  size_t left = 0;
  for (const auto& entry : fs::directory_iterator(tmp)) left += entry.path().filename().string().rfind("PD", 0) == 0;
  EXPECT_EQ(left, 0xFFFFu);
}

// A failed statement does not hide the PDF: its path is printed whenever one was written,
// and the last line says when none was; a cancelled save dialog says so on the start it
// fails, counts the hooks that fail after it, and says so in the last line.
TEST(HostileJobs, LastLineSaysWhereThePdfWentOrThatNoneWasWritten) {
  pptest::TempDir dir;
  const std::string product = MakeProduct(dir, false);
  auto run = RunJob(dir, product, WriteJob(dir, TwoPages("nosuchstatement")));
  EXPECT_EQ(run.result.exit_code, 1) << run.result.out;
  EXPECT_EQ(LastLine(run.result.out), "printjob: wrote " + run.pdf) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  fs::remove(run.pdf);

  const std::string answers = dir.file("answers.txt");
  std::ofstream(answers) << "dialog-cancel\n";
  run = RunJob(dir, product, WriteJob(dir, kOnePageJob), {{"PDF_AUTO", "0"}, {"PP_UI_ANSWERS", answers}});
  EXPECT_EQ(run.result.exit_code, 1) << run.result.out;
  EXPECT_NE(run.result.out.find("3: DrvStartDoc -> 0 (save cancelled: no PDF written)"), std::string::npos)
      << run.result.out;
  EXPECT_EQ(run.result.out.find("6: DrvPaint"), std::string::npos) << run.result.out;
  EXPECT_NE(run.result.out.find("later statement(s) of the document that failed at line 3 failed too"),
            std::string::npos)
      << run.result.out;
  EXPECT_EQ(LastLine(run.result.out), "printjob: save cancelled: no PDF written") << run.result.out;
  EXPECT_FALSE(pptest::FileExists(run.pdf));
}

// A 2 x 2 bitmap of 24 bits a pixel in one colour.
void WriteSmallBmp(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
  std::string bytes = "BM";
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(char((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&](uint16_t v) {
    bytes.push_back(char(v & 0xFF));
    bytes.push_back(char(v >> 8));
  };
  u32(70), u32(0), u32(54);
  u32(40), u32(2), u32(2), u16(1), u16(24), u32(0), u32(16), u32(2835), u32(2835), u32(0), u32(0);
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 2; ++x) bytes += {char(b), char(g), char(r)};
    bytes += {'\0', '\0'};
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

// The user's own FIFO named as a bitmap is read only as far as the bitmap its headers
// describe reaches: a writer that sends the bitmap and then zeros without end costs the job
// nothing, and the job draws the bitmap.
TEST(HostileJobs, OwnFifoAtABitmapIsReadOnlyAsFarAsTheBitmapReaches) {
  pptest::TempDir dir;
  const std::string product = MakeProduct(dir, false);
  WriteSmallBmp(dir.file("small.bmp"), 200, 30, 40);
  const std::string bmp = pptest::ReadFileBytes(dir.file("small.bmp"));
  ASSERT_EQ(mkfifo(dir.file("fifo.bmp").c_str(), 0600), 0);
  const std::string job_file =
      WriteJob(dir, "printer default\nenable\nstartdoc Piped\nstartpage\nbitmap fifo.bmp 600 600 800 800\n"
                    "sendpage\nenddoc\ndisable\n");
  // The writer: the bitmap, then zeros until the reader is gone.
  const std::string fifo_path = dir.file("fifo.bmp");
  static const char kZeros[65536] = {};
  const pid_t writer = fork();
  if (writer == 0) {
    signal(SIGPIPE, SIG_IGN);
    const int fifo = open(fifo_path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fifo < 0 || write(fifo, bmp.data(), bmp.size()) != ssize_t(bmp.size())) _exit(1);
    while (write(fifo, kZeros, sizeof kZeros) > 0) {
    }
    _exit(0);
  }
  ASSERT_GT(writer, 0);
  const auto run = RunJob(dir, product, job_file);
  int status = 0;
  if (waitpid(writer, &status, WNOHANG) == 0) kill(writer, SIGKILL);
  waitpid(writer, &status, 0);
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  EXPECT_EQ(jobtest::Lines(pptest::RunCommand({"pdfimages", "-list", run.pdf}).out).size(), size_t(2 + 1));
}

// A job holding more temporary files than a process holds locks on keeps every one of them
// while another job's sweep of the same TMPDIR runs: the first job, held in the middle of
// its page, then finishes with every bitmap written.
TEST(HostileJobs, ManyTemporaryFilesOfALiveJobSurviveAnotherJobsSweep) {
  pptest::TempDir dir;
  const std::string product = MakeProduct(dir, false);
  std::string job = "printer default\nenable\nstartdoc Many\nstartpage\n";
  constexpr int kBitmaps = 600;
  for (int i = 0; i < kBitmaps; ++i) {
    const std::string bmp = dir.file("b" + std::to_string(i) + ".bmp");
    WriteSmallBmp(bmp, uint8_t(i & 0xFF), uint8_t(i >> 8), 77);
    const int x = 100 + (i % 40) * 8, y = 100 + (i / 40) * 8;
    job += "bitmap " + bmp + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 2) + " " +
           std::to_string(y + 2) + "\n";
  }
  job += "bitmap fifo.bmp 600 600 602 602\nsendpage\nenddoc\ndisable\n";
  ASSERT_EQ(mkfifo(dir.file("fifo.bmp").c_str(), 0600), 0);
  const std::string job_file = WriteJob(dir, job);
  const pid_t first = jobtest::StartJob(dir, product, job_file);
  ASSERT_GT(first, 0);
  // The first job waits in the last bitmap's open, its other bitmaps in temporary files.
  int fifo = -1, status = 0;
  while ((fifo = open(dir.file("fifo.bmp").c_str(), O_WRONLY | O_NONBLOCK)) < 0 && waitpid(first, &status, WNOHANG) == 0)
    usleep(10000);
  ASSERT_GE(fifo, 0) << "the job ended before its last bitmap: " << status;
  pptest::TempDir second_dir;
  const auto second = RunJob(second_dir, MakeProduct(second_dir, false), WriteJob(second_dir, kOnePageJob),
                             {{"TMPDIR", dir.file("tmp")}});
  EXPECT_EQ(second.result.exit_code, 0) << second.result.out;
  WriteSmallBmp(dir.file("last.bmp"), 1, 2, 3);
  const std::string last = pptest::ReadFileBytes(dir.file("last.bmp"));
  fcntl(fifo, F_SETFL, 0);
  ASSERT_EQ(write(fifo, last.data(), last.size()), ssize_t(last.size()));
  close(fifo);
  ASSERT_EQ(waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(pptest::FileExists(dir.file("out.pdf")));
  pptest::ExpectValidPdf(dir.file("out.pdf"));
  const std::vector<std::string> images = jobtest::Lines(pptest::RunCommand({"pdfimages", "-list", dir.file("out.pdf")}).out);
  EXPECT_EQ(images.size(), size_t(2 + kBitmaps + 1));
  EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
}

}  // namespace

// A device reset before, inside or after a document: an open document goes on on the new
// device, and a document started after the reset is a document of its own, each written
// whole to its own file, even after a first document that failed, whose failure the
// automation file keeps.
TEST(HostileJobs, ResetDeviceKeepsEachDocumentWhole) {
  const std::string first = "printer default\nenable\nstartdoc First\nstartpage\nbrush 3366CC\nrect 600 600 1800 1800\n";
  const std::string second = "startdoc Second\nstartpage\nbrush CC6633\nrect 2400 600 3000 1200\nsendpage\nenddoc\n";
  const std::string another_page = "startpage\nbrush 3366CC\nrect 600 600 1800 1800\nsendpage\n";
  struct Case {
    const char* name;
    std::string text;
    int first_pages;
    bool first_fails = false;  // the first document's first fill fails in the PDF library
  } cases[] = {
      {"reset between the documents", first + "sendpage\nenddoc\nreset\n" + second + "disable\n", 1},
      {"reset between pages, the document started again",
       first + "sendpage\nreset\nstartdoc First\n" + another_page + "enddoc\n" + second + "disable\n", 2},
      {"reset between pages, the document not started again",
       first + "sendpage\nreset\n" + another_page + "enddoc\n" + second + "disable\n", 2},
      {"reset inside a page", first + "reset\nstartdoc First\nsendpage\nenddoc\n" + second + "disable\n", 1},
      {"two resets between the documents", first + "sendpage\nenddoc\nreset\nreset\n" + second + "disable\n", 1},
      {"reset after a failed document", first + "sendpage\nenddoc\nreset\n" + second + "disable\n", 0, true},
      {"a failed document, then another on the same device", first + "sendpage\nenddoc\n" + second + "disable\n", 0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    std::vector<std::pair<std::string, std::string>> env = {{"PDF_COUNT", "1"}};
    const std::string product = MakeProduct(dir, c.first_fails);
    if (c.first_fails) {
      // The first Paint the job calls fails.
      pptest::TempDir probe;
      const std::string record = probe.file("calls.txt");
      RunJob(probe, MakeProduct(probe, true), WriteJob(probe, c.text), {{"PP_DOCFORGE2_RECORD", record}});
      const std::vector<std::string> calls = jobtest::Lines(pptest::ReadFileBytes(record));
      const size_t paint = size_t(std::find(calls.begin(), calls.end(), "Paint") - calls.begin());
      ASSERT_LT(paint, calls.size());
      env.push_back({"PP_DOCFORGE2_FAIL_AT", std::to_string(paint + 1)});
      env.push_back({"PP_DOCFORGE2_FAIL_CODE", "3001"});
    }
    const auto run = RunJob(dir, product, WriteJob(dir, c.text), env);
    EXPECT_EQ(run.result.exit_code, c.first_fails ? 1 : 0) << run.result.out;
    const std::string one = dir.file("out_001.pdf"), two = dir.file("out_002.pdf");
    if (c.first_pages > 0) {
      ASSERT_TRUE(pptest::FileExists(one)) << run.result.out;
      pptest::ExpectValidPdf(one);
      EXPECT_EQ(PageCount(one), c.first_pages);
      EXPECT_EQ(PixelAt(one, 1, 1200, 1200), "3366CC");
    } else {
      EXPECT_FALSE(pptest::FileExists(one));
    }
    ASSERT_TRUE(pptest::FileExists(two)) << run.result.out;
    pptest::ExpectValidPdf(two);
    EXPECT_EQ(PageCount(two), 1);
    EXPECT_EQ(PixelAt(two, 1, 2700, 900), "CC6633");
    EXPECT_EQ(PixelAt(two, 1, 1200, 1200), "FFFFFF");
    // The automation file tells the job: a document lost stays its last report, though a
    // later one is in place.
    EXPECT_NE(run.ini.find(c.first_fails ? "ErrCode=3001\nErrInfo=Error occured when trying Paint" : "ErrCode=5004"),
              std::string::npos)
        << run.ini;
    EXPECT_TRUE(fs::is_empty(dir.file("tmp"))) << run.result.out;
  }
}

// Glyph indices a font does not hold, handed in batches or at once, are the font's
// missing glyph: the text hook succeeds and the page keeps its drawing.
TEST(HostileJobs, GlyphIndicesBeyondTheFontAreMissingGlyphs) {
  const std::string c059 = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";  // 855 glyphs
  struct Case {
    const char* name;
    std::string statements;
  } cases[] = {
      {"one a batch", "font " + c059 + " 100\nbatch 1\nglyphs 600 2400 36 1500"},
      {"two a batch", "font " + c059 + " 100\nbatch 2\nglyphs 600 2400 36 855 36 65535 70000"},
      {"all at once", "font " + c059 + " 100\nglyphs 600 2400 36 1500 65535"},
      {"in a TrueType face", "font " + kFont + " 100\nbatch 1\nglyphs 600 2400 36 65535 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const auto run = PlayTwoPages(dir, c.statements);
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    ExpectPagesKept(dir, run, 2);
    EXPECT_NE(run.ini.find("ErrCode=5004"), std::string::npos) << run.ini;
  }
}

// A 32-bit BMP of one pixel, half transparent.
void WriteHalfTransparentPixel(const std::string& path) {
  const uint8_t file[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                          40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 4, 0, 0, 0,
                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // information header
                          0x66, 0x33, 0x19, 0x80};                      // premultiplied 3366CC at alpha 128
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
}

// The largest resident size of any process the test waited for, in kilobytes.
long ChildrenPeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

// A blend whose target reaches past the page costs what its visible part costs: the
// images written hold the source's pixels met on the page, never the page's, and no run
// takes more memory than a small job. Every job runs before any reader is started, so
// the peak measured is theirs.
TEST(HostileJobs, BlendsReachingPastThePageCostTheirVisiblePart) {
  pptest::TempDir fixtures;
  WriteHalfTransparentPixel(fixtures.file("pixel32.bmp"));
  const std::string pixel = fixtures.file("pixel32.bmp");
  struct Case {
    const char* name;
    std::string statements;
    int max_image_side;  // the largest side of an image written
  } cases[] = {
      {"one pixel onto 10,000 x 10,000", "alphablend " + pixel + " 0 0 10000 10000 128", 1},
      {"one pixel onto 10,000 x 10,000 by its own alpha", "alphablend " + pixel + " 0 0 10000 10000 128 per-pixel", 1},
      {"one pixel from far before to far past the page",
       "alphablend " + pixel + " -2000000000 -2000000000 2000000000 2000000000 200 per-pixel", 1},
      {"a photograph onto 100,000 x 100,000", "alphablend " + kRaster + "photo24.bmp -50000 -50000 50000 50000 128",
       160},
      {"a photograph under a small clip", "clip rect 600 2000 700 2100\nalphablend " + kRaster +
                                              "photo24.bmp 0 0 4961 7016 128\nclip none",
       160},
  };
  constexpr long kPeakKilobytes = 100 * 1024;
  std::vector<std::unique_ptr<pptest::TempDir>> dirs;
  std::vector<jobtest::JobRun> runs;
  for (const Case& c : cases) {
    dirs.push_back(std::make_unique<pptest::TempDir>());
    pptest::TempDir& dir = *dirs.back();
    runs.push_back(PlayTwoPages(dir, c.statements));
    EXPECT_LT(ChildrenPeakKilobytes(), kPeakKilobytes) << c.name;
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(runs[i].result.exit_code, 0) << runs[i].result.out;
    ExpectPagesKept(*dirs[i], runs[i], 2);
    const auto images = jobtest::Lines(pptest::RunCommand({"pdfimages", "-list", runs[i].pdf}).out);
    ASSERT_GT(images.size(), 2u);
    for (size_t line = 2; line < images.size(); ++line) {
      std::istringstream fields(images[line]);
      int page = 0, number = 0, width = 0, height = 0;
      std::string type;
      fields >> page >> number >> type >> width >> height;
      EXPECT_LE(std::max(width, height), cases[i].max_image_side) << images[line];
    }
  }
}

// A photograph-sized BMP of 4,000 x 4,000 pixels: the left half one colour, the right
// half another. 32-bit pixels are opaque on the top half and carry alpha 64 below, their
// colours premultiplied.
void WritePhotographSizedBmp(const std::string& path, int bits) {
  constexpr int kSide = 4000;
  const uint32_t row = uint32_t(kSide) * uint32_t(bits / 8), image = row * kSide;
  std::vector<uint8_t> head = {'B', 'M'};
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) head.push_back(uint8_t(v >> (8 * i)));
  };
  put32(54 + image), put32(0), put32(54), put32(40), put32(kSide), put32(kSide);
  head.push_back(1), head.push_back(0), head.push_back(uint8_t(bits)), head.push_back(0);
  for (int i = 0; i < 6; ++i) put32(i == 1 ? image : 0);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
  std::vector<uint8_t> line(row);
  for (int y = 0; y < kSide; ++y) {  // bottom row first
    const uint32_t alpha = bits == 32 && y < kSide / 2 ? 64 : 255;
    for (int x = 0; x < kSide; ++x) {
      const uint8_t bgr[3] = {uint8_t(x < kSide / 2 ? 0xA0 : 0x20), uint8_t(x < kSide / 2 ? 0x60 : 0x40),
                              uint8_t(x < kSide / 2 ? 0x20 : 0xC0)};
      uint8_t* p = &line[size_t(x) * size_t(bits / 8)];
      for (int c = 0; c < 3; ++c) p[c] = uint8_t((bgr[c] * alpha + 127) / 255);
      if (bits == 32) p[3] = uint8_t(alpha);
    }
    out.write(reinterpret_cast<const char*>(line.data()), std::streamsize(row));
  }
}

// Whether two "RRGGBB" colours differ by at most `tolerance` in every channel.
bool Near(const std::string& got, const std::string& want, int tolerance) {
  if (got.size() != 6 || want.size() != 6) return false;
  for (int c = 0; c < 3; ++c)
    if (std::abs(std::stoi(got.substr(2 * c, 2), nullptr, 16) - std::stoi(want.substr(2 * c, 2), nullptr, 16)) >
        tolerance)
      return false;
  return true;
}

// The issue's own job: a 4,000 x 4,000 source blended onto the whole page width, which
// the driver writes to its image files band by band and the library reads and encodes a
// strip of rows at a time. The PDF holds the picture: a 24-bit source is placed opaque at
// PDF 1.3 and down-sampled to 150 dpi, a 32-bit source by its own alpha keeps its size
// with a mask that hides its mostly transparent half. (Its memory is measured by hand:
// under the sanitizers every freed strip stays in their quarantine.)
TEST(HostileJobs, APhotographBlendedOntoTheWholePageKeepsItsPicture) {
  pptest::TempDir fixtures;
  WritePhotographSizedBmp(fixtures.file("photo24.bmp"), 24);
  WritePhotographSizedBmp(fixtures.file("photo32.bmp"), 32);
  struct Case {
    const char* name;
    std::string statement;
    std::vector<std::string> images;  // pdfimages -list: width height type
    std::string top_left, bottom_left, top_right;
  } cases[] = {
      {"24-bit", "alphablend " + fixtures.file("photo24.bmp") + " 0 0 4961 4961 128", {"1240 1240 image"},
       "2060A0", "2060A0", "C04020"},
      {"32-bit by its own alpha", "alphablend " + fixtures.file("photo32.bmp") + " 0 0 4961 4961 128 per-pixel",
       {"4000 4000 image", "4000 4000 mask"}, "2060A0", "FFFFFF", "C04020"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const auto run = PlayTwoPages(dir, c.statement);
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    ExpectPagesKept(dir, run, 2);
    std::vector<std::string> images;
    const auto listing = jobtest::Lines(pptest::RunCommand({"pdfimages", "-list", run.pdf}).out);
    for (size_t line = 2; line < listing.size(); ++line) {
      std::istringstream fields(listing[line]);
      std::string page, number, type, width, height;
      fields >> page >> number >> type >> width >> height;
      images.push_back(width + " " + height + " " + type);
    }
    EXPECT_EQ(images, c.images);
    EXPECT_PRED3(Near, PixelAt(run.pdf, 2, 1000, 1000), c.top_left, 6);
    EXPECT_PRED3(Near, PixelAt(run.pdf, 2, 1000, 4000), c.bottom_left, 6);
    EXPECT_PRED3(Near, PixelAt(run.pdf, 2, 4000, 1000), c.top_right, 6);
  }
}

// The dash arrays of the document's content, each as its entries.
std::vector<std::vector<double>> DashArrays(const std::string& pdf) {
  const std::string qdf = pptest::RunCommand({"qpdf", "--qdf", "--object-streams=disable", pdf, "-"}).out;
  std::vector<std::vector<double>> arrays;
  for (size_t at = qdf.find('['); at != std::string::npos; at = qdf.find('[', at + 1)) {
    const size_t close = qdf.find(']', at);
    if (close == std::string::npos) break;
    std::istringstream rest(qdf.substr(close + 1, 16));
    std::string phase, op;
    if (!(rest >> phase >> op) || op != "d") continue;
    std::istringstream entries(qdf.substr(at + 1, close - at - 1));
    std::vector<double> dashes;
    for (double v; entries >> v;) dashes.push_back(v);
    arrays.push_back(dashes);
  }
  return arrays;
}

// Sizes no reader takes are bounded: a font beyond the largest size is left out with its
// hook failing, a wide pen's dashes grow with its width (a period of at least one width,
// 12,000 points for 100,000 pixels), and dashes too short for the path to hold within
// 10,000 periods are lengthened; every page is kept and each reader draws it at once.
TEST(HostileJobs, SizesBeyondWhatReadersTakeAreBounded) {
  const std::string far_path = "move -12000000 -12000000\nline 12000000 12000000 -12000000 12000000\nstroke";
  struct Case {
    const char* name;
    std::string statements;
    bool drawn;
    double shortest_period;  // of the dash arrays written (points); 0: none may be written
  } cases[] = {
      {"font of 2,147,483,647 pixels", "font " + kFont + " 2147483647\ntext 600 600 Huge", false, 0},
      {"wide pen of dashes far off the page", "pen 000000 100000 dash\n" + far_path, true, 12000},
      {"wide pen of dots far off the page", "pen 000000 100000 dot square-cap\n" + far_path, true, 12000},
      // The path is 5.8e7 pixels, 6.9e6 points, long.
      {"thin pen of dashes far off the page", "pen 000000 1 dash\n" + far_path, true, 690},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const auto run = PlayTwoPages(dir, c.statements);
    EXPECT_EQ(run.result.exit_code, c.drawn ? 0 : 1) << run.result.out;
    bool dashed = false;
    for (const auto& dashes : DashArrays(run.pdf)) {
      double period = 0;
      for (double d : dashes) period += d;
      if (dashes.empty()) continue;
      dashed = true;
      EXPECT_GE(period, c.shortest_period);
    }
    EXPECT_EQ(dashed, c.shortest_period > 0);
    ExpectPagesKept(dir, run, 2);
  }
}

// The numbers of the content (pages, their forms and tiling patterns) beyond the bound of
// reals readers are told to expect, each with its operator.
std::string ContentNumbersBeyondTheBound(const std::string& pdf) {
  static const char* const kScript = R"(
import sys, decimal, pikepdf
found = []
def numbers(v):
    if isinstance(v, (int, float, decimal.Decimal)) and not isinstance(v, bool):
        yield float(v)
    elif isinstance(v, pikepdf.Array):
        for x in v:
            yield from numbers(x)
def walk(content, resources, seen):
    for operands, op in pikepdf.parse_content_stream(content):
        for o in operands:
            for n in numbers(o):
                if abs(n) > 32767:
                    found.append('%s %s' % (n, op))
    if resources is None:
        return
    for kind in ('/XObject', '/Pattern'):
        for name, x in resources.get(kind, {}).items():
            if isinstance(x, pikepdf.Stream) and x.objgen not in seen and (
                    x.get('/Subtype') == '/Form' or x.get('/PatternType') == 1):
                seen.add(x.objgen)
                walk(x, x.get('/Resources'), seen)
with pikepdf.open(sys.argv[1]) as pdf:
    for page in pdf.pages:
        walk(page, page.obj.get('/Resources'), set())
print(' '.join(found[:20]))
)";
  const auto run = pptest::RunCommand({"/usr/bin/python3", "-c", kScript, pdf});
  return run.exit_code == 0 ? run.out : "pikepdf failed: " + run.err;
}

// A page rendered at 24 dpi: its PPM bytes.
std::string LowResolutionPage(const pptest::TempDir& dir, const std::string& pdf, int page, const std::string& name) {
  const std::string prefix = dir.file(name);
  pptest::RunCommand({"pdftoppm", "-r", "24", "-f", std::to_string(page), "-l", std::to_string(page),
                      "-singlefile", pdf, prefix});
  return pptest::ReadFileBytes(prefix + ".ppm");
}

// A job drawing with coordinates near 1.2e7 pixels (1.44e6 points) writes no coordinate
// beyond the bound, and its page shows what the same drawing shows with its far points
// moved to just outside the page along the same lines (dashes falling where they did).
TEST(HostileJobs, CoordinatesFarPastThePageStayWithinTheBoundAndDrawAsNearOnes) {
  // The dashed path is 24,000,400 pixels long either way, so both are lengthened alike.
  std::string zigzag;
  for (int i = 0; i < 120; ++i) zigzag += " 30600 -98750 30600 1000";
  struct Case {
    const char* name;
    std::string far, near;  // near empty: checked for the bound alone
  } cases[] = {
      {"dashed stroke out to 1.2e7 and back",
       "pen 000000 8 dash\nmove 600 1000\nline 12000600 1000 12000600 1400 600 1400\nstroke",
       "pen 000000 8 dash\nmove 600 1000\nline 30600 1000" + zigzag + " 30600 1400 600 1400\nstroke"},
      {"wide solid stroke across the page between far points",
       "pen 3366CC 200 solid\nmove -12000000 -6000000\nline 12000000 6000000\nstroke",
       "pen 3366CC 200 solid\nmove -2000 -1000\nline 10000 5000\nstroke"},
      {"fill of a wedge reaching far off",
       "brush 3366CC\nmove 600 600\nline 12000600 1200600 600 1200\nfill",
       "brush 3366CC\nmove 600 600\nline 10600 1600 20600 3199 600 1200\nfill"},
      {"clip path with far corners",
       "move 600 2000\nline 12000000 2000 12000000 12000000 600 12000000\nclip path\nbrush 66CC33\n"
       "rect 0 0 4961 7016\nclip none",
       "move 600 2000\nline 6000 2000 6000 8000 600 8000\nclip path\nbrush 66CC33\nrect 0 0 4961 7016\nclip none"},
      {"rectangle across the whole range", "brush 3366CC\nrect -2147483648 3000 2147483647 3100",
       "brush 3366CC\nrect -100 3000 5100 3100"},
      {"text far off the page beside text on it",
       "font " + kFont + " 100\nbrush 000000\ntext -12000000 600 Far away\ntext 12000000 12000000 Far\n"
       "text 600 1800 Near",
       "font " + kFont + " 100\nbrush 000000\ntext 600 1800 Near"},
      {"curves with far control points, stroked dashed and filled",
       "pen 000000 8 dashdot\nbrush 3366CC\nmove 1000 1000\n"
       "curve 12000000 -12000000 -12000000 12000000 3000 4000\nstrokefill\n"
       "move 600 5000\ncurve 12000000 5000 12000000 6000 600 6000\nstroke",
       ""},
      {"bitmaps, a blend and a pattern reaching far past the page",
       "bitmap " + kRaster + "photo24.bmp -12000000 600 12000000 1200\n"
       "alphablend " + kRaster + "photo24.bmp -12000000 -12000000 12000000 12000000 128\n"
       "copybits " + kRaster + "photo24.bmp -12000000 -12000000\n"
       "brush pattern " + kRaster + "brush8.bmp\nrect -12000000 2000 12000000 2400",
       ""},
      {"gradients reaching far past the page",
       "gradient triangle -12000000 3000 FF0000 12000000 3000 00FF00 0 3100 0000FF\n"
       "gradient rect-h -2147483648 3200 FF0000 2147483647 3300 0000FF\n"
       "gradient rect-v 600 -12000000 FF0000 1200 12000000 0000FF",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const auto run = PlayTwoPages(dir, c.far);
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    ExpectPagesKept(dir, run, 2);
    EXPECT_EQ(ContentNumbersBeyondTheBound(run.pdf), "\n");
    if (c.near.empty()) continue;
    pptest::TempDir near_dir;
    const auto near = RunJob(near_dir, MakeProduct(near_dir, false), WriteJob(near_dir, TwoPages(c.near)));
    ASSERT_EQ(near.result.exit_code, 0) << near.result.out;
    const std::string far_page = LowResolutionPage(dir, run.pdf, 2, "far");
    const std::string near_page = LowResolutionPage(near_dir, near.pdf, 2, "near");
    ASSERT_EQ(far_page.size(), near_page.size());
    ASSERT_GT(far_page.size(), 1000u);
    size_t differing = 0;
    int most = 0;
    for (size_t i = 0; i < far_page.size(); ++i) {
      const int d = std::abs(int(uint8_t(far_page[i])) - int(uint8_t(near_page[i])));
      most = std::max(most, d);
      differing += d > 0;
    }
    EXPECT_EQ(differing, 0u) << "largest difference " << most;
  }
}
