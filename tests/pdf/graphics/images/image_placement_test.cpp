// Images placed through the flat interface, judged by pdfimages, by pixel comparisons of
// pdftoppm renders with the source files, and by the project's PDF check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/document_context.h"
#include "core/handle.h"
#include "image_document.h"
#include "pdf_check.h"

namespace {

using namespace imagetest;

// Mean difference per sample allowed: lossless methods, DCT at quality 90 on 1-pixel
// checkers, the automatic and JPX choices, and poppler against mupdf for CMYK (each
// reader has its own CMYK conversion).
constexpr double kExact = 1.0, kDct = 20.0, kLossy = 8.0, kReadersAlike = 30.0;

// Renders page `page` at 4 x 72 dpi with poppler (or mupdf) into `dir`; the file's path.
std::string Render(const std::string& pdf, const pptest::TempDir& dir, int page, bool mupdf = false) {
  std::string out = dir.file((mupdf ? "mu" : "pp") + std::to_string(page));
  if (mupdf) {
    pptest::RunCommand({"mutool", "draw", "-q", "-r", "288", "-o", out + ".ppm", pdf, std::to_string(page)});
  } else {
    pptest::RunCommand({"pdftoppm", "-r", "288", "-f", std::to_string(page), "-l", std::to_string(page),
                        "-singlefile", pdf, out});
  }
  return out + ".ppm";
}

// Every placement of the document compared with its source in the render of page 1;
// files in `reader_owned` are compared with mupdf's render instead, and with `opaque`
// the sources' transparency is not applied.
void ExpectRenderMatches(const ImageDocument& doc, const std::string& pdf, double limit, bool opaque,
                         const std::vector<std::string>& reader_owned = {}) {
  std::string render = Render(pdf, doc.dir(), 1);
  std::string mu = reader_owned.empty() ? "" : Render(pdf, doc.dir(), 1, true);
  std::ofstream list(doc.dir().file("placements.txt"));
  for (const Placement& p : doc.placements()) {
    if (p.result) continue;
    bool by_reader = std::any_of(reader_owned.begin(), reader_owned.end(),
                                 [&](const std::string& n) { return p.file.ends_with(n); });
    list << p.file << ' ' << p.left << ' ' << p.top << ' ';
    if (by_reader) list << kReadersAlike << " reader " << mu << '\n';
    else list << limit << (opaque ? " opaque" : " alpha") << '\n';
  }
  list.close();
  auto r = pptest::RunCommand({"/usr/bin/python3", pptest::SourcePath("tests/pdf/graphics/images/compare_render.py"),
                               render, doc.dir().file("placements.txt"), "4"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

const std::vector<std::string> kLosslessFiles = {
    "bmp1.bmp",  "bmp1_inverted.bmp", "bmp1_colored.bmp", "bmp4.bmp",        "bmp8.bmp",
    "bmp8_topdown.bmp", "bmp24.bmp",  "bmp24_topdown.bmp", "bmp32.bmp",      "bmp32_alpha.bmp",
    "gray.png",  "rgb.png",           "palette.png",      "alpha.png",       "gray_alpha.png",
    "key.png",   "palette_key.png",   "gray16.png",       "rgb16.png",       "icc.png",
    "mono.png",  "rgb.tif",           "palette.tif",      "mono.tif",        "gray.tif"};
const std::vector<std::string> kJpegFiles = {"gray.jpg", "rgb.jpg", "icc.jpg", "progressive.jpg", "cmyk.jpg",
                                             "cmyk.tif"};

struct Setting {
  int version;
  int method;      // the caller's colour and gray method
  int mono;        // the one-bit method
  double limit;    // mean difference allowed per sample
};

class ImageRenders : public testing::TestWithParam<Setting> {};

// Every file at every version and compression: a valid file whose render shows the
// source (exactly for lossless methods, closely for DCT and JPX).
TEST_P(ImageRenders, ShowTheSourcePixels) {
  const Setting& s = GetParam();
  ImageDocument doc(s.version, [&](PL_HANDLE h) {
    CompressOptions2 c{s.method, 90, s.method, 90, s.mono, 1};
    pl_PutCompressOpt2(h, &c);
  });
  for (const std::string& f : kLosslessFiles) EXPECT_EQ(doc.Place(f), 0) << f;
  for (const std::string& f : kJpegFiles) EXPECT_EQ(doc.Place(f), 0) << f;
  const std::string& pdf = doc.Finish();
  ASSERT_EQ(doc.close_result(), 0);
  pptest::ExpectValidPdf(pdf);
  // PDF 1.3 has no soft masks: images with alpha are written opaque.
  ExpectRenderMatches(doc, pdf, s.limit, s.version == PL_PDF13, {"cmyk.jpg", "cmyk.tif"});
}

INSTANTIATE_TEST_SUITE_P(
    VersionsAndMethods, ImageRenders,
    testing::Values(Setting{PL_PDF13, 2, 0, kExact}, Setting{PL_PDF13, 1, 1, kDct}, Setting{PL_PDF14, 0, 2, kLossy},
                    Setting{PL_PDF14, -1, 4, kExact}, Setting{PL_PDF15, 4, 3, kDct}, Setting{PL_PDF15, 3, 0, kLossy}),
    [](const auto& info) {
      return "v1" + std::to_string(3 + info.param.version) + "_method" +
             std::to_string(info.param.method + 1) + "_mono" + std::to_string(info.param.mono);
    });

TEST(ImagePlacement, PdfimagesListsEncodingColourDepthAndMasks) {
  ImageDocument doc(PL_PDF15, [](PL_HANDLE h) {
    CompressOptions2 c{2, 80, 2, 80, 0, 1};
    pl_PutCompressOpt2(h, &c);
  });
  for (const char* f : {"rgb.png", "rgb.png", "gray.png", "palette.png", "alpha.png", "rgb.jpg", "bmp1.bmp",
                        "rgb16.png", "key.png"}) {
    ASSERT_EQ(doc.Place(f), 0) << f;
  }
  const std::string& pdf = doc.Finish();
  pptest::ExpectValidPdf(pdf);
  std::vector<std::string> rows = ImageRows(pdf);
  // The same file placed twice is one object: its second row names the same object.
  ASSERT_EQ(rows.size(), 10u) << testing::PrintToString(rows);
  auto kind = [](const std::string& row) { return row.substr(0, row.rfind(" obj")); };
  EXPECT_EQ(kind(rows[0]), "image image rgb 3 8");
  EXPECT_EQ(rows[0], rows[1]);
  EXPECT_EQ(kind(rows[2]), "image image gray 1 8");
  EXPECT_EQ(kind(rows[3]), "image image index 1 4");
  EXPECT_EQ(kind(rows[4]), "image image rgb 3 8");
  EXPECT_EQ(kind(rows[5]), "smask image gray 1 8");
  EXPECT_EQ(kind(rows[6]), "image jpeg rgb 3 8");
  EXPECT_EQ(kind(rows[7]), "image ccitt gray 1 1");
  EXPECT_EQ(kind(rows[8]), "image image rgb 3 16");
  EXPECT_EQ(kind(rows[9]), "image image rgb 3 8");
  std::string bytes = pptest::ReadFileBytes(pdf);
  EXPECT_NE(bytes.find("/Mask [ 255 255  0 0 0 0 ]\n"), std::string::npos);
}

TEST(ImagePlacement, ImagesOnTwoPagesRenderWithoutComplaint) {
  ImageDocument doc(PL_PDF14);
  ASSERT_EQ(doc.Place("rgb.png"), 0);
  ASSERT_EQ(doc.Place("alpha.png"), 0);
  doc.NewPage();
  ASSERT_EQ(doc.Place("bmp8.bmp"), 0);
  ASSERT_EQ(doc.Place("rgb.png"), 0);
  const std::string& pdf = doc.Finish();
  pptest::ExpectValidPdf(pdf);
  auto r = pptest::RunCommand({"pdftoppm", "-r", "20", pdf, doc.dir().file("p")});
  EXPECT_EQ(r.err, "");
  // /I1 on each page names that page's own first image.
  auto check = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\n"
       "for p in pdf.pages:\n  print(sorted(str(k) for k in p.Resources.XObject.keys()))",
       pdf});
  EXPECT_EQ(check.out, "['/I1', '/I2']\n['/I1', '/I2']\n");
}

TEST(ImagePlacement, HairlineWithDownsamplingGivesAnImageAtLeastOnePixelWide) {
  ImageDocument doc(PL_PDF14, [](PL_HANDLE h) {
    DownsampleOptions d{{1, 150, 72}, {1, 150, 72}, {1, 150, 72}};
    pl_PutDownSampling(h, &d);
  });
  PL_HANDLE h = doc.handle();
  PL_IMAGE image = nullptr;
  pl_InitImage(h, &image);
  ASSERT_EQ(pl_OpenImage(h, Fixture("big.png").c_str(), image), 0);
  EXPECT_EQ(pl_PutImage(h, image, 10, 10, 0.1f, 50), 0);
  EXPECT_EQ(pl_PutImage(h, image, 20, 10, 0, 0), 0);  // zero size: no down-sampling, no division
  pl_FinishImage(h, &image);
  const std::string& pdf = doc.Finish();
  pptest::ExpectValidPdf(pdf);
  EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"1x56", "400x240"}));
}

