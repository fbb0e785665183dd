// Documents assembled by CDestFile from pages of several sources, judged by qpdf,
// poppler, mupdf and Ghostscript against the sources themselves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "dest_file.h"
#include "document_info.h"
#include "pdf_check.h"
#include "process.h"
#include "reader_fixtures.h"
#include "xref_section_writer.h"

namespace {

using FOLIANT::CDestFile;

// An installed document read as source 0; these tests need this file present on the system.
const char kTasn1[] = "/usr/share/doc/libtasn1-doc/libtasn1.pdf";

// Two pages under a node that passes on its MediaBox, Rotate and resources (a base-14
// font); the first page has its own CropBox given corner-swapped.
std::string InheritingSource() {
  // Page 3 inherits MediaBox, Rotate 90 and the font from node 2; page 4 overrides Rotate with 0
  // and joins two contents streams, 7 before 6, so a copy has to carry inherited entries onto each
  // page.
  return pptest::BuildNumberedPdf({
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 400 300] /Rotate 90 "
             "/Resources << /Font << /F1 5 0 R >> >> >>"},
      {3, 0, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /CropBox [390 290 10 10] >>"},
      {4, 0, "<< /Type /Page /Parent 2 0 R /Contents [7 0 R 6 0 R] /Rotate 0 >>"},
      {5, 0, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
      {6, 0, "<< /Length 44 >>\nstream\nBT /F1 14 Tf 40 150 Td (Inherited page) Tj ET\nendstream"},
      {7, 0, "<< /Length 38 >>\nstream\nBT /F1 10 Tf 40 100 Td (Second part) Tj ET\nendstream"},
  });
}

// pdfinfo's box and rotation lines of one page, without the page number.
std::vector<std::string> PageBoxes(const std::string& path, int page) {
  // pdfinfo runs on just that page; only lines beginning with "Page " are kept.
  const auto r = pptest::RunCommand({"pdfinfo", "-box", "-f", std::to_string(page), "-l", std::to_string(page), path});
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 tests for a prefix.
    if (line.rfind("Page ", 0) != 0) continue;
    std::istringstream fields(line);
    std::string word, joined;
    fields >> word >> word;  // "Page" and its number
    while (fields >> word) joined += word + " ";
    lines.push_back(joined);
  }
  return lines;
}

std::string PageText(const std::string& path, int page) {
  // "-" sends pdftotext's output to stdout, which RunCommand returns.
  return pptest::RunCommand({"pdftotext", "-layout", "-f", std::to_string(page), "-l", std::to_string(page), path, "-"})
      .out;
}

int PageCount(const std::string& path) {
  const std::string info = pptest::RunCommand({"pdfinfo", path}).out;
  const std::size_t at = info.find("Pages:");
  // atoi skips the spaces after "Pages:"; -1 means pdfinfo gave no page count, which the ASSERT_EQ
  // in ExpectPagesMatchSources then reports.
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// `source` is a position in sources_, and `page` a 1-based page number of that source.
struct PlacedPage {
  int source;
  unsigned page;
};

// Each output page against the source page it came from.
void ExpectPagesMatchSources(const std::string& out, const std::vector<std::string>& sources,
                             const std::vector<PlacedPage>& placed) {
  // ASSERT stops the test before the loop asks pdfinfo for pages the output lacks.
  ASSERT_EQ(PageCount(out), int(placed.size()));
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const std::string& source = sources[std::size_t(placed[i].source)];
    const int from = int(placed[i].page);
    SCOPED_TRACE("output page " + std::to_string(i + 1) + " from " + source + " page " + std::to_string(from));
    EXPECT_EQ(PageBoxes(out, int(i + 1)), PageBoxes(source, from));
    EXPECT_EQ(PageText(out, int(i + 1)), PageText(source, from));
  }
}

class DestFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Source order sets the indexes the tests' PlacedPage values use: 0 the installed document, 1
    // the generated one, 2 the inheriting one; the path for source 1 is named here and its file
    // written by the next line.
    sources_ = {kTasn1, dir_.file("docforge.pdf"), pptest::WriteFileBytes(dir_, "inherit.pdf", InheritingSource())};
    // Object streams and RC4: the copy must decrypt and leave the stream objects behind.
    ASSERT_TRUE(pptest::WriteDocforgeFile(sources_[1], 2, true, true, 3));
  }

  // Every source added in order; the output written to `name`.
  std::string Assemble(CDestFile& dest, const std::vector<PlacedPage>& placed, const std::string& name) {
    // The index AddSource returns is dropped: the placed pages take each source's position in
    // sources_ as its index.
    for (const std::string& path : sources_) {
      int index = -1;
      EXPECT_EQ(dest.AddSource(path, index), 0) << path;
    }
    for (const PlacedPage& p : placed) EXPECT_EQ(dest.WritePage(p.source, p.page), 0) << p.source << "/" << p.page;
    EXPECT_EQ(dest.Finish(), 0);
    // The output exists only in memory until it is written here, after Finish.
    return pptest::WriteFileBytes(dir_, name, dest.text());
  }

  pptest::TempDir dir_;
  std::vector<std::string> sources_;
};

TEST_F(DestFileTest, PagesOfThreeSourcesKeepTheirBoxesAndText) {
  // Out of order, a page twice, sources interleaved.
  const std::vector<PlacedPage> placed{{0, 1}, {1, 1}, {2, 1}, {0, 5}, {1, 3}, {2, 2}, {0, 1}};
  CDestFile dest("%PDF-1.5");
  const std::string out = Assemble(dest, placed, "out.pdf");
  // A test may pass the same source page more than once: output pages 1 and 7 both come from page
  // 1 of source 0.
  pptest::ExpectValidPdf(out);
  ExpectPagesMatchSources(out, sources_, placed);
  // The font the inheriting source's pages share is written once.
  const std::string& text = dest.text();
  // find equals rfind only when the name occurs at most once in the output.
  EXPECT_EQ(text.find("/Helvetica"), text.rfind("/Helvetica"));
}

struct EncryptionCase {
  const char* version;
  int key_bits;
  // Paired with the version header and key length in the cases below.
  const char* expected;  // qpdf --show-encryption's revision line
  // Whether the output is expected to hold /StdCF.
  bool crypt_filters;
};

class EncryptedOutputTest : public DestFileTest, public ::testing::WithParamInterface<EncryptionCase> {};

