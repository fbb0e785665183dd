// Pages of existing PDF files placed through pl_ImpPdf_*: every written file passes the
// readers and shows what its source shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "docforge.h"
#include "pdf_check.h"
#include "process.h"
#include "reader_fixtures.h"
#include "temp_dir.h"

namespace {

using pptest::RunCommand;

// A document with the given options around `draw`, which runs with one page open.
struct Output {
  int level = PL_PDF15;
  bool ascii = false;
  bool encrypted = false;
  bool compress = true;
  bool object_streams = false;
};

int WriteDocument(const std::string& path, const Output& o, float w, float h,
                  const std::function<int(PL_HANDLE)>& draw, int pages = 1) {
  PL_HANDLE doc = nullptr;
  if (int rc = pl_Initial(&doc, nullptr)) return rc;
  int rc = pl_SetPdfVersion(doc, o.level);
  if (rc == 0 && o.ascii) rc = pl_PutASCIIFilter(doc, 1);
  if (rc == 0 && o.compress) {
    CompressOptions2 c{};
    c.streamCompression = 1;
    pl_PutCompressOpt2(doc, &c);
  }
  if (rc == 0 && o.object_streams) rc = pl_SetObjOpt(doc, 1);
  if (rc == 0 && o.encrypted) {
    EncryptOptions e{};
    std::strcpy(e.ownerPassword, "owner");
    e.permissions = -4;
    e.keyLength = 128;
    rc = pl_PutEncryptOpt(doc, &e);
  }
  if (rc == 0) rc = pl_OpenPdf(doc, path.c_str(), 0, w, h);
  if (rc == 0) rc = pl_CreatePages(doc);
  for (int i = 0; rc == 0 && i < pages; ++i) {
    rc = pl_CreatePage(doc);
    if (rc == 0) rc = pl_SetPagePaper(doc, w, h);
    if (rc == 0) rc = draw(doc);
    if (rc == 0) rc = pl_ClosePage(doc, 0);
  }
  if (rc == 0) rc = pl_ClosePages(doc);
  if (rc == 0) rc = pl_ClosePdf(doc);
  pl_Finish(&doc);
  return rc;
}

// Places page `page` of `source` at (0, 0) in its own size.
std::function<int(PL_HANDLE)> PlaceWhole(const std::string& source, uint32_t page = 1) {
  return [source, page](PL_HANDLE doc) {
    PL_IMPORT imp = nullptr;
    int rc = pl_ImpPdf_Initial(doc, source.c_str(), &imp);
    if (rc == 0) rc = pl_ImpPdf_Check(doc, imp);
    if (rc == 0) rc = pl_ImpPdf_SetPgNo(doc, imp, page);
    float w = 0, h = 0;
    // The size as a viewer shows the page: a turned page comes across.
    if (rc == 0) rc = pl_ImpPdf_GetPgSize(doc, imp, &w, &h);
    if (rc == 0) rc = pl_ImpPdf_Do(doc, imp, 0, 0, w, h);
    if (imp) pl_ImpPdf_Finish(doc, &imp);
    return rc;
  };
}

struct PageSize {
  float w = 0, h = 0, x = 0, y = 0;
  int rotate = 0;
};

// The chosen box of page 1 from pdfinfo.
PageSize SourcePage(const std::string& path, const std::string& password = {}) {
  std::vector<std::string> argv{"pdfinfo", "-box", "-f", "1", "-l", "1"};
  if (!password.empty()) argv.insert(argv.end(), {"-upw", password});
  argv.push_back(path);
  const auto r = RunCommand(argv);
  PageSize s;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (size_t at = line.find("MediaBox:"); at != std::string::npos) {
      std::istringstream words(line.substr(at + 9));
      float x0, y0, x1, y1;
      if (words >> x0 >> y0 >> x1 >> y1) s = {x1 - x0, y1 - y0, x0, y0, s.rotate};
    } else if (size_t rot = line.find("rot:"); rot != std::string::npos) {
      s.rotate = std::stoi(line.substr(rot + 4));
    }
  }
  return s;
}

// Pixels of page 1 at 24 dpi: gray (a PGM's bytes), or RGB (a PPM's).
std::string Render(const std::string& pdf, const pptest::TempDir& dir, const std::string& name, bool gray = true) {
  const std::string base = dir.file(name);
  if (gray) RunCommand({"pdftoppm", "-r", "24", "-gray", "-f", "1", "-l", "1", "-singlefile", pdf, base});
  else RunCommand({"pdftoppm", "-r", "24", "-f", "1", "-l", "1", "-singlefile", pdf, base});
  FILE* f = std::fopen((base + (gray ? ".pgm" : ".ppm")).c_str(), "rb");
  std::string bytes;
  if (!f) return bytes;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

// Pixels that differ by more than a quarter of the scale; -1 when the sizes differ.
long PixelDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return -1;
  long count = 0;
  for (size_t i = 0; i < a.size(); ++i) count += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))) > 64;
  return count;
}

std::string Text(const std::string& pdf) {
  std::string t = RunCommand({"pdftotext", "-f", "1", "-l", "1", "-nopgbrk", pdf, "-"}).out;
  t.erase(std::remove_if(t.begin(), t.end(), [](unsigned char c) { return std::isspace(c); }), t.end());
  return t;
}

