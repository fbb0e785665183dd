// Bitmaps, raster operations, brushes, watermarks and the page header played through the
// driver: the PDF's renders against the engine's own rendering of the same job, one image
// object per distinct bitmap, masks paired with their images, and no temporary file left.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bmp_fixture.h"
#include "job_runner.h"
#include "pdf_check.h"
#include "process.h"
#include "settings_writer.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using jobtest::Lines;
using jobtest::MakeProduct;
using jobtest::JobRun;
using jobtest::RunJobWith;

const std::string kSamples = PP_SOURCE_DIR "/samples/";

// Settings that keep every image as drawn: PDF 1.4, Flate, no down-sampling.
drivertest::CurrentSettingsWriter LosslessSettings() {
  drivertest::CurrentSettingsWriter w;
  w.Int(0x008, 1);
  w.Int(0x050, 2);  // colour: Flate
  w.Int(0x064, 2);  // grey: Flate
  w.Int(0x078, 4);  // one-bit: Flate
  w.Int(0x1BC, 1);  // open action on page 1
  return w;
}

// A product folder whose job settings file is `settings`.
std::string ProductWith(const pptest::TempDir& dir, const drivertest::CurrentSettingsWriter& settings,
                        bool recording = false) {
  const std::string product = MakeProduct(dir, recording);
  fs::create_directories(product + "Settings");
  drivertest::WriteFile(product + "Settings/job.set", settings.Bytes());
  return product;
}

// The job file with the settings statement added after the printer.
std::string JobWithSettings(const pptest::TempDir& dir, const std::string& job) {
  std::ifstream in(job);
  std::stringstream text;
  text << in.rdbuf();
  std::string body = text.str();
  const size_t at = body.find("printer default\n");
  body.insert(at + 16, "settings job.set\n");
  const std::string path = dir.file("job.job");
  std::ofstream(path) << body;
  fs::create_directories(dir.file("raster"));
  for (const auto& e : fs::directory_iterator(kSamples + "raster"))
    fs::copy_file(e.path(), dir.file("raster/" + e.path().filename().string()),
                  fs::copy_options::overwrite_existing);
  return path;
}

struct Pixmap {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

// A binary PPM; the rows [top, top + rows) of columns [left, left + width) only.
Pixmap ReadPpm(const std::string& path, int left, int top, int width, int rows) {
  Pixmap out;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> std::ws;
  // Ghostscript names itself in a comment line after the magic.
  while (in.peek() == '#') {
    std::string comment;
    std::getline(in, comment);
  }
  in >> w >> h >> max;
  in.get();
  if (magic != "P6" || left + width > w || top + rows > h) return out;
  const std::streamoff start = in.tellg();
  out.width = width;
  out.height = rows;
  out.rgb.resize(size_t(width) * rows * 3);
  for (int y = 0; y < rows; ++y) {
    in.seekg(start + (std::streamoff(top + y) * w + left) * 3);
    in.read(reinterpret_cast<char*>(out.rgb.data() + size_t(y) * width * 3), width * 3);
  }
  return out;
}

bool Near(const Pixmap& p, size_t at, const unsigned char* colour, int tolerance) {
  for (size_t k = 0; k < 3; ++k)
    if (std::abs(int(p.rgb[at + k]) - int(colour[k])) > tolerance) return false;
  return true;
}

// Whether a pixel of `a` has a pixel of its colour in `b` within one pixel: renderers
// may round an image's or a pattern's edges to the neighbouring device pixel.
bool MatchedNearby(const Pixmap& a, const Pixmap& b, int x, int y, int tolerance) {
  const unsigned char* colour = &a.rgb[(size_t(y) * a.width + x) * 3];
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= b.width || ny >= b.height) continue;
      if (Near(b, (size_t(ny) * b.width + nx) * 3, colour, tolerance)) return true;
    }
  return false;
}

// The share of pixels of the region that have no pixel of their colour (within the
// tolerance) nearby in the other picture, either way.
double DifferingShare(const Pixmap& a, const Pixmap& b, int tolerance) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1.0;
  size_t differing = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (!MatchedNearby(a, b, x, y, tolerance) || !MatchedNearby(b, a, x, y, tolerance)) ++differing;
  return double(differing) / double(a.width * a.height);
}

// The PDF's page 1 rendered at 600 dpi over a region of device pixels.
Pixmap RenderRegion(const pptest::TempDir& dir, const std::string& pdf, int left, int top, int width,
                    int height) {
  const std::string prefix = dir.file("render");
  pptest::RunCommand({"pdftoppm", "-r", "600", "-f", "1", "-l", "1", "-x", std::to_string(left), "-y",
                      std::to_string(top), "-W", std::to_string(width), "-H", std::to_string(height),
                      pdf, prefix});
  return ReadPpm(prefix + "-1.ppm", 0, 0, width, height);
}

bool FolderEmpty(const std::string& folder) {
  return fs::is_empty(folder);
}

TEST(RasterOutput, BitmapsAndBrushesLandWhereTheEngineDrawsThem) {
  pptest::TempDir dir;
  const std::string product = ProductWith(dir, LosslessSettings());
  const std::string job = JobWithSettings(dir, kSamples + "raster.job");
  fs::create_directories(dir.file("pages"));
  const auto run = RunJobWith(dir, product, job, {"--raster", dir.file("pages")});
  ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  // The whole drawn area: bitmaps of every depth, sprites, hatch and pattern fills.
  constexpr int kLeft = 250, kTop = 250, kWidth = 1550, kHeight = 1300;
  const Pixmap engine = ReadPpm(dir.file("pages/page-1.ppm"), kLeft, kTop, kWidth, kHeight);
  const Pixmap pdf = RenderRegion(dir, run.pdf, kLeft, kTop, kWidth, kHeight);
  ASSERT_FALSE(engine.rgb.empty());
  EXPECT_LT(DifferingShare(engine, pdf, 24), 0.002);
  // mutool at the device's resolution agrees on the bitmaps (it lays tiling patterns
  // with tiles of its own rounding, so the brush fills below them are left to pdftoppm).
  const std::string ppm = dir.file("mutool.ppm");
  pptest::RunCommand({"mutool", "draw", "-q", "-r", "600", "-o", ppm, run.pdf, "1"});
  constexpr int kBitmapRows = 600;
  const Pixmap mu = ReadPpm(ppm, kLeft, kTop, kWidth, kBitmapRows);
  const Pixmap engine_bitmaps = ReadPpm(dir.file("pages/page-1.ppm"), kLeft, kTop, kWidth, kBitmapRows);
  EXPECT_LT(DifferingShare(engine_bitmaps, mu, 24), 0.002);
  EXPECT_TRUE(FolderEmpty(dir.file("tmp")));
}

// An uncompressed BMP file of 24 or 32 bits per pixel, top row first; `pixel`(x, y, p)
// fills the blue, green, red (and fourth) bytes of each pixel.
template <typename Pixel>
void WriteBmp(const std::string& path, int width, int height, int bits, Pixel pixel) {
  const size_t row = (size_t(width) * bits / 8 + 3) / 4 * 4;
  std::vector<unsigned char> file(54 + row * height);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) file[at + k] = static_cast<unsigned char>(v >> (8 * k));
  };
  file[0] = 'B', file[1] = 'M';
  put32(2, uint32_t(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(width));
  put32(22, uint32_t(-height));
  put32(26, 1 | uint32_t(bits) << 16);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixel(x, y, &file[54 + row * y + size_t(x) * bits / 8]);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              std::streamsize(file.size()));
}

// A 64 x 64 32-bit BMP whose colours are premultiplied by their alpha: the alpha rises
// from left to right over the upper three quarters, the lowest quarter is wholly
// transparent.
void WriteAlphaBmp(const std::string& path) {
  WriteBmp(path, 64, 64, 32, [](int x, int y, unsigned char* p) {
    const unsigned a = y < 48 ? unsigned(std::min(255, 4 * x + 3)) : 0;
    const unsigned bgr[3] = {unsigned(4 * y), 40, 200};
    for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>(bgr[k] * a / 255);
    p[3] = static_cast<unsigned char>(a);
  });
}

