// Documents written with object streams and a cross-reference stream, judged by qpdf,
// poppler, mupdf and Ghostscript.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "docforge.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace {

void WritePages(const std::string& path, int level, bool objectStreams, int pages) {
  PL_HANDLE doc = nullptr;
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  ASSERT_EQ(pl_SetPdfVersion(doc, level), 0);
  pl_SetObjOpt(doc, objectStreams);
  PL_DocInfo info{u"docforge tests", nullptr, u"Object streams", nullptr, nullptr};
  ASSERT_EQ(pl_SetDocInfo(doc, &info), 0);
  ASSERT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 300, 200), 0);
  for (int page = 0; page < pages; ++page) {
    ASSERT_EQ(pl_CreatePage(doc), 0);
    ASSERT_EQ(pl_SetPagePaper(doc, 300, 200 + page), 0);
    ASSERT_EQ(pl_PushState(doc), 0);
    ASSERT_EQ(pl_PopState(doc), 0);
    ASSERT_EQ(pl_ClosePage(doc, 0), 0);
  }
  ASSERT_EQ(pl_ClosePdf(doc), 0);
  pl_Finish(&doc);
}

// Sizes of the object streams as qpdf --show-xref lists their members, in stream order.
std::vector<int> ObjectStreamSizes(const std::string& path, int* maxIndex) {
  std::istringstream lines(pptest::RunCommand({"qpdf", "--show-xref", path}).out);
  std::map<int, int> members;
  std::string line;
  *maxIndex = -1;
  while (std::getline(lines, line)) {
    int object, generation, stream, index;
    if (std::sscanf(line.c_str(), "%d/%d: compressed; stream = %d, index = %d", &object, &generation,
                    &stream, &index) == 4) {
      members[stream] += 1;
      *maxIndex = std::max(*maxIndex, index);
    }
  }
  std::vector<int> sizes;
  for (const auto& [stream, count] : members) sizes.push_back(count);
  return sizes;
}

TEST(ObjectStreamDocumentTest, PagesArePackedThreeAtATimeAndTheRestAtTheEnd) {
  pptest::TempDir dir;
  const std::string path = dir.file("objstm.pdf");
  WritePages(path, PL_PDF15, true, 7);
  pptest::ExpectValidPdf(path);
  int maxIndex;
  // Pages 1-3 and 4-6 at the third and sixth page; page 7, the root Pages node, the
  // catalog and the information dictionary at the final flush.
  EXPECT_EQ(ObjectStreamSizes(path, &maxIndex), (std::vector<int>{3, 3, 4}));
  EXPECT_LE(maxIndex, 7);
  const std::string bytes = pptest::ReadFileBytes(path);
  EXPECT_NE(bytes.find("/Type /XRef"), std::string::npos);
  EXPECT_EQ(bytes.find("\nxref\n"), std::string::npos);
  EXPECT_EQ(bytes.find("trailer"), std::string::npos);
  EXPECT_NE(pptest::RunCommand({"pdfinfo", path}).out.find("Pages:           7\n"), std::string::npos);
}

TEST(ObjectStreamDocumentTest, ManyPagesKeepEveryStreamAtEightOrFewer) {
  pptest::TempDir dir;
  const std::string path = dir.file("many.pdf");
  WritePages(path, PL_PDF15, true, 100);
  pptest::ExpectValidPdf(path);
  int maxIndex;
  const std::vector<int> sizes = ObjectStreamSizes(path, &maxIndex);
  EXPECT_EQ(sizes.size(), 34u);  // 33 streams of 3 pages, then page 100 with the rest
  EXPECT_LE(maxIndex, 7);
  EXPECT_NE(pptest::ReadFileBytes(path).find("/W[1 2 1]"), std::string::npos);
}

TEST(ObjectStreamDocumentTest, ObjectStreamsNeedPdf15) {
  pptest::TempDir dir;
  const std::string path = dir.file("pdf14.pdf");
  WritePages(path, PL_PDF14, true, 4);
  pptest::ExpectValidPdf(path);
  int maxIndex;
  EXPECT_TRUE(ObjectStreamSizes(path, &maxIndex).empty());
  EXPECT_NE(pptest::ReadFileBytes(path).find("\nxref\n"), std::string::npos);
}

}  // namespace
