// Plays a print job of pages of 60 text lines through the printer driver, writes the
// same pages in-process through docforge and draws them through cairo's PDF surface,
// and prints the time and file size of each. With --vector the pages are text and
// vector graphics, and docforge (which the driver drives for them) has no row. The
// driver's time is the whole job as played by printjob, start-up included; the
// start-up alone (a job of no pages) and printjob's peak memory are printed below the
// table. The job file is written beside the PDFs, so `--out DIR` keeps it for timing
// printjob alone.
//
//   driver_compare_bench [--vector] [--pages N (200)] [--repeat N (1)] [--out DIR]
//                        [--only printbridge|docforge|cairo]
#include <cstdio>
#include <cstring>
#include <fstream>

#include "cairo_support.h"
#include "comparison.h"
#include "font_file.h"
#include "printjob_runner.h"
#include "scratch_folder.h"
#include "text_writers.h"
#include "vector_writers.h"

namespace {

constexpr char kFamily[] = "Liberation Sans";

// The text runs of device pages as docforge's text pages: points, y up from the bottom.
bool ToTextPages(const std::vector<bench::VectorPage>& pages, bench::TextPages& text_pages) {
  constexpr float kScale = 72.0f / bench::kDeviceDpi;
  for (const bench::VectorPage& page : pages) {
    std::vector<bench::TextLine>& lines = text_pages.emplace_back();
    for (const bench::PageItem& item : page) {
      const auto* run = std::get_if<bench::TextRun>(&item);
      if (!run) continue;
      bench::TextLine& line = lines.emplace_back();
      line.x = float(run->x) * kScale;
      line.y = bench::kPageHeight - float(run->y) * kScale;
      line.size = float(run->pixels) * kScale;
      line.utf8 = run->utf8;
      if (!bench::ConvertLine(line)) return false;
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
  if (!bench::ParseOptions(int(args.size()), args.data(), 200, options)) return 2;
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
  if (!vector && !ToTextPages(pages, text_pages)) {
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

  std::vector<bench::Result> results;
  if (options.Runs("printbridge"))
    results.push_back(bench::TimeWriter("printbridge", out.file("printbridge.pdf"), options.repeat,
                                        [&](const std::string& path) { return runner.Play(job, path); }));
  if (!vector && options.Runs("docforge"))
    results.push_back(bench::TimeWriter("docforge", out.file("docforge.pdf"), options.repeat,
                                        [&](const std::string& path) {
                                          return bench::WriteTextWithDocforge(path, kFamily, text_pages);
                                        }));
  if (options.Runs("cairo"))
    results.push_back(bench::TimeWriter("cairo", out.file("cairo.pdf"), options.repeat,
                                        [&](const std::string& path) {
                                          return bench::DrawPagesWithCairo(path, font_file, pages);
                                        }));
  if (results.empty()) {
    std::fprintf(stderr, "no library named %s\n", options.only.c_str());
    return 2;
  }
  std::printf("%d pages of %s, text in %s\n%s", options.pages,
              vector ? "text and vector graphics" : "60 text lines", font_file.c_str(),
              bench::FormatTable(results).c_str());
  if (options.Runs("printbridge")) {
    const bench::Result start_up =
        bench::TimeWriter("start-up", work.file("empty.pdf"), options.repeat,
                          [&](const std::string& path) { return runner.Play(empty_job, path); });
    if (start_up.ok) std::printf("printjob start-up and a job of no pages: %.3f s\n", start_up.seconds);
    else std::printf("printjob start-up: failed: %s\n", start_up.error.c_str());
    std::printf("printjob peak memory: %.1f MB\n", double(runner.peak_kilobytes()) / 1024.0);
  }
  for (const bench::Result& r : results)
    if (!r.ok) return 1;
  return 0;
}
