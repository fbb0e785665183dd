// Plays a print job of text and vector pages through the printer driver and draws the
// same pages through cairo's PDF surface, and prints the time and file size of both.
// The driver's time is the whole job as played by printjob, start-up included; the
// start-up alone (a job of no pages) and printjob's peak memory are printed below the
// table. The job file is written beside the PDFs, so `--out DIR` keeps it for timing
// printjob alone.
//
//   driver_compare_bench [--pages N (200)] [--repeat N (1)] [--out DIR]
//                        [--only printbridge|cairo]
#include <cstdio>
#include <fstream>

#include "cairo_support.h"
#include "comparison.h"
#include "font_file.h"
#include "printjob_runner.h"
#include "scratch_folder.h"
#include "vector_writers.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return bool(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  const bench::FontCachesReleaser release_font_caches;
  bench::Options options;
  if (!bench::ParseOptions(argc, argv, 200, options)) return 2;
  const std::string font_file = bench::FindFontFile("Liberation Sans");
  if (font_file.empty()) {
    std::fprintf(stderr, "no font of the family Liberation Sans\n");
    return 1;
  }
  const bench::ScratchFolder out(options.out_dir);
  const bench::ScratchFolder work("");
  if (!out.ok() || !work.ok()) {
    std::fprintf(stderr, "no folder for the output\n");
    return 1;
  }
  std::vector<bench::VectorPage> pages;
  for (int i = 0; i < options.pages; ++i) pages.push_back(bench::MakeVectorPage(i));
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
  if (options.Runs("cairo"))
    results.push_back(bench::TimeWriter("cairo", out.file("cairo.pdf"), options.repeat,
                                        [&](const std::string& path) {
                                          return bench::DrawPagesWithCairo(path, font_file, pages);
                                        }));
  if (results.empty()) {
    std::fprintf(stderr, "no library named %s\n", options.only.c_str());
    return 2;
  }
  std::printf("%d pages of text and vector graphics, text in %s\n%s", options.pages, font_file.c_str(),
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
