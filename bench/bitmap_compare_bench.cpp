// Plays a bitmap-heavy print job through the printer driver (every page a photo and four
// copies of a logo) and draws the same pages with the same pixels through cairo's PDF
// surface, and prints the time and file size of both. With --pattern every page is one
// fill of the whole page with a 3 x 3 dither pattern brush instead; with --gradient 100
// random page-sized triangles shaded between their corners' colours; with --alphablend a
// 64 x 48 bitmap with its own alpha blended over the whole page at a constant alpha of 200;
// with --distinct 100 bitmaps of 32 x 32 a page, no two alike, each read from a file of its own.
//
//   bitmap_compare_bench [--pattern|--gradient|--alphablend|--distinct] [--pages N (200)] [--repeat ROUNDS (9)]
//                        [--out DIR]
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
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

// A BMP file of the picture: 24 bits, or 32 with the top byte of each pixel its alpha.
bool WriteBmp(const std::string& path, const Picture& p, int bits = 24) {
  const int bytes = bits / 8;
  const uint32_t row = uint32_t((p.width * bytes + 3) & ~3), size = row * uint32_t(p.height);
  std::vector<uint8_t> out = {'B', 'M'};
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); };
  auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) out.push_back(uint8_t(v >> (8 * i))); };
  u32(54 + size), u32(0), u32(54), u32(40), u32(uint32_t(p.width)), u32(uint32_t(p.height));
  u16(1), u16(uint32_t(bits)), u32(0), u32(size), u32(0), u32(0), u32(0), u32(0);
  for (int y = p.height - 1; y >= 0; --y) {
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.pixels[size_t(y) * p.width + x];
      for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(c >> (8 * i)));
    }
    out.insert(out.end(), row - uint32_t(p.width * bytes), 0);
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

// Bitmaps a page with --distinct, each a picture of its own (and a file of its own).
constexpr int kDistinctPerPage = 100, kDistinctSide = 32;

// Picture `n` of the distinct ones: no two alike.
Picture Distinct(int n) {
  Picture p{kDistinctSide, kDistinctSide, {}};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      p.pixels.push_back(uint32_t(n & 0xFFFF) << 8 | uint32_t((x * 7 + y * 13 + n) & 0xFF));
  return p;
}

// Where distinct bitmap `k` of a page goes: ten rows of ten.
Placement DistinctPlacement(int k) { return {false, 300 + (k % 10) * 430, 300 + (k / 10) * 650}; }