// Font names of page 1 from pdffonts, subset tags kept, sorted.
std::vector<std::string> Fonts(const std::string& pdf) {
  const auto r = RunCommand({"pdffonts", "-f", "1", "-l", "1", pdf});
  std::vector<std::string> names;
  size_t line = 0;
  for (size_t at = 0; at < r.out.size();) {
    size_t end = r.out.find('\n', at);
    if (end == std::string::npos) end = r.out.size();
    if (line++ >= 2) names.push_back(r.out.substr(at, r.out.find(' ', at) - at));
    at = end + 1;
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Python(const std::string& script, const std::string& path) {
  const auto r = RunCommand({"/usr/bin/python3", "-c", script, path});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

TEST(PageImportTest, FirstPageOfEverySourceLooksAndReadsAsTheSource) {
  pptest::TempDir dir;
  const auto fixtures = pptest::MakeReaderFixtures(dir);
  ASSERT_GE(fixtures.size(), 8u);
  int placed = 0;
  for (const auto& fx : fixtures) {
    SCOPED_TRACE(fx.name);
    const PageSize s = SourcePage(fx.path);
    if (s.w <= 0) continue;  // encrypted with a user password: pdfinfo needs it
    std::string stem = fx.name;
    std::replace(stem.begin(), stem.end(), '/', '_');
    const std::string out = dir.file("import-" + stem + ".pdf");
    const bool turned = s.rotate % 180 != 0;
    const float w = turned ? s.h : s.w, h = turned ? s.w : s.h;
    int rc = WriteDocument(out, {}, w, h, [&](PL_HANDLE doc) {
      PL_IMPORT imp = nullptr;
      int r = pl_ImpPdf_Initial(doc, fx.path.c_str(), &imp);
      if (r == 0) r = pl_ImpPdf_Check(doc, imp);
      if (r == 0) r = pl_ImpPdf_SetPgNo(doc, imp, 1);
      if (r == 0) r = pl_ImpPdf_Do(doc, imp, 0, 0, w, h);
      if (imp) pl_ImpPdf_Finish(doc, &imp);
      return r;
    });
    uint32_t security[3] = {};
    if (rc == 3037) continue;  // encrypted sources are refused; see the refusal test
    ASSERT_EQ(rc, 0);
    (void)security;
    pptest::ExpectValidPdf(out);
    EXPECT_EQ(Text(out), Text(fx.path));
    EXPECT_EQ(Fonts(out), Fonts(fx.path));
    const long diff = PixelDifference(Render(fx.path, dir, stem + "-src"), Render(out, dir, stem + "-out"));
    EXPECT_GE(diff, 0);
    EXPECT_LT(diff, 40);
    ++placed;
  }
  EXPECT_GE(placed, 6);
}

TEST(PageImportTest, RotatedSourcesTurnThroughTheFormMatrix) {
  pptest::TempDir dir;
  const std::string plain = dir.file("plain.pdf");
  ASSERT_TRUE(pptest::WriteDocforgeFile(plain, PL_PDF14, false, false, 1));
  struct Case {
    int degrees;
    const char* matrix;  // a to f as written
  } cases[] = {{90, "0 -0.00168067 0.00118765 0 0 1"}, {270, "0 0.00168067 -0.00118765 0 1 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    const std::string turned = dir.file("turned" + std::to_string(c.degrees) + ".pdf");
    RunCommand({"qpdf", "--rotate=+" + std::to_string(c.degrees), plain, turned});
    const std::string out = dir.file("out" + std::to_string(c.degrees) + ".pdf");
    ASSERT_EQ(WriteDocument(out, {PL_PDF14, false, false, false}, 842, 595, PlaceWhole(turned)), 0);
    pptest::ExpectValidPdf(out);
    const std::string matrix = Python(
        "import pikepdf,sys\n"
        "pdf=pikepdf.open(sys.argv[1])\n"
        "p=pdf.pages[0]\n"
        "x=[v for k,v in p.Resources.XObject.items()][0]\n"
        "print(' '.join(str(v) for v in x.Matrix))",
        out);
    std::vector<double> got, want;
    for (std::istringstream in(matrix); in;) {
      double v;
      if (in >> v) got.push_back(v);
    }
    for (std::istringstream in(c.matrix); in;) {
      double v;
      if (in >> v) want.push_back(v);
    }
    ASSERT_EQ(got.size(), 6u) << matrix;
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
    const long diff = PixelDifference(Render(turned, dir, "t"), Render(out, dir, "o"));
    EXPECT_GE(diff, 0);
    EXPECT_LT(diff, 40);
  }
}

TEST(PageImportTest, RefusalsAreKeptByTheHandle) {
  pptest::TempDir dir;
  const std::string v15 = dir.file("v15.pdf"), enc = dir.file("enc.pdf"), text = dir.file("not.pdf");
  ASSERT_TRUE(pptest::WriteDocforgeFile(v15, PL_PDF15, true, false, 2));
  ASSERT_TRUE(pptest::WriteDocforgeFile(enc, PL_PDF14, false, true, 1));
  FILE* f = std::fopen(text.c_str(), "wb");
  std::fputs("just text\n", f);
  std::fclose(f);
  const std::string out = dir.file("out.pdf");
  int rc = WriteDocument(out, {PL_PDF14}, 595, 842, [&](PL_HANDLE doc) {
    PL_IMPORT imp = nullptr;
    EXPECT_EQ(pl_ImpPdf_Initial(doc, text.c_str(), &imp), 3035);
    EXPECT_EQ(imp, nullptr);
    EXPECT_EQ(pl_ImpPdf_Initial(doc, dir.file("missing.pdf").c_str(), &imp), 3035);

    EXPECT_EQ(pl_ImpPdf_Initial(doc, v15.c_str(), &imp), 0);
    int32_t level = -1;
    EXPECT_EQ(pl_ImpPdf_GetVer(doc, imp, &level), 0);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(pl_ImpPdf_Check(doc, imp), 3038);
    uint32_t count = 0;
    EXPECT_EQ(pl_ImpPdf_GetPgCount(doc, imp, &count), 3038);
    EXPECT_EQ(pl_ImpPdf_Do(doc, imp, 0, 0, 10, 10), 3038);
    EXPECT_EQ(pl_ImpPdf_Finish(doc, &imp), 0);
    EXPECT_EQ(imp, nullptr);

    EXPECT_EQ(pl_ImpPdf_Initial(doc, enc.c_str(), &imp), 0);
    uint32_t security[3] = {9, 9, 9};
    EXPECT_EQ(pl_ImpPdf_GetSecurity(doc, imp, security), 0);
    EXPECT_EQ(security[0], 0x100u);  // the empty user password opened it
    EXPECT_EQ(int32_t(security[1]), -3904);
    EXPECT_EQ(security[2], 0u);
    EXPECT_EQ(pl_ImpPdf_Check(doc, imp), 3037);
    EXPECT_EQ(pl_ImpPdf_GetPgCount(doc, imp, &count), 3037);
    // A placement checks for itself: no Check call before it is needed to be refused.
    pl_ImpPdf_Finish(doc, &imp);
    EXPECT_EQ(pl_ImpPdf_Initial(doc, enc.c_str(), &imp), 0);
    EXPECT_EQ(pl_ImpPdf_SetPgNo(doc, imp, 1), 0);
    EXPECT_EQ(pl_ImpPdf_Do(doc, imp, 0, 0, 10, 10), 3037);
    pl_ImpPdf_Finish(doc, &imp);

    const std::string v14 = v15 + ".14.pdf";
    pptest::WriteDocforgeFile(v14, PL_PDF14, false, false, 2);
    EXPECT_EQ(pl_ImpPdf_Initial(doc, v14.c_str(), &imp), 0);
    EXPECT_EQ(pl_ImpPdf_Do(doc, imp, 0, 0, 10, 10), 3036);  // no page selected
    pl_ImpPdf_Finish(doc, &imp);
    EXPECT_EQ(pl_ImpPdf_Initial(doc, v14.c_str(), &imp), 0);
    EXPECT_EQ(pl_ImpPdf_SetPgNo(doc, imp, 3), 3036);
    EXPECT_EQ(pl_ImpPdf_GetPgCount(doc, imp, &count), 3036);
    pl_ImpPdf_Finish(doc, &imp);
    EXPECT_EQ(pl_ImpPdf_Initial(doc, v14.c_str(), &imp), 0);
    EXPECT_EQ(pl_ImpPdf_SetPgNo(doc, imp, 0), 3036);
    pl_ImpPdf_Finish(doc, &imp);
    EXPECT_EQ(pl_ImpPdf_Initial(doc, v14.c_str(), &imp), 0);
    EXPECT_EQ(pl_ImpPdf_SetPgNo(doc, imp, 2), 0);
    float box[4] = {};
    EXPECT_EQ(pl_ImpPdf_GetPgBox(doc, imp, 7, box), 0);
    EXPECT_EQ(box[2], 595.0f);
    EXPECT_EQ(pl_ImpPdf_DoEx(doc, imp, 0, 0, 10, 10, 0, 0, 0, 100), 3036);
    pl_ImpPdf_Finish(doc, &imp);

    // Handles this document never handed out.
    EXPECT_EQ(pl_ImpPdf_Check(doc, nullptr), 3027);
    EXPECT_EQ(pl_ImpPdf_Check(doc, reinterpret_cast<PL_IMPORT>(&count)), 3027);
    EXPECT_EQ(pl_ImpPdf_Finish(doc, nullptr), 3027);
    EXPECT_EQ(pl_ImpPdf_Initial(doc, v14.c_str(), nullptr), 3027);
    return 0;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(pl_ImpPdf_Check(nullptr, nullptr), 3027);
  pptest::ExpectValidPdf(out);
}

// A refused placement does not cost the document: the code is returned and kept by the
// import handle, its message is readable, the document's own code stays clear, and the
// page placed afterwards is written. Regions whose form would have a /BBox or /Matrix no
// reader takes are refused like regions without area.
TEST(PageImportTest, RefusedPlacementsKeepTheDocumentAndItsMessage) {
  pptest::TempDir dir;
  const std::string source = dir.file("source.pdf");
  ASSERT_TRUE(pptest::WriteDocforgeFile(source, PL_PDF14, false, false, 1));
  const std::string out = dir.file("out.pdf");
  const struct {
    const char* what;
    float region[4];
  } regions[] = {{"huge width", {0, 0, 1e30f, 100}}, {"huge origin", {1e30f, 0, 10, 10}},
                 {"no area", {0, 0, 0, 100}}};
  int rc = WriteDocument(out, {PL_PDF14}, 595, 842, [&](PL_HANDLE doc) {
    for (const auto& r : regions) {
      SCOPED_TRACE(r.what);
      PL_IMPORT imp = nullptr;
      EXPECT_EQ(pl_ImpPdf_Initial(doc, source.c_str(), &imp), 0);
      EXPECT_EQ(pl_ImpPdf_SetPgNo(doc, imp, 1), 0);
      EXPECT_EQ(pl_ImpPdf_DoEx(doc, imp, 0, 0, 100, 100, r.region[0], r.region[1], r.region[2], r.region[3]),
                3036);
      EXPECT_EQ(std::u16string(pl_GetErrorMessage(doc)), u"Imported Page Error");
      uint32_t count = 0;
      EXPECT_EQ(pl_ImpPdf_GetPgCount(doc, imp, &count), 3036);  // the handle keeps it
      pl_ImpPdf_Finish(doc, &imp);
    }
    PL_IMPORT imp = nullptr;
    EXPECT_EQ(pl_ImpPdf_Initial(doc, source.c_str(), &imp), 0);
    EXPECT_EQ(pl_ImpPdf_SetPgNo(doc, imp, 1), 0);
    EXPECT_EQ(pl_ImpPdf_Do(doc, imp, 0, 0, 1e30f, 100), 3046);
    const std::u16string message = pl_GetErrorMessage(doc);
    EXPECT_EQ(message.substr(0, message.find(u'\n')), u"Invalid Range Value Error");
    EXPECT_NE(message.find(u"1e+30"), std::u16string::npos);
    EXPECT_EQ(pl_ImpPdf_DoEx(doc, imp, 0, 0, 300, 400, 0, 0, 297.5f, 421), 0);
    pl_ImpPdf_Finish(doc, &imp);
    return 0;
  });
  EXPECT_EQ(rc, 0);
  pptest::ExpectValidPdf(out);
}

TEST(PageImportTest, APagePlacedOnEveryPageIsWrittenOnce) {
  pptest::TempDir dir;
  const std::string source = dir.file("source.pdf"), out = dir.file("out.pdf");
  ASSERT_TRUE(pptest::WriteDocforgeFile(source, PL_PDF14, false, false, 2));
  PL_IMPORT imp = nullptr;
  ASSERT_EQ(WriteDocument(out, {PL_PDF14}, 595, 842,
                          [&](PL_HANDLE doc) {
                            int rc = 0;
                            if (!imp) rc = pl_ImpPdf_Initial(doc, source.c_str(), &imp);
                            if (rc == 0) rc = pl_ImpPdf_SetPgNo(doc, imp, 1);
                            if (rc == 0) rc = pl_ImpPdf_Do(doc, imp, 0, 0, 595, 842);
                            // A second handle on the same file placing the same box,
                            // in another size, shares the written form.
                            PL_IMPORT other = nullptr;
                            if (rc == 0) rc = pl_ImpPdf_Initial(doc, source.c_str(), &other);
                            if (rc == 0) rc = pl_ImpPdf_SetPgNo(doc, other, 1);
                            if (rc == 0) rc = pl_ImpPdf_Do(doc, other, 0, 0, 100, 100);
                            if (other) pl_ImpPdf_Finish(doc, &other);
                            return rc;
                          },
                          500),
            0);
  pptest::ExpectValidPdf(out);
  const std::string counts = Python(
      "import pikepdf,sys\n"
      "pdf=pikepdf.open(sys.argv[1])\n"
      "forms={x.objgen for p in pdf.pages for k,x in p.Resources.XObject.items()}\n"
      "print(len(pdf.pages), len(forms), len(pdf.objects))",
      out);
  std::istringstream in(counts);
  int pages = 0, forms = 0, objects = 0;
  in >> pages >> forms >> objects;
  EXPECT_EQ(pages, 500);
  EXPECT_EQ(forms, 1);
  EXPECT_LT(objects, 500 * 4 + 20);  // pages, contents and lengths; the form's objects once
}

// Each region of a page gets its own form, since the region sets the form's /BBox and
// /Matrix; placing the same region again reuses its form.
TEST(PageImportTest, EachRegionOfAPageShowsItsOwnPartAndIsWrittenOnce) {
  pptest::TempDir dir;
  // A 200 x 100 page: the left half black, the right half mid-gray.
  const std::string content = "0 g 0 0 100 100 re f 0.5 g 100 0 100 100 re f";
  const std::string pdf = pptest::BuildNumberedPdf({
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>"},
      {3, 0, "<< /Type /Page /Parent 2 0 R /Resources << >> /Contents 4 0 R >>"},
      {4, 0, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
  });
  const std::string source = dir.file("halves.pdf"), out = dir.file("out.pdf");
  FILE* f = std::fopen(source.c_str(), "wb");
  std::fwrite(pdf.data(), 1, pdf.size(), f);
  std::fclose(f);
  // Placements side by side on a 400 x 100 page, 100 points each, through one handle.
  struct Case {
    const char* name;
    float region[4];
    int shade;  // expected gray level in the placement's middle
  } cases[] = {
      {"left half", {0, 0, 100, 100}, 0},
      {"right half", {100, 0, 100, 100}, 128},
      {"left half again", {0, 0, 100, 100}, 0},
      {"middle, across both halves", {50, 0, 100, 100}, -1},
  };
  ASSERT_EQ(WriteDocument(out, {PL_PDF14}, 400, 100,
                          [&](PL_HANDLE doc) {
                            PL_IMPORT imp = nullptr;
                            int rc = pl_ImpPdf_Initial(doc, source.c_str(), &imp);
                            if (rc == 0) rc = pl_ImpPdf_SetPgNo(doc, imp, 1);
                            float x = 0;
                            for (const Case& c : cases) {
                              if (rc == 0)
                                rc = pl_ImpPdf_DoEx(doc, imp, x, 0, 100, 100, c.region[0], c.region[1],
                                                    c.region[2], c.region[3]);
                              x += 100;
                            }
                            if (imp) pl_ImpPdf_Finish(doc, &imp);
                            return rc;
                          }),
            0);
  pptest::ExpectValidPdf(out);

  // 400 x 100 points at 24 dpi: 133 x 33 pixels, a placement 33 pixels wide.
  const std::string pgm = Render(out, dir, "regions");
  std::istringstream header(pgm);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  header >> magic >> width >> height >> depth;
  ASSERT_EQ(magic, "P5");
  ASSERT_GT(width, 100);
  const size_t data = pgm.size() - size_t(width) * height;
  auto shade = [&](double px, double py) {
    return int(uint8_t(pgm[data + size_t(py * height) * width + size_t(px * width)]));
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const double left = i * 0.25;
    if (cases[i].shade >= 0) {
      EXPECT_NEAR(shade(left + 0.125, 0.5), cases[i].shade, 40);
    } else {
      // The region's left half shows the black, its right half the gray.
      EXPECT_NEAR(shade(left + 0.06, 0.5), 0, 40);
      EXPECT_NEAR(shade(left + 0.19, 0.5), 128, 40);
    }
  }
  const std::string forms = Python(
      "import pikepdf,sys\n"
      "pdf=pikepdf.open(sys.argv[1])\n"
      "print(len({x.objgen for k,x in pdf.pages[0].Resources.XObject.items()}))",
      out);
  EXPECT_EQ(forms, "3\n");  // left, right and middle; the left one placed twice
}

// Gray pixels of page 1 at 50 dpi from poppler or Ghostscript, each showing the page's
// CropBox; empty when the renderer failed.
std::string RenderAt50(const std::string& pdf, const pptest::TempDir& dir, const std::string& name, bool gs,
                       int page = 1) {
  const std::string base = dir.file(name), n = std::to_string(page);
  if (gs)
    RunCommand({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-dUseCropBox", "-sDEVICE=pgmraw", "-r50",
                "-dFirstPage=" + n, "-dLastPage=" + n, "-sOutputFile=" + base + ".pgm", pdf});
  else
    RunCommand({"pdftoppm", "-r", "50", "-gray", "-cropbox", "-f", n, "-l", n, "-singlefile", pdf, base});
  return pptest::ReadFileBytes(base + ".pgm");
}

TEST(PageImportTest, LargeAndOffsetPagesRenderAsTheirSources) {
  pptest::TempDir dir;
  // Stripes two pixels wide at 50 dpi across the whole page, so any scale or shift of the
  // imported page shows as pixels of the wrong shade.
  const char* const kWriter = R"PY(
import sys, pikepdf
path, w, h, crop = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
ops = ["0 g"]
x = 0.0
while x < w:
    ops.append("%.2f 0 2.88 %.2f re" % (x, h)); x += 5.76
ops.append("f")
y = 0.0
while y < h:
    ops.append("0 %.2f %.2f 1.44 re" % (y, w)); y += 11.52
ops.append("f")
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(w, h))
page = pdf.pages[0]
page.Contents = pdf.make_stream("\n".join(ops).encode())
if crop != "-":
    page.CropBox = pikepdf.Array([float(v) for v in crop.split()])
pdf.save(path, min_version="1.4", force_version="1.4")
)PY";
  const struct {
    const char* name;
    float width, height;
    const char* crop;
  } kCases[] = {
      {"14400 pt wide", 14400, 216, "-"},
      {"offset CropBox", 612, 792, "13.37 21.11 503.37 755.11"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string source = dir.file("source.pdf"), out = dir.file("imported.pdf");
    const auto made = RunCommand({"/usr/bin/python3", "-c", kWriter, source, std::to_string(c.width),
                                  std::to_string(c.height), c.crop});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    pptest::ExpectValidPdf(source);
    float w = 0, h = 0;
    ASSERT_EQ(WriteDocument(out, {PL_PDF14}, c.width, c.height,
                            [&](PL_HANDLE doc) {
                              PL_IMPORT imp = nullptr;
                              int rc = pl_ImpPdf_Initial(doc, source.c_str(), &imp);
                              if (rc == 0) rc = pl_ImpPdf_SetBoxMode(doc, imp, 1);
                              if (rc == 0) rc = pl_ImpPdf_SetPgNo(doc, imp, 1);
                              if (rc == 0) rc = pl_ImpPdf_GetPgSize(doc, imp, &w, &h);
                              if (rc == 0) rc = pl_SetPagePaper(doc, w, h);
                              if (rc == 0) rc = pl_ImpPdf_Do(doc, imp, 0, 0, w, h);
                              if (imp) pl_ImpPdf_Finish(doc, &imp);
                              return rc;
                            }),
              0);
    pptest::ExpectValidPdf(out);
    for (bool gs : {false, true}) {
      SCOPED_TRACE(gs ? "Ghostscript" : "poppler");
      const std::string a = RenderAt50(source, dir, "source", gs), b = RenderAt50(out, dir, "imported", gs);
      const long diff = PixelDifference(a, b);
      ASSERT_GE(diff, 0) << a.size() << " against " << b.size() << " bytes";
      EXPECT_LE(diff, long(a.size() / 100));
    }
  }
}

// A source truncated by another process between opening it and placing its page: the
// placement shows the page as it was when the handle was opened.
TEST(PageImportTest, ASourceTruncatedWhileItsHandleIsOpenIsPlacedAsOpened) {
  pptest::TempDir dir;
  const std::string pristine = dir.file("pristine.pdf"), source = dir.file("source.pdf");
  ASSERT_TRUE(pptest::WriteDocforgeFile(pristine, PL_PDF14, false, false, 2));
  const std::string bytes = [&] {
    std::string b;
    FILE* f = std::fopen(pristine.c_str(), "rb");
    char buf[65536];
    for (size_t n; f && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) b.append(buf, n);
    if (f) std::fclose(f);
    return b;
  }();
  FILE* f = std::fopen(source.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  const std::string out = dir.file("out.pdf"), expected = dir.file("expected.pdf");
  // Page 2 placed in the left half and page 1 in the right half, the file truncated (or
  // not) once the handle is open.
  auto place_both = [](const std::string& path, bool truncate) {
    return [path, truncate](PL_HANDLE doc) {
      PL_IMPORT imp = nullptr;
      int rc = pl_ImpPdf_Initial(doc, path.c_str(), &imp);
      if (rc == 0) rc = pl_ImpPdf_SetPgNo(doc, imp, 2);
      if (rc == 0 && truncate && ::truncate(path.c_str(), 64) != 0) rc = -1;
      if (rc == 0) rc = pl_ImpPdf_Do(doc, imp, 0, 0, 297.5f, 421);
      if (rc == 0) rc = pl_ImpPdf_SetPgNo(doc, imp, 1);
      if (rc == 0) rc = pl_ImpPdf_Do(doc, imp, 297.5f, 0, 297.5f, 421);
      if (imp) pl_ImpPdf_Finish(doc, &imp);
      return rc;
    };
  };
  ASSERT_EQ(WriteDocument(out, {PL_PDF14}, 595, 842, place_both(source, true)), 0);
  pptest::ExpectValidPdf(out);
  ASSERT_EQ(WriteDocument(expected, {PL_PDF14}, 595, 842, place_both(pristine, false)), 0);
  EXPECT_EQ(PixelDifference(Render(out, dir, "out"), Render(expected, dir, "expected")), 0);
}

// Layers a source turns off stay hidden once its page is imported: two sources, one
// hiding a layer through /OFF and one through /BaseState /OFF, each on its own page of
// one document, whose /OCProperties then holds the groups of both.
TEST(PageImportTest, LayersTheSourceTurnsOffStayHidden) {
  pptest::TempDir dir;
  // Three black squares: the first in a layer shown, the second in a layer hidden, the
  // third a form XObject whose own /OC names the hidden layer.
  const char* const kWriter = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array
path, base_off = sys.argv[1], sys.argv[2] == "1"
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(300, 100))
shown = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=pikepdf.String("shown")))
hidden = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=pikepdf.String("hidden")))
form = pdf.make_stream(b"0 g 210 10 80 80 re f", Type=Name.XObject, Subtype=Name.Form,
                       BBox=Array([0, 0, 300, 100]), OC=hidden)
page = pdf.pages[0]
page.Resources = Dictionary(Properties=Dictionary(s=shown, h=hidden), XObject=Dictionary(F=form))
page.Contents = pdf.make_stream(b"/OC /s BDC 0 g 10 10 80 80 re f EMC /OC /h BDC 0 g 110 10 80 80 re f EMC /F Do")
config = Dictionary(BaseState=Name.OFF, ON=Array([shown])) if base_off else Dictionary(OFF=Array([hidden]))
pdf.Root.OCProperties = Dictionary(OCGs=Array([shown, hidden]), D=config)
pdf.save(path, min_version="1.5", force_version="1.5")
)PY";
  std::vector<std::string> sources;
  for (const char* base_off : {"0", "1"}) {
    sources.push_back(dir.file(std::string("layers-") + base_off + ".pdf"));
    const auto made = RunCommand({"/usr/bin/python3", "-c", kWriter, sources.back(), base_off});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    pptest::ExpectValidPdf(sources.back());
  }
  const std::string out = dir.file("layers-out.pdf");
  int page = 0;
  ASSERT_EQ(WriteDocument(out, {PL_PDF15}, 300, 100,
                          [&](PL_HANDLE doc) { return PlaceWhole(sources[size_t(page++)])(doc); }, 2),
            0);
  pptest::ExpectValidPdf(out);
  const std::string groups = Python(
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "oc=p.Root.OCProperties\n"
      "names=lambda a: sorted(str(g.Name) for g in a)\n"
      "print(names(oc.OCGs), names(oc.D.OFF))",
      out);
  EXPECT_EQ(groups, "['hidden', 'hidden', 'shown', 'shown'] ['hidden', 'hidden']\n");
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    for (bool gs : {false, true}) {
      SCOPED_TRACE(gs ? "Ghostscript" : "poppler");
      const std::string name = "layers-" + std::to_string(n) + (gs ? "-gs" : "-poppler");
      const std::string a = RenderAt50(sources[size_t(n - 1)], dir, name + "-source", gs, 1);
      const std::string b = RenderAt50(out, dir, name + "-out", gs, n);
      const long diff = PixelDifference(a, b);
      ASSERT_GE(diff, 0);
      EXPECT_LE(diff, long(a.size() / 100));
      // The source itself shows some squares but not all three (a square is about 3,000
      // pixels; Ghostscript draws a form whatever its own /OC says, never a hidden marked
      // section): the comparison is neither of two blanks nor of every layer shown.
      const long ink = long(std::count(a.begin(), a.end(), '\0'));
      EXPECT_GT(ink, 2000);
      EXPECT_LT(ink, 8000);
    }
  }
}