TEST_P(EncryptedOutputTest, OpensWithTheEmptyUserPasswordAndDecodes) {
  const EncryptionCase& c = GetParam();
  CDestFile dest(c.version);
  FOLIANT::OutputEncryptionOptions options;
  options.owner_password = "owner";
  options.permissions = -3904;
  options.key_bits = c.key_bits;
  ASSERT_EQ(dest.SetEncryption(options), 0);
  // The parentheses in the title have to be escaped in the string and come back intact through
  // pikepdf.
  dest.info().title = "Assembled (title)";
  const std::vector<PlacedPage> placed{{0, 2}, {1, 2}, {2, 1}};
  const std::string out = Assemble(dest, placed, "enc.pdf");
  pptest::ExpectValidPdf(out);
  ExpectPagesMatchSources(out, sources_, placed);

  const std::string shown = pptest::RunCommand({"qpdf", "--show-encryption", out}).out;
  EXPECT_NE(shown.find(c.expected), std::string::npos) << shown;
  // Only the R = 4 case is expected to write /StdCF.
  EXPECT_EQ(dest.text().find("/StdCF") != std::string::npos, c.crypt_filters);
  // Strings are encrypted in the file and read back in the clear.
  EXPECT_EQ(dest.text().find("Assembled"), std::string::npos);
  // pikepdf opens with no password given, so this also shows that the empty user password works.
  const auto title = pptest::RunCommand(
      {"/usr/bin/python3", "-c", "import pikepdf,sys\nprint(pikepdf.open(sys.argv[1]).docinfo['/Title'])", out});
  EXPECT_EQ(title.out, "Assembled (title)\n") << title.err;
  // The owner password opens it too.
  EXPECT_EQ(pptest::RunCommand({"qpdf", "--password=owner", "--check", out}).exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, EncryptedOutputTest,
                         ::testing::Values(EncryptionCase{"%PDF-1.3", 128, "R = 2", false},
                                           EncryptionCase{"%PDF-1.4", 40, "R = 3", false},
                                           EncryptionCase{"%PDF-1.4", 128, "R = 3", false},
                                           EncryptionCase{"%PDF-1.5", 128, "R = 4", true}));

TEST_F(DestFileTest, RefusalsLeaveTheOutputUnchanged) {
  CDestFile dest;
  int index = -1;
  // A missing file is refused, and the index stays at -1.
  EXPECT_EQ(dest.AddSource(dir_.file("missing.pdf"), index), FOLIANT::kReaderNoSource);
  EXPECT_EQ(index, -1);
  ASSERT_EQ(dest.AddSource(sources_[2], index), 0);
  FOLIANT::OutputEncryptionOptions bad;
  bad.key_bits = 44;
  // 44 is not an accepted key length.
  EXPECT_EQ(dest.SetEncryption(bad), FOLIANT::kReaderBadKeyLength);
  // Taken after the failed SetEncryption, so each refusal below must leave the text unchanged.
  const std::string before = dest.text();
  // The inheriting source has two pages, so page 0 and page 3 are both out of range.
  EXPECT_EQ(dest.WritePage(index, 0), FOLIANT::kReaderBadPageNo);
  EXPECT_EQ(dest.WritePage(index, 3), FOLIANT::kReaderBadPageNo);
  // No source was added at index + 1.
  EXPECT_EQ(dest.WritePage(index + 1, 1), FOLIANT::kReaderBadObject);
  FOLIANT::ObjectId written;
  EXPECT_EQ(dest.WriteObject(index, {3, 0}, written), FOLIANT::kReaderBadObject);  // a page
  EXPECT_EQ(dest.WriteObject(index, {42, 0}, written), FOLIANT::kReaderBadObject);  // missing
  EXPECT_EQ(dest.text(), before);

  ASSERT_EQ(dest.WritePage(index, 1), 0);
  // Once a page is written, encryption can no longer be set.
  EXPECT_EQ(dest.SetEncryption(FOLIANT::OutputEncryptionOptions()), FOLIANT::kReaderBadObject);
  ASSERT_EQ(dest.Finish(), 0);
  // Finish succeeds once; a second call, or a WritePage after it, is refused.
  EXPECT_EQ(dest.Finish(), FOLIANT::kReaderBadObject);
  EXPECT_EQ(dest.WritePage(index, 2), FOLIANT::kReaderBadObject);
}

TEST_F(DestFileTest, AFailedPageGivesItsNumbersBack) {
  // Page 2's resources name an object whose text does not parse.
  const std::string broken = pptest::WriteFileBytes(dir_, "broken.pdf",
                                       pptest::BuildNumberedPdf({
                                           {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                                           {2, 0, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                                           {3, 0, "<< /Type /Page /Parent 2 0 R /Resources << /X 5 0 R >> >>"},
                                           {4, 0, "<< /Type /Page /Parent 2 0 R /Resources << /X 6 0 R >> >>"},
                                           {5, 0, "<< /Good true >>"},
                                           {6, 0, "<< /Bad [ >>"},
                                       }));
  CDestFile dest;
  int index = -1;
  ASSERT_EQ(dest.AddSource(broken, index), 0);
  // Page 1 is written before the failure and again after it, so the output holds two copies of it.
  ASSERT_EQ(dest.WritePage(index, 1), 0);
  const std::string before = dest.text();
  EXPECT_EQ(dest.WritePage(index, 2), FOLIANT::kReaderBadObject);
  // The failed page leaves no trace in the output text.
  EXPECT_EQ(dest.text(), before);
  ASSERT_EQ(dest.WritePage(index, 1), 0);
  ASSERT_EQ(dest.Finish(), 0);
  const std::string out = pptest::WriteFileBytes(dir_, "after-failure.pdf", dest.text());
  pptest::ExpectValidPdf(out);
  // No number was lost: the table's only free entry is 0.
  const std::string& text = dest.text();
  // Object 0's free entry.
  EXPECT_NE(text.find("0000000000 65535 f\r\n"), std::string::npos);
  EXPECT_EQ(text.find("65535 f"), text.rfind("65535 f"));
}

TEST(XrefSectionWriterTest, NumbersNeverWrittenAreLinkedFreeEntries) {
  // Each written object's offset and generation; numbers 0, 2, 4 and 5 are missing.
  std::map<std::uint32_t, FOLIANT::WrittenObject> objects{{1, {15, 0}}, {3, {120, 2}}, {6, {4567, 0}}};
  FOLIANT::TrailerEntries trailer;
  trailer.root = {6, 0};
  trailer.has_info = true;
  trailer.info = {3, 2};
  // Each ID is written as 16 bytes in lowercase hex.
  trailer.ids[0].fill(0xAB);
  trailer.ids[1].fill(0x01);
  // Six bytes of prefix put the table at byte 6, the startxref value the trailer must give.
  std::string out = "prefix";
  FOLIANT::AppendXrefAndTrailer(objects, trailer, out);
  // The free numbers form a chain: 0 points to 2, 2 to 4, 4 to 5 and 5 back to 0, each with
  // generation 65535; /Size 7 is the highest number, 6, plus one.
  const std::string expected_table =
      "xref\n0 7\n"
      "0000000002 65535 f\r\n"
      "0000000015 00000 n\r\n"
      "0000000004 65535 f\r\n"
      "0000000120 00002 n\r\n"
      "0000000005 65535 f\r\n"
      "0000000000 65535 f\r\n"
      "0000004567 00000 n\r\n";
  EXPECT_EQ(out.substr(6, expected_table.size()), expected_table);
  const std::string tail = out.substr(6 + expected_table.size());
  EXPECT_EQ(tail,
            "trailer\n<</Size 7/Root 6 0 R/Info 3 2 R/ID[<abababababababababababababababab>"
            "<01010101010101010101010101010101>]>>\nstartxref\n6\n%%EOF\n");
}

struct ZoneCase {
  const char* tz;
  const char* suffix;
};

class InfoDateTest : public ::testing::TestWithParam<ZoneCase> {
 protected:
  void SetUp() override {
    // Any TZ already set is kept so TearDown can restore it, or unset it if none was set.
    if (const char* tz = std::getenv("TZ")) saved_ = tz, had_ = true;
    setenv("TZ", GetParam().tz, 1);
    // tzset makes the C library take up the new TZ before any local time is computed.
    tzset();
  }
  void TearDown() override {
    if (had_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  std::string saved_;
  bool had_ = false;
};

TEST_P(InfoDateTest, DatesCarryTheLocalOffsetFromUtc) {
  // 2026-03-01 12:00:00 UTC.
  const std::string date = FOLIANT::LocalPdfDate(std::time_t(1772366400));
  // "D:" plus 14 digits plus a 7-character offset such as "+05'30'" make 23 characters; substr(16)
  // is that offset.
  ASSERT_EQ(date.size(), 23u) << date;
  EXPECT_EQ(date.substr(0, 2), "D:");
  EXPECT_EQ(date.substr(16), GetParam().suffix);
  FOLIANT::CInfo info;
  // A fresh CInfo gets its dates from the local zone at construction, with the modification date
  // equal to the creation date.
  EXPECT_EQ(info.creation_date.substr(16), GetParam().suffix);
  EXPECT_EQ(info.mod_date, info.creation_date);
}

INSTANTIATE_TEST_SUITE_P(Zones, InfoDateTest,
                         ::testing::Values(ZoneCase{"EST5", "-05'00'"}, ZoneCase{"NST3:30", "-03'30'"},
                                           ZoneCase{"UTC0", "+00'00'"}, ZoneCase{"JST-9", "+09'00'"},
                                           ZoneCase{"IST-5:30", "+05'30'"}));

TEST(InfoDateTest, ClockFieldsAreTheLocalTime) {
  setenv("TZ", "EST5", 1);
  tzset();
  // 12:00 UTC is 07:00 in EST5, five hours behind.
  EXPECT_EQ(FOLIANT::LocalPdfDate(std::time_t(1772366400)), "D:20260301070000-05'00'");
  // This test unsets TZ afterwards rather than restoring any earlier value.
  unsetenv("TZ");
  tzset();
}

TEST(DocumentInfoTest, EmptyTextsAreLeftOutAndTrappedIsAName) {
  FOLIANT::CInfo info;
  // With the dates cleared and no other text set, only the title, Producer and Trapped entries
  // remain.
  info.creation_date.clear();
  info.mod_date.clear();
  info.title = "A (b)";
  info.trapped = "False";
  std::string out;
  info.Write({}, {5, 0}, out);
  // The title's parentheses are escaped, Trapped comes out as the name /False rather than a
  // string, and Producer is written though the test never sets it.
  EXPECT_EQ(out, "<</Title(A \\(b\\))/Producer(pagegleaner)/Trapped/False>>");
}

}  // namespace
