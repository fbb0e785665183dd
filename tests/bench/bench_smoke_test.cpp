// The comparison benchmarks run with a few pages: every library's PDF holds the same
// pages, passes the readers, and the table lists every library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace {

struct Comparison {
  const char* program;
  std::vector<std::string> libraries;  // the first is the one the others are compared with
  std::vector<std::string> options;    // a page set other than the program's default
};

void PrintTo(const Comparison& c, std::ostream* os) {
  *os << c.program;
  for (const std::string& option : c.options) *os << " " << option;
}

const Comparison kComparisons[] = {
    {"text_compare_bench", {"docforge", "cairo", "libharu"}, {}},
    {"text_compare_bench", {"docforge", "cairo", "libharu"}, {"--prose"}},
    {"text_compare_bench", {"docforge", "docforge-per-char", "cairo", "libharu"}, {"--prose", "--per-char", "0.1"}},
    {"driver_compare_bench", {"printbridge", "docforge", "docforge-per-char", "cairo"}, {"--repeat", "3"}},
    {"driver_compare_bench", {"printbridge", "cairo"}, {"--vector", "--repeat", "3"}},
    // The prose through the driver under both compression rules, on glibc's own heap.
    {"driver_compare_bench", {"printbridge", "printbridge-shorter", "docforge", "docforge-per-char", "cairo"},
     {"--prose", "--shorter-rule", "--default-heap", "--repeat", "3"}},
};

// The words of the page text, so that line breaks and spacing do not count.
std::vector<std::string> Words(const std::string& pdf) {
  std::istringstream text(pptest::RunCommand({"pdftotext", pdf, "-"}).out);
  std::vector<std::string> words;
  for (std::string w; text >> w;) words.push_back(w);
  return words;
}

// The words with their boxes, as pdftotext measures them from the page's top edge.
std::vector<std::string> PlacedWords(const std::string& pdf) {
  std::istringstream text(pptest::RunCommand({"pdftotext", "-bbox", pdf, "-"}).out);
  std::vector<std::string> words;
  for (std::string line; std::getline(text, line);)
    if (line.find("<word ") != std::string::npos) words.push_back(line);
  return words;
}

class ComparisonBenchmark : public testing::TestWithParam<Comparison> {};

TEST_P(ComparisonBenchmark, EveryLibraryWritesTheSameValidPages) {
  const Comparison& c = GetParam();
  pptest::TempDir dir;
  std::vector<std::string> argv = {std::string(PP_PRODUCT_DIR) + "/" + c.program, "--pages", "3", "--out",
                                   dir.path()};
  argv.insert(argv.end(), c.options.begin(), c.options.end());
  const auto run = pptest::RunCommand(argv);
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  // Every figure carries the load it was measured at, and processor time beside wall time.
  EXPECT_EQ(run.out.rfind("load average at start", 0), 0u) << run.out;
  EXPECT_NE(run.out.find(" cpu s "), std::string::npos) << run.out;
  const std::vector<std::string> reference = Words(dir.file(c.libraries.front() + ".pdf"));
  ASSERT_GT(reference.size(), 100u);
  for (const std::string& library : c.libraries) {
    SCOPED_TRACE(library);
    const std::string pdf = dir.file(library + ".pdf");
    EXPECT_NE(run.out.find("\n" + library + " "), std::string::npos) << run.out;
    pptest::ExpectValidPdf(pdf);
    EXPECT_NE(pptest::RunCommand({"pdfinfo", pdf}).out.find("Pages:           3\n"), std::string::npos);
    EXPECT_EQ(Words(pdf), reference);
  }
}

