#include "pdf_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "pdf_bytes.h"
#include "process.h"
#include "qpdf_checks.h"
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

// A file of the numbered objects `bodies` (object 1, the catalog, first).
std::string FileOfObjects(const std::vector<std::string>& bodies) {
  std::string body;
  for (size_t i = 0; i < bodies.size(); ++i) body += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  return PdfFileOf(body);
}

struct WalkCase {
  const char* name;
  std::vector<std::string> objects;
  std::string findings;
};

const WalkCase kWalkCases[] = {
    {"Sound",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"},
     ""},
    {"ReferenceToNoObject",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 9 0 R >>"},
     "3 0 R refers to 9 0 R, which the file does not hold\n"},
    {"CountOfTheWrongNumber",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"},
     "2 0 R: /Count 2 but 1 leaves\n"},
    {"KidWithoutParent",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /MediaBox [0 0 10 10] >>"},
     "3 0 R (kid of 2 0 R) has no /Parent pointing back\n"},
    {"NoPages", {"<< /Type /Catalog >>"}, "no /Root with /Pages\n"},
};

class ReferenceWalkTable : public testing::TestWithParam<WalkCase> {};

// The walk finds each fault of the page tree and its references, and nothing in a sound
// file; qpdf's check passes every one of these files, whose syntax is sound.
TEST_P(ReferenceWalkTable, NamesEachFaultOfTheReferences) {
  TempDir dir;
  const std::string path = dir.file("walk.pdf");
  std::ofstream(path, std::ios::binary) << FileOfObjects(GetParam().objects);
  EXPECT_EQ(ReferenceWalk(path, ""), GetParam().findings);
  if (GetParam().findings.empty()) {
    const CommandResult check = QpdfCheck(path, "");
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos) << check.out;
  }
}

INSTANTIATE_TEST_SUITE_P(PdfCheck, ReferenceWalkTable, testing::ValuesIn(kWalkCases),
                         [](const testing::TestParamInfo<WalkCase>& row) { return row.param.name; });

// qpdf's check in the test program says what its command says of a damaged file: a
// warning for each cross-reference entry it had to recover, and a non-zero exit.
TEST(QpdfCheckInProcess, DamagedCrossReferenceIsAWarningAndANonZeroExit) {
  TempDir dir;
  const std::string path = dir.file("damaged.pdf");
  std::string pdf = FileOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"});
  pdf.replace(pdf.rfind("startxref\n") + 10, 1, "9");  // startxref points into nothing
  std::ofstream(path, std::ios::binary) << pdf;
  const CommandResult check = QpdfCheck(path, "");
  const CommandResult command = RunCommand({"qpdf", "--check", path});
  EXPECT_NE(check.exit_code, 0);
  EXPECT_EQ(check.exit_code, command.exit_code);
  EXPECT_NE((check.out + check.err).find("WARNING"), std::string::npos) << check.out << check.err;
  EXPECT_NE(CheckPdf(path).find("[qpdf --check] exit "), std::string::npos);
}

}  // namespace
}  // namespace pptest
