// How docforge's cost grows with the work: each kind of work (pages, distinct images,
// keyed links, outline siblings, forms, annotations, imported pages) written at a size and
// at 16 times that size, the processor time per element at each, and the same work through
// the peer that does it (cairo, libharu or qpdf) where one exists. A cost that grows with
// the work shows as a per-element time that rises from the small size to the large one;
// "growth" is that rise per doubling of the work (1.00: linear).
//
//   growth_bench [--pages N] [--repeat RUNS (3)] [--out DIR] [--only KIND] [--default-heap]
//
// --only runs one kind alone (pages, images, links, outline, forms, annotations, imports),
// --pages sets the small size (the large one is 16 times it), --out keeps docforge's files
// there (docforge-KIND-N.pdf). Every library writes on the comparisons' steady heap unless
// --default-heap is given.
#include <cairo-pdf.h>
#include <hpdf.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cairo_support.h"
#include "comparison.h"
#include "docforge.h"
#include "haru_support.h"
#include "import_support.h"
#include "scratch_folder.h"

namespace {

constexpr int kGrowth = 16;     // the large size over the small one
constexpr int kPerPage = 100;   // images, links and annotations a page
constexpr float kPageWidth = 595, kPageHeight = 842;

// The place of element i of a page, on a 10 x 10 grid.
float GridX(int i) { return 40.0f + 50.0f * float(i % 10); }
float GridY(int i) { return 60.0f + 70.0f * float(i / 10 % 10); }

// ---- docforge ----

struct Doc {
  PL_HANDLE handle = nullptr;
  int rc = 0;
  explicit Doc(const std::string& path) {
    rc = pl_Initial(&handle, nullptr);
    CompressOptions2 c{};
    c.streamCompression = 1;
    if (rc == 0) pl_PutCompressOpt2(handle, &c);
    if (rc == 0) rc = pl_OpenPdf(handle, path.c_str(), 0, kPageWidth, kPageHeight);
  }
  void NewPage() {
    if (rc == 0) rc = pl_CreatePage(handle);
    if (rc == 0) rc = pl_SetPagePaper(handle, kPageWidth, kPageHeight);
  }
  void ClosePage() {
    if (rc == 0) rc = pl_ClosePage(handle, 0);
  }
  std::string Close() {
    if (rc == 0) rc = pl_ClosePdf(handle);
    pl_Finish(&handle);
    return rc == 0 ? std::string() : "docforge failed with " + std::to_string(rc);
  }
  // A small filled square, so that no page is empty.
  void Square(float x, float y) {
    if (rc == 0) rc = pl_Rect(handle, x, y, 20, 20);
    if (rc == 0) rc = pl_Paint(handle, PL_PAINT_FILL);
  }
};

std::string DocforgePages(const std::string& path, int n) {
  Doc doc(path);
  for (int p = 0; doc.rc == 0 && p < n; ++p) {
    doc.NewPage();
    doc.Square(GridX(p), GridY(p));
    doc.ClosePage();
  }
  return doc.Close();
}

// Image i is file i: links of one small BMP under as many names, which docforge writes as
// as many image objects.
std::vector<std::string> gImageFiles;

bool MakeImageFiles(const bench::ScratchFolder& folder, int n) {
  if (int(gImageFiles.size()) >= n) return true;
  const std::string first = folder.file("image0.bmp");
  if (gImageFiles.empty()) {
    // An 8 x 8 24-bit BMP, rows of 24 bytes.
    std::vector<uint8_t> bmp = {'B', 'M', 0xF6, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 8, 0, 0, 0, 8, 0,
                                0,   0,   1,    0, 24, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0};
    bmp.resize(54, 0);
    for (int i = 0; i < 8 * 8; ++i) bmp.insert(bmp.end(), {uint8_t(i * 4), uint8_t(255 - i * 4), 128});
    std::ofstream out(first, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    if (!out.flush()) return false;
    gImageFiles.push_back(first);
  }
  for (int i = int(gImageFiles.size()); i < n; ++i) {
    const std::string name = folder.file("image" + std::to_string(i) + ".bmp");
    if (link(first.c_str(), name.c_str()) != 0) return false;
    gImageFiles.push_back(name);
  }
  return true;
}

std::string DocforgeImages(const std::string& path, int n) {
  Doc doc(path);
  for (int i = 0; doc.rc == 0 && i < n; ++i) {
    if (i % kPerPage == 0) doc.NewPage();
    PL_IMAGE image = nullptr;
    if (doc.rc == 0) doc.rc = pl_InitImage(doc.handle, &image);
    if (doc.rc == 0) doc.rc = pl_OpenImage(doc.handle, gImageFiles[i].c_str(), image);
    if (doc.rc == 0) doc.rc = pl_PutImage(doc.handle, image, GridX(i), GridY(i), 40, 40);
    if (doc.rc == 0) doc.rc = pl_CloseImage(doc.handle, image);
    if (image) pl_FinishImage(doc.handle, &image);
    if (i % kPerPage == kPerPage - 1 || i + 1 == n) doc.ClosePage();
  }
  return doc.Close();
}

// Each page holds the sources of its own keys and the destinations of the page before's,
// so every source and every destination is looked up among all met before it.
std::string DocforgeLinks(const std::string& path, int n) {
  Doc doc(path);
  const int pages = (n + kPerPage - 1) / kPerPage;
  auto key = [](int i) {
    const std::string digits = std::to_string(i);
    return u"key " + std::u16string(digits.begin(), digits.end());
  };
  for (int p = 0; doc.rc == 0 && p <= pages; ++p) {
    doc.NewPage();
    for (int i = 0; doc.rc == 0 && p < pages && i < kPerPage && p * kPerPage + i < n; ++i) {
      AnnotCommonParams common{};
      const float rect[4] = {GridX(i), GridY(i), GridX(i) + 40, GridY(i) + 20};
      std::copy(rect, rect + 4, common.rect);
      const std::u16string k = key(p * kPerPage + i);
      doc.rc = pl_Annot_Bgn(doc.handle, 0, 0);
      if (doc.rc == 0) doc.rc = pl_Annot_SetCommData(doc.handle, &common);
      if (doc.rc == 0) doc.rc = pl_Annot_SetLinkSrc(doc.handle, k.c_str());
      if (doc.rc == 0) doc.rc = pl_Annot_End(doc.handle);
    }
    for (int i = 0; doc.rc == 0 && p > 0 && i < kPerPage && (p - 1) * kPerPage + i < n; ++i) {
      const std::u16string k = key((p - 1) * kPerPage + i);
      LinkDestParams dest{k.c_str(), {1, {0, GridY(i), 1, 0}, 0}};
      doc.rc = pl_Annot_Bgn(doc.handle, 0, 0);
      if (doc.rc == 0) doc.rc = pl_Annot_SetLinkDest(doc.handle, &dest);
      if (doc.rc == 0) doc.rc = pl_Annot_End(doc.handle);
    }
    doc.ClosePage();
  }
  return doc.Close();
}

std::string DocforgeOutline(const std::string& path, int n) {
  Doc doc(path);
  doc.NewPage();
  doc.Square(100, 100);
  doc.ClosePage();
  for (int i = 0; doc.rc == 0 && i < n; ++i) {
    const std::string title = "Item " + std::to_string(i);
    const std::u16string title16(title.begin(), title.end());
    const DestParams dest{1, {0, float(i % 800), 1, 0}, 1};
    doc.rc = pl_AddOutline(doc.handle, &dest, title16.c_str(), 0);
  }
  return doc.Close();
}

std::string DocforgeForms(const std::string& path, int n) {
  Doc doc(path);
  for (int i = 0; doc.rc == 0 && i < n; ++i) {
    if (i % kPerPage == 0) doc.NewPage();
    int32_t form = 0;
    if (doc.rc == 0) doc.rc = pl_BgnForm(doc.handle, 0, 0, 20, 20);
    doc.Square(0, 0);
    if (doc.rc == 0) doc.rc = pl_EndForm(doc.handle, &form);
    if (doc.rc == 0) doc.rc = pl_PutForm(doc.handle, form, GridX(i), GridY(i), 20, 20);
    if (i % kPerPage == kPerPage - 1 || i + 1 == n) doc.ClosePage();
  }
  return doc.Close();
}

std::string DocforgeNotes(const std::string& path, int n) {
  Doc doc(path);
  for (int i = 0; doc.rc == 0 && i < n; ++i) {
    if (i % kPerPage == 0) doc.NewPage();
    AnnotCommonParams common{};
    const float rect[4] = {GridX(i), GridY(i), GridX(i) + 40, GridY(i) + 20};
    std::copy(rect, rect + 4, common.rect);
    common.contents = u"A note on the page";
    AnnotIconParams icon{"Comment"};
    MarkupParams markup{0, nullptr, u"Reviewer", 1.0f, nullptr};
    if (doc.rc == 0) doc.rc = pl_Annot_Bgn(doc.handle, 1, 0);
    if (doc.rc == 0) doc.rc = pl_Annot_SetCommData(doc.handle, &common);
    if (doc.rc == 0) doc.rc = pl_Annot_SetText(doc.handle, &icon, &markup);
    if (doc.rc == 0) doc.rc = pl_Annot_End(doc.handle);
    if (i % kPerPage == kPerPage - 1 || i + 1 == n) doc.ClosePage();
  }
  return doc.Close();
}

// The source of the imports of n pages: page i a square at its own place (made before the
// timing).
std::string ImportSource(const bench::ScratchFolder& folder, int n) {
  return folder.file("source-" + std::to_string(n) + ".pdf");
}

std::string DocforgeImport(const std::string& source, const std::string& path) {
  Doc doc(path);
  PL_IMPORT imp = nullptr;
  if (doc.rc == 0) doc.rc = pl_ImpPdf_Initial(doc.handle, source.c_str(), &imp);
  uint32_t count = 0;
  if (doc.rc == 0) doc.rc = pl_ImpPdf_GetPgCount(doc.handle, imp, &count);
  for (uint32_t page = 1; doc.rc == 0 && page <= count; ++page) {
    doc.NewPage();
    if (doc.rc == 0) doc.rc = pl_ImpPdf_SetPgNo(doc.handle, imp, page);
    if (doc.rc == 0) doc.rc = pl_ImpPdf_Do(doc.handle, imp, 0, 0, kPageWidth, kPageHeight);
    doc.ClosePage();
  }
  if (imp) pl_ImpPdf_Finish(doc.handle, &imp);
  return doc.Close();
}

// ---- the peers ----

std::string CairoPages(const std::string& path, int n, bool images) {
  bench::CairoSurface surface(cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight));
  bench::CairoContext cr(cairo_create(surface.get()));
  const int pages = images ? (n + kPerPage - 1) / kPerPage : n;
  for (int p = 0; p < pages; ++p) {
    if (!images) {
      cairo_rectangle(cr.get(), GridX(p), GridY(p), 20, 20);
      cairo_fill(cr.get());
    }
    for (int i = p * kPerPage; images && i < n && i < (p + 1) * kPerPage; ++i) {
      // A surface of its own for each image, so that cairo writes each as its own object.
      bench::CairoSurface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8));
      unsigned char* data = cairo_image_surface_get_data(image.get());
      const int stride = cairo_image_surface_get_stride(image.get());
      cairo_surface_flush(image.get());
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) std::memset(data + y * stride + x * 4, (x + y * 8) * 4, 3);
      cairo_surface_mark_dirty(image.get());
      cairo_save(cr.get());
      cairo_translate(cr.get(), GridX(i), GridY(i));
      cairo_scale(cr.get(), 5, 5);
      cairo_set_source_surface(cr.get(), image.get(), 0, 0);
      cairo_paint(cr.get());
      cairo_restore(cr.get());
    }
    cairo_show_page(cr.get());
  }
  cr.reset();
  return bench::FinishCairoSurface(surface.get());
}

