// Hostile and careless jobs played through the driver: a drawing call the driver cannot
// draw is left out and its hook fails, hooks out of order are refused, and in every case
// the document keeps its other pages, stays valid and leaves no temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "job_runner.h"
#include "pdf_check.h"
#include "process.h"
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
      {"pen of 1e30 pixels", "pen 000000 1e30\nmove 600 600\nline 1200 1200\nstroke", false},
      {"pen of infinite width", "pen 000000 inf\nmove 600 600\nline 1200 1200\nstroke", false},
      {"pen of no number", "pen 000000 nan\nmove 600 600\nline 1200 1200\nstroke", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const auto run = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, TwoPages(c.statements)));
    EXPECT_EQ(run.result.exit_code, c.drawn ? 0 : 1) << run.result.out;
    ExpectPagesKept(dir, run, 2);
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
      const auto run = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, TwoPages(statements)));
      EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
      ExpectPagesKept(dir, run, 2);
    }
}

// Hooks out of order are refused; the open document and the pages sent go on.
TEST(HostileJobs, OutOfOrderHooksAreRefusedAndThePagesKept) {
  const std::string start = "printer default\nenable\nstartdoc First\nstartpage\nbrush 3366CC\nrect 600 600 1800 1800\n";
  const std::string end = "startpage\nbrush CC6633\nrect 2400 600 3000 1200\nsendpage\nenddoc\ndisable\n";
  struct Case {
    const char* name;
    std::string text;
    std::string refused;
    int pages;
  } cases[] = {
      {"a document started inside the open one", start + "sendpage\nstartdoc Second\n" + end,
       "8: DrvStartDoc -> 0", 2},
      {"a document started inside an open page", start + "startdoc Second\nsendpage\n" + end,
       "7: DrvStartDoc -> 0", 2},
      {"a page sent without one begun", start + "sendpage\nsendpage\n" + end, "8: DrvSendPage -> 0", 2},
      {"a page begun inside the open page", start + "startpage\nsendpage\n" + end, "7: DrvStartPage -> 0", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const auto run = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, c.text));
    EXPECT_EQ(run.result.exit_code, 1) << run.result.out;
    EXPECT_NE(run.result.out.find(c.refused), std::string::npos) << run.result.out;
    ExpectPagesKept(dir, run, c.pages);
  }
}

}  // namespace
