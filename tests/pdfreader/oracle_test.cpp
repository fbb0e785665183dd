// The reader against qpdf and pdfinfo on real files: the cross-reference map, the page
// count, the five boxes and rotation, and each page's decoded content.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foliant_page.h"
#include "process.h"
#include "reader_fixtures.h"
#include "source_file.h"

namespace {

using FOLIANT::CFoliantPage;

// Renders each in-use and compressed entry of the reader's map in the exact text that qpdf
// --show-xref prints, so the two sets can be compared line for line. Entries of any other type are
// skipped. For a compressed entry, offset holds the number of the object stream and gen holds the
// index within it.
std::set<std::string> ReaderXref(const FOLIANT::CSourFile& source) {
  std::set<std::string> lines;
  char line[128];
  for (const auto& [num, e] : source.xref()) {
    if (e.type == FOLIANT::XrefType::kInUse)
      std::snprintf(line, sizeof line, "%u/%u: uncompressed; offset = %llu", num, e.gen,
                    static_cast<unsigned long long>(e.offset));
    else if (e.type == FOLIANT::XrefType::kCompressed)
      std::snprintf(line, sizeof line, "%u/0: compressed; stream = %llu, index = %u", num,
                    static_cast<unsigned long long>(e.offset), e.gen);
    else
      continue;
    lines.insert(line);
  }
  return lines;
}

// Each non-empty output line becomes one element. Because the result is a set, the order of qpdf's
// lines does not matter and repeated lines collapse into one.
std::set<std::string> QpdfXref(const std::string& path) {
  std::set<std::string> lines;
  std::istringstream in(pptest::RunCommand({"qpdf", "--show-xref", path}).out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.insert(line);
  return lines;
}

// "Page    N MediaBox: ..." and "Page    N rot: R" lines of pdfinfo, keyed by page.
std::map<int, std::vector<std::string>> PdfinfoBoxes(const std::string& path, int pages) {
  std::map<int, std::vector<std::string>> result;
  // The page range runs from 1 to the reader's own page count. A page that pdfinfo lists beyond
  // that range is never asked for.
  const auto r = pptest::RunCommand({"pdfinfo", "-box", "-f", "1", "-l", std::to_string(pages), path});
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    int page = 0;
    char what[32] = {};
    // Only lines of the form "Page <n> <word>" pass this check; %31s keeps the word within the
    // buffer. The test against the box and rotation names that follows drops the other per-page
    // lines.
    if (std::sscanf(line.c_str(), "Page %d %31s", &page, what) != 2) continue;
    const std::string w = what;
    if (w == "MediaBox:" || w == "CropBox:" || w == "BleedBox:" || w == "TrimBox:" || w == "ArtBox:" ||
        w == "rot:") {
      // The values after the colon are rejoined with single spaces and a trailing space. "Page
      // 1 MediaBox:     0.00     0.00   595.00   842.00" becomes "MediaBox: 0.00 0.00 595.00
      // 842.00 ", the same text ReaderBoxes writes.
      std::istringstream fields(line.substr(line.find(':') + 1));
      std::string value, joined;
      while (fields >> value) joined += value + " ";
      result[page].push_back(w + " " + joined);
    }
  }
  return result;
}

// Builds the pdfinfo-style lines for the current page: five boxes printed with %.2f, then the
// rotation, each line ending in a space. The label kNames[b] is paired with EBox(b), so the order
// of the names has to follow the order of the enum.
std::vector<std::string> ReaderBoxes(CFoliantPage& reader) {
  static const char* const kNames[] = {"MediaBox:", "CropBox:", "BleedBox:", "TrimBox:", "ArtBox:"};
  std::vector<std::string> lines;
  for (int b = 0; b < 5; ++b) {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    reader.getPageBox(CFoliantPage::EBox(b), x1, y1, x2, y2);
    char line[160];
    std::snprintf(line, sizeof line, "%s %.2f %.2f %.2f %.2f ", kNames[b], x1, y1, x2, y2);
    lines.push_back(line);
  }
  int rotate = 0;
  reader.getPageRotate(rotate);
  lines.push_back("rot: " + std::to_string(rotate) + " ");
  return lines;
}

// The page's content streams joined as the reader joins them: each without the white space
// after its last token, then CR.
std::string QpdfContents(const std::string& path, int page) {
  // Finds "page N:" in qpdf's page listing, then that page's "content:" section, which ends at the
  // next "\npage " header. "page 1:" cannot match "page 10:", because the colon has to follow the
  // number directly.
  const auto pages = pptest::RunCommand({"qpdf", "--show-pages", path}).out;
  const std::string head = "page " + std::to_string(page) + ":";
  std::size_t at = pages.find(head);
  std::string joined;
  if (at == std::string::npos) return joined;
  std::size_t content = pages.find("content:", at);
  std::size_t next_page = pages.find("\npage ", at + 1);
  // A "content:" that lies past the next page's header belongs to another page, so this page
  // yields an empty string.
  if (content == std::string::npos || (next_page != std::string::npos && content > next_page)) return joined;
  // The offset 8 skips the text "content:" itself. The length stops the slice at the next page's
  // header, if there is one.
  std::istringstream in(pages.substr(content + 8, next_page == std::string::npos ? std::string::npos
                                                                                  : next_page - content - 8));
  unsigned num = 0, gen = 0;
  std::string line;
  while (std::getline(in, line)) {
    // Only lines of the form " <num> <gen> R" name content streams. Each of them is fetched
    // decoded through a separate qpdf call.
    if (std::sscanf(line.c_str(), " %u %u R", &num, &gen) != 2) continue;
    std::string data = pptest::RunCommand({"qpdf", "--show-object=" + std::to_string(num) + "," +
                                               std::to_string(gen), "--filtered-stream-data", path})
                           .out;
    // The length 6 is needed so that the NUL byte inside the literal becomes part of the set of
    // stripped characters. A stream made only of white space gives npos, and npos + 1 wraps to 0,
    // which empties it.
    data.erase(data.find_last_not_of(std::string(" \t\n\f\r\0", 6)) + 1);
    joined += data + '\r';
  }
  return joined;
}

// The error_code overload turns a missing or unreadable folder into an empty set instead of an
// exception.
std::set<std::string> FolderListing(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) names.insert(entry.path().string());
  return names;
}