std::string MakeDistinctJob(int pages, const std::vector<std::string>& files) {
  std::ostringstream job;
  job << "printer default\nenable\nstartdoc Distinct\n";
  for (int i = 0; i < pages; ++i) {
    job << "startpage\n";
    for (int k = 0; k < kDistinctPerPage; ++k) {
      const Placement p = DistinctPlacement(k);
      job << "bitmap " << files[size_t(i * kDistinctPerPage + k)] << ' ' << p.left << ' ' << p.top << ' '
          << p.left + kDistinctSide << ' ' << p.top + kDistinctSide << '\n';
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

cairo_surface_t* ImageSurface(const Picture& p, cairo_format_t format = CAIRO_FORMAT_RGB24) {
  cairo_surface_t* s = cairo_image_surface_create(format, p.width, p.height);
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

// The distinct bitmaps through cairo, each a surface of its own, so that each is its own
// image object as in the driver's file.
std::string DrawDistinctWithCairo(const std::string& path, int pages) {
  using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
  SurfacePtr pdf(cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight), &cairo_surface_destroy);
  cairo_t* cr = cairo_create(pdf.get());
  for (int i = 0; i < pages; ++i) {
    for (int k = 0; k < kDistinctPerPage; ++k) {
      SurfacePtr image(ImageSurface(Distinct(i * kDistinctPerPage + k)), &cairo_surface_destroy);
      const Placement p = DistinctPlacement(k);
      cairo_save(cr);
      cairo_scale(cr, 72.0 / kDpi, 72.0 / kDpi);
      cairo_set_source_surface(cr, image.get(), p.left, p.top);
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

// A triangle of the gradient page: three corners in device pixels, their colours 0xRRGGBB.
struct Triangle {
  int x[3], y[3];
  uint32_t colour[3];
};

// 100 triangles with corners anywhere on the page and random colours, the same every run.
std::vector<Triangle> RandomTriangles() {
  uint32_t state = 49;
  auto next = [&](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  std::vector<Triangle> triangles(100);
  for (Triangle& t : triangles)
    for (int i = 0; i < 3; ++i) {
      t.x[i] = int(next(kPageRight));
      t.y[i] = int(next(kPageBottom));
      t.colour[i] = next(0x1000000);
    }
  return triangles;
}

std::string MakeGradientJob(int pages) {
  std::ostringstream job;
  job << "printer default\nenable\nstartdoc Gradients\n";
  char colour[8];
  for (int i = 0; i < pages; ++i) {
    job << "startpage\ngradient triangle";
    for (const Triangle& t : RandomTriangles())
      for (int k = 0; k < 3; ++k) {
        std::snprintf(colour, sizeof colour, "%06X", unsigned(t.colour[k]));
        job << ' ' << t.x[k] << ' ' << t.y[k] << ' ' << colour;
      }
    job << "\nsendpage\n";
  }
  job << "enddoc\ndisable\n";
  return job.str();
}

// The triangles as one mesh pattern, the first added last: the engine keeps the first
// triangle on top.
std::string DrawGradientWithCairo(const std::string& path, int pages) {
  using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
  SurfacePtr pdf(cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight), &cairo_surface_destroy);
  cairo_t* cr = cairo_create(pdf.get());
  const std::vector<Triangle> triangles = RandomTriangles();
  auto channel = [](uint32_t c, int shift) { return double((c >> shift) & 0xFF) / 255.0; };
  for (int i = 0; i < pages; ++i) {
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    for (auto t = triangles.rbegin(); t != triangles.rend(); ++t) {
      cairo_mesh_pattern_begin_patch(mesh);
      cairo_mesh_pattern_move_to(mesh, t->x[0], t->y[0]);
      cairo_mesh_pattern_line_to(mesh, t->x[1], t->y[1]);
      cairo_mesh_pattern_line_to(mesh, t->x[2], t->y[2]);
      for (unsigned k = 0; k < 3; ++k)
        cairo_mesh_pattern_set_corner_color_rgb(mesh, k, channel(t->colour[k], 16), channel(t->colour[k], 8),
                                                channel(t->colour[k], 0));
      cairo_mesh_pattern_end_patch(mesh);
    }
    cairo_save(cr);
    cairo_scale(cr, 72.0 / kDpi, 72.0 / kDpi);
    cairo_set_source(cr, mesh);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(mesh);
    cairo_show_page(cr);
  }
  return FinishCairoDocument(cr, pdf.get());
}

// 64 x 48 pixels premultiplied by their alpha, which runs across and down the picture.
Picture AlphaPicture() {
  Picture p{64, 48, {}};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint32_t a = uint32_t(std::min(255, 4 * x + 2 * y));
      const uint32_t r = 200 * a / 255, g = uint32_t(255 - 4 * x) * a / 255, b = uint32_t(5 * y) * a / 255;
      p.pixels.push_back(a << 24 | r << 16 | g << 8 | b);
    }
  return p;
}

constexpr int kConstantAlpha = 200;

std::string MakeAlphaBlendJob(int pages, const std::string& bitmap) {
  std::ostringstream job;
  job << "printer default\nenable\nstartdoc Blend\n";
  for (int i = 0; i < pages; ++i)
    job << "startpage\nalphablend " << bitmap << " 0 0 " << kPageRight << ' ' << kPageBottom << ' '
        << kConstantAlpha << " per-pixel\nsendpage\n";
  job << "enddoc\ndisable\n";
  return job.str();
}

std::string DrawAlphaBlendWithCairo(const std::string& path, int pages) {
  using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
  const Picture picture = AlphaPicture();
  SurfacePtr source(ImageSurface(picture, CAIRO_FORMAT_ARGB32), &cairo_surface_destroy);
  SurfacePtr pdf(cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight), &cairo_surface_destroy);
  cairo_t* cr = cairo_create(pdf.get());
  for (int i = 0; i < pages; ++i) {
    cairo_save(cr);
    cairo_scale(cr, kPageWidth / picture.width, kPageHeight / picture.height);
    cairo_set_source_surface(cr, source.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint_with_alpha(cr, kConstantAlpha / 255.0);
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  return FinishCairoDocument(cr, pdf.get());
}

enum class PageKind { kBitmaps, kPattern, kGradient, kAlphaBlend, kDistinct };

}  // namespace

int main(int argc, char** argv) {
  // The page kinds are this program's own; the rest of the command line is the comparisons' own.
  PageKind kind = PageKind::kBitmaps;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--pattern") == 0) kind = PageKind::kPattern;
    else if (i > 0 && std::strcmp(argv[i], "--gradient") == 0) kind = PageKind::kGradient;
    else if (i > 0 && std::strcmp(argv[i], "--alphablend") == 0) kind = PageKind::kAlphaBlend;
    else if (i > 0 && std::strcmp(argv[i], "--distinct") == 0) kind = PageKind::kDistinct;
    else args.push_back(argv[i]);
  }
  bench::Options options;
  if (!bench::ParseOptions(int(args.size()), args.data(), 200, options, "[--pattern | --gradient | --alphablend | --distinct] "))
    return 2;
  const bench::ScratchFolder out(options.out_dir);
  const bench::ScratchFolder work("");
  if (!out.ok() || !work.ok()) {
    std::fprintf(stderr, "no folder for the output\n");
    return 1;
  }
  const std::string photo = work.file("photo.bmp"), logo = work.file("logo.bmp"), job = work.file("bitmaps.job");
  const std::string dither = work.file("dither.bmp"), alpha = work.file("alpha.bmp");
  bool written = false;
  switch (kind) {
    case PageKind::kPattern:
      written = WriteBmp(dither, Dither()) && (std::ofstream(job) << MakePatternJob(options.pages, dither)).flush();
      break;
    case PageKind::kGradient: written = bool((std::ofstream(job) << MakeGradientJob(options.pages)).flush()); break;
    case PageKind::kAlphaBlend:
      written = WriteBmp(alpha, AlphaPicture(), 32) &&
                (std::ofstream(job) << MakeAlphaBlendJob(options.pages, alpha)).flush();
      break;
    case PageKind::kDistinct: {
      std::vector<std::string> files;
      written = true;
      for (int n = 0; written && n < options.pages * kDistinctPerPage; ++n) {
        files.push_back(work.file("distinct" + std::to_string(n) + ".bmp"));
        written = WriteBmp(files.back(), Distinct(n));
      }
      written = written && (std::ofstream(job) << MakeDistinctJob(options.pages, files)).flush();
      break;
    }
    case PageKind::kBitmaps:
      written = WriteBmp(photo, Photo()) && WriteBmp(logo, Logo()) &&
                (std::ofstream(job) << MakeJob(options.pages, photo, logo)).flush();
      break;
  }
  if (!written) {
    std::fprintf(stderr, "cannot write the job files\n");
    return 1;
  }
  const bench::PrintJobRunner runner(bench::ProgramFolder(), work.file("run"));
  bench::Comparison comparison(options);
  comparison.Add(
      "printbridge", out.file("printbridge.pdf"), [&](const std::string& path) { return runner.Play(job, path); },
      [&](const std::string& path) { return runner.PlayWatchingMemory(job, path); });
  comparison.Add("cairo", out.file("cairo.pdf"), [&](const std::string& path) {
    switch (kind) {
      case PageKind::kPattern: return DrawPatternWithCairo(path, options.pages);
      case PageKind::kGradient: return DrawGradientWithCairo(path, options.pages);
      case PageKind::kAlphaBlend: return DrawAlphaBlendWithCairo(path, options.pages);
      case PageKind::kDistinct: return DrawDistinctWithCairo(path, options.pages);
      case PageKind::kBitmaps: break;
    }
    return DrawWithCairo(path, options.pages);
  });
  const std::vector<bench::Result> results = comparison.Run();
  static const char* const kPages[] = {"a 900 x 600 photo and four 96 x 96 logos",
                                       "the whole page filled with a 3 x 3 dither pattern brush",
                                       "100 random page-sized gradient triangles",
                                       "a 64 x 48 bitmap with its own alpha blended over the whole page at alpha 200",
                                       "100 distinct 32 x 32 bitmaps, each from a file of its own"};
  std::printf("%d pages, each %s at 600 dpi\n%s", options.pages, kPages[int(kind)],
              bench::FormatTable(results).c_str());
  std::printf("printjob peak memory: %.1f MB\n", double(runner.peak_kilobytes()) / 1024.0);
  for (const bench::Result& r : results)
    if (!r.ok) return 1;
  return 0;
}
