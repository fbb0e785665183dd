// Watermarks and the page header added by the job's settings: a text under and over the
// content, a picture scaled to the page, the header lines at the top-left corner, and a
// page of a PDF file placed over the content.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "job_runner.h"
#include "pdf_check.h"
#include "process.h"
#include "settings_writer.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using jobtest::CountOf;
using jobtest::MakeProduct;
using jobtest::PixelAt;
using jobtest::RunJob;

// Slots of the settings file's current layout.
enum Slot : size_t {
  kPdfVersion = 0x008, kHeaderOn = 0x0BC, kHeaderTextOn = 0x0C0, kHeaderText = 0x0C4,
  kFileWatermark = 0x124, kWatermarkFile = 0x128, kWatermarkScale = 0x130, kTextWatermark = 0x134,
  kWatermarkText = 0x138, kWatermarkFont = 0x140, kWatermarkFontSize = 0x148,
  kWatermarkColour = 0x14C, kWatermarkDiagonal = 0x150, kWatermarkOver = 0x158,
  kWatermarkUnder = 0x15C, kAlignCentre = 0x164, kAlignMiddle = 0x170, kTransparency = 0x178,
  kOpenActionPage = 0x1BC,
};

drivertest::CurrentSettingsWriter BaseSettings() {
  drivertest::CurrentSettingsWriter w;
  w.Int(kPdfVersion, 1);
  w.Int(kAlignCentre, 1);
  w.Int(kAlignMiddle, 1);
  w.Int(kOpenActionPage, 1);
  return w;
}

struct Printed {
  jobtest::JobRun run;
  std::string pdf;
};

// One page with a black square in its middle, printed with the settings; `beside` are
// files copied beside the settings file (a name there and the file copied).
Printed PrintWith(const pptest::TempDir& dir, const drivertest::CurrentSettingsWriter& settings,
                  const std::vector<std::pair<std::string, std::string>>& beside = {}) {
  const std::string product = MakeProduct(dir, false);
  fs::create_directories(product + "Settings");
  drivertest::WriteFile(product + "Settings/job.set", settings.Bytes());
  for (const auto& [name, source] : beside) fs::copy_file(source, product + "Settings/" + name);
  const std::string job = dir.file("page.job");
  std::ofstream(job) << "printer default\nsettings job.set\nenable\nstartdoc Marked\nstartpage\n"
                        "brush 000000\nrect 2000 3000 2960 4000\nsendpage\nenddoc\ndisable\n";
  Printed p{RunJob(dir, product, job), {}};
  p.pdf = p.run.pdf;
  return p;
}

std::string Text(const std::string& pdf, int x, int y, int w, int h) {
  return pptest::RunCommand({"pdftotext", "-r", "72", "-x", std::to_string(x), "-y", std::to_string(y),
                             "-W", std::to_string(w), "-H", std::to_string(h), pdf, "-"})
      .out;
}

// The whole file with its streams uncompressed.
std::string Uncompressed(const std::string& pdf) {
  return pptest::RunCommand({"qpdf", "--qdf", "--object-streams=disable", pdf, "-"}).out;
}