// Every refusal of the pl_ImpPdf_* calls leaves its message. A source the reader cannot
// open is refused at the open, the message's last line saying why with what was found:
// 3035 for a missing file, a file that is no PDF, a damaged one, a header too deep or no
// pages; 3037 for one encrypted with AES, which the reader does not decrypt; 3038 for a
// header version after PDF 1.5, with the version and the versions the reader takes. A
// source later than the document is refused by the check and the placement alike, naming
// both versions and the call that takes it; a page the file lacks names the pages it has.
// A kept refusal is given again in its first words.
TEST(PageImportTest, RefusalsLeaveTheirMessage) {
  pptest::TempDir dir;
  const std::string v15 = dir.file("v15.pdf"), v14 = dir.file("v14.pdf"), text = dir.file("not.pdf");
  ASSERT_TRUE(pptest::WriteDocforgeFile(v15, PL_PDF15, false, false, 1));
  ASSERT_TRUE(pptest::WriteDocforgeFile(v14, PL_PDF14, false, false, 1));
  FILE* f = std::fopen(text.c_str(), "wb");
  std::fputs("just text\n", f);
  std::fclose(f);
  const std::string v14_bytes = pptest::ReadFileBytes(v14);
  const std::string damaged =
      pptest::WriteFileBytes(dir, "damaged.pdf", v14_bytes.substr(0, v14_bytes.rfind("startxref")));
  const std::string deep = pptest::WriteFileBytes(dir, "deep.pdf", std::string(13, '\n') + v14_bytes);
  std::vector<std::string> later;
  for (const char* version : {"1.6", "1.7", "2.0"}) {
    later.push_back(dir.file(std::string("v") + version + ".pdf"));
    const auto made = RunCommand({"/usr/bin/python3", "-c",
                                  "import pikepdf,sys\np=pikepdf.new()\np.add_blank_page()\n"
                                  "p.save(sys.argv[1],force_version=sys.argv[2])",
                                  later.back(), version});
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }
  // Encrypted sources as a PDF library writes them, the AES ones with their header lowered
  // to 1.5 so that their version does not refuse them first; a file without pages, and
  // one whose page has an ArtBox without width.
  const auto made = RunCommand({"/usr/bin/python3", "-c", R"PY(
import sys, pikepdf
folder = sys.argv[1]
for name, enc in [("aes128", pikepdf.Encryption(owner="o", user="", R=4, aes=True)),
                  ("aes256", pikepdf.Encryption(owner="o", user="", R=6, aes=True)),
                  ("rc4", pikepdf.Encryption(owner="o", user="", R=3, aes=False, metadata=False))]:
    p = pikepdf.new()
    p.add_blank_page(page_size=(100, 100))
    path = folder + "/" + name + ".pdf"
    p.save(path, encryption=enc, min_version="1.4")
    if enc.aes:
        b = open(path, "rb").read()
        open(path, "wb").write(b"%PDF-1.5" + b[8:])
pikepdf.new().save(folder + "/nopages.pdf", force_version="1.4")
p = pikepdf.new()
p.add_blank_page(page_size=(100, 100))
p.pages[0].ArtBox = [0, 0, 0, 100]
p.save(folder + "/flatart.pdf", force_version="1.4")
)PY",
                                dir.path()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  struct Case {
    const char* name;
    std::function<int(PL_HANDLE)> calls;
    int code;
    std::u16string message;
  };
  auto open = [](std::string path) {
    return [path](PL_HANDLE doc) {
      PL_IMPORT imp = nullptr;
      return pl_ImpPdf_Initial(doc, path.c_str(), &imp);
    };
  };
  auto then = [](std::string path, std::function<int(PL_HANDLE, PL_IMPORT)> call) {
    return [path, call](PL_HANDLE doc) {
      PL_IMPORT imp = nullptr;
      if (int rc = pl_ImpPdf_Initial(doc, path.c_str(), &imp)) return rc;
      int rc = call(doc, imp);
      pl_ImpPdf_Finish(doc, &imp);
      return rc;
    };
  };
  // The first line and the file's name, as every refusal at the open begins.
  auto opening = [](const char16_t* first, const std::string& path) {
    return std::u16string(first) + u"\nFile name is : " + std::u16string(path.begin(), path.end()) + u"\n";
  };
  const char16_t* const kFile = u"Imported File Error";
  const char16_t* const kRestricted = u"Restricted PDF can't be imported.";
  const std::u16string kLaterThanDocument =
      opening(u"PDF version setting is lower than that of imported PDF.", v15) +
      u"The file is PDF 1.5 and this document PDF 1.4: call pl_SetPdfVersion(h, PL_PDF15) before pl_OpenPdf to "
      u"import its pages.";
  std::vector<Case> cases = {
      {"not a PDF", open(text), 3035,
       opening(kFile, text) + u"The file is not a PDF: it begins with \"just text\\n\" and holds no \"%PDF-\" header."},
      {"no file", open(dir.file("missing.pdf")), 3035,
       opening(kFile, dir.file("missing.pdf")) + u"The file cannot be read: nothing exists at this path."},
      {"a folder", open(dir.path()), 3035,
       opening(kFile, dir.path()) + u"The file cannot be read: a folder is there, not a file."},
      {"damaged", open(damaged), 3035,
       opening(kFile, damaged) +
           u"The file is damaged: it has no \"startxref\", which says where its cross-reference data lie."},
      {"header too deep", open(deep), 3035,
       opening(kFile, deep) + u"Its PDF header lies too deep: \"%PDF-1.4\" begins on line 14, at byte 13; the "
                              u"page reader looks for it in the first 12 lines only."},
      {"no pages", open(dir.file("nopages.pdf")), 3035,
       opening(kFile, dir.file("nopages.pdf")) + u"The file holds no pages."},
      {"AES-128", open(dir.file("aes128.pdf")), 3037,
       opening(kRestricted, dir.file("aes128.pdf")) +
           u"The file is encrypted with AES-128 (crypt filter /AESV2), which the page reader does not decrypt."},
      {"AES-256", open(dir.file("aes256.pdf")), 3037,
       opening(kRestricted, dir.file("aes256.pdf")) +
           u"The file is encrypted with AES-256 (crypt filter /AESV3), which the page reader does not decrypt."},
      // An RC4 source opens; the check refuses it as every encrypted source.
      {"RC4", then(dir.file("rc4.pdf"), pl_ImpPdf_Check), 3037,
       opening(kRestricted, dir.file("rc4.pdf")) + u"The file is encrypted, and a page of an encrypted file is "
                                                   u"not imported: import a copy saved without encryption."},
      {"PDF 1.5 source in a PDF 1.4 document", then(v15, pl_ImpPdf_Check), 3038, kLaterThanDocument},
      // A program that places without checking meets the same refusal, in the same words.
      {"PDF 1.5 source placed unchecked", then(v15, [](PL_HANDLE d, PL_IMPORT i) {
         pl_ImpPdf_SetPgNo(d, i, 1);
         return pl_ImpPdf_Do(d, i, 0, 0, 10, 10);
       }), 3038, kLaterThanDocument},
      {"the version refusal kept", then(v15, [](PL_HANDLE d, PL_IMPORT i) {
         pl_ImpPdf_Check(d, i);
         return pl_ImpPdf_SetPgNo(d, i, 1);
       }), 3038, kLaterThanDocument},
      {"no page 3", then(v14, [](PL_HANDLE d, PL_IMPORT i) { return pl_ImpPdf_SetPgNo(d, i, 3); }), 3036,
       u"Imported Page Error\nThe file has no page 3: its pages are numbered 1 to 1."},
      {"page 0", then(v14, [](PL_HANDLE d, PL_IMPORT i) { return pl_ImpPdf_SetPgNo(d, i, 0); }), 3036,
       u"Imported Page Error\nThe file has no page 0: its pages are numbered 1 to 1."},
      {"no page chosen", then(v14, [](PL_HANDLE d, PL_IMPORT i) { return pl_ImpPdf_Do(d, i, 0, 0, 10, 10); }), 3036,
       u"Imported Page Error\nNo page of the file is chosen: call pl_ImpPdf_SetPgNo with its number first."},
      {"a box without area", then(dir.file("flatart.pdf"), [](PL_HANDLE d, PL_IMPORT i) {
         pl_ImpPdf_SetBoxMode(d, i, 4);
         return pl_ImpPdf_SetPgNo(d, i, 1);
       }), 3036, u"Imported Page Error\nThe page's ArtBox has no area: choose another box with pl_ImpPdf_SetBoxMode."},
      {"kept refusal", then(v14, [](PL_HANDLE d, PL_IMPORT i) {
         pl_ImpPdf_SetPgNo(d, i, 0);
         uint32_t count = 0;
         return pl_ImpPdf_GetPgCount(d, i, &count);
       }), 3036, u"Imported Page Error\nThe file has no page 0: its pages are numbered 1 to 1."},
  };
  for (const std::string& path : later) {
    const std::string version = path.substr(path.size() - 7, 3);
    cases.push_back({"later version", open(path), 3038,
                     opening(u"PDF version setting is lower than that of imported PDF.", path) + u"The file is PDF " +
                         std::u16string(version.begin(), version.end()) +
                         u"; the page reader takes PDF 1.0 to 1.5 only."});
  }
  const std::string out = dir.file("out.pdf");
  int rc = WriteDocument(out, {PL_PDF14}, 595, 842, [&](PL_HANDLE doc) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.calls(doc), c.code);
      EXPECT_EQ(std::u16string(pl_GetErrorMessage(doc)), c.message);
    }
    return 0;
  });
  EXPECT_EQ(rc, 0);
  pptest::ExpectValidPdf(out);
}