// Blended bitmaps (their own alpha, a constant alpha, both) and gradients (triangles,
// a rectangle) over a filled area, played with the settings given.
JobRun RunBlendJob(const pptest::TempDir& dir, const drivertest::CurrentSettingsWriter& settings,
                   const std::vector<std::string>& options) {
  WriteAlphaBmp(dir.file("alpha32.bmp"));
  const std::string job = dir.file("blend.job");
  std::ofstream(job) << "printer default\nsettings job.set\nenable\nstartdoc Blend\nstartpage\n"
                        "brush 40C040\nrect 200 200 1400 1000\n"
                        "alphablend alpha32.bmp 300 300 556 556 255 per-pixel\n"
                        "alphablend alpha32.bmp 700 300 956 556 128 per-pixel\n"
                        "alphablend alpha32.bmp 1000 300 1064 364 200\n"
                        "gradient triangle 300 650 FF0000 700 650 0000FF 500 950 00FF00"
                        " 700 650 0000FF 900 650 FFFFFF 800 950 000000\n"
                        "gradient rect-h 1000 650 FF0000 1300 950 0000FF\n"
                        "sendpage\nenddoc\ndisable\n";
  return RunJobWith(dir, ProductWith(dir, settings), job, options);
}

TEST(RasterOutput, BlendsAndGradientsLandWhereTheEngineDrawsThem) {
  pptest::TempDir dir;
  fs::create_directories(dir.file("pages"));
  const auto run = RunBlendJob(dir, LosslessSettings(), {"--raster", dir.file("pages")});
  ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  constexpr int kLeft = 200, kTop = 200, kWidth = 1200, kHeight = 800;
  const Pixmap engine = ReadPpm(dir.file("pages/page-1.ppm"), kLeft, kTop, kWidth, kHeight);
  ASSERT_FALSE(engine.rgb.empty());
  EXPECT_LT(DifferingShare(engine, RenderRegion(dir, run.pdf, kLeft, kTop, kWidth, kHeight), 24), 0.002);
  const std::string ppm = dir.file("mutool.ppm");
  pptest::RunCommand({"mutool", "draw", "-q", "-r", "600", "-o", ppm, run.pdf, "1"});
  EXPECT_LT(DifferingShare(engine, ReadPpm(ppm, kLeft, kTop, kWidth, kHeight), 24), 0.002);
  // Both blends of the bitmap with its own alpha use one image with its soft mask.
  const auto list = Lines(pptest::RunCommand({"pdfimages", "-list", run.pdf}).out);
  std::set<std::string> soft_masks;
  for (size_t i = 2; i < list.size(); ++i) {
    std::istringstream row(list[i]);
    std::string page, num, type, w, h, colour, comp, bpc, enc, interp, object;
    row >> page >> num >> type >> w >> h >> colour >> comp >> bpc >> enc >> interp >> object;
    if (type == "smask") soft_masks.insert(object + " " + w + "x" + h);
  }
  EXPECT_EQ(soft_masks.size(), 1u) << run.result.out;
}

TEST(RasterOutput, OwnAlphaWithoutSoftMasksHidesTheMostlyTransparentPixels) {
  pptest::TempDir dir;
  drivertest::CurrentSettingsWriter settings = LosslessSettings();
  settings.Int(0x008, 0);  // PDF 1.3
  const auto run = RunBlendJob(dir, settings, {});
  ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  EXPECT_EQ(pptest::RunCommand({"pdfimages", "-list", run.pdf}).out.find("smask"), std::string::npos);
  // The wholly transparent quarter and the left edge show the fill under them; the right
  // edge (alpha 255) its own colour, at the bitmap's row 8; the middle (alpha 131) too.
  struct Probe {
    int x, y;
    unsigned rgb;
  } probes[] = {{400, 540, 0x40C040}, {302, 332, 0x40C040}, {552, 334, 0xC82820}, {430, 334, 0xC82820}};
  for (const Probe& p : probes) {
    const unsigned got = unsigned(std::stoul(jobtest::PixelAt(run.pdf, 1, p.x, p.y), nullptr, 16));
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int(got >> shift & 0xFF), int(p.rgb >> shift & 0xFF), 3) << p.x << "," << p.y;
  }
}

// A bitmap drawn XOR, a black path filled, the bitmap drawn XOR again: the bitmap shows
// inside the path only, as the same bitmap copied plainly shows it there.
TEST(RasterOutput, XorBitmapThroughAFilledPathShowsInsideThePathOnly) {
  pptest::TempDir dir;
  const std::string product = ProductWith(dir, LosslessSettings());
  const std::string bitmap = "bitmap raster/photo24.bmp 300 300 460 396";
  auto play = [&](const std::string& name, const std::string& middle) {
    const std::string job = dir.file(name + ".job");
    std::ofstream(job) << "printer default\nenable\nstartdoc Xor\nstartpage\n" << middle
                       << "sendpage\nenddoc\ndisable\n";
    const auto run = RunJobWith(dir, product, JobWithSettings(dir, job), {});
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    pptest::ExpectValidPdf(run.pdf);
    const std::string kept = dir.file(name + ".pdf");
    fs::rename(run.pdf, kept);
    return RenderRegion(dir, kept, 300, 300, 160, 96);
  };
  const Pixmap plain = play("plain", bitmap + "\n");
  const Pixmap through = play("through", bitmap + " rop 6666\nbrush 000000\n"
                                         "move 380 300\nline 460 348 380 396 300 348\nclose\nfill\n" +
                                         bitmap + " rop 6666\n");
  ASSERT_FALSE(plain.rgb.empty());
  ASSERT_EQ(plain.rgb.size(), through.rgb.size());
  const unsigned char white[3] = {255, 255, 255};
  int inside = 0, outside = 0;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 160; ++x) {
      // Distance from the diamond's edge in units of its half-axes; pixels near the edge
      // are left to the renderers' rounding.
      const double d = std::abs(x + 0.5 - 80) / 80 + std::abs(y + 0.5 - 48) / 48;
      if (std::abs(d - 1) < 0.05) continue;
      const size_t at = (size_t(y) * 160 + x) * 3;
      if (d < 1) {
        ++inside;
        EXPECT_TRUE(Near(through, at, &plain.rgb[at], 8)) << x << "," << y;
      } else {
        ++outside;
        EXPECT_TRUE(Near(through, at, white, 0)) << x << "," << y;
      }
      if (HasFailure()) return;
    }
  EXPECT_GT(inside, 6000);
  EXPECT_GT(outside, 6000);
}

// On a landscape page a bitmap larger than one band is laid in bands of columns from
// right to left, stitched where the engine draws the whole bitmap.
TEST(RasterOutput, LandscapeBandsRunRightToLeft) {
  pptest::TempDir dir;
  // Smooth ramps (renderers blend neighbouring samples when they enlarge), so a band out
  // of place shows as a jump.
  WriteBmp(dir.file("big24.bmp"), 1000, 800, 24, [](int x, int y, unsigned char* p) {
    p[0] = static_cast<unsigned char>(x / 4), p[1] = static_cast<unsigned char>(y / 4);
    p[2] = static_cast<unsigned char>(255 - x / 4);
  });
  const std::string job = dir.file("landscape.job");
  std::ofstream(job) << "printer default\ndevmode orientation 2\nenable\nstartdoc Bands\nstartpage\n"
                        "bitmap big24.bmp 300 300 1550 1300\nsendpage\nenddoc\ndisable\n";
  fs::create_directories(dir.file("pages"));
  const auto run = RunJobWith(dir, ProductWith(dir, LosslessSettings()), JobWithSettings(dir, job),
                              {"--raster", dir.file("pages")});
  ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  // 2400 bytes a column: 880 columns fill a band, the rightmost first.
  std::vector<std::string> sizes;
  const auto list = Lines(pptest::RunCommand({"pdfimages", "-list", run.pdf}).out);
  for (size_t i = 2; i < list.size(); ++i) {
    std::istringstream row(list[i]);
    std::string page, num, type, w, h;
    row >> page >> num >> type >> w >> h;
    sizes.push_back(w + "x" + h);
  }
  EXPECT_EQ(sizes, (std::vector<std::string>{"880x800", "120x800"}));
  // The first image holds the source's columns from 120 on, the second its first columns.
  pptest::RunCommand({"pdfimages", run.pdf, dir.file("band")});
  const Pixmap first = ReadPpm(dir.file("band-000.ppm"), 0, 0, 1, 1);
  const Pixmap second = ReadPpm(dir.file("band-001.ppm"), 0, 0, 1, 1);
  ASSERT_FALSE(first.rgb.empty() || second.rgb.empty());
  EXPECT_EQ(int(first.rgb[2]), 120 / 4);
  EXPECT_EQ(int(second.rgb[2]), 0);
  const Pixmap engine = ReadPpm(dir.file("pages/page-1.ppm"), 300, 300, 1250, 1000);
  ASSERT_FALSE(engine.rgb.empty());
  EXPECT_LT(DifferingShare(engine, RenderRegion(dir, run.pdf, 300, 300, 1250, 1000), 24), 0.002);
}