template <typename Fill>
std::string HaruDocument(const std::string& path, Fill fill) {
  std::string error;
  std::unique_ptr<HPDF_Doc_Rec, bench::HaruDocFree> pdf(HPDF_New(bench::KeepHaruError, &error));
  if (!pdf) return "HPDF_New failed";
  HPDF_SetCompressionMode(pdf.get(), HPDF_COMP_ALL);
  fill(pdf.get(), error);
  if (error.empty()) HPDF_SaveToFile(pdf.get(), path.c_str());
  return error;
}

HPDF_Page HaruPage(HPDF_Doc pdf) {
  HPDF_Page page = HPDF_AddPage(pdf);
  HPDF_Page_SetWidth(page, kPageWidth);
  HPDF_Page_SetHeight(page, kPageHeight);
  return page;
}

std::string HaruLinks(const std::string& path, int n) {
  return HaruDocument(path, [n](HPDF_Doc pdf, const std::string& error) {
    std::vector<HPDF_Page> pages;
    for (int p = 0; error.empty() && p <= (n + kPerPage - 1) / kPerPage; ++p) pages.push_back(HaruPage(pdf));
    for (int i = 0; error.empty() && i < n; ++i) {
      HPDF_Destination dest = HPDF_Page_CreateDestination(pages[i / kPerPage + 1]);
      HPDF_Destination_SetXYZ(dest, 0, GridY(i), 1);
      HPDF_Rect rect = {GridX(i), GridY(i), GridX(i) + 40, GridY(i) + 20};
      HPDF_Page_CreateLinkAnnot(pages[i / kPerPage], rect, dest);
    }
  });
}

