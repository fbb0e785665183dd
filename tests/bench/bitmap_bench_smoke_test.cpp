// The bitmap benchmark writes both PDFs with the same pages, the driver's valid and sharing
// one image object per distinct bitmap.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace {

// The image objects pdfimages lists in `pdf`, with the number of its rows (placements).
std::set<std::string> ImageObjects(const std::string& pdf, size_t& placements) {
  std::istringstream list(pptest::RunCommand({"pdfimages", "-list", pdf}).out);
  std::set<std::string> objects;
  placements = 0;
  std::string line;
  for (int skip = 0; skip < 2 && std::getline(list, line); ++skip) {}
  while (std::getline(list, line)) {
    std::istringstream row(line);
    std::string field[11];
    for (std::string& f : field) row >> f;
    objects.insert(field[10]);
    ++placements;
  }
  return objects;
}

// Two pages of the kind `option` into `dir`: both libraries write both, and the driver's
// file passes the project's check.
void WriteTwoPagesOfBoth(const char* option, const pptest::TempDir& dir) {
  const auto run = pptest::RunCommand(
      {std::string(PP_PRODUCT_DIR) + "/bitmap_compare_bench", option, "--pages", "2", "--out", dir.path()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  for (const char* library : {"printbridge", "cairo"})
    EXPECT_NE(pptest::RunCommand({"pdfinfo", dir.file(std::string(library) + ".pdf")}).out.find("Pages:           2\n"),
              std::string::npos)
        << library;
  pptest::ExpectValidPdf(dir.file("printbridge.pdf"));
}

TEST(BitmapBenchmark, BothLibrariesWriteTheSameValidPages) {
  pptest::TempDir dir;
  const auto run = pptest::RunCommand(
      {std::string(PP_PRODUCT_DIR) + "/bitmap_compare_bench", "--pages", "3", "--out", dir.path()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  for (const char* library : {"printbridge", "cairo"}) {
    SCOPED_TRACE(library);
    const std::string pdf = dir.file(std::string(library) + ".pdf");
    EXPECT_NE(run.out.find("\n" + std::string(library) + " "), std::string::npos) << run.out;
    // cairo repeats resource names of a surface painted several times on a page, which
    // qpdf warns about; only the driver's file is held to the project's checks.
    if (std::string(library) == "printbridge") pptest::ExpectValidPdf(pdf);
    EXPECT_NE(pptest::RunCommand({"pdfinfo", pdf}).out.find("Pages:           3\n"), std::string::npos);
  }
  size_t placements = 0;
  const std::set<std::string> objects = ImageObjects(dir.file("printbridge.pdf"), placements);
  EXPECT_EQ(placements, 15u);
  EXPECT_EQ(objects.size(), 2u);
}

// The gradient and blend pages: the driver's file (PDF 1.3, the default printer's) is
// valid, has every page, and keeps its gradients vector (no image) and its blended bitmap
// one image at its own size, with a mask of its mostly opaque pixels.
TEST(BitmapBenchmark, GradientAndBlendPagesAreWrittenByBothLibraries) {
  struct Case {
    const char* option;
    std::string images;  // the rows of pdfimages -list after its header, type and size
  } cases[] = {{"--gradient", ""}, {"--alphablend", "image 64x48 mask 64x48 image 64x48 mask 64x48 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    pptest::TempDir dir;
    WriteTwoPagesOfBoth(c.option, dir);
    std::istringstream list(pptest::RunCommand({"pdfimages", "-list", dir.file("printbridge.pdf")}).out);
    std::string line, images;
    for (int skip = 0; skip < 2 && std::getline(list, line); ++skip) {}
    while (std::getline(list, line)) {
      std::istringstream row(line);
      std::string page, num, type, w, h;
      row >> page >> num >> type >> w >> h;
      images += type + " " + w + "x" + h + " ";
    }
    EXPECT_EQ(images, c.images);
  }
}

// The distinct bitmaps: every one of them, on every page, is an image object of its own in
// the driver's valid file.
TEST(BitmapBenchmark, DistinctBitmapsAreEachAnImageOfTheirOwn) {
  pptest::TempDir dir;
  WriteTwoPagesOfBoth("--distinct", dir);
  size_t placements = 0;
  const std::set<std::string> objects = ImageObjects(dir.file("printbridge.pdf"), placements);
  EXPECT_EQ(placements, 200u);
  EXPECT_EQ(objects.size(), 200u);
}

}  // namespace