TEST(RasterOutput, EqualBitmapsShareOneImageAndMasksFollowTheirImages) {
  pptest::TempDir dir;
  const std::string product = ProductWith(dir, LosslessSettings());
  const auto run = RunJobWith(dir, product, JobWithSettings(dir, kSamples + "raster.job"), {});
  ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
  const auto list = Lines(pptest::RunCommand({"pdfimages", "-list", run.pdf}).out);
  std::set<std::string> images, masks;
  size_t image_rows = 0, mask_rows = 0;
  for (size_t i = 2; i < list.size(); ++i) {
    std::istringstream row(list[i]);
    std::string page, num, type, w, h, colour, comp, bpc, enc, interp, object;
    row >> page >> num >> type >> w >> h >> colour >> comp >> bpc >> enc >> interp >> object;
    (type == "mask" ? masks : images).insert(object);
    ++(type == "mask" ? mask_rows : image_rows);
  }
  // Placed on the page: the photo twice (whole, and stretched from an equal copy), the
  // logo three times, the 4-bit and 1-bit bitmaps, the sprite twice with its mask; the
  // five distinct bitmaps are five objects.
  EXPECT_EQ(image_rows, 9u) << run.result.out;
  EXPECT_EQ(images.size(), 5u);
  EXPECT_EQ(mask_rows, 2u);
  EXPECT_EQ(masks.size(), 1u);
}

// Plays the statements on one page with the engine's rendering beside it and gives the
// engine's page and the PDF's render over the region.
// The share of differing pixels allowed over a region a few bitmaps wide, where their
// edges weigh more than over a page.
constexpr double kSmallRegionShare = 0.005;

struct PagePair {
  Pixmap engine, pdf;
};
struct Region {
  int left, top, right, bottom;
};
// `setup` comes before the device is enabled (the paper, for example); without settings
// the job takes the driver's defaults.
PagePair PlayAndRender(const pptest::TempDir& dir, const std::string& name, const std::string& middle,
                       const Region& region,
                       const std::optional<drivertest::CurrentSettingsWriter>& settings = LosslessSettings(),
                       const std::string& setup = {}) {
  const std::string job = dir.file(name + ".job");
  std::ofstream(job) << "printer default\n" << setup << "enable\nstartdoc " << name << "\nstartpage\n" << middle
                     << "sendpage\nenddoc\ndisable\n";
  const std::string pages = dir.file(name + "-pages");
  fs::create_directories(pages);
  const auto run = settings
                       ? RunJobWith(dir, ProductWith(dir, *settings), JobWithSettings(dir, job), {"--raster", pages})
                       : RunJobWith(dir, MakeProduct(dir, false), job, {"--raster", pages});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  if (!pptest::FileExists(run.pdf)) return {};
  pptest::ExpectValidPdf(run.pdf);
  const std::string kept = dir.file(name + ".pdf");
  fs::rename(run.pdf, kept);
  const int w = region.right - region.left, h = region.bottom - region.top;
  return {ReadPpm(pages + "/page-1.ppm", region.left, region.top, w, h),
          RenderRegion(dir, kept, region.left, region.top, w, h)};
}

// A raster operation of a bitmap drawn on white paper, at PDF 1.4 or at PDF 1.3 (where,
// without blend modes, the page shows the same on white).
struct RasterOperationCase {
  std::string name;
  std::string statements;
  bool pdf13;
};

std::vector<RasterOperationCase> RasterOperationCases() {
  const std::string photo = "bitmap raster/photo24.bmp 300 300 460 396 rop ";
  const std::pair<const char*, std::string> operations[] = {
      {"NotSrcCopy", photo + "3333\n"},
      {"SrcAndOfAColourPhoto", photo + "8888\n"},
      {"SrcPaint", photo + "EEEE\n"},
      {"SrcErase", photo + "4444\n"},
      {"SrcInvertAlone", photo + "6666\n"},
      {"NotSrcErase", photo + "1111\n"},
      {"MergePaint", photo + "BBBB\n"},
      {"SourceOrNotDestination", photo + "DDDD\n"},
      {"NotSourceXorDestination", photo + "9999\n"},
      {"DstInvert", photo + "5555\n"},
      {"PatInvertWithATranslation", "brush 3366CC\n" + photo + "5A5A\n"},
  };
  std::vector<RasterOperationCase> cases;
  for (bool pdf13 : {false, true})
    for (const auto& [name, statements] : operations)
      cases.push_back({std::string(name) + (pdf13 ? "_Pdf13" : "_Pdf14"), statements, pdf13});
  return cases;
}

void PrintTo(const RasterOperationCase& c, std::ostream* out) { *out << c.name; }

class RasterOperationOnWhite : public ::testing::TestWithParam<RasterOperationCase> {};

// Each raster operation on white paper: the PDF shows what the engine draws (the
// inverted source, the source, white, black, the inverted brush ...), not the source
// unchanged. The paper is a 25 mm square, the smallest that holds the bitmap and the
// white around it, so that the engine's page and the checks of the PDF stay small.
TEST_P(RasterOperationOnWhite, DrawsWhatTheEngineDraws) {
  const RasterOperationCase& c = GetParam();
  drivertest::CurrentSettingsWriter settings = LosslessSettings();
  if (c.pdf13) settings.Int(0x008, 0);
  pptest::TempDir dir;
  const PagePair got = PlayAndRender(dir, "rop", c.statements, Region{280, 280, 480, 420}, settings,
                                     "devmode papersize 256\ndevmode paperwidth 250\ndevmode paperlength 250\n");
  ASSERT_FALSE(got.engine.rgb.empty());
  // Up to one edge column of the bitmap (0.34 %) is left to the renderers' rounding; a
  // wrong picture differs in half the region.
  EXPECT_LT(DifferingShare(got.engine, got.pdf, 24), kSmallRegionShare);
}

INSTANTIATE_TEST_SUITE_P(RasterOutput, RasterOperationOnWhite, ::testing::ValuesIn(RasterOperationCases()),
                         [](const ::testing::TestParamInfo<RasterOperationCase>& info) { return info.param.name; });

// The picture at a resolution `factor` times lower, each pixel the one at its centre: the
// engine's page as a renderer that samples pixel centres draws it there.
Pixmap Resampled(const Pixmap& p, int factor) {
  Pixmap out;
  out.width = p.width / factor;
  out.height = p.height / factor;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const size_t at = ((size_t(y) * factor + factor / 2) * p.width + size_t(x) * factor + factor / 2) * 3;
      out.rgb.insert(out.rgb.end(), p.rgb.begin() + std::ptrdiff_t(at), p.rgb.begin() + std::ptrdiff_t(at + 3));
    }
  return out;
}

