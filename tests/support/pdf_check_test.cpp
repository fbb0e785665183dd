#include "pdf_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "temp_dir.h"

namespace pptest {
namespace {

// pdf.js reads a file alike through the check servers ctest starts and in a node process
// of its own (true: through the servers).
class PdfJsRoute : public testing::TestWithParam<bool> {};

TEST_P(PdfJsRoute, FindsTheFaultsOfABrokenFileAndNoneInASoundOne) {
  const char* set = std::getenv("PP_PDFJS_SERVERS");
  const std::string was = set ? set : "";
  struct stat info;
  if (GetParam() && stat((PdfJsServersFolder() + "/pdfjs-0.sock").c_str(), &info) != 0)
    GTEST_SKIP() << "no pdf.js check server is up (ctest starts them)";
  if (!GetParam()) setenv("PP_PDFJS_SERVERS", "", 1);
  const std::string broken = CheckPdf(SourcePath("fuzz/corpus/pagegleaner_reader_fuzz/tree-empty-root.pdf"));
  const std::string sound = CheckPdf(SourcePath("fuzz/corpus/pagegleaner_reader_fuzz/docforge-1.4.pdf"));
  const std::string text = PdfJsText(SourcePath("fuzz/corpus/pagegleaner_reader_fuzz/docforge-1.4.pdf"));
  if (set) {
    setenv("PP_PDFJS_SERVERS", was.c_str(), 1);
  } else {
    unsetenv("PP_PDFJS_SERVERS");
  }
  EXPECT_NE(broken.find("[pdf.js] exit 1\n"
                        "Warning: checkLastPage - invalid /Pages tree /Count: undefined.\n"
                        "error: Page dictionary kids object is not an array.\n"),
            std::string::npos)
      << broken;
  EXPECT_EQ(sound, "");
  EXPECT_EQ(text, "\n\n");
}

INSTANTIATE_TEST_SUITE_P(PdfCheck, PdfJsRoute, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& row) {
                           return row.param ? "ThroughTheServers" : "InANodeOfItsOwn";
                         });

}  // namespace
}  // namespace pptest