TEST(ImagePlacement, DownsamplingAtAnotherSizeWritesASecondObject) {
  ImageDocument doc(PL_PDF14, [](PL_HANDLE h) {
    DownsampleOptions d{{1, 100, 72}, {0, 0, 0}, {0, 0, 0}};
    pl_PutDownSampling(h, &d);
  });
  PL_HANDLE h = doc.handle();
  PL_IMAGE image = nullptr;
  pl_InitImage(h, &image);
  ASSERT_EQ(pl_OpenImage(h, Fixture("big.png").c_str(), image), 0);
  EXPECT_EQ(pl_PutImage(h, image, 0, 0, 100, 60), 0);   // 288 dpi: 104 columns
  EXPECT_EQ(pl_PutImage(h, image, 0, 80, 100, 60), 0);  // the same: reused
  EXPECT_EQ(pl_PutImage(h, image, 100, 0, 200, 120), 0);  // 144 dpi: 200 columns
  EXPECT_EQ(pl_PutImage(h, image, 0, 0, 400, 240), 0);  // 72 dpi: the full 400
  pl_FinishImage(h, &image);
  const std::string& pdf = doc.Finish();
  pptest::ExpectValidPdf(pdf);
  EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"104x64", "104x64", "200x120", "400x240"}));
  EXPECT_EQ(ImageRows(pdf)[0], ImageRows(pdf)[1]);
}