// The bitmaps of the depth table: 32 x 32 squares of 8 pixels, one bit with a black and
// white table either way round and with two colours, and four colours at 4, 8, 24 and
// 32 bits (white, black, red, blue). Each channel is 0 or 255, where PDF's blend modes
// give what the logical operations give; between them they give the nearest colour.
struct DepthBitmap {
  const char* name;
  int bits;
  std::vector<uint32_t> palette;
};
const std::vector<DepthBitmap>& DepthBitmaps() {
  static const std::vector<uint32_t> four{0xFFFFFF, 0x000000, 0xFF0000, 0x0000FF};
  static const std::vector<DepthBitmap> bitmaps{
      {"black_white1", 1, {0x000000, 0xFFFFFF}}, {"white_black1", 1, {0xFFFFFF, 0x000000}},
      {"two_colours1", 1, {0xFF0000, 0x00FF00}}, {"colours4", 4, four},
      {"colours8", 8, four},                      {"colours24", 24, four},
      {"colours32", 32, four}};
  return bitmaps;
}

// A job of one page for each depth's bitmap with the raster code at (200, 300) in the
// brush, over `under` (drawn first) when given; `before` (a raster code) draws the same
// bitmap and brush at (300, 300) first.
std::string DepthPages(const pptest::TempDir& dir, const std::string& rop, const std::string& under,
                       const std::string& brush, const std::string& before) {
  std::string pages;
  for (const DepthBitmap& b : DepthBitmaps()) {
    const std::string path = dir.file(std::string(b.name) + ".bmp");
    const bool indexed = b.bits <= 8;
    EXPECT_TRUE(pptest::WriteBmp(path, 32, 32, b.bits, indexed ? b.palette : std::vector<uint32_t>{},
                                 [&](int x, int y) {
                                   const uint32_t i = b.bits == 1 ? uint32_t(x / 8 + y / 8) % 2
                                                                  : uint32_t(x / 8 + 2 * (y / 16)) % 4;
                                   return indexed ? i : b.palette[i];
                                 }));
    const std::string first = before.empty() ? "" : "bitmap " + path + " 300 300 332 332 rop " + before + "\n";
    pages += "startpage\n" + under + brush + "\n" + first + "bitmap " + path + " 200 300 232 332 rop " + rop +
             "\nsendpage\n";
  }
  return pages;
}

const std::string kHatchBrush = "brush hatch 4 FF00FF";

// What lies below the bitmap: white paper, a hatch fill, a solid fill.
enum class Under { kPaper, kHatch, kFill };

struct DepthCase {
  std::string name, rop;
  bool pdf13;
  Under under;
  std::string brush = "brush 00FFFF", before = "";
};

std::vector<DepthCase> DepthCases() {
  const std::pair<const char*, const char*> operations[] = {
      {"SrcCopy", "CCCC"},    {"SrcAnd", "8888"},       {"SrcPaint", "EEEE"},       {"SrcInvert", "6666"},
      {"SrcErase", "4444"},   {"NotSrcCopy", "3333"},   {"NotSrcErase", "1111"},    {"MergeCopy", "C0C0"},
      {"MergePaint", "BBBB"}, {"PatCopy", "F0F0"},      {"PatPaint", "FBFB"},       {"PatInvert", "5A5A"},
      {"NotPatCopy", "0F0F"}, {"PageWhereSrc", "B8B8"}, {"BrushWhereSrc", "E2E2"},
  };
  std::vector<DepthCase> cases;
  for (const auto& [name, rop] : operations) {
    cases.push_back({std::string(name) + "_Pdf14", rop, false, Under::kPaper});
    cases.push_back({std::string(name) + "_Pdf13", rop, true, Under::kPaper});
    cases.push_back({std::string(name) + "_OverAHatch", rop, false, Under::kHatch});
  }
  // Over a solid colour: the codes whose result there a white or hatched page cannot show.
  for (const auto& [name, rop] : {std::pair{"SrcAnd", "8888"}, {"PatInvert", "5A5A"}, {"NotPatCopy", "0F0F"},
                                  {"PageWhereSrc", "B8B8"}, {"BrushWhereSrc", "E2E2"}})
    cases.push_back({std::string(name) + "_OverAFill", rop, false, Under::kFill});
  // A hatch brush as the pattern, alone and after another code drew with it on the page.
  for (const auto& [name, rop, before] : {std::tuple{"PatCopy", "F0F0", ""}, {"NotPatCopy", "0F0F", ""},
                                          {"PatInvert", "5A5A", ""}, {"PatInvert", "5A5A", "F0F0"},
                                          {"PatCopy", "F0F0", "5A5A"}, {"PageWhereSrc", "B8B8", "0F0F"}}) {
    const std::string after = *before ? std::string("_AfterTheBrushUnder") + before : "";
    cases.push_back({std::string(name) + "_HatchBrush" + after + "_OverAFill", rop, false, Under::kFill, kHatchBrush, before});
  }
  return cases;
}

void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.name; }

class RasterOperationOnEveryDepth : public ::testing::TestWithParam<DepthCase> {};

// Each raster code on bitmaps of every depth keeps the document and draws what the
// engine draws: on white paper at PDF 1.4 and 1.3, and over a hatch or a solid fill
// where blend modes can draw what the code makes of the page below (PDF 1.4); a hatch
// brush too, alone and after another code drew with it.
TEST_P(RasterOperationOnEveryDepth, DrawsWhatTheEngineDraws) {
  const DepthCase& c = GetParam();
  drivertest::CurrentSettingsWriter settings = LosslessSettings();
  if (c.pdf13) settings.Int(0x008, 0);
  pptest::TempDir dir;
  const std::string under = c.under == Under::kHatch ? "brush hatch 2 00FF00\nrect 180 280 252 352\n"
                            : c.under == Under::kFill ? "brush 00FF00\nrect 180 280 352 352\n"
                                                      : "";
  // A paper of one inch square: the engine's pages are 600 pixels square, and the PDF's
  // pages map each device pixel on a pixel at 600 dpi.
  const std::string job = dir.file("depths.job");
  std::ofstream(job) << "printer default\nsettings job.set\ndevmode papersize 256\ndevmode paperwidth 254\n"
                        "devmode paperlength 254\nenable\nstartdoc depths\n"
                     << DepthPages(dir, c.rop, under, c.brush, c.before) << "enddoc\ndisable\n";
  fs::create_directories(dir.file("pages"));
  const auto run = RunJobWith(dir, ProductWith(dir, settings), job, {"--raster", dir.file("pages")});
  ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  for (size_t i = 0; i < DepthBitmaps().size(); ++i) {
    const std::string page = std::to_string(i + 1), ppm = dir.file("page" + page + ".ppm");
    // mutool lays a tiling pattern's cells at its own rounding: the one-pixel lines of a
    // hatch brush are checked in poppler's page.
    if (c.brush == kHatchBrush)
      pptest::RunCommand({"pdftoppm", "-r", "600", "-f", page, "-l", page, "-singlefile", run.pdf,
                          dir.file("page" + page)});
    else
      pptest::RunCommand({"mutool", "draw", "-q", "-r", "600", "-o", ppm, run.pdf, page});
    // The centre of each 8-pixel square of the bitmap and of the squares around it:
    // renderers may blend the colours at the squares' edges.
    const Pixmap pdf = Resampled(ReadPpm(ppm, 192, 292, 48, 48), 8);
    const Pixmap engine = Resampled(ReadPpm(dir.file("pages/page-" + page + ".ppm"), 192, 292, 48, 48), 8);
    ASSERT_EQ(pdf.rgb.size(), engine.rgb.size()) << DepthBitmaps()[i].name;
    for (size_t at = 0; at < engine.rgb.size(); at += 3)
      EXPECT_TRUE(Near(pdf, at, &engine.rgb[at], 24))
          << DepthBitmaps()[i].name << " square " << at / 3 % 6 << ", " << at / 18 << ": the engine has "
          << int(engine.rgb[at]) << " " << int(engine.rgb[at + 1]) << " " << int(engine.rgb[at + 2])
          << ", the PDF " << int(pdf.rgb[at]) << " " << int(pdf.rgb[at + 1]) << " " << int(pdf.rgb[at + 2]);
  }
}

