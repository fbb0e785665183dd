// Plays a bitmap-heavy print job through the printer driver (every page a photo and four
// copies of a logo) and draws the same pages with the same pixels through cairo's PDF
// surface, and prints the time and file size of both. With --pattern every page is one
// fill of the whole page with a 3 x 3 dither pattern brush instead.
//
//   bitmap_compare_bench [--pattern] [--pages N (200)] [--repeat N (1)] [--out DIR]
#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "comparison.h"
#include "printjob_runner.h"
#include "scratch_folder.h"

namespace {

constexpr int kDpi = 600;
constexpr double kPageWidth = 4961 * 72.0 / kDpi, kPageHeight = 7016 * 72.0 / kDpi;

// A picture as rows of 0xRRGGBB, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

Picture Photo() {
  Picture p{900, 600, {}};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint32_t r = uint32_t(128 + 127 * std::sin(x / 37.0 + y / 91.0));
      const uint32_t g = uint32_t(128 + 127 * std::cos(y / 23.0));
      const uint32_t b = uint32_t(255.0 * ((x * y) % 1000) / 999.0);
      p.pixels.push_back(r << 16 | g << 8 | b);
    }
  return p;
}

Picture Logo() {
  Picture p{96, 96, {}};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const bool disc = (x - 48) * (x - 48) + (y - 48) * (y - 48) < 40 * 40;
      p.pixels.push_back(disc ? (std::abs(x - y) < 6 ? 0xE03020u : 0x1060C0u) : 0xFFFFFFu);
    }
  return p;
}

// A 24-bit BMP file of the picture.
bool WriteBmp(const std::string& path, const Picture& p) {
  const uint32_t row = uint32_t((p.width * 3 + 3) & ~3), size = row * uint32_t(p.height);
  std::vector<uint8_t> out = {'B', 'M'};
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); };
  auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) out.push_back(uint8_t(v >> (8 * i))); };
  u32(54 + size), u32(0), u32(54), u32(40), u32(uint32_t(p.width)), u32(uint32_t(p.height));
  u16(1), u16(24), u32(0), u32(size), u32(0), u32(0), u32(0), u32(0);
  for (int y = p.height - 1; y >= 0; --y) {
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.pixels[size_t(y) * p.width + x];
      out.push_back(uint8_t(c)), out.push_back(uint8_t(c >> 8)), out.push_back(uint8_t(c >> 16));
    }
    out.insert(out.end(), row - uint32_t(p.width) * 3, 0);
  }
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  return bool(f.flush());
}

struct Placement {
  bool photo;
  int left, top;
};

// Where each page draws: the photo in the middle, the logo in the four corners.
std::vector<Placement> PagePlacements() {
  return {{true, 1600, 2800}, {false, 300, 300}, {false, 4565, 300}, {false, 300, 6620}, {false, 4565, 6620}};
}

std::string MakeJob(int pages, const std::string& photo, const std::string& logo) {
  std::ostringstream job;
  job << "printer default\nenable\nstartdoc Bitmaps\n";
  const Picture sizes[2] = {Logo(), Photo()};
  for (int i = 0; i < pages; ++i) {
    job << "startpage\n";
    for (const Placement& p : PagePlacements()) {
      const Picture& s = sizes[p.photo ? 1 : 0];
      job << "bitmap " << (p.photo ? photo : logo) << ' ' << p.left << ' ' << p.top << ' '
          << p.left + s.width << ' ' << p.top + s.height << '\n';
    }
    job << "sendpage\n";
  }
  job << "enddoc\ndisable\n";
  return job.str();
}

// A 3 x 3 dither of a dark blue: three pixels of nine set, one a row.
Picture Dither() {
  Picture p{3, 3, {}};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) p.pixels.push_back(x == y ? 0x203080u : 0xFFFFFFu);
  return p;
}

// Device pixels of the whole page.
constexpr int kPageRight = 4961, kPageBottom = 7016;

std::string MakePatternJob(int pages, const std::string& dither) {
  std::ostringstream job;
  job << "printer default\nenable\nstartdoc Pattern\nbrush pattern " << dither << '\n';
  for (int i = 0; i < pages; ++i)
    job << "startpage\nrect 0 0 " << kPageRight << ' ' << kPageBottom << "\nsendpage\n";
  job << "enddoc\ndisable\n";
  return job.str();
}