std::string HaruOutline(const std::string& path, int n) {
  return HaruDocument(path, [n](HPDF_Doc pdf, const std::string& error) {
    HPDF_Page page = HaruPage(pdf);
    HPDF_Page_Rectangle(page, 100, 100, 20, 20);
    HPDF_Page_Fill(page);
    for (int i = 0; error.empty() && i < n; ++i) {
      HPDF_Outline item = HPDF_CreateOutline(pdf, nullptr, ("Item " + std::to_string(i)).c_str(), nullptr);
      HPDF_Destination dest = HPDF_Page_CreateDestination(page);
      HPDF_Destination_SetXYZ(dest, 0, float(i % 800), 1);
      HPDF_Outline_SetDestination(item, dest);
    }
  });
}

std::string HaruNotes(const std::string& path, int n) {
  return HaruDocument(path, [n](HPDF_Doc pdf, const std::string& error) {
    HPDF_Page page = nullptr;
    for (int i = 0; error.empty() && i < n; ++i) {
      if (i % kPerPage == 0) page = HaruPage(pdf);
      HPDF_Rect rect = {GridX(i), GridY(i), GridX(i) + 40, GridY(i) + 20};
      HPDF_Annotation note = HPDF_Page_CreateTextAnnot(page, rect, "A note on the page", nullptr);
      HPDF_TextAnnot_SetIcon(note, HPDF_ANNOT_ICON_COMMENT);
    }
  });
}

