// Plays a print job of pages of 60 text lines through the printer driver, writes the
// same pages in-process through docforge and draws them through cairo's PDF surface,
// and prints the time and file size of each. docforge writes them twice: a line a call
// ("docforge"), and with the calls the driver makes for them ("docforge-per-char": each
// character on its own at its place on the job's device grid), which shows the cost of
// the driver's path apart from the cost of the PDF it asks for. With --vector the pages
// are text and vector graphics, and docforge (which the driver drives for them) has no
// rows. The driver's time is the whole job as played by printjob, start-up included;
// the start-up alone (a job of no pages) is a row of its own, and printjob's peak
// memory is printed below the table. The job file is written beside the PDFs, so `--out DIR` keeps it for timing
// printjob alone.
//
//   driver_compare_bench [--vector] [--pages N (200)] [--repeat ROUNDS (9)] [--out DIR]
//                        [--only printbridge|docforge|docforge-per-char|cairo]
#include <cstdio>
#include <cstring>
#include <fstream>

#include "cairo_support.h"
#include "comparison.h"
#include "font_file.h"
#include "glyph_layout.h"
#include "printjob_runner.h"
#include "scratch_folder.h"
#include "text_writers.h"
#include "vector_writers.h"

namespace {

constexpr char kFamily[] = "Liberation Sans";
// The row of printjob playing a job of no pages.
constexpr char kStartUp[] = "start-up";
// Device pixels to points, as the driver takes them.
constexpr float kScale = 72.0f / float(bench::kDeviceDpi);

// The text runs of device pages as docforge's text pages (points, y up from the bottom)
// and as the driver places them.
bool ToTextPages(const std::vector<bench::VectorPage>& pages, const bench::GlyphLayout& layout,
                 bench::TextPages& text_pages, bench::PlacedPages& placed_pages) {
  for (const bench::VectorPage& page : pages) {
    std::vector<bench::TextLine>& lines = text_pages.emplace_back();
    std::vector<bench::PlacedString>& strings = placed_pages.emplace_back();
    for (const bench::PageItem& item : page) {
      const auto* run = std::get_if<bench::TextRun>(&item);
      if (!run) continue;
      bench::TextLine& line = lines.emplace_back();
      line.x = float(run->x) * kScale;
      line.y = bench::kPageHeight - float(run->y) * kScale;
      line.size = float(run->pixels) * kScale;
      line.utf8 = run->utf8;
      if (!bench::ConvertLine(line)) return false;
      strings.push_back(layout.Place(run->x, float(run->y) * kScale, run->pixels, line.utf16));
    }
  }
  return true;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return bool(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  const bench::FontCachesReleaser release_font_caches;
  // --vector is this program's own; the rest of the command line is the comparisons' own.
  bool vector = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--vector") == 0) vector = true;
    else args.push_back(argv[i]);
  }
  bench::Options options;
  if (!bench::ParseOptions(int(args.size()), args.data(), 200, options, "[--vector] ")) return 2;
  const std::string font_file = bench::FindFontFile(kFamily);
  if (font_file.empty()) {
    std::fprintf(stderr, "no font of the family %s\n", kFamily);
    return 1;
  }
  const bench::ScratchFolder out(options.out_dir);
  const bench::ScratchFolder work("");
  if (!out.ok() || !work.ok()) {
    std::fprintf(stderr, "no folder for the output\n");
    return 1;
  }
  std::vector<bench::VectorPage> pages;
  for (int i = 0; i < options.pages; ++i)
    pages.push_back(vector ? bench::MakeVectorPage(i) : bench::MakeTextLinesPage(i));
  bench::TextPages text_pages;
  bench::PlacedPages placed_pages;
  const bench::GlyphLayout layout(font_file, kScale);
  if (!vector && (!layout.ok() || !ToTextPages(pages, layout, text_pages, placed_pages))) {
    std::fprintf(stderr, "the text of the pages cannot be prepared\n");
    return 1;
  }
  const std::string job = out.file("comparison.job"), empty_job = work.file("empty.job");
  if (!WriteFile(job, bench::MakeJobText(pages, font_file)) ||
      !WriteFile(empty_job, bench::MakeJobText({}, font_file))) {
    std::fprintf(stderr, "cannot write the job files\n");
    return 1;
  }
  const bench::PrintJobRunner runner(bench::ProgramFolder(), work.file("run"));

  bench::Comparison comparison(options);
  comparison.Add(
      "printbridge", out.file("printbridge.pdf"), [&](const std::string& path) { return runner.Play(job, path); },
      [&](const std::string& path) { return runner.PlayWatchingMemory(job, path); });
  if (!vector) {
    comparison.Add("docforge", out.file("docforge.pdf"), [&](const std::string& path) {
      return bench::WriteTextWithDocforge(path, kFamily, text_pages);
    });
    comparison.Add("docforge-per-char", out.file("docforge-per-char.pdf"), [&](const std::string& path) {
      return bench::WriteCharactersWithDocforge(path, kFamily, placed_pages);
    });
  }
  comparison.Add("cairo", out.file("cairo.pdf"),
                 [&](const std::string& path) { return bench::DrawPagesWithCairo(path, font_file, pages); });
  // printjob's start-up is timed in the same rounds, so that it can be told apart from the
  // job's own time on a loaded machine, where starting a process costs most.
  if (options.Runs("printbridge"))
    comparison.Add(kStartUp, work.file("empty.pdf"), [&](const std::string& path) {
      return runner.Play(empty_job, path);
    });
  if (comparison.empty()) {
    std::fprintf(stderr, "no library named %s\n", options.only.c_str());
    return 2;
  }
  const std::vector<bench::Result> results = comparison.Run();
  std::printf("%d pages of %s, text in %s\n%s", options.pages,
              vector ? "text and vector graphics" : "60 text lines", font_file.c_str(),
              bench::FormatTable(results).c_str());
  // The driver's cost over docforge's own for the same pages, with and without printjob's
  // start-up, in the table's measures.
  const bench::Result& first = results.front();
  const bench::Result* start_up = nullptr;
  for (const bench::Result& r : results)
    if (r.library == kStartUp && r.ok) start_up = &r;
  if (first.library == "printbridge" && first.ok) {
    bench::Result job_alone = first;
    if (start_up) {
      for (std::size_t i = 0; i < job_alone.rounds.size() && i < start_up->rounds.size(); ++i) {
        job_alone.rounds[i].seconds -= start_up->rounds[i].seconds;
        job_alone.rounds[i].cpu_seconds -= start_up->rounds[i].cpu_seconds;
      }
      job_alone.least_cpu_seconds -= start_up->least_cpu_seconds;
    }
    for (const bench::Result& r : results)
      if (r.ok && r.library.rfind("docforge", 0) == 0)
        std::printf("printbridge / %s: time %.2f, cpu %.2f, by round %.2f; less printjob's start-up: time %.2f, "
                    "cpu %.2f, by round %.2f\n",
                    r.library.c_str(), bench::RoundRatio(first, r, false), bench::LeastCpuRatio(first, r),
                    bench::RoundRatio(first, r, true), bench::RoundRatio(job_alone, r, false),
                    bench::LeastCpuRatio(job_alone, r), bench::RoundRatio(job_alone, r, true));
  }
  if (options.Runs("printbridge"))
    std::printf("printjob peak memory: %.1f MB\n", double(runner.peak_kilobytes()) / 1024.0);
  for (const bench::Result& r : results)
    if (!r.ok) return 1;
  return 0;
}