TEST(WatermarkOutput, TextUnderAndOverTheContentWithTheHeaderLines) {
  pptest::TempDir dir;
  auto w = BaseSettings();
  w.Int(kTextWatermark, 1);
  w.Text(kWatermarkText, u"CONFIDENTIAL");
  w.Text(kWatermarkFont, u"DejaVu Sans");
  w.Int(kWatermarkFontSize, 60);
  w.Int(kWatermarkColour, 0x0000FF);  // red
  w.Int(kWatermarkUnder, 1);
  w.Int(kWatermarkOver, 1);
  w.Int(kTransparency, 50);
  w.Int(kHeaderOn, 1);
  w.Int(kHeaderTextOn, 1);
  w.Text(kHeaderText, u"Printed copy\r\nPage header\r\n");
  const Printed p = PrintWith(dir, w);
  ASSERT_EQ(p.run.result.exit_code, 0) << p.run.result.out;
  pptest::ExpectValidPdf(p.pdf);
  // Drawn once under and once over the page's content, at half opacity.
  EXPECT_NE(Text(p.pdf, 0, 300, 596, 300).find("CONFIDENTIAL"), std::string::npos);
  const std::string content = Uncompressed(p.pdf);
  EXPECT_EQ(CountOf(content, " 60 Tf"), 2u);
  EXPECT_NE(content.find("/ca 0.5"), std::string::npos);
  // The header's two lines at the top-left corner, 12 points apart; no third line.
  const std::string first = Text(p.pdf, 25, 0, 300, 12), second = Text(p.pdf, 25, 12, 300, 12);
  EXPECT_NE(first.find("copy"), std::string::npos) << first;
  EXPECT_NE(second.find("header"), std::string::npos) << second;
  EXPECT_EQ(CountOf(content, " 10 Tf"), 1u);
  EXPECT_EQ(Text(p.pdf, 25, 24, 300, 20).find_first_not_of(" \n\f"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
}

TEST(WatermarkOutput, DiagonalAndEmptyTextWatermarks) {
  struct Case {
    const char* name;
    std::u16string text;
    int32_t size;
    const char* shown;  // the font size set for the text, or null for none
  } cases[] = {
      {"diagonal, fitted to the page", u"DRAFT", 1, " 217 Tf"},
      {"empty text draws nothing", u"", 1, nullptr},
      {"a size below 8 becomes 72", u"DRAFT", 5, " 72 Tf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    auto w = BaseSettings();
    w.Int(kTextWatermark, 1);
    w.Text(kWatermarkText, c.text);
    w.Text(kWatermarkFont, u"DejaVu Sans");
    w.Int(kWatermarkFontSize, c.size);
    w.Int(kWatermarkDiagonal, 1);
    w.Int(kWatermarkOver, 1);
    const Printed p = PrintWith(dir, w);
    ASSERT_EQ(p.run.result.exit_code, 0) << p.run.result.out;
    pptest::ExpectValidPdf(p.pdf);
    const std::string content = Uncompressed(p.pdf);
    // Turned by atan(H / W) of the A4 page: cos 0.577, sin 0.816, each written with up to
    // six significant digits.
    if (c.shown) {
      EXPECT_NE(content.find(c.shown), std::string::npos);
      EXPECT_TRUE(std::regex_search(content, std::regex(R"(0\.577\d{0,3} 0\.816\d{0,3} -0\.816\d{0,3} 0\.577\d{0,3} )")))
          << content;
    } else {
      EXPECT_EQ(content.find(" Tf"), std::string::npos);
    }
  }
}

TEST(WatermarkOutput, PictureIsFittedToThePageAndCentred) {
  pptest::TempDir dir;
  auto w = BaseSettings();
  w.Int(kFileWatermark, 1);
  const std::string picture = pptest::SourcePath("samples/raster/logo8.bmp");
  std::u16string wide(picture.begin(), picture.end());
  w.Text(kWatermarkFile, wide);
  w.Int(kWatermarkUnder, 1);
  w.Int(kTransparency, 0);  // 10 % opaque, the least
  const Printed p = PrintWith(dir, w);
  ASSERT_EQ(p.run.result.exit_code, 0) << p.run.result.out;
  pptest::ExpectValidPdf(p.pdf);
  const std::string list = pptest::RunCommand({"pdfimages", "-list", p.pdf}).out;
  EXPECT_NE(list.find("image      48    48"), std::string::npos) << list;
  // A 48-pixel square fitted to the page's width: its blue disc covers the page's middle
  // left of the square, its white corner the page's top edge.
  const std::string disc = PixelAt(p.pdf, 1, 1200, 3508);
  EXPECT_NE(disc, "FFFFFF");
  EXPECT_EQ(PixelAt(p.pdf, 1, 100, 100), "FFFFFF");
}

// The XObjects of page 1 that are forms.
int FormCount(const std::string& pdf) {
  const auto r = pptest::RunCommand({"/usr/bin/python3", "-c",
                                     "import pikepdf,sys\n"
                                     "pdf=pikepdf.open(sys.argv[1])\n"
                                     "xs=pdf.pages[0].Resources.get('/XObject', {})\n"
                                     "print(sum(1 for k,x in xs.items() if x.get('/Subtype')=='/Form'))",
                                     pdf});
  return r.exit_code == 0 ? std::stoi(r.out) : -1;
}

// A PDF page printed at `level` (0 PDF 1.3, 1 PDF 1.4, 2 PDF 1.5) as the watermark source.
std::string WatermarkSource(const pptest::TempDir& dir, int level) {
  const std::string source = dir.file("mark" + std::to_string(level) + ".pdf");
  pptest::TempDir first;
  auto settings = BaseSettings();
  settings.Int(kPdfVersion, level);
  const Printed plain = PrintWith(first, settings);
  if (pptest::FileExists(plain.pdf)) fs::copy_file(plain.pdf, source);
  return source;
}

// The page printed with the watermark file `source` over its content.
Printed PrintWithWatermarkFile(const pptest::TempDir& dir, const std::string& source) {
  EXPECT_TRUE(pptest::FileExists(source));
  auto w = BaseSettings();
  w.Int(kFileWatermark, 1);
  w.Text(kWatermarkFile, std::u16string(source.begin(), source.end()));
  w.Int(kWatermarkOver, 1);
  return PrintWith(dir, w);
}

// The page printed with a PDF page of version `level` over its content.
Printed PrintWithPdfWatermark(const pptest::TempDir& dir, int level) {
  return PrintWithWatermarkFile(dir, WatermarkSource(dir, level));
}

TEST(WatermarkOutput, PdfPageWatermarkPlacesTheSourcePageOnEveryPage) {
  pptest::TempDir dir;
  const Printed p = PrintWithPdfWatermark(dir, 1);
  ASSERT_EQ(p.run.result.exit_code, 0) << p.run.result.out << p.run.ini;
  pptest::ExpectValidPdf(p.pdf);
  EXPECT_EQ(FormCount(p.pdf), 1);
  EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
}

// A watermark page the page reader cannot take, or one of a later version than the
// document's, stops the document: no PDF is written without it, and the report names the
// file and the reader's reason.
TEST(WatermarkOutput, PdfPageWatermarkTheReaderCannotTakeStopsTheDocumentWithTheReadersReason) {
  struct Case {
    const char* name;
    const char* script;  // makes argv[2] from the sound source argv[1]; null: the source of PDF 1.5 itself
    const char* reason;  // in the report
  } cases[] = {
      {"a later version", nullptr, "PDF version setting is lower than that of imported PDF."},
      {"no PDF", "open(sys.argv[2],'w').write('just text\\n')", "holds no \"%PDF-\" header"},
      {"encrypted with AES",
       // The header lowered to the document's version, so that the cipher alone stands in the way.
       "import pikepdf\n"
       "pikepdf.open(sys.argv[1]).save(sys.argv[2], encryption=pikepdf.Encryption(owner='o', user='', aes=True, R=4))\n"
       "b=open(sys.argv[2],'rb').read(); open(sys.argv[2],'wb').write(b'%PDF-1.4'+b[8:])",
       "AES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    std::string bad = WatermarkSource(dir, c.script ? 1 : 2);
    if (c.script) {
      const std::string source = bad;
      bad = dir.file("bad.pdf");
      ASSERT_EQ(pptest::RunCommand({"/usr/bin/python3", "-c", std::string("import sys\n") + c.script, source, bad})
                    .exit_code,
                0);
    }
    const Printed p = PrintWithWatermarkFile(dir, bad);
    EXPECT_EQ(p.run.result.exit_code, 1) << p.run.result.out << p.run.ini;
    EXPECT_FALSE(pptest::FileExists(p.pdf));
    EXPECT_NE(p.run.ini.find("ErrCode=5007\nErrInfo=Error occured when trying DrawWatermark: the watermark " + bad +
                             " cannot be drawn: "),
              std::string::npos)
        << p.run.ini;
    EXPECT_NE(p.run.ini.find(c.reason), std::string::npos) << p.run.ini;
    EXPECT_NE(p.run.log.find(c.reason), std::string::npos) << p.run.log;
    // The reader read the file checked through its descriptor; the log and the report name it as the job did.
    EXPECT_EQ(p.run.log.find("/proc/self/fd/"), std::string::npos) << p.run.log;
    EXPECT_EQ(p.run.ini.find("/proc/self/fd/"), std::string::npos) << p.run.ini;
    EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
  }
}

// A picture watermark is drawn from a file of a format docforge reads, named whole, a
// relative name found beside the settings file whatever folder the job runs from; any
// other stops the document with code 5007, the file and the reason.
TEST(WatermarkOutput, PictureWatermarkTheDriverCannotDrawStopsTheDocumentNamingFileAndReason) {
  const std::string logo = pptest::SourcePath("samples/raster/logo8.bmp");
  struct Case {
    const char* name;
    std::string asked;   // the settings' name of the watermark file
    std::string beside;  // a file put beside the settings file under the name asked, or empty
    std::string shown;   // the file the report names; empty: the document is written
    const char* reason;
  } cases[] = {
      {"relative name beside the settings file", "logo.bmp", logo, "", ""},
      {"missing file", "/nonexistent/letterhead.bmp", "", "/nonexistent/letterhead.bmp", "No such file"},
      {"relative name not beside the settings file", "elsewhere.bmp", "", "Settings/elsewhere.bmp", "No such file"},
      {"a GIF", "letterhead.gif", "gif", "Settings/letterhead.gif", "BMP, JPEG, PNG or TIFF, or a PDF file"},
      {"a name longer than 256 bytes", "/tmp/" + std::string(260, 'n') + ".bmp", "", "/tmp/nnn",
       "the name is longer than 256 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    std::string source = c.beside;
    if (source == "gif") {
      // A whole 1 x 1 GIF: a picture, though not of a format a watermark may be.
      source = dir.file("one.gif");
      std::ofstream(source, std::ios::binary) << std::string(
          "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
          "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02" "D\x01\x00;",
          43);
    }
    auto w = BaseSettings();
    w.Int(kFileWatermark, 1);
    w.Text(kWatermarkFile, std::u16string(c.asked.begin(), c.asked.end()));
    w.Int(kWatermarkOver, 1);
    std::vector<std::pair<std::string, std::string>> beside;
    if (!source.empty()) beside.emplace_back(c.asked, source);
    const Printed p = PrintWith(dir, w, beside);
    if (c.shown.empty()) {
      ASSERT_EQ(p.run.result.exit_code, 0) << p.run.result.out << p.run.ini;
      pptest::ExpectValidPdf(p.pdf);
      EXPECT_NE(pptest::RunCommand({"pdfimages", "-list", p.pdf}).out.find("image      48    48"), std::string::npos);
      continue;
    }
    EXPECT_EQ(p.run.result.exit_code, 1) << p.run.result.out << p.run.ini;
    EXPECT_FALSE(pptest::FileExists(p.pdf));
    const size_t info = p.run.ini.find("ErrCode=5007\nErrInfo=Error occured when trying DrawWatermark: the watermark ");
    ASSERT_NE(info, std::string::npos) << p.run.ini;
    EXPECT_NE(p.run.ini.find(c.shown, info), std::string::npos) << p.run.ini;
    EXPECT_NE(p.run.ini.find(c.reason, info), std::string::npos) << p.run.ini;
    EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
  }
}

}  // namespace