INSTANTIATE_TEST_SUITE_P(RasterOutput, RasterOperationOnEveryDepth, ::testing::ValuesIn(DepthCases()),
                         [](const ::testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

// The rows of `pdfimages -list`: type (image, mask, smask) and size, one a placement.
std::vector<std::string> ImageRows(const std::string& pdf) {
  const auto list = Lines(pptest::RunCommand({"pdfimages", "-list", pdf}).out);
  std::vector<std::string> rows;
  for (size_t i = 2; i < list.size(); ++i) {
    std::istringstream row(list[i]);
    std::string page, num, type, w, h;
    if (row >> page >> num >> type >> w >> h) rows.push_back(type + " " + w + "x" + h);
  }
  return rows;
}


// Page 1 rendered by poppler ("pdftoppm") or Ghostscript ("gs") at `dpi`, its top-left
// `width` x `height` pixels.
Pixmap RenderTopLeft(const pptest::TempDir& dir, const std::string& pdf, const std::string& renderer, int dpi,
                     int width, int height) {
  const std::string ppm = dir.file(renderer + ".ppm");
  if (renderer == "gs")
    pptest::RunCommand({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=ppmraw", "-r" + std::to_string(dpi),
                        "-dFirstPage=1", "-dLastPage=1", "-sOutputFile=" + ppm, pdf});
  else
    pptest::RunCommand({"pdftoppm", "-r", std::to_string(dpi), "-f", "1", "-l", "1", "-singlefile", pdf,
                        dir.file(renderer)});
  return ReadPpm(ppm, 0, 0, width, height);
}

// A paper of 100 mm square (2362 device pixels): the engine's page stays small.
const std::string kSquarePaper = "devmode papersize 256\ndevmode paperwidth 1000\ndevmode paperlength 1000\n";

// `count` triangles of random corners and colours (the same every run) in the rectangle.
std::string RandomTriangles(int count, int left, int top, int right, int bottom) {
  uint32_t state = 20261215;
  auto next = [&](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  std::ostringstream out;
  out << "gradient triangle";
  for (int i = 0; i < 3 * count; ++i) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06X", unsigned(next(0x1000000)));
    out << ' ' << left + int(next(uint32_t(right - left))) << ' ' << top + int(next(uint32_t(bottom - top))) << ' '
        << colour;
  }
  return out.str() + "\n";
}

// Gradient rectangles across and down (several in one call, one under clip rectangles)
// and random overlapping triangles become shadings at PDF 1.3 and 1.4: the page holds
// no image, and poppler and Ghostscript at 60 dpi show the engine's own page at 60 dpi.
TEST(RasterOutput, GradientsAreShadingsShowingTheEnginesPage) {
  const std::string statements = "gradient rect-h 100 100 FF0000 1100 600 0000FF 1100 100 00FF00 2200 600 FFFF00\n"
                                 "gradient rect-v 100 700 FFFFFF 1000 1200 000000\n"
                                 "clip rect 1100 700 1600 1000 1700 1050 2200 1200\n"
                                 "gradient rect-h 2200 700 FF00FF 1100 1200 00FFFF\nclip none\n" +
                                 RandomTriangles(20, 100, 1300, 2200, 2250);
  for (bool pdf13 : {false, true}) {
    SCOPED_TRACE(pdf13 ? "PDF 1.3" : "PDF 1.4");
    drivertest::CurrentSettingsWriter settings = LosslessSettings();
    if (pdf13) settings.Int(0x008, 0);
    pptest::TempDir dir;
    const PagePair got = PlayAndRender(dir, "gradient", statements, Region{0, 0, 2300, 2300}, settings, kSquarePaper);
    ASSERT_FALSE(got.engine.rgb.empty());
    const std::string pdf = dir.file("gradient.pdf");
    EXPECT_TRUE(ImageRows(pdf).empty());
    EXPECT_NE(pptest::RunCommand({"pdfinfo", pdf}).out.find("Pages:           1"), std::string::npos);
    const Pixmap engine = Resampled(got.engine, 10);
    for (const char* renderer : {"pdftoppm", "gs"}) {
      SCOPED_TRACE(renderer);
      // Edges are left to the renderers' rounding and smoothing (up to 0.4 %); a triangle
      // left out or drawn under its successor differs over a tenth of the page.
      EXPECT_LT(DifferingShare(engine, RenderTopLeft(dir, pdf, renderer, 60, 230, 230), 24), 0.008);
    }
  }
}

// A 64 x 48 bitmap with its own alpha, premultiplied, alpha and colour running across and
// down it.
void WriteAlphaBmp64x48(const std::string& path) {
  WriteBmp(path, 64, 48, 32, [](int x, int y, unsigned char* p) {
    const unsigned a = unsigned(std::min(255, 4 * x + 2 * y));
    const unsigned bgr[3] = {unsigned(5 * y), unsigned(255 - 4 * x), 200};
    for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>(bgr[k] * a / 255);
    p[3] = static_cast<unsigned char>(a);
  });
}

// A small bitmap blended over the whole page is placed once at its own size: with its
// soft mask at PDF 1.4, showing the engine's blend, and with a mask of its mostly opaque
// pixels at PDF 1.3.
TEST(RasterOutput, AlphaBlendOverThePagePlacesTheSourceAtItsOwnSize) {
  struct Case {
    const char* name;
    bool pdf13;
    std::vector<std::string> images;
  } cases[] = {{"PDF 1.4", false, {"image 64x48", "smask 64x48"}}, {"PDF 1.3", true, {"image 64x48", "mask 64x48"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivertest::CurrentSettingsWriter settings = LosslessSettings();
    if (c.pdf13) settings.Int(0x008, 0);
    pptest::TempDir dir;
    WriteAlphaBmp64x48(dir.file("alpha48.bmp"));
    const PagePair got = PlayAndRender(dir, "blend",
                                       "brush 40C040\nrect 0 0 2362 2362\n"
                                       "alphablend " + dir.file("alpha48.bmp") + " 0 0 2362 2362 200 per-pixel\n",
                                       Region{0, 0, 2300, 2300}, settings, kSquarePaper);
    ASSERT_FALSE(got.engine.rgb.empty());
    EXPECT_EQ(ImageRows(dir.file("blend.pdf")), c.images);
    EXPECT_NE(pptest::RunCommand({"pdfinfo", dir.file("blend.pdf")}).out.find("Pages:           1"), std::string::npos);
    if (c.pdf13) continue;
    EXPECT_LT(DifferingShare(got.engine, got.pdf, 24), 0.002);
    EXPECT_LT(DifferingShare(Resampled(got.engine, 10), RenderTopLeft(dir, dir.file("blend.pdf"), "gs", 60, 230, 230), 24),
              0.008);
  }
}

// Sprites drawn XOR, AND, XOR and AND then OR keep to their own masks while an unrelated
// one-bit image waits elsewhere on the page.
TEST(RasterOutput, SpritesAfterAnUnrelatedImageKeepTheirOwnMasks) {
  pptest::TempDir dir;
  const PagePair got = PlayAndRender(dir, "sprites",
                                     "bitmap raster/checker1.bmp 1000 300 1032 332\n"
                                     "brush 40C040\nrect 300 700 700 900\n"
                                     "bitmap raster/sprite24.bmp 320 720 384 784 rop 6666\n"
                                     "bitmap raster/sprite_mask1.bmp 320 720 384 784 rop 8888\n"
                                     "bitmap raster/sprite24.bmp 320 720 384 784 rop 6666\n"
                                     "bitmap raster/sprite_mask1.bmp 500 720 564 784 rop 8888\n"
                                     "bitmap raster/sprite24.bmp 500 720 564 784 rop EEEE\n",
                                     Region{280, 280, 1100, 920});
  ASSERT_FALSE(got.engine.rgb.empty());
  // The checker's cell edges and the sprites' outlines are left to the renderers'
  // rounding; a sprite drawn as a square adds 0.8 %.
  EXPECT_LT(DifferingShare(got.engine, got.pdf, 24), kSmallRegionShare);
}

// The sprite's mask with its table the other way round (white first) and its bits
// inverted: the same picture, as applications print their icons' masks.
void WriteWhiteFirstMask(const std::string& path) {
  std::ifstream in(kSamples + "raster/sprite_mask1.bmp", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 62u);
  std::swap_ranges(bytes.begin() + 54, bytes.begin() + 58, bytes.begin() + 58);
  for (size_t i = 62; i < bytes.size(); ++i) bytes[i] = char(~bytes[i]);
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Sprites whose one-bit mask has white first in its table (XOR, AND, XOR and AND then
// OR), and the mask alone under AND and MERGECOPY, keep the document at PDF 1.4 and 1.3
// and draw what the engine draws.
TEST(RasterOutput, MasksWithWhiteFirstInTheirTableKeepTheDocument) {
  for (const int version : {1, 0}) {
    drivertest::CurrentSettingsWriter settings = LosslessSettings();
    settings.Int(0x008, version);
    pptest::TempDir dir;
    WriteWhiteFirstMask(dir.file("mask.bmp"));
    const std::string mask = dir.file("mask.bmp");
    const PagePair got = PlayAndRender(dir, "masks",
                                       "brush 40C040\nrect 300 700 900 900\n"
                                       "bitmap raster/sprite24.bmp 320 720 384 784 rop 6666\n"
                                       "bitmap " + mask + " 320 720 384 784 rop 8888\n"
                                       "bitmap raster/sprite24.bmp 320 720 384 784 rop 6666\n"
                                       "bitmap " + mask + " 500 720 564 784 rop 8888\n"
                                       "bitmap raster/sprite24.bmp 500 720 564 784 rop EEEE\n"
                                       "bitmap " + mask + " 640 720 704 784 rop 8888\n"
                                       "brush 3366CC\nbitmap " + mask + " 780 720 844 784 rop C0C0\n",
                                       Region{280, 680, 920, 920}, settings);
    ASSERT_FALSE(got.engine.rgb.empty()) << "version word " << version;
    // The outlines of the four shapes are left to the renderers' rounding (1 % of the
    // region); a sprite drawn as a square, or a mask drawn as its image, adds 2.7 %.
    EXPECT_LT(DifferingShare(got.engine, got.pdf, 24), 0.015) << "version word " << version;
  }
}

// A copy of a whole bitmap keeps to a clip rectangle and to a clip path.
TEST(RasterOutput, CopyBitsKeepsToItsClip) {
  struct Case {
    const char* name;
    std::string clip;
  } cases[] = {
      {"no clip", ""},
      {"a clip rectangle", "clip rect 340 320 420 380\n"},
      {"two clip rectangles", "clip rect 300 300 340 340 400 350 460 396\n"},
      {"a rectangular clip path", "move 320 310\nline 440 310 440 370 320 370\nclose\nclip path\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const PagePair got = PlayAndRender(dir, "copy", c.clip + "copybits raster/photo24.bmp 300 300\n",
                                       Region{280, 280, 480, 420});
    ASSERT_FALSE(got.engine.rgb.empty());
    EXPECT_LT(DifferingShare(got.engine, got.pdf, 24), kSmallRegionShare);
  }
}

// A rectangle painted under a clip path fills the rectangle within the clip, not the clip.
TEST(RasterOutput, RectangleUnderAClipPathFillsOnlyItsPart) {
  pptest::TempDir dir;
  const PagePair got = PlayAndRender(dir, "rectclip",
                                     "move 400 400\nline 1400 400 1400 1400 400 1400\nclose\nclip path\n"
                                     "brush 3366CC\nrect 600 600 900 900\nrect 1200 1200 1600 1600\n",
                                     Region{300, 300, 1700, 1700});
  ASSERT_FALSE(got.engine.rgb.empty());
  EXPECT_LT(DifferingShare(got.engine, got.pdf, 24), 0.002);
}

// A pattern brush the driver keeps no colour copy of (12 pixels wide) fills a path with
// its own pattern instead of failing the fill.
TEST(RasterOutput, PatternBrushWithoutColourCopyFillsItsPath) {
  pptest::TempDir dir;
  WriteBmp(dir.file("p12.bmp"), 12, 12, 24, [](int x, int, unsigned char* p) {
    p[0] = x < 6 ? 0 : 255, p[1] = 0, p[2] = x < 6 ? 255 : 0;  // red left, blue right
  });
  const std::string job = dir.file("brush.job");
  std::ofstream(job) << "printer default\nenable\nstartdoc Brush\nstartpage\nbrush pattern p12.bmp\n"
                        "move 600 600\nline 1200 600 1200 1200 600 1200\nclose\nfill\n"
                        "move 1800 600\nline 2400 600 2400 1200 1800 1200\nclose\nstrokefill\n"
                        "sendpage\nenddoc\ndisable\n";
  const auto run = RunJobWith(dir, ProductWith(dir, LosslessSettings()), JobWithSettings(dir, job), {});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  EXPECT_NE(run.result.out.find("DrvFillPath -> 1"), std::string::npos) << run.result.out;
  ASSERT_TRUE(pptest::FileExists(run.pdf));
  pptest::ExpectValidPdf(run.pdf);
  // The pattern's phase is the page's corner: columns 3 and 9 of each tile.
  for (int left : {600, 1800}) {
    SCOPED_TRACE(left);
    EXPECT_EQ(jobtest::PixelAt(run.pdf, 1, left + 303, 900), "FF0000");
    EXPECT_EQ(jobtest::PixelAt(run.pdf, 1, left + 309, 900), "0000FF");
  }
  EXPECT_EQ(jobtest::PixelAt(run.pdf, 1, 1500, 900), "FFFFFF");
}

// The share of pixels of the region whose colour differs beyond the tolerance from the
// pixel at the same place in the other picture: a pattern laid a pixel off shows here.
double DifferingInPlace(const Pixmap& a, const Pixmap& b, int tolerance) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1.0;
  size_t differing = 0;
  for (size_t at = 0; at < a.rgb.size(); at += 3)
    if (!Near(b, at, &a.rgb[at], tolerance)) ++differing;
  return double(differing) / double(a.width * a.height);
}

// A pattern brush of any size fills the whole page as one tiling pattern: the page shows
// the engine's pixels up to its far corner, and the file keeps one tile, not one
// placement a tile.
TEST(RasterOutput, PatternBrushesOfAnySizeFillThePageAsTheEngineDoes) {
  struct Case {
    const char* name;
    int width, height;
  } cases[] = {{"3 x 3 dither", 3, 3}, {"2 x 2 dither", 2, 2}, {"7 x 5 colours", 7, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const int w = c.width, h = c.height;
    WriteBmp(dir.file("tile.bmp"), w, h, 24, [&](int x, int y, unsigned char* p) {
      // Dithers set one pixel a row; the others run through colours by column and row.
      const bool dither = w == h && w <= 3;
      const bool set = dither ? x == y : true;
      p[0] = set ? static_cast<unsigned char>(dither ? 0x80 : 40 * y) : 255;
      p[1] = set ? static_cast<unsigned char>(dither ? 0x30 : 200 - 20 * x) : 255;
      p[2] = set ? static_cast<unsigned char>(dither ? 0x20 : 30 * x) : 255;
    });
    const Region far_corner{4500, 6600, 4900, 7000};
    const PagePair got = PlayAndRender(dir, "pattern", "brush pattern tile.bmp\nrect 0 0 4961 7016\n", far_corner);
    ASSERT_FALSE(got.engine.rgb.empty());
    // Ghostscript lays the tiles on the engine's very pixels; pdftoppm and mutool round
    // the pattern's origin or a seam between tiles a pixel off, which a dither shows.
    const std::string ppm = dir.file("gs.ppm");
    pptest::RunCommand({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=ppmraw", "-r600",
                        "-sOutputFile=" + ppm, dir.file("pattern.pdf")});
    const Pixmap gs = ReadPpm(ppm, far_corner.left, far_corner.top, 400, 400);
    EXPECT_LT(DifferingInPlace(got.engine, gs, 24), 0.002);
    // A tile placed a time would take megabytes.
    EXPECT_LT(fs::file_size(dir.file("pattern.pdf")), 20000u);
  }
}

// The share of the pixels of `got` that show `expected`(x, y) within the tolerance.
double ShareShowing(const Pixmap& got, const std::function<uint32_t(int, int)>& expected, int tolerance) {
  size_t showing = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) {
      const uint32_t c = expected(x, y);
      const unsigned char rgb[3] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                    static_cast<unsigned char>(c)};
      if (Near(got, (size_t(y) * got.width + x) * 3, rgb, tolerance)) ++showing;
    }
  return double(showing) / double(got.width * got.height);
}

// The colours of the pattern brushes below: a 1-bit brush takes the first two.
const std::vector<uint32_t> kPatternColours = {0xC02020, 0x2040C0, 0x20A040, 0xE0C020};

// A pattern brush of every bitmap format the engine hands, at sides the driver keeps a
// colour copy of (8) and at others (5, 12 x 7), fills a rectangle, a path and a stroked
// path with its own colours where the engine lays them (the phase at the page's corner),
// never black or white.
TEST(RasterOutput, PatternBrushesOfEveryFormatShowTheirColours) {
  pptest::TempDir dir;
  struct Brush {
    int bits, width, height;
  };
  std::vector<Brush> brushes;
  for (int bits : {1, 4, 8, 24, 32})
    for (const auto& [w, h] : {std::pair{5, 5}, std::pair{8, 8}, std::pair{12, 7}}) brushes.push_back({bits, w, h});
  // Each brush a row of three squares: rect, fill, strokefill.
  constexpr int kSide = 120, kStep = 160, kLeft = 300, kTop = 300;
  std::ostringstream body;
  body << "pen 000000 2\n";
  for (size_t i = 0; i < brushes.size(); ++i) {
    const Brush& b = brushes[i];
    const int colours = b.bits == 1 ? 2 : 4;
    const std::string name = "p" + std::to_string(i) + ".bmp";
    ASSERT_TRUE(pptest::WriteBmp(dir.file(name), b.width, b.height, b.bits,
                                 b.bits <= 8 ? std::vector<uint32_t>(kPatternColours.begin(), kPatternColours.begin() + colours)
                                             : std::vector<uint32_t>{},
                                 [&](int x, int y) {
                                   const uint32_t index = uint32_t(x / 2 + y) % uint32_t(colours);
                                   return b.bits <= 8 ? index : kPatternColours[index];
                                 }));
    const int top = kTop + kStep * int(i), bottom = top + kSide;
    body << "brush pattern " << name << "\nrect " << kLeft << ' ' << top << ' ' << kLeft + kSide << ' ' << bottom << '\n';
    for (const char* paint : {"fill", "strokefill"}) {
      const int left = kLeft + kStep * (paint[0] == 'f' ? 1 : 2);
      body << "move " << left << ' ' << top << "\nline " << left + kSide << ' ' << top << ' ' << left + kSide << ' '
           << bottom << ' ' << left << ' ' << bottom << "\nclose\n" << paint << '\n';
    }
  }
  const std::string job = dir.file("brushes.job");
  std::ofstream(job) << "printer default\nenable\nstartdoc Brushes\nstartpage\n" << body.str()
                     << "sendpage\nenddoc\ndisable\n";
  const auto run = RunJobWith(dir, ProductWith(dir, LosslessSettings()), JobWithSettings(dir, job), {});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  // Ghostscript lays pattern tiles on the device's very pixels (see above).
  const Pixmap page = RenderTopLeft(dir, run.pdf, "gs", 600, kLeft + 2 * kStep + kSide, kTop + kStep * int(brushes.size()));
  ASSERT_FALSE(page.rgb.empty());
  for (size_t i = 0; i < brushes.size(); ++i) {
    const Brush& b = brushes[i];
    const int colours = b.bits == 1 ? 2 : 4;
    for (int square = 0; square < 3; ++square) {
      SCOPED_TRACE(std::to_string(b.bits) + "-bit " + std::to_string(b.width) + "x" + std::to_string(b.height) +
                   " brush, " + (square == 0 ? "rect" : square == 1 ? "fill" : "strokefill"));
      // The middle of the square, well inside any stroke.
      constexpr int kInset = 20;
      const int left = kLeft + kStep * square + kInset, top = kTop + kStep * int(i) + kInset;
      Pixmap inner;
      inner.width = inner.height = kSide - 2 * kInset;
      for (int y = 0; y < inner.height; ++y)
        for (int x = 0; x < inner.width; ++x)
          for (int k = 0; k < 3; ++k) inner.rgb.push_back(page.rgb[(size_t(top + y) * page.width + left + x) * 3 + k]);
      // Device pixel (X, Y) shows the brush's pixel (X mod width, Y mod height).
      EXPECT_GT(ShareShowing(inner,
                             [&](int x, int y) {
                               const int px = (left + x) % b.width, py = (top + y) % b.height;
                               return kPatternColours[uint32_t(px / 2 + py) % uint32_t(colours)];
                             },
                             24),
                0.99);
    }
  }
}

// The mean colour of the picture's pixels in [left, right) x [top, bottom).
std::array<double, 3> MeanColour(const Pixmap& p, int left, int top, int right, int bottom) {
  std::array<double, 3> sum{0, 0, 0};
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      for (size_t k = 0; k < 3; ++k) sum[k] += p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3 + k];
  const double n = double(right - left) * double(bottom - top);
  for (double& v : sum) v /= n;
  return sum;
}

// Under the driver's defaults (images down-sampled above 225 dpi to 150 dpi), pattern
// brushes of every format and of sizes from 1 to 65 pixels, checkerboards and other
// regular patterns, and dithered bitmaps at their own size, which the defaults
// down-sample, each fill their area with the mean colour the engine's page shows: a
// pattern's cell is never down-sampled, and a down-sampled bitmap's pixels are the means
// of the pixels they stand for, never one of the colours picked.
TEST(RasterOutput, DefaultSettingsKeepTheToneOfPatternBrushesAndDitheredBitmaps) {
  pptest::TempDir dir;
  struct Shape {
    int width, height;
    uint32_t (*index)(int x, int y);
  } const shapes[] = {
      {1, 1, [](int, int) { return 1u; }},
      {2, 2, [](int x, int y) { return uint32_t(x + y) & 1; }},
      {3, 3, [](int x, int y) { return uint32_t(x + y) % 3; }},
      {5, 7, [](int x, int) { return uint32_t(x) & 1; }},
      {8, 8, [](int x, int y) { return uint32_t(x + y) & 1; }},
      {16, 16, [](int x, int y) { return uint32_t(x + y) & 1; }},
      {17, 9, [](int, int y) { return uint32_t(y) & 1; }},
      {32, 32, [](int x, int y) { return uint32_t(x + y) & 1; }},
      {33, 17, [](int x, int y) { return uint32_t(x + y) & 1; }},
      {64, 64, [](int x, int y) { return uint32_t(x / 2 + y / 2) & 1; }},
      {65, 33, [](int x, int y) { return uint32_t(x + 2 * y) % 4; }},
  };
  // One-bit brushes and bitmaps are black and white, the classic dither; the others take
  // the four pattern colours.
  const std::vector<uint32_t> black_white = {0x000000, 0xFFFFFF};
  const auto colours_of = [&](int bits) { return bits == 1 ? black_white : kPatternColours; };
  struct Area {
    std::string what;
    int left, top, right, bottom;
  };
  std::vector<Area> areas;
  std::ostringstream body;
  // A square of 84 pixels every 100, a row of the table a depth.
  constexpr int kPitch = 100, kSide = 84, kMargin = 8;
  int row = 0;
  for (int bits : {1, 4, 8, 24, 32}) {
    const std::vector<uint32_t> colours = colours_of(bits);
    for (size_t i = 0; i < std::size(shapes); ++i) {
      const Shape& shape = shapes[i];
      const std::string name = "p" + std::to_string(bits) + "_" + std::to_string(i) + ".bmp";
      const std::vector<uint32_t> palette = bits <= 8 ? colours : std::vector<uint32_t>{};
      ASSERT_TRUE(pptest::WriteBmp(dir.file(name), shape.width, shape.height, bits, palette, [&](int x, int y) {
        const uint32_t index = shape.index(x, y) % uint32_t(colours.size());
        return bits <= 8 ? index : colours[index];
      }));
      const int left = kMargin + kPitch * int(i), top = kMargin + kPitch * row;
      const std::string size = std::to_string(shape.width) + "x" + std::to_string(shape.height);
      areas.push_back({std::to_string(bits) + "-bit " + size + " brush", left, top, left + kSide, top + kSide});
      body << "brush pattern " << name << "\nrect " << left << ' ' << top << ' ' << left + kSide << ' ' << top + kSide
           << '\n';
    }
    ++row;
  }
  // Dithered bitmaps at their own size, 600 dpi: a 64 x 64 one and wider ones.
  struct Bitmap {
    int bits, width, height;
  } const bitmaps[] = {{1, 64, 64}, {4, 64, 64}, {1, 320, 96}, {4, 200, 96}};
  int left = kMargin;
  for (const Bitmap& b : bitmaps) {
    const std::string name = "b" + std::to_string(b.bits) + "_" + std::to_string(b.width) + ".bmp";
    ASSERT_TRUE(pptest::WriteBmp(dir.file(name), b.width, b.height, b.bits, colours_of(b.bits),
                                 [](int x, int y) { return uint32_t(x + y) & 1; }));
    const int top = kMargin + kPitch * row;
    const std::string size = std::to_string(b.width) + "x" + std::to_string(b.height);
    areas.push_back(
        {std::to_string(b.bits) + "-bit " + size + " checkerboard bitmap", left, top, left + b.width, top + b.height});
    body << "bitmap " << name << ' ' << left << ' ' << top << ' ' << left + b.width << ' ' << top + b.height << '\n';
    left += b.width + 2 * kMargin;
  }
  // A paper just large enough: 48 x 28 mm.
  const Region region{0, 0, kMargin + kPitch * int(std::size(shapes)), 620};
  const PagePair got = PlayAndRender(dir, "tones", body.str(), region, std::nullopt,
                                     "devmode papersize 256\ndevmode paperwidth 480\ndevmode paperlength 280\n");
  ASSERT_FALSE(got.engine.rgb.empty());
  ASSERT_EQ(got.engine.rgb.size(), got.pdf.rgb.size());
  for (const Area& a : areas) {
    SCOPED_TRACE(a.what);
    // Inside the area's edges, which the renderers round.
    constexpr int kInset = 4;
    const auto engine = MeanColour(got.engine, a.left + kInset, a.top + kInset, a.right - kInset, a.bottom - kInset);
    const auto pdf = MeanColour(got.pdf, a.left + kInset, a.top + kInset, a.right - kInset, a.bottom - kInset);
    // JPEG, the default for colour, moves a small cell's mean by up to about 12; one of a
    // pattern's colours for its mean is 80 and more away.
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(pdf[k], engine[k], 30) << "channel " << k;
  }
}

// A bitmap whose target rectangle runs right to left, bottom to top or both is drawn
// mirrored that way, by the driver and by the engine alike, also where a clip cuts it;
// at 24 bits (which the driver can place unconverted) and at 8.
TEST(RasterOutput, MirroredTargetRectanglesMirrorTheBitmap) {
  pptest::TempDir dir;
  // Four columns by two rows of colours, each of the page a cell of 100 x 100 pixels.
  const uint32_t cells[2][4] = {{0xC02020, 0x20A040, 0x2040C0, 0xE0C020}, {0x20C0C0, 0xC020C0, 0x404040, 0xF0A070}};
  std::vector<uint32_t> palette;
  for (const auto& row : cells) palette.insert(palette.end(), row, row + 4);
  ASSERT_TRUE(pptest::WriteBmp(dir.file("b24.bmp"), 4, 2, 24, {}, [&](int x, int y) { return cells[y][x]; }));
  ASSERT_TRUE(pptest::WriteBmp(dir.file("b8.bmp"), 4, 2, 8, palette, [&](int x, int y) { return uint32_t(4 * y + x); }));
  struct Case {
    const char* name;
    bool flip_x, flip_y;
    bool clipped;  // a clip keeps the rectangle's right half only
  } cases[] = {{"left to right", false, false, false}, {"right to left", true, false, false},
               {"bottom to top", false, true, false},  {"both ways", true, true, false},
               {"right to left, clipped", true, false, true}};
  constexpr int kLeft = 100, kTop = 100, kStep = 300;
  std::ostringstream body;
  int place = 0;
  for (const char* file : {"b24.bmp", "b8.bmp"})
    for (const Case& c : cases) {
      const int top = kTop + kStep * place++, left = kLeft, right = kLeft + 400, bottom = top + 200;
      body << (c.clipped ? "clip rect " + std::to_string(left + 200) + " 0 4961 7016\n" : std::string())
           << "bitmap " << file << ' ' << (c.flip_x ? right : left) << ' ' << (c.flip_y ? bottom : top) << ' '
           << (c.flip_x ? left : right) << ' ' << (c.flip_y ? top : bottom) << '\n'
           << (c.clipped ? "clip none\n" : "");
    }
  const PagePair got = PlayAndRender(dir, "mirrored", body.str(), Region{kLeft, kTop, kLeft + 400, kTop + kStep * place});
  ASSERT_FALSE(got.engine.rgb.empty());
  ASSERT_FALSE(got.pdf.rgb.empty());
  place = 0;
  for (const char* file : {"b24.bmp", "b8.bmp"})
    for (const Case& c : cases) {
      const int top = kStep * place++;
      for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column) {
          SCOPED_TRACE(std::string(file) + ", " + c.name + ", cell " + std::to_string(column) + "," + std::to_string(row));
          const uint32_t want = c.clipped && column < 2 ? 0xFFFFFF
                                                         : cells[c.flip_y ? 1 - row : row][c.flip_x ? 3 - column : column];
          const unsigned char rgb[3] = {static_cast<unsigned char>(want >> 16), static_cast<unsigned char>(want >> 8),
                                        static_cast<unsigned char>(want)};
          // The cell's centre, and a pixel beside each of its edges: the image neither
          // shifted nor shrunk.
          for (const auto& [dx, dy] : {std::pair{50, 50}, std::pair{2, 50}, std::pair{97, 50}, std::pair{50, 2},
                                       std::pair{50, 97}}) {
            const size_t at = (size_t(top + 100 * row + dy) * got.pdf.width + size_t(100 * column + dx)) * 3;
            EXPECT_TRUE(Near(got.pdf, at, rgb, 8)) << "PDF at " << dx << "," << dy;
            EXPECT_TRUE(Near(got.engine, at, rgb, 0)) << "engine at " << dx << "," << dy;
          }
        }
    }
}

TEST(RasterOutput, NoTemporaryFileOutlivesAFinishedFailedOrCancelledJob) {
  const std::string body = "bitmap raster/photo24.bmp 300 300 460 396\n"
                           "bitmap raster/logo8.bmp 1100 300 1148 348\n"
                           "bitmap raster/sprite_mask1.bmp 500 720 564 784 rop 8888\n"
                           "bitmap raster/sprite24.bmp 500 720 564 784 rop EEEE\n"
                           "brush hatch 4 C00000\nrect 300 1000 700 1200\n";
  struct Case {
    const char* name;
    std::string middle;
    std::vector<std::pair<std::string, std::string>> env;
    bool recording;
  } cases[] = {
      {"finished", body, {}, false},
      {"failed at the fifth PDF operation of the page", body, {{"PP_DOCFORGE2_FAIL_AT", "40"}}, true},
      {"cancelled after the bitmaps", body + "abort\n", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const std::string product = ProductWith(dir, LosslessSettings(), c.recording);
    const std::string job = dir.file("body.job");
    std::ofstream(job) << "printer default\nenable\nstartdoc Temp\nstartpage\n" << c.middle
                       << "sendpage\nenddoc\ndisable\n";
    const auto run = RunJobWith(dir, product, JobWithSettings(dir, job), {}, c.env);
    EXPECT_TRUE(FolderEmpty(dir.file("tmp"))) << run.result.out;
  }
}

}  // namespace