// The fixtures are built once per suite inside one temporary folder and shared by every test. They
// are deleted before the folder that holds their files.
class ReaderOracleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new pptest::TempDir;
    fixtures_ = new std::vector<pptest::ReaderFixture>(pptest::MakeReaderFixtures(*dir_));
  }
  static void TearDownTestSuite() {
    delete fixtures_;
    delete dir_;
  }
  static pptest::TempDir* dir_;
  static std::vector<pptest::ReaderFixture>* fixtures_;
};
pptest::TempDir* ReaderOracleTest::dir_ = nullptr;
std::vector<pptest::ReaderFixture>* ReaderOracleTest::fixtures_ = nullptr;

TEST_F(ReaderOracleTest, FixturesCoverDebianDocforgeAndQpdfVariants) {
  std::set<std::string> names;
  for (const auto& f : *fixtures_) names.insert(f.name);
  for (const char* expected : {"docforge-1.3", "docforge-1.4", "docforge-1.5-objstm", "docforge-1.4-rc4", "docforge-1.5-objstm-rc4", "objstm",
                               "qdf", "linearized", "rotated", "rc4-40", "rc4-128", "owner-only", "incremental"})
    EXPECT_TRUE(names.count(expected)) << expected;
  // The Debian files join only when they exist on the machine, so at least the 13 generated
  // fixtures are required.
  EXPECT_GE(fixtures_->size(), 13u);
}

TEST_F(ReaderOracleTest, XrefMapEqualsQpdfShowXref) {
  for (const auto& f : *fixtures_) {
    SCOPED_TRACE(f.name);
    CFoliantPage reader(f.path.c_str());
    ASSERT_EQ(reader.init(), 0);
    EXPECT_EQ(ReaderXref(*reader.source()), QpdfXref(f.path));
  }
}