cairo_surface_t* ImageSurface(const Picture& p) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.width, p.height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      reinterpret_cast<uint32_t*>(data + size_t(y) * stride)[x] = p.pixels[size_t(y) * p.width + x];
  cairo_surface_mark_dirty(s);
  return s;
}

// Ends the drawing and the document; "" when cairo reports no failure.
std::string FinishCairoDocument(cairo_t* cr, cairo_surface_t* pdf) {
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(pdf);
  if (status != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(status);
  return cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS ? "" : "cairo failed";
}

std::string DrawWithCairo(const std::string& path, int pages) {
  using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
  SurfacePtr photo(ImageSurface(Photo()), &cairo_surface_destroy);
  SurfacePtr logo(ImageSurface(Logo()), &cairo_surface_destroy);
  SurfacePtr pdf(cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight), &cairo_surface_destroy);
  cairo_t* cr = cairo_create(pdf.get());
  for (int i = 0; i < pages; ++i) {
    for (const Placement& p : PagePlacements()) {
      cairo_save(cr);
      cairo_scale(cr, 72.0 / kDpi, 72.0 / kDpi);
      cairo_set_source_surface(cr, p.photo ? photo.get() : logo.get(), p.left, p.top);
      cairo_paint(cr);
      cairo_restore(cr);
    }
    cairo_show_page(cr);
  }
  return FinishCairoDocument(cr, pdf.get());
}

// The pattern pages through cairo: the dither repeated from the page's corner at device
// pixels, each pixel one cell of the pattern.
std::string DrawPatternWithCairo(const std::string& path, int pages) {
  using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
  SurfacePtr dither(ImageSurface(Dither()), &cairo_surface_destroy);
  SurfacePtr pdf(cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight), &cairo_surface_destroy);
  cairo_t* cr = cairo_create(pdf.get());
  for (int i = 0; i < pages; ++i) {
    cairo_save(cr);
    cairo_scale(cr, 72.0 / kDpi, 72.0 / kDpi);
    cairo_set_source_surface(cr, dither.get(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, kPageRight, kPageBottom);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  return FinishCairoDocument(cr, pdf.get());
}

}  // namespace

int main(int argc, char** argv) {
  // --pattern is this program's own; the rest of the command line is the comparisons' own.
  bool pattern = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--pattern") == 0) pattern = true;
    else args.push_back(argv[i]);
  }
  bench::Options options;
  if (!bench::ParseOptions(int(args.size()), args.data(), 200, options)) return 2;
  const bench::ScratchFolder out(options.out_dir);
  const bench::ScratchFolder work("");
  if (!out.ok() || !work.ok()) {
    std::fprintf(stderr, "no folder for the output\n");
    return 1;
  }
  const std::string photo = work.file("photo.bmp"), logo = work.file("logo.bmp"), job = work.file("bitmaps.job");
  const std::string dither = work.file("dither.bmp");
  const bool written = pattern ? WriteBmp(dither, Dither()) &&
                                     (std::ofstream(job) << MakePatternJob(options.pages, dither)).flush()
                               : WriteBmp(photo, Photo()) && WriteBmp(logo, Logo()) &&
                                     (std::ofstream(job) << MakeJob(options.pages, photo, logo)).flush();
  if (!written) {
    std::fprintf(stderr, "cannot write the job files\n");
    return 1;
  }
  const bench::PrintJobRunner runner(bench::ProgramFolder(), work.file("run"));
  std::vector<bench::Result> results;
  results.push_back(bench::TimeWriter("printbridge", out.file("printbridge.pdf"), options.repeat,
                                      [&](const std::string& path) { return runner.Play(job, path); }));
  results.push_back(bench::TimeWriter("cairo", out.file("cairo.pdf"), options.repeat, [&](const std::string& path) {
    return pattern ? DrawPatternWithCairo(path, options.pages) : DrawWithCairo(path, options.pages);
  }));
  std::printf("%d pages, each %s at 600 dpi\n%s", options.pages,
              pattern ? "the whole page filled with a 3 x 3 dither pattern brush"
                      : "a 900 x 600 photo and four 96 x 96 logos",
              bench::FormatTable(results).c_str());
  for (const bench::Result& r : results)
    if (!r.ok) return 1;
  return 0;
}