// ---- timing ----

// Writes a document of n elements at `path`; an empty string on success.
using Work = std::function<std::string(const std::string& path, int n)>;

struct Kind {
  const char* name;
  const char* elements;
  int size;  // the small size
  Work docforge;
  const char* peer;  // null when no peer does the work
  Work peer_work;
};

// The least processor and wall seconds of `runs` runs; negative when one failed.
struct Least {
  double cpu = -1, wall = -1;
  std::string error;
};

void TimeOnce(const Work& work, const std::string& path, int n, Least& least) {
  if (!least.error.empty()) return;
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = bench::ProcessorSeconds();
  least.error = work(path, n);
  const double cpu = bench::ProcessorSeconds() - cpu_start;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!least.error.empty()) return;
  if (least.cpu < 0 || cpu < least.cpu) least.cpu = cpu;
  if (least.wall < 0 || wall < least.wall) least.wall = wall;
}

// Microseconds an element.
double PerElement(double seconds, int n) { return seconds * 1e6 / n; }

// The rise of the per-element cost per doubling of the work.
double GrowthPerDoubling(double small, double large, int n) {
  return std::pow((large / (kGrowth * n)) / (small / n), 1.0 / std::log2(double(kGrowth)));
}

}  // namespace

int main(int argc, char** argv) {
  // --pages sets the small size of every kind run, --only runs one kind alone.
  bench::Options options;
  options.repeat = 3;
  if (!bench::ParseOptions(argc, argv, 0, options)) return 2;
  const int runs = options.repeat;
  const std::string& out_dir = options.out_dir;
  const bench::ScratchFolder scratch(std::string{});
  const bench::ScratchFolder out(out_dir);
  if (!scratch.ok() || !out.ok()) {
    std::fprintf(stderr, "no folder for the files\n");
    return 1;
  }
  const bench::FontCachesReleaser release_font_caches;
  const bench::ScratchFolder& folder = scratch;
  auto imported = [&folder](std::string (*work)(const std::string& source, const std::string& path)) {
    return [&folder, work](const std::string& path, int n) { return work(ImportSource(folder, n), path); };
  };
  const std::vector<Kind> kinds = {
      {"pages", "pages", 1000, DocforgePages, "cairo",
       [](const std::string& path, int n) { return CairoPages(path, n, false); }},
      {"images", "distinct images", 400, DocforgeImages, "cairo",
       [](const std::string& path, int n) { return CairoPages(path, n, true); }},
      {"links", "keyed link pairs", 1000, DocforgeLinks, "libharu", HaruLinks},
      {"outline", "outline siblings", 4000, DocforgeOutline, "libharu", HaruOutline},
      {"forms", "forms", 500, DocforgeForms, nullptr, nullptr},
      {"annotations", "text notes", 1000, DocforgeNotes, "libharu", HaruNotes},
      {"imports", "imported pages", 100, imported(DocforgeImport), "qpdf",
       imported(bench::QpdfPages)},
  };
  std::printf("processor time per element, the least of %d runs; growth: the rise of that time per doubling "
              "of the work from the small size to %dx it (1.00: linear)\n",
              runs, kGrowth);
  std::printf("%-12s %-18s %8s %8s %12s %12s %8s   %-8s %12s %12s %8s\n", "kind", "elements", "small", "large",
              "docforge us", "us large", "growth", "peer", "peer us", "us large", "growth");
  bool ok = true, found = false;
  for (const Kind& kind : kinds) {
    if (!options.Runs(kind.name)) continue;
    found = true;
    const int n = options.pages > 0 ? options.pages : kind.size;
    const std::string name = kind.name;
    if ((name == "images" && !MakeImageFiles(folder, n * kGrowth)) ||
        (name == "imports" && (!DocforgePages(ImportSource(folder, n), n).empty() ||
                               !DocforgePages(ImportSource(folder, n * kGrowth), n * kGrowth).empty()))) {
      std::fprintf(stderr, "the %s' files could not be made\n", kind.name);
      return 1;
    }
    Least ours[2], theirs[2];
    for (int s = 0; s < 2; ++s) {
      const int count = s == 0 ? n : n * kGrowth;
      const std::string file = name + "-" + std::to_string(count) + ".pdf";
      const std::string path = (out_dir.empty() ? scratch : out).file("docforge-" + file);
      // Turn by turn, so that a change of load weighs on both alike.
      for (int r = 0; r < runs; ++r) {
        TimeOnce(kind.docforge, path, count, ours[s]);
        if (kind.peer) TimeOnce(kind.peer_work, scratch.file(std::string(kind.peer) + "-" + file), count, theirs[s]);
      }
    }
    for (const Least* l : {&ours[0], &ours[1], &theirs[0], &theirs[1]})
      if (!l->error.empty()) {
        std::fprintf(stderr, "%s: %s\n", kind.name, l->error.c_str());
        ok = false;
      }
    if (!ok) continue;
    std::printf("%-12s %-18s %8d %8d %12.2f %12.2f %8.2f", kind.name, kind.elements, n, n * kGrowth,
                PerElement(ours[0].cpu, n), PerElement(ours[1].cpu, n * kGrowth),
                GrowthPerDoubling(ours[0].cpu, ours[1].cpu, n));
    if (kind.peer)
      std::printf("   %-8s %12.2f %12.2f %8.2f", kind.peer, PerElement(theirs[0].cpu, n),
                  PerElement(theirs[1].cpu, n * kGrowth), GrowthPerDoubling(theirs[0].cpu, theirs[1].cpu, n));
    std::printf("\n");
    std::fflush(stdout);
  }
  if (!found) {
    std::fprintf(stderr, "no kind %s\n", options.only.c_str());
    return 2;
  }
  return ok ? 0 : 1;
}