TEST_F(ReaderOracleTest, PageCountBoxesAndRotationEqualPdfinfo) {
  for (const auto& f : *fixtures_) {
    SCOPED_TRACE(f.name);
    CFoliantPage reader(f.path.c_str());
    ASSERT_EQ(reader.init(), 0);
    const auto npages = pptest::RunCommand({"qpdf", "--show-npages", f.path}).out;
    // std::stoul reads the leading digits of qpdf's output and ignores the newline that follows
    // them.
    ASSERT_EQ(reader.getPageCount(), unsigned(std::stoul(npages)));
    const auto expected = PdfinfoBoxes(f.path, int(reader.getPageCount()));
    for (unsigned page = 1; page <= reader.getPageCount(); ++page) {
      SCOPED_TRACE(page);
      ASSERT_EQ(reader.setPageNo(page), 0);
      auto got = ReaderBoxes(reader);
      // A page that pdfinfo did not list compares against an empty vector, so the page fails. Both
      // sides are sorted, so the order in which pdfinfo prints the boxes does not matter.
      auto want = expected.count(int(page)) ? expected.at(int(page)) : std::vector<std::string>{};
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want);
    }
  }
}

TEST_F(ReaderOracleTest, ContentsEqualQpdfFilteredStreamData) {
  for (const auto& f : *fixtures_) {
    SCOPED_TRACE(f.name);
    CFoliantPage reader(f.path.c_str());
    ASSERT_EQ(reader.init(), 0);
    const unsigned count = reader.getPageCount();
    // Checks the first, second and last page. A file with one or two pages repeats a page, and any
    // page above the count is skipped.
    for (unsigned page : {1u, 2u, count}) {
      if (page > count) continue;
      SCOPED_TRACE(page);
      ASSERT_EQ(reader.setPageNo(page), 0);
      const std::string* contents = nullptr;
      ASSERT_EQ(reader.getPageContents(&contents), 0);
      ASSERT_NE(contents, nullptr);
      EXPECT_EQ(*contents, QpdfContents(f.path, int(page)));
    }
  }
}

TEST_F(ReaderOracleTest, ReadingLeavesNoFileBehind) {
  // Object streams are decoded in memory: neither the working folder nor the sources'
  // folder gains a file.
  pptest::TempDir work;
  const auto previous = std::filesystem::current_path();
  // Switching to a fresh folder makes any file written through a relative path land where the
  // final check can see it.
  std::filesystem::current_path(work.path());
  const auto before_dir = FolderListing(dir_->path());
  for (const auto& f : *fixtures_) {
    CFoliantPage reader(f.path.c_str());
    ASSERT_EQ(reader.init(), 0);
    for (unsigned page = 1; page <= reader.getPageCount() && page <= 4; ++page) {
      ASSERT_EQ(reader.setPageNo(page), 0);
      // Every page is renumbered from object 1000 before its resources and contents are asked for,
      // as ReadWhole does.
      ASSERT_EQ(reader.setStartObjNo(1000), 0);
      const std::string* out = nullptr;
      ASSERT_EQ(reader.getPageRes(&out), 0);
      ASSERT_EQ(reader.getPageContents(&out), 0);
    }
  }
  std::filesystem::current_path(previous);
  EXPECT_TRUE(FolderListing(work.path()).empty());
  EXPECT_EQ(FolderListing(dir_->path()), before_dir);
}

// What the reader hands out for the first pages of a file, or its first refusal and the
// reason it gave.
struct WholeRead {
  // The first nonzero code returned by init, setPageNo, setStartObjNo, getPageRes or
  // getPageContents.
  int rc = 0;
  // The fault detail of the source when init fails, otherwise that of the page.
  std::string why;
  std::vector<std::string> pages;  // each page's renumbered objects, resources and contents
};

// Reads at most three pages. A failure stops the read but keeps the pages already gathered, so the
// comparison covers both the refusal and what was read before it.
WholeRead ReadWhole(const std::string& path) {
  WholeRead read;
  CFoliantPage reader(path.c_str());
  if ((read.rc = reader.init()) != 0) {
    read.why = reader.getSourceFaultDetail();
    return read;
  }
  for (unsigned page = 1; page <= reader.getPageCount() && page <= 3; ++page) {
    const std::string* out = nullptr;
    std::string all;
    int rc = reader.setPageNo(page);
    if (rc == 0) rc = reader.setStartObjNo(1000);
    if (rc == 0)
      for (const auto& [key, text] : reader) all += std::to_string(key.first) + " " + text + "|";
    if (rc == 0) rc = reader.getPageRes(&out);
    if (rc == 0) all += *out + "|";
    if (rc == 0) rc = reader.getPageContents(&out);
    if (rc != 0) {
      read.rc = rc;
      read.why = reader.getPageFaultDetail();
      return read;
    }
    // Here out points to the contents returned by the last call, which follow the resources.
    read.pages.push_back(all + *out);
  }
  return read;
}