// An image object is found again by its file: a file placed again, after other files,
// takes its first object, and the same bytes under another name are an image of their own.
TEST(ImagePlacement, AFilePlacedAgainAfterOthersTakesItsFirstObject) {
  ImageDocument doc(PL_PDF14);
  PL_HANDLE h = doc.handle();
  const std::string copy = doc.dir().file("copy.png");
  std::filesystem::copy_file(Fixture("rgb.png"), copy);
  const std::string files[] = {Fixture("rgb.png"), copy, Fixture("gray.png"), Fixture("rgb.png")};
  float x = 0;
  for (const std::string& file : files) {
    PL_IMAGE image = nullptr;
    pl_InitImage(h, &image);
    ASSERT_EQ(pl_OpenImage(h, file.c_str(), image), 0) << file;
    ASSERT_EQ(pl_PutImage(h, image, x, 0, 40, 24), 0) << file;
    pl_FinishImage(h, &image);
    x += 50;
  }
  const std::string& pdf = doc.Finish();
  pptest::ExpectValidPdf(pdf);
  const std::vector<std::string> rows = ImageRows(pdf);
  ASSERT_EQ(rows.size(), 4u) << testing::PrintToString(rows);
  EXPECT_EQ(rows[3], rows[0]);
  EXPECT_NE(rows[1], rows[0]);
  EXPECT_NE(rows[2], rows[0]);
}

TEST(ImagePlacement, RotatedPlacementIsMeasuredByTheMatrixScale) {
  ImageDocument doc(PL_PDF14, [](PL_HANDLE h) {
    DownsampleOptions d{{2, 100, 72}, {0, 0, 0}, {0, 0, 0}};
    pl_PutDownSampling(h, &d);
  });
  PL_HANDLE h = doc.handle();
  // A quarter turn: a and d are 0.
  docforge::Context(h).page.target.current()->ctm = {0, 1, -1, 0, 0, 0};
  PL_IMAGE image = nullptr;
  pl_InitImage(h, &image);
  ASSERT_EQ(pl_OpenImage(h, Fixture("big.png").c_str(), image), 0);
  EXPECT_EQ(pl_PutImage(h, image, 0, 0, 100, 60), 0);
  pl_FinishImage(h, &image);
  docforge::Context(h).page.target.current()->ctm = {1, 0, 0, 1, 0, 0};
  const std::string& pdf = doc.Finish();
  pptest::ExpectValidPdf(pdf);
  EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"104x64"}));
}

// An image XObject as written: colour space, bits, size, filters and decoded samples.
struct WrittenImage {
  std::string space;
  int bits = 0, width = 0, height = 0;
  std::string filters;
  std::vector<int> samples;
};

// Every image XObject of the file in the order of its objects, those of patterns too
// (without samples where qpdf cannot decode them: CCITT, DCT).
std::vector<WrittenImage> WrittenImages(const std::string& pdf) {
  const auto r = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\n"
       "for o in pdf.objects:\n"
       "  if not isinstance(o,pikepdf.Stream) or o.get('/Subtype')!='/Image': continue\n"
       "  f=o.get('/Filter')\n"
       "  f=[str(x) for x in f] if isinstance(f,pikepdf.Array) else [str(f)] if f is not None else ['none']\n"
       "  cs=o.get('/ColorSpace')\n  cs=str(cs) if isinstance(cs,pikepdf.Name) else 'mask' if cs is None else 'other'\n"
       "  try: b=o.read_bytes()\n  except pikepdf.PdfError: b=b''\n"
       "  print(cs,int(o.get('/BitsPerComponent',1)),int(o.Width),int(o.Height),','.join(f),*b)",
       pdf});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<WrittenImage> images;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    WrittenImage i;
    fields >> i.space >> i.bits >> i.width >> i.height >> i.filters;
    for (int v; fields >> v;) i.samples.push_back(v);
    images.push_back(std::move(i));
  }
  return images;
}