// The output's /OCProperties lists the groups the source's /OCProperties /OCGs names or
// its content chooses, each once with its /Name: a group's /Usage dictionary that also
// says /Type /OCG (as some writers make it) is copied with the group but is no group.
TEST(PageImportTest, OnlyTheSourcesOwnGroupsAreListed) {
  pptest::TempDir dir;
  const char* const kWriter = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(300, 100))
usage = pdf.make_indirect(Dictionary(Type=Name.OCG, CreatorInfo=Dictionary(Creator=pikepdf.String("x"), Subtype=Name.Artwork)))
listed = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=pikepdf.String("listed"), Usage=usage))
chosen = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=pikepdf.String("chosen")))
member = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=pikepdf.String("member")))
either = pdf.make_indirect(Dictionary(Type=Name.OCMD, OCGs=Array([member])))
page = pdf.pages[0]
page.Resources = Dictionary(Properties=Dictionary(l=listed, c=chosen, m=either))
page.Contents = pdf.make_stream(b"/OC /l BDC 0 g 10 10 80 80 re f EMC /OC /c BDC 110 10 80 80 re f EMC "
                                b"/OC /m BDC 210 10 80 80 re f EMC")
pdf.Root.OCProperties = Dictionary(OCGs=Array([listed]), D=Dictionary(OFF=Array([])))
pdf.save(sys.argv[1], min_version="1.5", force_version="1.5")
)PY";
  const std::string source = dir.file("usage.pdf");
  const auto made = RunCommand({"/usr/bin/python3", "-c", kWriter, source});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string out = dir.file("usage-out.pdf");
  ASSERT_EQ(WriteDocument(out, {PL_PDF15}, 300, 100, PlaceWhole(source)), 0);
  pptest::ExpectValidPdf(out);
  EXPECT_EQ(Python("import pikepdf,sys\n"
                   "p=pikepdf.open(sys.argv[1])\n"
                   "oc=p.Root.OCProperties\n"
                   "print(sorted(str(g.get('/Name', 'unnamed')) for g in oc.OCGs), len(oc.D.Order))",
                   out),
            "['chosen', 'listed', 'member'] 3\n");
}