// One digit changed in any in-use entry of a file's newest cross-reference table never
// gives another page: the twin is refused with a reason, or it reads exactly as the file
// (an entry of an object the pages do not use).
TEST_F(ReaderOracleTest, AnEntryChangedByADigitIsRefusedWithItsReasonOrReadAsTheOriginal) {
  std::size_t twins = 0, refused = 0;
  for (const auto& f : *fixtures_) {
    const std::string bytes = pptest::ReadFileBytes(f.path);
    // The last "\nxref" in the file is taken as the newest table. "startxref" does not match, and
    // a file with no table at all is skipped.
    const std::size_t table = bytes.rfind("\nxref");
    if (table == std::string::npos) continue;
    // Reads only the first subsection header, "first count", from just after the keyword.
    std::istringstream head(bytes.substr(table + 5, 32));
    std::size_t first = 0, count = 0;
    if (!(head >> first >> count)) continue;
    const WholeRead original = ReadWhole(f.path);
    if (original.rc != 0) continue;
    SCOPED_TRACE(f.name);
    // The entries begin after the line that follows the header line, that is, after the second
    // newline from the table.
    const std::size_t entries = bytes.find('\n', bytes.find('\n', table + 1) + 1) + 1;
    // The loop assumes 20-byte entries and stops before it could run past the end of the file.
    for (std::size_t i = 0; i < count && entries + (i + 1) * 20 <= bytes.size(); ++i) {
      const std::size_t entry = entries + i * 20;
      // In an entry of the form "oooooooooo ggggg n \n", byte 17 is the type, so only in-use
      // entries are altered. Byte 7 is the hundreds digit of the offset: 0000012345 becomes
      // 0000012445, and a 9 wraps to 0.
      if (bytes[entry + 17] != 'n') continue;
      std::string twin = bytes;
      char& digit = twin[entry + 7];
      digit = digit == '9' ? '0' : char(digit + 1);
      SCOPED_TRACE("object " + std::to_string(first + i));
      // Every twin overwrites the same twin.pdf inside the suite's folder.
      const WholeRead read = ReadWhole(pptest::WriteFileBytes(*dir_, "twin.pdf", twin));
      ++twins;
      if (read.rc != 0) {
        ++refused;
        EXPECT_FALSE(read.why.empty()) << read.rc;
      } else {
        EXPECT_EQ(read.pages, original.pages);
      }
    }
  }
  // Needs more than 20 altered entries in all, with more than half of them refused.
  EXPECT_GT(twins, 20u);
  EXPECT_GT(refused, twins / 2);
}

TEST_F(ReaderOracleTest, SecurityStateFollowsThePasswordPath) {
  const std::map<std::string, FOLIANT::PASSWORD_TYPE> expected{
      {"rc4-40", FOLIANT::USER_PASSWORD}, {"rc4-128", FOLIANT::USER_PASSWORD},
      {"owner-only", FOLIANT::OWNER_PASSWORD}, {"docforge-1.4-rc4", FOLIANT::USER_PASSWORD}, {"docforge-1.5-objstm-rc4", FOLIANT::USER_PASSWORD},
      {"qdf", FOLIANT::NO_PASSWORD}};
  for (const auto& f : *fixtures_) {
    // Only the fixtures named in the map are checked. The Debian and other generated files are
    // skipped.
    if (!expected.count(f.name)) continue;
    SCOPED_TRACE(f.name);
    CFoliantPage reader(f.path.c_str());
    ASSERT_EQ(reader.init(), 0);
    FOLIANT::PASSWORD_TYPE type{};
    int p = 0;
    EXPECT_EQ(reader.getSecurity(type, p), 0);
    EXPECT_EQ(type, expected.at(f.name));
    // -3904 is the permission value WriteDocforgeFile sets. Every other listed fixture is expected
    // to carry -4.
    EXPECT_EQ(p, f.name.rfind("docforge", 0) == 0 ? -3904 : -4);
  }
}

}  // namespace