// Down-sampled by any method, an image's pixels are the means of the source pixels they
// cover, in samples that can hold them: a one-bit checkerboard becomes mid gray (with
// Flate, as the fax codes take one bit a pixel), a 4-bit one the mean of its two colours
// in RGB, an 8-bit gray ramp keeps its ramp. (Pixels picked at the target's centres made
// each checkerboard one of its colours.)
TEST(ImagePlacement, DownsamplingGivesEachPixelTheMeanOfTheSourcePixelsItCovers) {
  struct Expected {
    const char* file;
    const char* space;
    std::vector<int> row;  // the samples of one pixel, or of a whole row
  } const expected[] = {
      {"checker1.bmp", "/DeviceGray", {128}},
      {"checker4.bmp", "/DeviceRGB", {112, 48, 112}},
      // Each target pixel covers four source columns: 4 * (4i + 1.5).
      {"ramp8.bmp", "/DeviceGray", {6, 22, 38, 54, 70, 86, 102, 118, 134, 150, 166, 182, 198, 214, 230, 246}},
  };
  // Average and subsample are the area's mean; bicubic, widened to the target pixel, is
  // near it (its weights are cut at the image's edges).
  for (const auto& [m, tolerance] : {std::pair{1, 0}, std::pair{2, 0}, std::pair{3, 10}}) {
    const int method = m;
    SCOPED_TRACE("method " + std::to_string(method));
    ImageDocument doc(PL_PDF14, [method](PL_HANDLE h) {
      DownsampleOptions d{{method, 150, 72}, {method, 150, 72}, {method, 150, 72}};
      pl_PutDownSampling(h, &d);
      CompressOptions2 c{2, 80, 2, 80, 0, 1};  // Flate; one-bit images CCITT Group 4
      pl_PutCompressOpt2(h, &c);
    });
    PL_HANDLE h = doc.handle();
    float left = 10;
    for (const Expected& e : expected) {
      PL_IMAGE image = nullptr;
      pl_InitImage(h, &image);
      ASSERT_EQ(pl_OpenImage(h, Fixture(e.file).c_str(), image), 0);
      // 64 pixels over 16 points, 288 dpi: 16 pixels at 72 dpi.
      EXPECT_EQ(pl_PutImage(h, image, left, 10, 16, 16), 0);
      pl_FinishImage(h, &image);
      left += 20;
    }
    const std::string& pdf = doc.Finish();
    pptest::ExpectValidPdf(pdf);
    const std::vector<WrittenImage> images = WrittenImages(pdf);
    ASSERT_EQ(images.size(), std::size(expected));
    for (size_t i = 0; i < images.size(); ++i) {
      const WrittenImage& got = images[i];
      const Expected& e = expected[i];
      SCOPED_TRACE(e.file);
      EXPECT_EQ(got.space, e.space);
      EXPECT_EQ(got.bits, 8);
      EXPECT_EQ(got.filters, "/FlateDecode");
      ASSERT_EQ(got.width, 16);
      ASSERT_EQ(got.height, 16);
      const size_t channels = got.space == "/DeviceRGB" ? 3 : 1;
      ASSERT_EQ(got.samples.size(), 256 * channels);
      for (size_t k = 0; k < got.samples.size(); ++k) {
        const size_t x = k / channels % 16, c = k % channels;
        const int want = e.row.size() == channels ? e.row[c] : e.row[x];
        EXPECT_NEAR(got.samples[k], want, tolerance) << "pixel " << k / channels << " sample " << c;
        if (HasFailure()) return;
      }
    }
  }
}

// What a mean cannot stand for is written at its own size whatever the placement: an
// image with a colour key (the key names exact sample values), a stencil mask (one bit
// a pixel) and the image of a tiling pattern's cell, which is repeated at its own pixels.
TEST(ImagePlacement, KeyedImagesStencilsAndPatternCellsAreNeverDownsampled) {
  struct Case {
    const char* what;
    const char* file;
    bool stencil, cell;
  } const cases[] = {{"an image with a colour key", "key.png", false, false},
                     {"a stencil mask", "bmp1.bmp", true, false},
                     {"a pattern cell's image", "rgb.png", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageDocument doc(PL_PDF14, [](PL_HANDLE h) {
      DownsampleOptions d{{2, 150, 72}, {2, 150, 72}, {2, 150, 72}};
      pl_PutDownSampling(h, &d);
    });
    PL_HANDLE h = doc.handle();
    TilingParams cell{1, 1, {0, 0, 10, 6}, 10, 6, 0, {1, 0, 0, 1, 0, 0}, nullptr};
    if (c.cell) ASSERT_EQ(pl_BgnPattern1(h, &cell), 0);
    PL_IMAGE image = nullptr;
    if (c.stencil) pl_InitImageMask(h, &image);
    else pl_InitImage(h, &image);
    ASSERT_EQ(pl_OpenImage(h, Fixture(c.file).c_str(), image), 0);
    // 40 x 24 pixels over 10 x 6 points: 288 dpi.
    EXPECT_EQ(pl_PutImage(h, image, 0, 0, 10, 6), 0);
    pl_FinishImage(h, &image);
    int32_t id = 0;
    if (c.cell) ASSERT_EQ(pl_EndPattern1(h, &cell, &id), 0);
    const std::string& pdf = doc.Finish();
    pptest::ExpectValidPdf(pdf);
    const std::vector<WrittenImage> images = WrittenImages(pdf);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(std::to_string(images[0].width) + "x" + std::to_string(images[0].height), "40x24");
  }
}

TEST(ImagePlacement, ColourKeyIsNeverCompressedLossily) {
  for (int method : {0, 1, 3, 4}) {
    ImageDocument doc(PL_PDF15, [&](PL_HANDLE h) {
      CompressOptions c{method, 1, 50};
      pl_PutCompressOpt(h, &c);
    });
    ASSERT_EQ(doc.Place("key.png"), 0);
    const std::string& pdf = doc.Finish();
    std::string bytes = pptest::ReadFileBytes(pdf);
    EXPECT_NE(bytes.find("/Filter /FlateDecode"), std::string::npos) << method;
    EXPECT_NE(bytes.find("/Mask ["), std::string::npos);
  }
}

TEST(ImagePlacement, JpxFallsBackForSmallAndCmykImages) {
  ImageDocument doc(PL_PDF15, [](PL_HANDLE h) {
    pl_SetNoPassOpt(h, 8);  // decode JPEG files so they are compressed anew
    CompressOptions c{4, 1, 80};
    pl_PutCompressOpt(h, &c);
  });
  ASSERT_EQ(doc.Place("big.png"), 0);   // 400 x 240: JPX
  ASSERT_EQ(doc.Place("rgb.png"), 0);   // 40 x 24: DCT
  ASSERT_EQ(doc.Place("cmyk.jpg"), 0);  // CMYK: DCT
  ASSERT_EQ(doc.Place("bmp4.bmp"), 0);  // 4 bits: Flate
  const std::string& pdf = doc.Finish();
  pptest::ExpectValidPdf(pdf);
  std::vector<std::string> rows = ImageRows(pdf);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].substr(0, 9), "image jpx");
  EXPECT_EQ(rows[1].substr(0, 10), "image jpeg");
  EXPECT_EQ(rows[2].substr(0, 15), "image jpeg cmyk");
  EXPECT_EQ(rows[3].substr(0, 17), "image image index");
}