TEST(PageImportTest, TwoPagesOfOneSourceKeepTheirOwnResourcesAndGenerations) {
  pptest::TempDir dir;
  // Page 1 paints image A, page 2 image B; the image of page 2 has generation 3.
  const std::string image_a = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                              "/BitsPerComponent 8 /Length 1 >>\nstream\n\x01\nendstream";
  const std::string image_b = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                              "/BitsPerComponent 8 /Length 1 >>\nstream\n\xff\nendstream";
  const std::string content = "q 100 0 0 100 10 10 cm /Im Do Q";
  const std::string pdf = pptest::BuildNumberedPdf({
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>"},
      {3, 0, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Im 5 0 R >> >> /Contents 7 0 R >>"},
      {4, 0, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Im 6 3 R >> >> /Contents 7 0 R >>"},
      {5, 0, image_a},
      {6, 3, image_b},
      {7, 0, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
  });
  const std::string source = dir.file("two.pdf"), out = dir.file("out.pdf");
  FILE* f = std::fopen(source.c_str(), "wb");
  std::fwrite(pdf.data(), 1, pdf.size(), f);
  std::fclose(f);
  ASSERT_EQ(WriteDocument(out, {PL_PDF14}, 400, 200,
                          [&](PL_HANDLE doc) {
                            PL_IMPORT imp = nullptr;
                            int rc = pl_ImpPdf_Initial(doc, source.c_str(), &imp);
                            for (uint32_t page = 1; rc == 0 && page <= 2; ++page) {
                              rc = pl_ImpPdf_SetPgNo(doc, imp, page);
                              if (rc == 0) rc = pl_ImpPdf_Do(doc, imp, 200.0f * (page - 1), 0, 200, 200);
                            }
                            if (imp) pl_ImpPdf_Finish(doc, &imp);
                            return rc;
                          }),
            0);
  pptest::ExpectValidPdf(out);
  const std::string result = Python(
      "import pikepdf,sys\n"
      "pdf=pikepdf.open(sys.argv[1])\n"
      "xs=pdf.pages[0].Resources.XObject\n"
      "for k in sorted(xs.keys()):\n"
      "  im=xs[k].Resources.XObject.Im\n"
      "  print(k, im.objgen[1], im.read_bytes().hex())",
      out);
  EXPECT_EQ(result, "/I1 0 01\n/I2 3 ff\n");
}

// A generation above 255 needs a wider last field in a cross-reference stream than the
// one byte of a file without imported objects.
TEST(PageImportTest, GenerationsAboveOneByteSurviveEveryCrossReferenceForm) {
  pptest::TempDir dir;
  const std::string image = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                            "/BitsPerComponent 8 /Length 1 >>\nstream\n\x80\nendstream";
  const std::string content = "q 100 0 0 100 10 10 cm /Im Do Q";
  const std::string pdf = pptest::BuildNumberedPdf({
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>"},
      {3, 0, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Im 4 300 R >> >> /Contents 5 0 R >>"},
      {4, 300, image},
      {5, 0, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
  });
  const std::string source = dir.file("old.pdf");
  FILE* f = std::fopen(source.c_str(), "wb");
  std::fwrite(pdf.data(), 1, pdf.size(), f);
  std::fclose(f);
  const struct {
    const char* name;
    Output output;
  } outputs[] = {{"table", {PL_PDF14}}, {"stream", {PL_PDF15, false, false, true, true}}};
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.name);
    const std::string out = dir.file(std::string(o.name) + ".pdf");
    ASSERT_EQ(WriteDocument(out, o.output, 200, 200, PlaceWhole(source)), 0);
    pptest::ExpectValidPdf(out);
    EXPECT_EQ(Python("import pikepdf,sys\n"
                     "pdf=pikepdf.open(sys.argv[1])\n"
                     "im=pdf.pages[0].Resources.XObject.I1.Resources.XObject.Im\n"
                     "print(im.objgen[1], im.read_bytes().hex())",
                     out),
              "300 80\n");
  }
}

TEST(PageImportTest, AsciiOutputHasNoByteAboveSeventyOneSevenBits) {
  pptest::TempDir dir;
  const auto fixtures = pptest::MakeReaderFixtures(dir);
  for (const bool compress : {true, false}) {
    for (const auto& fx : fixtures) {
      if (fx.name.find("tasn1") == std::string::npos && fx.name.find("mime") == std::string::npos) continue;
      SCOPED_TRACE(fx.name + (compress ? " flate" : " plain"));
      const PageSize s = SourcePage(fx.path);
      const std::string out = dir.file("ascii.pdf");
      ASSERT_EQ(WriteDocument(out, {PL_PDF15, true, false, compress}, s.w, s.h, PlaceWhole(fx.path)), 0);
      pptest::ExpectValidPdf(out);
      const std::string bytes = pptest::ReadFileBytes(out);
      const size_t body = bytes.find('\n', bytes.find('\n') + 1);  // after the binary comment line
      EXPECT_TRUE(std::all_of(bytes.begin() + body, bytes.end(), [](char c) { return uint8_t(c) < 0x80; }));
      EXPECT_EQ(Text(out), Text(fx.path));
    }
  }
}

TEST(PageImportTest, EncryptedOutputReadsBackWithItsPassword) {
  pptest::TempDir dir;
  const auto fixtures = pptest::MakeReaderFixtures(dir);
  int done = 0;
  for (const auto& fx : fixtures) {
    if (fx.name.find("tasn1") == std::string::npos && fx.name.find("mime") == std::string::npos) continue;
    SCOPED_TRACE(fx.name);
    const PageSize s = SourcePage(fx.path);
    const std::string out = dir.file("enc.pdf");
    ASSERT_EQ(WriteDocument(out, {PL_PDF15, false, true}, s.w, s.h, PlaceWhole(fx.path)), 0);
    pptest::ExpectValidPdf(out);
    EXPECT_EQ(Text(out), Text(fx.path));
    ++done;
  }
  EXPECT_GE(done, 1);
}

TEST(PageImportTest, PlacementInsideAFormWritesOutsideItAndAPatternCellRefuses) {
  pptest::TempDir dir;
  const std::string source = dir.file("source.pdf"), out = dir.file("out.pdf");
  ASSERT_TRUE(pptest::WriteDocforgeFile(source, PL_PDF14, false, false, 1));
  ASSERT_EQ(WriteDocument(out, {PL_PDF14}, 595, 842,
                          [&](PL_HANDLE doc) {
                            PL_IMPORT imp = nullptr;
                            int rc = pl_ImpPdf_Initial(doc, source.c_str(), &imp);
                            if (rc == 0) rc = pl_ImpPdf_SetPgNo(doc, imp, 1);
                            if (rc == 0) rc = pl_BgnForm(doc, 0, 0, 595, 842);
                            if (rc == 0) rc = pl_ImpPdf_Do(doc, imp, 0, 0, 595, 842);
                            int32_t form = 0;
                            if (rc == 0) rc = pl_EndForm(doc, &form);
                            if (rc == 0) rc = pl_PutForm(doc, form, 0, 0, 595, 842);
                            TilingParams t{};
                            t.paintType = 1;
                            t.tilingType = 1;
                            t.bbox[2] = t.bbox[3] = 10;
                            t.xStep = t.yStep = 10;
                            if (rc == 0) rc = pl_BgnPattern1(doc, &t);
                            if (rc == 0) {
                              EXPECT_EQ(pl_ImpPdf_Do(doc, imp, 0, 0, 10, 10), 3042);
                            }
                            int32_t id = 0;
                            if (rc == 0) rc = pl_EndPattern1(doc, &t, &id);
                            if (imp) pl_ImpPdf_Finish(doc, &imp);
                            return rc;
                          }),
            0);
  pptest::ExpectValidPdf(out);
  const PageSize s = SourcePage(source);
  EXPECT_EQ(s.w, 595);
  const long diff = PixelDifference(Render(source, dir, "s"), Render(out, dir, "o"));
  EXPECT_GE(diff, 0);
  EXPECT_LT(diff, 40);
}

// Pages as other writers make them: a catalog entry of the wrong type that placing a page
// does not need is ignored, a page-tree root that is no tree holds no page (as every
// reader finds), contents that end in an inline image end so that every reader finds its
// EI, and a page drawn only by an annotation places blank, since annotations stay behind.
TEST(PageImportTest, PagesOfOtherWritersPlaceAsTheReadersShowThem) {
  pptest::TempDir dir;
  const char* const kWriter = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array
path, kind = sys.argv[1], sys.argv[2]
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(200, 200))
page = pdf.pages[0]
square = b"0 g 20 20 80 80 re f\n"
# A 2 by 2 gray image over the upper right quarter, drawn at the current matrix.
image = b"80 0 0 80 110 110 cm BI /W 2 /H 2 /BPC 8 /CS /G ID \x00\x40\x40\x00 EI"
page.Contents = pdf.make_stream(square)
if kind == "acroform-array":
    pdf.Root.AcroForm = Array([1, 2])
elif kind == "names-array":
    pdf.Root.Names = Array([Name.Dests, 3])
elif kind == "indirect-wrong-types":
    pdf.Root.AcroForm = pdf.make_indirect(Array([Name.Fields]))
    pdf.Root.Names = pdf.make_indirect(pikepdf.Object.parse(b"7"))
    pdf.Root.Outlines = pdf.make_indirect(Array([]))
elif kind == "empty-root":
    pdf.Root.Pages = pdf.make_indirect(Dictionary())
elif kind == "inline-image-last":
    page.Contents = pdf.make_stream(square + b"q " + image + b"\nQ " + image + b"\n")
elif kind == "inline-image-ends-each":
    page.Contents = Array([pdf.make_stream(b"q " + image + b"\n"),
                           pdf.make_stream(b"Q " + square + b"1 0 0 1 -100 0 cm " + image + b"\n")])
elif kind == "free-text-only":
    page.Contents = pdf.make_stream(b"")
    look = pdf.make_stream(b"0 g 0 0 80 80 re f", Type=Name.XObject, Subtype=Name.Form, BBox=Array([0, 0, 80, 80]))
    note = Dictionary(Type=Name.Annot, Subtype=Name.FreeText, Rect=Array([20, 20, 100, 100]),
                      Contents=pikepdf.String("note"), DA=pikepdf.String("0 g /Helv 12 Tf"), F=4,
                      AP=Dictionary(N=look))
    page.Annots = Array([pdf.make_indirect(note)])
pdf.save(path, compress_streams=False)
)PY";
  enum Shows { kAsSource, kBlank };
  const struct {
    const char* kind;
    int code;
    Shows shows;
  } kCases[] = {
      {"acroform-array", 0, kAsSource},       {"names-array", 0, kAsSource},
      {"indirect-wrong-types", 0, kAsSource}, {"empty-root", 3035, kAsSource},
      {"inline-image-last", 0, kAsSource},    {"inline-image-ends-each", 0, kAsSource},
      {"free-text-only", 0, kBlank},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    const std::string source = dir.file(std::string(c.kind) + ".pdf");
    const auto made = RunCommand({"/usr/bin/python3", "-c", kWriter, source, c.kind});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const std::string out = dir.file(std::string(c.kind) + "-out.pdf");
    const int rc = WriteDocument(out, {PL_PDF14}, 200, 200, PlaceWhole(source));
    EXPECT_EQ(rc, c.code);
    if (c.code != 0) {
      EXPECT_EQ(RunCommand({"qpdf", "--show-npages", source}).out, "0\n");
    }
    if (rc != 0 || c.code != 0) continue;
    // qpdf finds nothing wrong with the source (Ghostscript's strict mode stops at a
    // catalog entry of the wrong type, though it draws the page).
    const auto check = RunCommand({"qpdf", "--check", source});
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    pptest::ExpectValidPdf(out);
    for (bool gs : {false, true}) {
      SCOPED_TRACE(gs ? "Ghostscript" : "poppler");
      const std::string stem = std::string(c.kind) + (gs ? "-gs" : "-poppler");
      const std::string a = RenderAt50(source, dir, stem + "-source", gs);
      const std::string b = RenderAt50(out, dir, stem + "-out", gs);
      const long ink = long(std::count(a.begin(), a.end(), '\0'));
      EXPECT_GT(ink, 1000);
      if (c.shows == kAsSource) {
        const long diff = PixelDifference(a, b);
        EXPECT_GE(diff, 0);
        EXPECT_LE(diff, long(a.size() / 100));
      } else {
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(std::count(b.begin(), b.end(), '\0'), 0);
      }
    }
  }
}

struct Rgb {
  int r = -1, g = -1, b = -1;
};

// The pixel at (fx, fy) of the page, each a fraction of its width and height from the top
// left; -1s when the PPM cannot be read.
Rgb PixelAt(const std::string& ppm, double fx, double fy) {
  std::istringstream header(ppm);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  header >> magic >> width >> height >> depth;
  if (magic != "P6" || width <= 0 || height <= 0 || ppm.size() < size_t(width) * height * 3) return {};
  const size_t data = ppm.size() - size_t(width) * height * 3;
  const size_t at = data + (size_t(fy * height) * width + size_t(fx * width)) * 3;
  return {uint8_t(ppm[at]), uint8_t(ppm[at + 1]), uint8_t(ppm[at + 2])};
}

// Streams as some writers write them place as every reader shows them: a space (or
// spaces and a tab) between "stream" and its line end, RunLength contents, and Flate
// contents whose checksum is wrong, empty or not. Each source is a 200 x 200 page; an
// image fills it with its four pixels, red and green above blue and yellow.
TEST(PageImportTest, StreamsAsOtherWritersWriteThemPlaceAsTheirSourcesShow) {
  pptest::TempDir dir;
  const std::string pixels("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12);
  const std::string shapes = "1 0 0 rg 20 20 80 80 re f 0 0 1 rg 100 100 80 80 re f";
  const std::string draw_image = "q 200 0 0 200 0 0 cm /Im Do Q";
  auto stream = [](const std::string& entries, const std::string& after_keyword, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream" + after_keyword + data +
           "\nendstream";
  };
  auto wrong_checksum = [](std::string packed) {
    packed.back() = char(packed.back() ^ 0x5A);
    return packed;
  };
  const std::string image_entries = "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                                    "/BitsPerComponent 8";
  const struct {
    const char* name;
    std::string contents;  // the page's content stream object
    std::string image;     // the image /Im, or empty
    bool four_pixels;      // the page shows the image's four colours
  } kCases[] = {
      {"image after stream, space, LF", stream("", "\n", draw_image), stream(image_entries, " \n", pixels), true},
      {"image after stream, space, CR LF", stream("", "\n", draw_image), stream(image_entries, " \r\n", pixels), true},
      {"image after stream, blanks and a tab, CR LF", stream("", "\n", draw_image),
       stream(image_entries, "  \t\r\n", pixels), true},
      {"Flate contents after stream, space, LF", stream("/Filter /FlateDecode", " \n", pptest::Deflate(shapes)), "",
       false},
      {"Flate contents after stream, space, CR LF", stream("/Filter /FlateDecode", " \r\n", pptest::Deflate(shapes)),
       "", false},
      {"RunLength contents", stream("/Filter /RunLengthDecode", "\n", pptest::RunLengthEncoded(shapes)), "", false},
      {"RunLength contents under ASCIIHex",
       stream("/Filter [/ASCIIHexDecode /RunLengthDecode]", "\n", [&] {
         static const char kHex[] = "0123456789abcdef";
         std::string hex;
         for (unsigned char c : pptest::RunLengthEncoded(shapes)) hex += {kHex[c >> 4], kHex[c & 15]};
         return hex + ">";
       }()),
       "", false},
      {"RunLength image", stream("", "\n", draw_image),
       stream(image_entries + " /Filter /RunLengthDecode", "\n", pptest::RunLengthEncoded(pixels)), true},
      {"Flate contents, wrong checksum", stream("/Filter /FlateDecode", "\n", wrong_checksum(pptest::Deflate(shapes))),
       "", false},
      {"empty Flate contents, wrong checksum",
       stream("/Filter /FlateDecode", "\n", wrong_checksum(pptest::Deflate(""))), "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<pptest::NumberedObject> objects = {
        {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>"},
        {3, 0,
         std::string("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << ") +
             (c.image.empty() ? "" : "/XObject << /Im 5 0 R >> ") + ">> >>"},
        {4, 0, c.contents},
    };
    if (!c.image.empty()) objects.push_back({5, 0, c.image});
    const std::string source = pptest::WriteFileBytes(dir, "source.pdf", pptest::BuildNumberedPdf(objects));
    const std::string out = dir.file("out.pdf");
    const int rc = WriteDocument(out, {PL_PDF14}, 200, 200, PlaceWhole(source));
    EXPECT_EQ(rc, 0);
    if (rc != 0) continue;
    pptest::ExpectValidPdf(out);
    const std::string a = Render(source, dir, "source", false), b = Render(out, dir, "out", false);
    const long diff = PixelDifference(a, b);
    EXPECT_GE(diff, 0);
    EXPECT_LE(diff, long(a.size() / 100));
    if (!c.four_pixels) continue;
    const struct {
      double x, y;
      Rgb colour;
    } kQuadrants[] = {{0.25, 0.25, {255, 0, 0}}, {0.75, 0.25, {0, 255, 0}}, {0.25, 0.75, {0, 0, 255}},
                      {0.75, 0.75, {255, 255, 0}}};
    for (const auto& q : kQuadrants) {
      const Rgb got = PixelAt(b, q.x, q.y);
      EXPECT_NEAR(got.r, q.colour.r, 40) << q.x << "," << q.y;
      EXPECT_NEAR(got.g, q.colour.g, 40) << q.x << "," << q.y;
      EXPECT_NEAR(got.b, q.colour.b, 40) << q.x << "," << q.y;
    }
  }
}

}  // namespace

// Twins of a real invoice page damaged as disks and mailers damage files. An entry the
// reader follows is checked where it is used: one digit changed in the entry of an object
// the page uses refuses the placement with the code of its part (3041 the contents, 3040
// what the resources name: a font, a graphics state, a function inside a stitching
// function), the message naming the page, the object and what was found there; damage to
// the structure (startxref, trailer, line ends, a cut update) refuses the file with 3035.
// A value of the wrong kind refuses the same way (resources that are a number, a font that
// is a stream, contents naming a font), a malformed MediaBox the page's selection (3036),
// an untyped catalog among the kids the file. A stray byte after a cross-reference
// stream's last row, a table subsection starting at 1 and ASCII85 contents without their
// end are read, and the page places as the original; a refused placement leaves the
// document to be closed as it was.
TEST(PageImportTest, DamagedTwinsAreRefusedWithTheirCauseOrPlaceAsTheOriginal) {
  pptest::TempDir dir;
  const char* const kWriter = R"PY(
import base64, re, sys, zlib, pikepdf
from pikepdf import Name, Dictionary, Array
folder = sys.argv[1]
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(200, 200))
font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
gs = pdf.make_indirect(Dictionary(Type=Name.ExtGState, ca=0.5))
red_blue = pdf.make_indirect(Dictionary(FunctionType=2, Domain=[0, 1], C0=[1, 0, 0], C1=[0, 0, 1], N=1))
blue_green = pdf.make_indirect(Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 1], C1=[0, 1, 0], N=1))
stitch = Dictionary(FunctionType=3, Domain=[0, 1], Functions=[red_blue, blue_green], Bounds=[0.5], Encode=[0, 1, 0, 1])
shading = pdf.make_indirect(Dictionary(ShadingType=2, ColorSpace=Name.DeviceRGB, Coords=[0, 0, 200, 0],
                                       Function=stitch, Extend=[True, True]))
