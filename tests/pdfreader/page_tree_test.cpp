// Page trees that name pages in unusual but legal ways, and trees with kids no reader can
// use: a count given with success is qpdf's, in the peers' page order; the rest fail init.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foliant_page.h"
#include "process.h"
#include "reader_fixtures.h"
#include "temp_dir.h"

namespace {

using pptest::BuildPdf;
using pptest::RunCommand;

const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
std::string Page(int width) {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " 100] >>";
}
std::string Root(const std::string& kids, int count) {
  return "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " /MediaBox [0 0 77 100] >>";
}

// The width of each page in qpdf's page order, or in mupdf's for a tree qpdf refuses to
// walk (a /Pages node named twice, whose pages qpdf counts in /Count all the same).
std::string PeerWidths(const std::string& path, bool qpdf_walks) {
  std::string out;
  if (qpdf_walks) {
    const auto r = RunCommand({"/usr/bin/python3", "-c",
                               "import pikepdf, sys\np = pikepdf.open(sys.argv[1])\n"
                               "print(' '.join(str(int(pg.MediaBox[2])) for pg in p.pages))",
                               path});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }
  const auto r = RunCommand({"mutool", "pages", path});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  for (std::size_t at = r.out.find(" r=\""); at != std::string::npos; at = r.out.find(" r=\"", at + 1)) {
    const std::size_t end = r.out.find('"', at + 4);
    out += (out.empty() ? "" : " ") + r.out.substr(at + 4, end - at - 4);
  }
  return out + "\n";
}

std::string ReaderWidths(FOLIANT::CFoliantPage& reader) {
  std::string out;
  for (unsigned n = 1; n <= reader.getPageCount(); ++n) {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_EQ(reader.setPageNo(n), 0);
    reader.getPageBox(FOLIANT::CFoliantPage::MEDIA_BOX, x1, y1, x2, y2);
    out += (n > 1 ? " " : "") + std::to_string(int(x2));
  }
  return out + "\n";
}

TEST(PageTreeTest, EveryNamingOfAPageIsAPageInThePeersOrder) {
  pptest::TempDir dir;
  const struct {
    const char* name;
    std::vector<std::string> objects;
    bool qpdf_walks = true;
  } kCases[] = {
      {"page named twice", {kCatalog, Root("3 0 R 3 0 R", 2), Page(101)}},
      {"page named twice apart", {kCatalog, Root("3 0 R 4 0 R 3 0 R", 3), Page(101), Page(102)}},
      {"node named twice", {kCatalog, Root("4 0 R 3 0 R 4 0 R", 5), Page(101),
                            "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>", Page(103), Page(104)}, false},
      {"direct page", {kCatalog, Root("<< /Type /Page /MediaBox [0 0 201 100] >> 3 0 R", 2), Page(101)}},
      {"direct page inherits", {kCatalog, Root("3 0 R << /Type /Page >>", 2), Page(101)}},
      {"direct node", {kCatalog, Root("<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >> 4 0 R", 3), Page(101), Page(102)}},
      {"untyped kid", {kCatalog, Root("3 0 R 4 0 R", 2), Page(101), "<< /Parent 2 0 R >>"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = pptest::WriteFileBytes(dir, "tree.pdf", BuildPdf(c.objects));
    const std::string npages = RunCommand({"qpdf", "--show-npages", path}).out;
    FOLIANT::CFoliantPage reader(path.c_str());
    ASSERT_EQ(reader.init(), 0);
    EXPECT_EQ(std::to_string(reader.getPageCount()) + "\n", npages);
    EXPECT_EQ(ReaderWidths(reader), PeerWidths(path, c.qpdf_walks));
  }
}

TEST(PageTreeTest, AKidNoReaderCanUseFailsInit) {
  pptest::TempDir dir;
  // Each level names the next one twice: 2^30 pages from a few hundred bytes.
  std::vector<std::string> doubling{kCatalog, Root("3 0 R 3 0 R", 2)};
  for (int level = 3; level < 33; ++level)
    doubling.push_back("<< /Type /Pages /Kids [" + std::to_string(level + 1) + " 0 R " + std::to_string(level + 1) +
                       " 0 R] /Count 2 >>");
  doubling.push_back(Page(101));
  const struct {
    const char* name;
    std::vector<std::string> objects;
  } kCases[] = {
      {"missing object", {kCatalog, Root("3 0 R 9 0 R", 2), Page(101)}},
      {"null", {kCatalog, Root("3 0 R null", 2), Page(101)}},
      {"integer", {kCatalog, Root("3 0 R 7", 2), Page(101)}},
      {"array object", {kCatalog, Root("3 0 R 4 0 R", 2), Page(101), "[1 2 3]"}},
      {"unparsable object", {kCatalog, Root("3 0 R 4 0 R", 2), Page(101), "<< /Type /Page /MediaBox [0 0"}},
      {"node is its own kid", {kCatalog, Root("2 0 R 3 0 R", 1), Page(101)}},
      {"node below itself", {kCatalog, Root("4 0 R 3 0 R", 2), Page(101),
                             "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 2 0 R] /Count 1 >>"}},
      {"doubling levels", doubling},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = pptest::WriteFileBytes(dir, "bad-tree.pdf", BuildPdf(c.objects));
    FOLIANT::CFoliantPage reader(path.c_str());
    EXPECT_EQ(reader.init(), FOLIANT::kReaderBadStructure);
    EXPECT_EQ(reader.getPageCount(), 0u);
  }
}

// A root without /Type and without a /Kids array is no tree: pikepdf finds no page in it,
// whatever its /Count says, and nothing in it can be placed as one.
TEST(PageTreeTest, ARootThatIsNoTreeFailsInit) {
  pptest::TempDir dir;
  const struct {
    const char* name;
    std::vector<std::string> objects;
  } kCases[] = {
      {"empty", {kCatalog, "<< >>"}},
      {"count without kids", {kCatalog, "<< /Count 1 /MediaBox [0 0 77 100] >>"}},
      {"kids naming a page, not an array", {kCatalog, "<< /Kids 3 0 R /Count 1 >>", Page(101)}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = pptest::WriteFileBytes(dir, "no-tree.pdf", BuildPdf(c.objects));
    const auto peer = RunCommand({"/usr/bin/python3", "-c",
                                  "import pikepdf, sys\nprint(len(pikepdf.open(sys.argv[1]).pages))", path});
    EXPECT_EQ(peer.out, "0\n") << peer.err;
    FOLIANT::CFoliantPage reader(path.c_str());
    EXPECT_EQ(reader.init(), FOLIANT::kReaderBadStructure);
    EXPECT_EQ(reader.getPageCount(), 0u);
  }
}

}  // namespace