TEST(ImagePlacement, SeparateMaskFileAndStencilMasks) {
  ImageDocument doc(PL_PDF14);
  PL_HANDLE h = doc.handle();
  PL_IMAGE image = nullptr, again = nullptr, stencil = nullptr, plain = nullptr;
  pl_InitImage(h, &plain);
  ASSERT_EQ(pl_OpenImage(h, Fixture("rgb.png").c_str(), plain), 0);
  ASSERT_EQ(pl_PutImage(h, plain, 0, 0, 40, 24), 0);
  pl_InitImage(h, &image);
  ASSERT_EQ(pl_OpenImageWithMask(h, Fixture("rgb.png").c_str(), Fixture("mono.png").c_str(), image), 0);
  // The masked image does not take the unmasked object of the same file.
  ASSERT_EQ(pl_PutImage(h, image, 50, 0, 40, 24), 0);
  ASSERT_EQ(pl_CloseImage(h, image), 0);
  pl_InitImage(h, &again);
  ASSERT_EQ(pl_OpenImageWithMask(h, Fixture("rgb.png").c_str(), Fixture("mono.png").c_str(), again), 0);
  ASSERT_EQ(pl_PutImage(h, again, 100, 0, 40, 24), 0);
  ASSERT_EQ(pl_CloseImage(h, again), 0);
  pl_InitImageMask(h, &stencil);
  ASSERT_EQ(pl_OpenImage(h, Fixture("bmp1.bmp").c_str(), stencil), 0);
  ASSERT_EQ(pl_PutImage(h, stencil, 150, 0, 40, 24), 0);
  ASSERT_EQ(pl_PutImage(h, stencil, 200, 0, 40, 24), 0);
  for (PL_IMAGE* i : {&plain, &image, &again, &stencil}) pl_FinishImage(h, i);
  const std::string& pdf = doc.Finish();
  pptest::ExpectValidPdf(pdf);
  std::vector<std::string> rows = ImageRows(pdf);
  // pdfimages lists a mask after every drawing of its image.
  ASSERT_EQ(rows.size(), 7u) << testing::PrintToString(rows);
  EXPECT_EQ(rows[0].substr(0, 20), "image image rgb 3 8 ");
  EXPECT_EQ(rows[1].substr(0, 20), "image image rgb 3 8 ");
  EXPECT_NE(rows[0], rows[1]);
  EXPECT_EQ(rows[2].substr(0, 4), "mask");
  EXPECT_EQ(rows[3], rows[1]);  // reused with its mask
  EXPECT_EQ(rows[4], rows[2]);
  EXPECT_EQ(rows[5].substr(0, 7), "stencil");
  EXPECT_EQ(rows[5], rows[6]);
}

TEST(ImagePlacement, SoftMaskFollowsTheAlphaData) {
  ImageDocument doc(PL_PDF15);
  ASSERT_EQ(doc.Place("alpha.png"), 0);
  ASSERT_EQ(doc.Place("bmp1_inverted.bmp"), 0);
  ASSERT_EQ(doc.Place("gray_alpha.png"), 0);
  const std::string& pdf = doc.Finish();
  pptest::ExpectValidPdf(pdf);
  auto r = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\n"
       "for o in pdf.objects:\n"
       "  if isinstance(o,pikepdf.Stream) and o.get('/Subtype')=='/Image' and '/SMask' in o:\n"
       "    m=o.SMask\n"
       "    print(o.get('/Decode'), m.get('/Decode'), int(m.BitsPerComponent), int(m.Width))",
       pdf});
  EXPECT_EQ(r.out, "None None 8 40\nNone None 8 40\n") << r.err;
}