page.Resources = Dictionary(Font=Dictionary(F1=font), ExtGState=Dictionary(GS1=gs), Shading=Dictionary(Sh1=shading))
page.Contents = pdf.make_stream(b"q 0 100 200 100 re W n /Sh1 sh Q q /GS1 gs 0 0 1 rg 20 20 160 40 re f Q "
                                b"BT /F1 24 Tf 20 70 Td (Invoice 42) Tj ET")
classic = folder + "/original.pdf"
pdf.save(classic, force_version="1.4", object_stream_mode=pikepdf.ObjectStreamMode.disable, static_id=True)
pdf.save(folder + "/streams.pdf", force_version="1.5", object_stream_mode=pikepdf.ObjectStreamMode.generate,
         static_id=True)
with pikepdf.open(classic) as p:
    pg = p.pages[0]
    for name, obj in [("page", pg.obj), ("contents", pg.obj.Contents), ("font", pg.Resources.Font.F1),
                      ("extgstate", pg.Resources.ExtGState.GS1), ("function", pg.Resources.Shading.Sh1.Function.Functions[1])]:
        print(name, obj.objgen[0])
# One stray byte after the last whole row of the cross-reference stream.
b = open(folder + "/streams.pdf", "rb").read()
at = b.rfind(b"/XRef")
head = b.rfind(b" 0 obj", 0, at)
m = re.compile(rb"/Length (\d+)").search(b, head)
start = b.index(b"stream\n", m.end()) + 7
length = int(m.group(1))
data = zlib.compress(zlib.decompress(b[start:start + length]) + b"\x00")
b = b[:start] + data + b[start + length:]
b = b[:m.start()] + b"/Length %d" % len(data) + b[m.end():]
open(folder + "/stray.pdf", "wb").write(b)
# An update that changes the contents, and the same update cut before its own startxref.
b = open(classic, "rb").read()
with pikepdf.open(classic) as p:
    number = p.pages[0].obj.Contents.objgen[0]