INSTANTIATE_TEST_SUITE_P(Bench, ComparisonBenchmark, testing::ValuesIn(kComparisons),
                         [](const testing::TestParamInfo<Comparison>& info) {
                           // "--vector" names its run "_vector"; "--per-char 0.1" adds "_per_char".
                           std::string name = info.param.program;
                           for (const std::string& option : info.param.options)
                             if (option.rfind("--", 0) == 0) name += "_" + option.substr(2);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST(DriverComparisonBenchmark, KeptJobPlaysAloneToTheSamePages) {
  pptest::TempDir dir;
  const auto run = pptest::RunCommand(
      {std::string(PP_PRODUCT_DIR) + "/driver_compare_bench", "--pages", "2", "--repeat", "1", "--out", dir.path()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  std::filesystem::create_directories(dir.file("work"));
  const std::vector<std::pair<std::string, std::string>> env = {
      {"PDF_AUTO", "1"}, {"PDF_FOLDER", dir.file("alone")}, {"PDF_COUNT", "0"},
      {"PP_SHELL_OPEN", "0"}, {"PP_REGISTRY_FILE", dir.file("registry.txt")}};
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  const auto alone = pptest::RunCommand({std::string(PP_PRODUCT_DIR) + "/printjob", "--product",
                                         PP_PRODUCT_DIR, "--work", dir.file("work"),
                                         dir.file("comparison.job")});
  for (const auto& [name, value] : env) unsetenv(name.c_str());
  ASSERT_EQ(alone.exit_code, 0) << alone.out << alone.err;
  pptest::ExpectValidPdf(dir.file("alone.pdf"));
  EXPECT_EQ(Words(dir.file("alone.pdf")), Words(dir.file("printbridge.pdf")));
}

// The row that gives docforge the driver's calls lays the text out as the driver's PDF
// has it, every word's box to the thousandth of a point, so the two are timed on the
// same work.
TEST(DriverComparisonBenchmark, PerCharacterRowPlacesEveryWordAsTheDriver) {
  pptest::TempDir dir;
  const auto run = pptest::RunCommand(
      {std::string(PP_PRODUCT_DIR) + "/driver_compare_bench", "--pages", "1", "--repeat", "1", "--out", dir.path()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const std::vector<std::string> driver = PlacedWords(dir.file("printbridge.pdf"));
  ASSERT_GT(driver.size(), 100u);
  EXPECT_EQ(PlacedWords(dir.file("docforge-per-char.pdf")), driver);
}

// The streams of a kept file, each compressed again by both libraries, are listed by kind;
// a file that is no PDF is said and fails the run.
TEST(CompressComparisonBenchmark, ListsTheStreamsOfEachKindAndRefusesWhatIsNoPdf) {
  pptest::TempDir dir;
  const auto kept = pptest::RunCommand({std::string(PP_PRODUCT_DIR) + "/text_compare_bench", "--prose", "--pages",
                                        "2", "--repeat", "1", "--only", "docforge", "--out", dir.path()});
  ASSERT_EQ(kept.exit_code, 0) << kept.out << kept.err;
  const std::string bench = std::string(PP_PRODUCT_DIR) + "/compress_compare_bench";
  const auto run = pptest::RunCommand({bench, "--repeat", "1", dir.file("docforge.pdf")});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.out.rfind("load average at start", 0), 0u) << run.out;
  // The streams column of a kind's row; -1 without the row.
  auto streams = [&run](const std::string& kind) {
    const size_t row = run.out.find("\n" + kind + "  ");
    if (row == std::string::npos) return -1;
    std::istringstream columns(run.out.substr(row + 1 + kind.size()));
    int count = -1;
    columns >> count;
    return count;
  };
  EXPECT_EQ(streams("page content"), 2) << run.out;
  EXPECT_EQ(streams("font program"), 1) << run.out;
  EXPECT_EQ(streams("ToUnicode CMap"), 1) << run.out;
  EXPECT_GE(streams("object stream"), 1) << run.out;
  EXPECT_EQ(streams("cross-reference"), 1) << run.out;

  std::filesystem::copy_file(bench, dir.file("program"));
  const auto refused = pptest::RunCommand({bench, dir.file("program")});
  EXPECT_EQ(refused.exit_code, 1) << refused.out;
  EXPECT_NE(refused.out.find("program: cannot be read"), std::string::npos) << refused.out;
  EXPECT_EQ(pptest::RunCommand({bench}).exit_code, 2);
}

// The growth benchmark's pages at a tiny size: docforge's documents of both sizes are
// kept and valid, and the row gives docforge's figures beside cairo's.
TEST(GrowthBenchmark, PagesAtBothSizesAreValidDocumentsBesideCairo) {
  pptest::TempDir dir;
  const auto run = pptest::RunCommand({std::string(PP_PRODUCT_DIR) + "/growth_bench", "--only", "pages", "--pages",
                                       "2", "--repeat", "1", "--out", dir.path()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.out.rfind("load average at start", 0), 0u) << run.out;
  const size_t row = run.out.find("\npages ");
  ASSERT_NE(row, std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" cairo ", row), std::string::npos) << run.out;
  for (int pages : {2, 32}) {
    const std::string pdf = dir.file("docforge-pages-" + std::to_string(pages) + ".pdf");
    pptest::ExpectValidPdf(pdf);
    const std::string info = pptest::RunCommand({"pdfinfo", pdf}).out;
    const size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(at + 6)), pages);
  }
  EXPECT_EQ(pptest::RunCommand({std::string(PP_PRODUCT_DIR) + "/growth_bench", "--only", "none"}).exit_code, 2);
}

// Both programs read their command line through the same code; one of them stands for both.
TEST(ComparisonBenchmarkOptions, BadCommandLineIsRefused) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--pages", "0"}, {"--pages", "x"}, {"--repeat"}, {"--color"}}) {
    std::vector<std::string> argv = {std::string(PP_PRODUCT_DIR) + "/text_compare_bench"};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_EQ(pptest::RunCommand(argv).exit_code, 2) << args.front();
  }
  // A program's own options are named in its usage, before the shared ones.
  const auto usage = pptest::RunCommand({std::string(PP_PRODUCT_DIR) + "/driver_compare_bench", "--color"});
  EXPECT_NE(usage.err.find("[--vector | --prose] [--shorter-rule]"), std::string::npos) << usage.err;
  EXPECT_NE(usage.err.find("[--default-heap]"), std::string::npos) << usage.err;
}

}  // namespace