TEST(ImagePlacement, MaskOfAnImageNeverPlacedIsNotWritten) {
  ImageDocument doc(PL_PDF14);
  PL_HANDLE h = doc.handle();
  PL_IMAGE image = nullptr, masked = nullptr;
  pl_InitImage(h, &image);
  pl_InitImage(h, &masked);
  ASSERT_EQ(pl_OpenImage(h, Fixture("alpha.png").c_str(), image), 0);
  ASSERT_EQ(pl_OpenImageWithMask(h, Fixture("rgb.png").c_str(), Fixture("mono.png").c_str(), masked), 0);
  EXPECT_EQ(pl_CloseImage(h, image), 0);
  EXPECT_EQ(pl_CloseImage(h, masked), 0);
  pl_FinishImage(h, &image);
  pl_FinishImage(h, &masked);
  const std::string& pdf = doc.Finish();
  pptest::ExpectValidPdf(pdf);
  EXPECT_TRUE(ImageRows(pdf).empty());
}

TEST(ImagePlacement, UnopenedOrFailedRecordsAreNotPlaced) {
  ImageDocument doc(PL_PDF14);
  PL_HANDLE h = doc.handle();
  PL_IMAGE never = nullptr, failed = nullptr;
  pl_InitImage(h, &never);
  pl_InitImage(h, &failed);
  EXPECT_EQ(pl_PutImage(h, never, 0, 0, 10, 10), 2003);
  EXPECT_EQ(pl_OpenImage(h, Fixture("missing.png").c_str(), failed), 2003);
  EXPECT_EQ(pl_PutImage(h, failed, 0, 0, 10, 10), 2003);
  EXPECT_EQ(pl_CloseImage(h, nullptr), 3027);
  pl_FinishImage(h, &never);
  pl_FinishImage(h, &failed);
  doc.Finish();
  EXPECT_EQ(doc.close_result(), 2003);  // the first recorded failure, which removes the file
}

// Images with every kind of mask and profile, the ASCII filter, object streams and,
// when asked, encryption; the written file's path.
std::string WriteWithAllOptions(ImageDocument& doc) {
  for (const char* f : {"alpha.png", "key.png", "icc.png", "icc.jpg", "palette.png", "bmp1.bmp", "mono.tif",
                        "gray.jpg", "rgb16.png"}) {
    EXPECT_EQ(doc.Place(f), 0) << f;
  }
  PL_HANDLE h = doc.handle();
  PL_IMAGE masked = nullptr;
  pl_InitImage(h, &masked);
  EXPECT_EQ(pl_OpenImageWithMask(h, Fixture("rgb.png").c_str(), Fixture("mono.png").c_str(), masked), 0);
  EXPECT_EQ(pl_PutImage(h, masked, 300, 100, 40, 24), 0);
  EXPECT_EQ(pl_CloseImage(h, masked), 0);
  pl_FinishImage(h, &masked);
  const std::string& pdf = doc.Finish();
  EXPECT_EQ(doc.close_result(), 0);
  return pdf;
}

void AllOptions(PL_HANDLE h, bool encrypt) {
  pl_PutASCIIFilter(h, 1);
  pl_SetObjOpt(h, 1);
  CompressOptions2 c{0, 80, 1, 80, 0, 1};
  pl_PutCompressOpt2(h, &c);
  if (!encrypt) return;
  EncryptOptions e{};
  std::snprintf(e.userPassword, sizeof e.userPassword, "user");
  std::snprintf(e.ownerPassword, sizeof e.ownerPassword, "owner");
  e.permissions = -4;
  e.keyLength = 128;
  pl_PutEncryptOpt(h, &e);
}

TEST(ImagePlacement, AllOptionsAtOncePassTheCheck) {
  ImageDocument doc(PL_PDF15, [](PL_HANDLE h) { AllOptions(h, true); });
  std::string pdf = WriteWithAllOptions(doc);
  pptest::ExpectValidPdf(pdf, "user");
}

// Encrypted stream data is binary whatever its filters, so the ASCII promise holds for
// documents without encryption (and, for now, without the cross-reference stream, which
// the writer core compresses without the ASCII filter).
TEST(ImagePlacement, AsciiFilterKeepsTheFileAsciiAfterItsHeader) {
  ImageDocument doc(PL_PDF15, [](PL_HANDLE h) {
    AllOptions(h, false);
    pl_SetObjOpt(h, 0);
  });
  std::string pdf = WriteWithAllOptions(doc);
  pptest::ExpectValidPdf(pdf);
  std::string bytes = pptest::ReadFileBytes(pdf);
  size_t header_end = bytes.find('\n', bytes.find('\n') + 1);
  auto high = std::find_if(bytes.begin() + header_end, bytes.end(), [](char c) { return (unsigned char)c >= 0x80; });
  EXPECT_EQ(high, bytes.end()) << "byte >= 0x80 at " << (high - bytes.begin());
}