size = int(re.search(rb"/Size (\d+)", b).group(1))
root = re.search(rb"/Root (\d+ \d+ R)", b).group(1)
prev = int(b[b.rfind(b"startxref") + 9:].split()[0])
body = b"BT /F1 24 Tf 20 70 Td (Invoice 43) Tj ET"
obj_at = len(b) + 1
update = b"\n%d 0 obj\n<< /Length %d >>\nstream\n%s\nendstream\nendobj\n" % (number, len(body), body)
xref_at = len(b) + len(update)
update += b"xref\n0 1\n0000000000 65535 f \n%d 1\n%010d 00000 n \n" % (number, obj_at)
update += b"trailer\n<< /Size %d /Root %s /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (size, root, prev, xref_at)
open(folder + "/updated.pdf", "wb").write(b + update)
open(folder + "/cut.pdf", "wb").write(b + update[:update.index(b"xref")])
# The contents in ASCII85 without their "~>" end marker.
with pikepdf.open(classic) as p:
    c = p.pages[0].Contents
    c.write(base64.a85encode(c.read_bytes()), filter=Name.ASCII85Decode)
    p.save(folder + "/ascii85.pdf", force_version="1.4", object_stream_mode=pikepdf.ObjectStreamMode.disable,
           compress_streams=False, stream_decode_level=pikepdf.StreamDecodeLevel.none, static_id=True)
)PY";
  const auto made = RunCommand({"/usr/bin/python3", "-c", kWriter, dir.path()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  std::map<std::string, unsigned> number;
  std::istringstream listed(made.out);
  for (std::string name; listed >> name;) listed >> number[name];
  ASSERT_EQ(number.size(), 5u) << made.out;
  const std::string original = dir.file("original.pdf");
  const std::string bytes = pptest::ReadFileBytes(original);
  const std::size_t table = bytes.rfind("xref\n0 ");
  ASSERT_NE(table, std::string::npos);
  const std::size_t entries = bytes.find('\n', table + 5) + 1;
  // The entry of object `n` with its digit `digit` (0 the first of ten) raised by one.
  auto entry_digit = [&](unsigned n, int digit) {
    std::string twin = bytes;
    char& c = twin[entries + n * 20 + digit];
    c = c == '9' ? '0' : char(c + 1);
    return twin;
  };
  const std::size_t startxref = bytes.rfind("startxref\n") + 10;
  std::string wrong_startxref = bytes;
  wrong_startxref[startxref] = wrong_startxref[startxref] == '9' ? '1' : char(wrong_startxref[startxref] + 1);
  const std::size_t trailer = bytes.rfind("trailer");
  const std::string no_trailer = bytes.substr(0, trailer) + bytes.substr(bytes.find("startxref", trailer));
  std::string crlf;
  for (char c : bytes) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  auto twin = [&](const std::string& name, const std::string& twin_bytes) {
    return pptest::WriteFileBytes(dir, name + ".pdf", twin_bytes);
  };
  auto name = [&](const char* part) { return "object " + std::to_string(number[part]) + " 0"; };
  auto object = [&](const char* part) { return name(part) + ": "; };
  auto ref = [&](const char* part) { return std::to_string(number[part]) + " 0 R"; };
  // The original with each `from` replaced by its `to` padded with spaces to its length,
  // so that every offset still holds: values of the wrong kind.
  auto padded = [&](std::vector<std::pair<std::string, std::string>> changes) {
    std::string twin_bytes = bytes;
    for (auto& [from, to] : changes) {
      const std::size_t at = twin_bytes.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      EXPECT_LE(to.size(), from.size()) << to;
      if (at == std::string::npos || to.size() > from.size()) continue;
      to.resize(from.size(), ' ');
      twin_bytes.replace(at, from.size(), to);
    }
    return twin_bytes;
  };
  // The page's resource dictionary as written, from its key to its closing ">>".
  const std::size_t resources_at = bytes.find("/Resources <<");
  ASSERT_NE(resources_at, std::string::npos);
  std::size_t resources_end = resources_at + 11;
  for (int depth = 0; resources_end < bytes.size();) {
    if (bytes.compare(resources_end, 2, "<<") == 0) {
      ++depth;
      resources_end += 2;
    } else if (bytes.compare(resources_end, 2, ">>") == 0) {
      resources_end += 2;
      if (--depth == 0) break;
    } else {
      ++resources_end;
    }
  }
  const std::string resources = bytes.substr(resources_at, resources_end - resources_at);
  const std::size_t root_at = bytes.find("/Root ") + 6;
  const std::string root = bytes.substr(root_at, bytes.find(" R", root_at) - root_at);
  const std::string page = object("page");
  const struct {
    const char* name;
    std::string path;
    int code;
    std::string reason;  // the message's last line begins so
  } kCases[] = {
      {"contents entry", twin("contents", entry_digit(number["contents"], 7)), 3041,
       "The contents of page 1 cannot be read: " + object("contents") + "its cross-reference entry gives byte "},
      {"contents entry past the end", twin("contents-end", entry_digit(number["contents"], 2)), 3041,
       "The contents of page 1 cannot be read: " + object("contents") + "its cross-reference entry gives byte "},
      {"font entry", twin("font", entry_digit(number["font"], 7)), 3040,
       "The resources of page 1 cannot be read: " + object("font") + "its cross-reference entry gives byte "},
      {"graphics state entry", twin("extgstate", entry_digit(number["extgstate"], 7)), 3040,
       "The resources of page 1 cannot be read: " + object("extgstate") + "its cross-reference entry gives byte "},
      {"stitched function entry", twin("function", entry_digit(number["function"], 7)), 3040,
       "The resources of page 1 cannot be read: " + object("function") + "its cross-reference entry gives byte "},
      {"page entry", twin("page", entry_digit(number["page"], 7)), 3035,
       "The file is damaged: object " + std::to_string(number["page"]) +
           " 0 of its page tree cannot be read: its cross-reference entry gives byte "},
      {"startxref wrong", twin("startxref", wrong_startxref), 3035, "The file is damaged: "},
      {"trailer gone", twin("trailer", no_trailer), 3035, "The file is damaged: "},
      {"CRLF conversion", twin("crlf", crlf), 3035, "The file is damaged: "},
      {"cut inside an update", dir.file("cut.pdf"), 3035, "The file is damaged: it was cut inside an update: "},
      {"resources a number", twin("resources-number", padded({{resources, "/Resources 5"}})), 3040,
       "The resources of page 1 cannot be read: " + page + "its /Resources is the number 5, not a dictionary."},
      {"font naming the contents stream",
       twin("font-stream", padded({{"/F1 " + ref("font"), "/F1 " + ref("contents")}})), 3040,
       "The resources of page 1 cannot be read: " + page + "its /Resources /Font /F1 names " + name("contents") +
           ", a stream, not a dictionary."},
      {"contents naming the font",
       twin("contents-font", padded({{"/Contents " + ref("contents"), "/Contents " + ref("font")}})), 3041,
       "The contents of page 1 cannot be read: " + page + "its /Contents names " + name("font") +
           ", a /Font dictionary, not a stream."},
      {"media box of three numbers",
       twin("media-box", padded({{"/MediaBox [ 0 0 200 200 ]", "/MediaBox [ 0 0 300 ]"}})), 3036,
       "Page 1 cannot be selected: " + page + "its /MediaBox is the array [0 0 300], not a rectangle of four numbers."},
      {"untyped catalog among the kids",
       twin("untyped-catalog",
            padded({{"/Type /Catalog", ""},
                    {"/Count 1 /Kids [ " + ref("page") + " ]", "/Kids [" + root + " R " + ref("page") + "]"}})),
       3035, "The file is damaged: object " + root + " of its page tree is neither a page nor a /Pages node."},
      {"table subsection from 1", twin("from-one", padded({{"xref\n0 ", "xref\n1 "}})), 0, ""},
      {"ASCII85 contents without their end", dir.file("ascii85.pdf"), 0, ""},
      {"update whole", dir.file("updated.pdf"), 0, ""},
      {"stray byte after the last xref stream row", dir.file("stray.pdf"), 0, ""},
  };
  const std::string placed_original = dir.file("placed-original.pdf");
  ASSERT_EQ(WriteDocument(placed_original, {PL_PDF15}, 200, 200, PlaceWhole(original)), 0);
  const std::string look = Render(placed_original, dir, "look", false);
  ASSERT_FALSE(look.empty());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.file(std::string("placed-") + c.name + ".pdf");
    int code = -1;
    std::u16string message;
    // The refusal is answered; the document goes on and closes with its page.
    ASSERT_EQ(WriteDocument(out, {PL_PDF15}, 200, 200,
                            [&](PL_HANDLE doc) {
                              code = PlaceWhole(c.path)(doc);
                              message = pl_GetErrorMessage(doc);
                              return 0;
                            }),
              0);
    pptest::ExpectValidPdf(out);
    EXPECT_EQ(code, c.code) << std::string(message.begin(), message.end());
    if (c.code != 0) {
      const std::u16string path(c.path.begin(), c.path.end());
      const std::u16string reason(c.reason.begin(), c.reason.end());
      const std::size_t last_line = message.rfind(u'\n') + 1;
      EXPECT_NE(message.find(u"\nFile name is : " + path + u"\n"), std::u16string::npos);
      EXPECT_EQ(message.substr(last_line, reason.size()), reason) << std::string(message.begin(), message.end());
      continue;
    }
    if (std::string(c.name) == "update whole") {
      EXPECT_EQ(Text(out), "Invoice43");
    } else {
      EXPECT_EQ(Text(out), "Invoice42");
      EXPECT_EQ(PixelDifference(Render(out, dir, c.name, false), look), 0);
    }
  }
}
