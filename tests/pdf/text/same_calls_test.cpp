// What two runs of the same calls write: the same bytes but for the file identifier, the
// two dates and the subset tags; whether in two processes, or in two documents written
// at once on two threads. And a document leaves the host's locale as it was.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "text_document_fixture.h"

namespace docforge::test {
namespace {

// A small invoice: a tinted box, text in two faces, a rule and a subset embedded.
void WriteInvoice(const std::string& path) {
  PL_HANDLE h = nullptr;
  ASSERT_EQ(pl_Initial(&h, nullptr), 0);
  EmbedOptions options{};
  options.mode = 1;
  ASSERT_EQ(pl_PutEmbOpt(h, &options), 0);
  PL_DocInfo info{u"Accounts", u"invoice writer", u"Invoice 1042", nullptr, nullptr};
  ASSERT_EQ(pl_SetDocInfo(h, &info), 0);
  ASSERT_EQ(pl_OpenPdf(h, path.c_str(), 0, 595, 842), 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(pl_CreatePage(h), 0);
    ASSERT_EQ(pl_SetPagePaper(h, 595, 842), 0);
    ASSERT_EQ(pl_SetColor(h, 12, 0.8f, 0.9f, 1, 0), 0);
    ASSERT_EQ(pl_Rect(h, 60, 700, 475, 40), 0);
    ASSERT_EQ(pl_Paint(h, PL_PAINT_FILL), 0);
    FontRequest title = Request(u"DejaVu Sans", 16, 700);
    ASSERT_EQ(pl_SetFont(h, &title), 0);
    ASSERT_EQ(pl_TextTo(h, 72, 712), 0);
    ASSERT_EQ(pl_ShowTextU(h, u"Invoice 1042"), 0);
    FontRequest body = Request(u"Liberation Serif", 10);
    ASSERT_EQ(pl_SetFont(h, &body), 0);
    ASSERT_EQ(pl_TextTo(h, 72, 650), 0);
    ASSERT_EQ(pl_ShowTextU(h, u"Total due: 1 234,50 \u20AC, see https://example.com/pay"), 0);
    ASSERT_EQ(pl_GraphicTo(h, 72, 640), 0);
    ASSERT_EQ(pl_LineTo(h, 520, 640), 0);
    ASSERT_EQ(pl_Paint(h, PL_PAINT_STROKE), 0);
    ASSERT_EQ(pl_ClosePage(h, 0), 0);
  }
  ASSERT_EQ(pl_ClosePdf(h), 0);
  pl_Finish(&h);
}

constexpr const char* kTwinVariable = "PP_SAME_CALLS_OUTPUT";

TEST(SameCalls, TwoProcessesWriteTheSameFileButForIdDatesAndSubsetTags) {
  // Run again as a child: write the document and end.
  if (const char* child_path = std::getenv(kTwinVariable)) {
    WriteInvoice(child_path);
    return;
  }
  pptest::TempDir dir;
  const std::string paths[2] = {dir.file("first.pdf"), dir.file("second.pdf")};
  for (const std::string& path : paths) {
    setenv(kTwinVariable, path.c_str(), 1);
    pptest::CommandResult run = pptest::RunCommand(
        {"/proc/self/exe", "--gtest_filter=SameCalls.TwoProcessesWriteTheSameFileButForIdDatesAndSubsetTags"});
    unsetenv(kTwinVariable);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    pptest::ExpectValidPdf(path);
  }
  const std::string first = NormalisedPdf(paths[0]), second = NormalisedPdf(paths[1]);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second) << "the files differ beyond /ID, the dates and the subset tags";
  // The parts blanked out are there to blank: the two files are not simply equal.
  EXPECT_NE(ReadAll(paths[0]), ReadAll(paths[1]));
}

TEST(SameCalls, TwoDocumentsOnTwoThreadsAreEachTheDocumentWrittenAlone) {
  pptest::TempDir dir;
  const std::string alone = dir.file("alone.pdf");
  WriteInvoice(alone);
  const std::string paths[2] = {dir.file("thread1.pdf"), dir.file("thread2.pdf")};
  std::thread first([&] { WriteInvoice(paths[0]); });
  std::thread second([&] { WriteInvoice(paths[1]); });
  first.join();
  second.join();
  for (const std::string& path : paths) {
    pptest::ExpectValidPdf(path);
    EXPECT_TRUE(NormalisedPdf(path) == NormalisedPdf(alone)) << path;
  }
}

TEST(SameCalls, ADocumentLeavesTheHostsLocaleAsItWas) {
  // The host runs in the C locale while its environment names another one; a document,
  // its conversions and its text change nothing of it.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const char* environment = std::getenv("LC_ALL");
  const std::string kept_environment = environment ? environment : "";
  setenv("LC_ALL", "C.UTF-8", 1);
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  TextDocumentFile doc(1);
  FontRequest r = Request(u"DejaVu Sans", 12);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, u"Caf\u00E9 \u00FCber"), 0);
  ASSERT_EQ(doc.Close(), 0);
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  pptest::ExpectValidPdfShowing(doc.path(), u"Caf\u00E9 \u00FCber");
  if (environment) setenv("LC_ALL", kept_environment.c_str(), 1);
  else unsetenv("LC_ALL");
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace docforge::test