TEST(ImagePlacement, OneBitMethodNoneWritesRawBytesEvenWithTheAsciiFilter) {
  ImageDocument doc(PL_PDF14, [](PL_HANDLE h) {
    pl_PutASCIIFilter(h, 1);
    CompressOptions2 c{-1, 80, -1, 80, 4, 1};
    pl_PutCompressOpt2(h, &c);
  });
  ASSERT_EQ(doc.Place("bmp1.bmp"), 0);
  ASSERT_EQ(doc.Place("rgb.png"), 0);
  const std::string& pdf = doc.Finish();
  pptest::ExpectValidPdf(pdf);
  std::string bytes = pptest::ReadFileBytes(pdf);
  EXPECT_NE(bytes.find("/Height 24\n/BitsPerComponent 1\n/ColorSpace /DeviceGray\n/Length"), std::string::npos);
  EXPECT_NE(bytes.find("/Filter  /ASCII85Decode/BitsPerComponent 8\n/ColorSpace /DeviceRGB\n"), std::string::npos);
}

}  // namespace

namespace {

TEST(ImagePlacement, ImageInsideAFormIsItsOwnObjectAndTheFormHoldsOnlyItsPlacement) {
  imagetest::ImageDocument doc(PL_PDF14);
  PL_HANDLE h = doc.handle();
  ASSERT_EQ(pl_BgnForm(h, 0, 0, 40, 24), 0);
  PL_IMAGE image = nullptr;
  pl_InitImage(h, &image);
  ASSERT_EQ(pl_OpenImage(h, imagetest::Fixture("rgb.png").c_str(), image), 0);
  ASSERT_EQ(pl_PutImage(h, image, 0, 0, 40, 24), 0);
  pl_FinishImage(h, &image);
  int32_t form = 0;
  ASSERT_EQ(pl_EndForm(h, &form), 0);
  ASSERT_EQ(pl_PutForm(h, form, 10, 10, 40, 24), 0);
  ASSERT_EQ(pl_PutForm(h, form, 100, 10, 40, 24), 0);
  const std::string& pdf = doc.Finish();
  ASSERT_EQ(doc.close_result(), 0);
  pptest::ExpectValidPdf(pdf);
  auto r = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\n"
       "for o in pdf.objects:\n"
       "  if isinstance(o,pikepdf.Stream) and o.get('/Subtype')=='/Form':\n"
       "    print(o.read_bytes().decode().split(), list(o.Resources.XObject.keys()))",
       pdf});
  EXPECT_EQ(r.out, "['q', '40', '0', '0', '24', '0', '0', 'cm', '/I1', 'Do', 'Q'] ['/I1']\n") << r.err;
  EXPECT_EQ(imagetest::ImageRows(pdf).size(), 2u);
}

}  // namespace

namespace {

// The colour of one image placed with a profile option: pdfimages' colour column, or the
// failing code.
std::string ColourWithProfileOption(const char* file, int mode, bool strict, const char* profile = nullptr,
                                    int version = PL_PDF15) {
  imagetest::ImageDocument doc(version);
  PL_HANDLE h = doc.handle();
  int id = profile ? pl_LoadColorProfile(h, profile) : 0;
  pl_SetImageColorProfileOpt(h, mode, id, strict ? 1 : 0);
  int rc = doc.Place(file);
  const std::string& pdf = doc.Finish();
  if (rc) return std::to_string(rc);
  pptest::ExpectValidPdf(pdf);
  auto list = imagetest::ImageList(pdf);
  return list.empty() ? "none" : list[0][5];
}

TEST(ImagePlacement, ProfileOptionChoosesTheImageColourSpace) {
  const char* gray = "/usr/share/color/icc/ghostscript/sgray.icc";
  const char* rgb = "/usr/share/color/icc/ghostscript/srgb.icc";
  EXPECT_EQ(ColourWithProfileOption("icc.png", 0, false), "icc");
  // The fixture's profile is version 4, which PDF 1.4 does not take: left out unless
  // strict checks were asked for.
  EXPECT_EQ(ColourWithProfileOption("icc.png", 0, false, nullptr, PL_PDF14), "rgb");
  EXPECT_EQ(ColourWithProfileOption("icc.png", 0, true, nullptr, PL_PDF14), "3061");
  EXPECT_EQ(ColourWithProfileOption("rgb.png", 0, true), "rgb");
  EXPECT_EQ(ColourWithProfileOption("icc.png", 2, false), "rgb");
  EXPECT_EQ(ColourWithProfileOption("rgb.png", 1, false, rgb), "icc");
  EXPECT_EQ(ColourWithProfileOption("rgb.png", 1, false, gray), "rgb");
  EXPECT_EQ(ColourWithProfileOption("rgb.png", 1, true, gray), "3061");
  EXPECT_EQ(ColourWithProfileOption("rgb.png", 3, true), "3060");
  EXPECT_EQ(ColourWithProfileOption("rgb.png", 3, false), "rgb");
}

}  // namespace

