// What the importing document does with the reader's results, done by hand: the page
// becomes a form XObject whose resources are getPageRes and whose data are
// getPageContents, beside the renumbered objects of ImportObjectMap. The file must
// pass every independent reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foliant_page.h"
#include "pdf_check.h"
#include "reader_fixtures.h"

namespace {

using FOLIANT::CFoliantPage;

// Objects 1 catalog, 2 pages, 3 page, 4 its content, 5 the form; the imported objects
// from 6 on.
std::string ImportFirstPage(CFoliantPage& reader) {
  // The start number is set to 6 so the copied objects are renumbered after the five objects this
  // function writes itself; any nonzero return from these calls makes the function return an empty
  // string, which both tests treat as failure.
  if (reader.setPageNo(1) != 0 || reader.setStartObjNo(6) != 0) return {};
  const std::string* res = nullptr;
  const std::string* contents = nullptr;
  if (reader.getPageRes(&res) != 0 || reader.getPageContents(&contents) != 0) return {};
  float x1, y1, x2, y2;
  // The same box text is used for the page MediaBox and the form BBox, so the form fills exactly
  // the area of the source page; for example 0 0 612 792 becomes "[0.000 0.000 612.000 792.000]".
  reader.getPageBox(CFoliantPage::MEDIA_BOX, x1, y1, x2, y2);
  char box[128];
  std::snprintf(box, sizeof box, "[%.3f %.3f %.3f %.3f]", x1, y1, x2, y2);
  // The page's own content only paints form P1 inside a q/Q save and restore pair.
  const std::string page_content = "q /P1 Do Q\n";
  // Objects are kept in write order, and the offsets recorded later share their indices with this
  // vector and with ids.
  std::vector<std::pair<std::string, std::string>> objects{  // (header, body)
      {"1 0 obj\n", "<< /Type /Catalog /Pages 2 0 R >>\n"},
      {"2 0 obj\n", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>\n"},
      {"3 0 obj\n", std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + box +
                        " /Resources << /XObject << /P1 5 0 R >> >> /Contents 4 0 R >>\n"},
      {"4 0 obj\n", "<< /Length " + std::to_string(page_content.size()) + " >>\nstream\n" + page_content +
                        "endstream\n"},
      {"5 0 obj\n", "<< /Type /XObject /Subtype /Form /BBox " + std::string(box) + " /Resources " + *res +
                        " /Length " + std::to_string(contents->size()) + " >>\nstream\n" + *contents +
                        "\nendstream\n"},
  };
  // Holds each object's (number, generation), in the same order as objects, so the xref loop can
  // find each object's offset.
  std::vector<std::pair<unsigned, unsigned>> ids{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
  // Each entry's key is (object number, generation) and its value is the body text of the object;
  // the loop moves on with reader.next rather than ++.
  for (auto it = reader.begin(); it != reader.end(); reader.next(it)) {
    objects.emplace_back(std::to_string(it->first.first) + " " + std::to_string(it->first.second) + " obj\n",
                         it->second);
    ids.emplace_back(it->first.first, it->first.second);
  }
  // The second header line holds non-ASCII bytes, the usual marker that the file contains binary
  // data.
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (const auto& [header, body] : objects) {
    // Each offset is taken before the object is appended, so it points at that object's "N G obj"
    // header.
    offsets.push_back(pdf.size());
    pdf += header + body + "endobj\n";
  }
  const std::size_t xref = pdf.size();
  // /Size is one past the number of the last id in the list; for example, if that id is 12, the
  // table covers objects 0 to 12.
  const unsigned size = ids.back().first + 1;
  pdf += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
  // Every entry is exactly 20 bytes; each number that has no object stays a free entry.
  for (unsigned num = 1; num < size; ++num) {
    char line[32];
    std::snprintf(line, sizeof line, "0000000000 65535 f \n");
    for (std::size_t i = 0; i < ids.size(); ++i)
      if (ids[i].first == num) std::snprintf(line, sizeof line, "%010zu %05u n \n", offsets[i], ids[i].second);
    pdf += line;
  }
  // startxref gives the byte offset of the "xref" keyword recorded above.
  pdf += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return pdf;
}

TEST(ImportShapeTest, FirstPagesPlacedAsFormsPassEveryReader) {
  pptest::TempDir dir;
  const auto fixtures = pptest::MakeReaderFixtures(dir);
  ASSERT_FALSE(fixtures.empty());
  int index = 0;
  for (const auto& f : fixtures) {
    SCOPED_TRACE(f.name);
    CFoliantPage reader(f.path.c_str());
    ASSERT_EQ(reader.init(), 0);
    const std::string pdf = ImportFirstPage(reader);
    ASSERT_FALSE(pdf.empty());
    // The index gives each fixture its own output file.
    const std::string out = dir.file("imported-" + std::to_string(index++) + ".pdf");
    std::FILE* file = std::fopen(out.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(pdf.data(), 1, pdf.size(), file);
    std::fclose(file);
    pptest::ExpectValidPdf(out);
  }
}

TEST(ImportShapeTest, SevenBitCopiesPutAscii85BeforeIndirectFilters) {
  pptest::TempDir dir;
  // The deflated bytes become the form's stream, so the copy must be re-encoded to stay 7-bit.
  const std::string packed = pptest::Deflate("0 0 1 rg 10 10 80 80 re f");
  const struct {
    const char* name;
    std::string filter_entries;  // of the form XObject 5 0
    std::string copied;          // what its copy must hold
  } kCases[] = {
      {"indirect name", "/Filter 6 0 R /DecodeParms 7 0 R", "/Filter [/ASCII85Decode /FlateDecode]/DecodeParms [null <</Predictor 1>>]"},
      {"indirect array", "/Filter 8 0 R", "/Filter [/ASCII85Decode /FlateDecode]"},
      {"indirect item", "/Filter [6 0 R] /DecodeParms [7 0 R]", "/Filter [/ASCII85Decode /FlateDecode]/DecodeParms [null <</Predictor 1>>]"},
  };
  int index = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string source = pptest::BuildNumberedPdf({
        {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
               "/Resources << /XObject << /X 5 0 R >> >> >>"},
        {4, 0, "<< /Length 9 >>\nstream\nq /X Do Q\nendstream"},
        {5, 0, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] " + c.filter_entries +
                   " /Length " + std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream"},
        {6, 0, "/FlateDecode"},
        {7, 0, "<< /Predictor 1 >>"},
        {8, 0, "[/FlateDecode]"},
    });
    // This reader is passed to ImportFirstPage, which takes a CFoliantPage reference, so it is one
    // of its derived types.
    FOLIANT::CFoliantPage_Encode reader(pptest::WriteFileBytes(dir, "indirect.pdf", source).c_str());
    ASSERT_EQ(reader.init(), 0);
    const std::string pdf = ImportFirstPage(reader);
    ASSERT_FALSE(pdf.empty());
    bool found = false;
    // The check passes if any copied object holds the expected entry, with the indirect filters
    // resolved, ASCII85Decode first, and a null parameter slot for it.
    for (const auto& [key, text] : reader) found |= text.find(c.copied) != std::string::npos;
    EXPECT_TRUE(found) << c.copied;
    const std::string out = dir.file("ascii-" + std::to_string(index++) + ".pdf");
    std::FILE* file = std::fopen(out.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(pdf.data(), 1, pdf.size(), file);
    std::fclose(file);
    // The rebuilt file must still pass every reader.
    pptest::ExpectValidPdf(out);
  }
}

}  // namespace