namespace {

using imagetest::Fixture;
using imagetest::ImageDocument;

// A stencil mask paints in the fill colour; the same file placed afterwards as an image
// must show its own pixels, from an object of its own.
TEST(ImagePlacement, AFilePlacedAsStencilAndThenAsImageGetsAnImageObject) {
  ImageDocument doc(PL_PDF14);
  PL_HANDLE h = doc.handle();
  PL_IMAGE stencil = nullptr, image = nullptr;
  pl_InitImageMask(h, &stencil);
  ASSERT_EQ(pl_OpenImage(h, Fixture("bmp1.bmp").c_str(), stencil), 0);
  ASSERT_EQ(pl_PutImage(h, stencil, 0, 0, 40, 24), 0);
  pl_InitImage(h, &image);
  ASSERT_EQ(pl_OpenImage(h, Fixture("bmp1.bmp").c_str(), image), 0);
  ASSERT_EQ(pl_PutImage(h, image, 50, 0, 40, 24), 0);
  ASSERT_EQ(pl_CloseImage(h, image), 0);
  for (PL_IMAGE* i : {&stencil, &image}) pl_FinishImage(h, i);
  const std::string& pdf = doc.Finish();
  ASSERT_EQ(doc.close_result(), 0);
  pptest::ExpectValidPdf(pdf);
  std::vector<std::string> rows = imagetest::ImageRows(pdf);
  ASSERT_EQ(rows.size(), 2u) << testing::PrintToString(rows);
  EXPECT_EQ(rows[0].substr(0, 7), "stencil");
  EXPECT_EQ(rows[1].substr(0, 5), "image");
  EXPECT_NE(rows[0].substr(rows[0].rfind(" obj")), rows[1].substr(rows[1].rfind(" obj")));
}

// Masks an image names are written even when no record of it is closed, or only a
// record that reused the image's object is.
TEST(ImagePlacement, MasksAreWrittenWhateverTheCallerCloses) {
  struct Case {
    const char* name;
    const char* file;
    const char* mask;  // a mask file, or null for the file's own alpha
    bool close_second;
  };
  const Case cases[] = {
      {"soft mask, nothing closed", "alpha.png", nullptr, false},
      {"soft mask, only the second record closed", "alpha.png", nullptr, true},
      {"mask file, nothing closed", "rgb.png", "mono.png", false},
      {"mask file, only the second record closed", "rgb.png", "mono.png", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageDocument doc(PL_PDF14);
    PL_HANDLE h = doc.handle();
    PL_IMAGE records[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
      pl_InitImage(h, &records[i]);
      int rc = c.mask ? pl_OpenImageWithMask(h, Fixture(c.file).c_str(), Fixture(c.mask).c_str(), records[i])
                      : pl_OpenImage(h, Fixture(c.file).c_str(), records[i]);
      ASSERT_EQ(rc, 0);
      ASSERT_EQ(pl_PutImage(h, records[i], 50.0f * i, 0, 40, 24), 0);
    }
    if (c.close_second) {
      EXPECT_EQ(pl_CloseImage(h, records[1]), 0);
    }
    for (PL_IMAGE& r : records) pl_FinishImage(h, &r);
    const std::string& pdf = doc.Finish();
    ASSERT_EQ(doc.close_result(), 0);
    pptest::ExpectValidPdf(pdf);
    auto r = pptest::RunCommand(
        {"/usr/bin/python3", "-c",
         "import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\n"
         "for o in pdf.objects:\n"
         "  if isinstance(o,pikepdf.Stream) and ('/SMask' in o or '/Mask' in o):\n"
         "    m=o.get('/SMask', o.get('/Mask'))\n"
         "    print(isinstance(m,pikepdf.Stream) and m.get('/Subtype')=='/Image', len(m.read_raw_bytes()) > 0)",
         pdf});
    EXPECT_EQ(r.out, "True True\n") << r.err;
  }
}

// PDF's indexed images hold at most 256 entries: a TIFF of 16-bit colour-table indexes
// is written as the colours it names, and looks like the same picture stored as RGB.
TEST(ImagePlacement, SixteenBitColourTableTiffIsWrittenAsItsColours) {
  for (int level : {PL_PDF14, PL_PDF15}) {
    SCOPED_TRACE(level);
    std::string renders[2];
    const char* files[2] = {"palette16.tif", "rgb.png"};
    for (int i = 0; i < 2; ++i) {
      ImageDocument doc(level, [](PL_HANDLE h) {
        CompressOptions2 c{2, 90, 2, 90, 0, 1};
        pl_PutCompressOpt2(h, &c);
      });
      ASSERT_EQ(doc.Place(files[i]), 0);
      const std::string& pdf = doc.Finish();
      ASSERT_EQ(doc.close_result(), 0);
      pptest::ExpectValidPdf(pdf);
      std::vector<std::string> rows = imagetest::ImageRows(pdf);
      ASSERT_EQ(rows.size(), 1u);
      if (i == 0) {
        EXPECT_EQ(rows[0].substr(0, 20), level == PL_PDF15 ? "image image rgb 3 16" : "image image rgb 3 8 ");
      }
      renders[i] = pptest::ReadFileBytes(Render(pdf, doc.dir(), 1));
    }
    EXPECT_FALSE(renders[0].empty());
    EXPECT_TRUE(renders[0] == renders[1]);
  }
}

}  // namespace
