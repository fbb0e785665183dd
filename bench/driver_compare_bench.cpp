// Plays a print job of pages of 60 text lines through the printer driver, writes the
// same pages in-process through docforge and draws them through cairo's PDF surface,
// and prints the time and file size of each. docforge writes them twice: a line a call
// ("docforge"), and with the calls the driver makes for them ("docforge-per-char": each
// character on its own at its place on the job's device grid), which shows the cost of
// the driver's path apart from the cost of the PDF it asks for. With --prose the pages are
// English prose in DejaVu Sans (55 lines of 10 points, as text_compare_bench --prose);
// with --vector they are text and vector graphics, and docforge (which the driver drives
// for them) has no rows. With --shorter-rule printjob also plays the job as
// "printbridge-shorter", its content compressed by whichever of libdeflate's level 9 and
// zlib's level 9 was shorter on the first pages however little, the rule before
// compression time was weighed.
// The driver's time is the whole job as played by printjob, start-up included;
// the start-up alone (a job of no pages) is a row of its own, and printjob's peak
// memory is printed below the table. The job file is written beside the PDFs, a page at a
// time, so `--out DIR` keeps it for timing printjob alone; the pages of a row are made
// only when the row runs, so --only printbridge holds no page in memory.
//
//   driver_compare_bench [--vector | --prose] [--shorter-rule] [--pages N (200)] [--repeat ROUNDS (15)]
//                        [--out DIR] [--default-heap]
//                        [--only printbridge|printbridge-shorter|docforge|docforge-per-char|cairo]
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cairo_support.h"
#include "comparison.h"
#include "font_file.h"
#include "glyph_layout.h"
#include "printjob_runner.h"
#include "scratch_folder.h"
#include "text_writers.h"
#include "vector_writers.h"

namespace {

constexpr char kFamily[] = "Liberation Sans", kProseFamily[] = "DejaVu Sans";
// The driver's row with the earlier compression rule.
constexpr char kShorterRule[] = "printbridge-shorter";
// The row of printjob playing a job of no pages.
constexpr char kStartUp[] = "start-up";
// Timed rounds unless --repeat says otherwise.
constexpr int kRounds = 15;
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

// A page of prose lines as the job draws it: the lines' places and size in device pixels.
bench::VectorPage ProsePage(const std::vector<bench::TextLine>& lines) {
  bench::VectorPage page;
  for (const bench::TextLine& line : lines)
    page.push_back(bench::TextRun{int(std::lround(line.x / kScale)), int(std::lround((bench::kPageHeight - line.y) / kScale)),
                                  int(std::lround(line.size / kScale)), 0x000000, line.utf8});
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::FontCachesReleaser release_font_caches;
  // --vector, --prose and --shorter-rule are this program's own; the rest of the command
  // line is the comparisons' own.
  bool vector = false, prose = false, shorter_rule = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--vector") == 0) vector = true;
    else if (i > 0 && std::strcmp(argv[i], "--prose") == 0) prose = true;
    else if (i > 0 && std::strcmp(argv[i], "--shorter-rule") == 0) shorter_rule = true;
    else args.push_back(argv[i]);
  }
  bench::Options options;
  // The driver's ratios are medians of the rounds' ratios, each of two runs of a second or
  // less under whatever else the machine does: more rounds than the other comparisons
  // keep them steady from run to run.
  options.repeat = kRounds;
  if (vector && prose) {
    std::fprintf(stderr, "--vector and --prose are two kinds of page: one at a time\n");
    return 2;
  }
  if (!bench::ParseOptions(int(args.size()), args.data(), 200, options, "[--vector | --prose] [--shorter-rule] "))
    return 2;
  const char* family = prose ? kProseFamily : kFamily;
  const std::string font_file = bench::FindFontFile(family);
  if (font_file.empty()) {
    std::fprintf(stderr, "no font of the family %s\n", family);
    return 1;
  }
  std::string prose_text;
  if (prose) {
    std::ifstream in(bench::kProseFile, std::ios::binary);
    prose_text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const bench::ScratchFolder out(options.out_dir);
  const bench::ScratchFolder work("");
  if (!out.ok() || !work.ok()) {
    std::fprintf(stderr, "no folder for the output\n");
    return 1;
  }
  // Page i of the job; prose pages come in order, as the job file and the rows ask for them.
  bench::ProseLines prose_lines(prose_text, 85);
  bool bad_page = false;
  auto make_page = [&](int i) {
    if (vector) return bench::MakeVectorPage(i);
    if (!prose) return bench::MakeTextLinesPage(i);
    const std::vector<bench::TextLine> lines = prose_lines.NextPage();
    bad_page = bad_page || lines.empty();
    return ProsePage(lines);
  };
  const std::string job = out.file("comparison.job"), empty_job = work.file("empty.job");
  if (!bench::WriteJobFile(job, options.pages, make_page, font_file) ||
      !bench::WriteJobFile(empty_job, 0, make_page, font_file) || bad_page) {
    std::fprintf(stderr, "cannot write the job files\n");
    return 1;
  }
  // The in-process rows' pages, made only when one of them runs.
  const bool docforge_rows = !vector && (options.Runs("docforge") || options.Runs("docforge-per-char"));
  std::vector<bench::VectorPage> pages;
  if (docforge_rows || options.Runs("cairo")) {
    prose_lines = bench::ProseLines(prose_text, 85);
    for (int i = 0; i < options.pages; ++i) pages.push_back(make_page(i));
  }
  bench::TextPages text_pages;
  bench::PlacedPages placed_pages;
  const bench::GlyphLayout layout(font_file, kScale);
  if (docforge_rows && (bad_page || !layout.ok() || !ToTextPages(pages, layout, text_pages, placed_pages))) {
    std::fprintf(stderr, "the text of the pages cannot be prepared\n");
    return 1;
  }
  if (!options.Runs("cairo")) pages = {};
  const bench::PrintJobRunner runner(bench::ProgramFolder(), work.file("run"));
  const bench::PrintJobRunner shorter_runner(bench::ProgramFolder(), work.file("run-shorter"),
                                             {{"PP_BENCH_GLYPH_FLATE", "shorter"}});

  bench::Comparison comparison(options);
  comparison.Add(
      "printbridge", out.file("printbridge.pdf"), [&](const std::string& path) { return runner.Play(job, path); },
      [&](const std::string& path) { return runner.PlayWatchingMemory(job, path); });
  if (shorter_rule)
    comparison.Add(
        kShorterRule, out.file(std::string(kShorterRule) + ".pdf"),
        [&](const std::string& path) { return shorter_runner.Play(job, path); },
        [&](const std::string& path) { return shorter_runner.PlayWatchingMemory(job, path); });
  // The same calls in-process come right after the driver's rows, so that in all but one
  // round of each turn of the order the two run one after the other, under the same load.
  if (!vector) {
    comparison.Add("docforge-per-char", out.file("docforge-per-char.pdf"), [&](const std::string& path) {
      return bench::WriteCharactersWithDocforge(path, family, placed_pages);
    });
    comparison.Add("docforge", out.file("docforge.pdf"), [&](const std::string& path) {
      return bench::WriteTextWithDocforge(path, family, text_pages);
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
              vector ? "text and vector graphics" : prose ? "English prose, 55 lines" : "60 text lines",
              font_file.c_str(), bench::FormatTable(results).c_str());
  // The driver's cost over docforge's own for the same pages, with and without printjob's
  // start-up, in the table's measures.
  const bench::Result* start_up = nullptr;
  for (const bench::Result& r : results)
    if (r.library == kStartUp && r.ok) start_up = &r;
  for (const bench::Result& driver : results) {
    if (driver.library.rfind("printbridge", 0) != 0 || !driver.ok) continue;
    bench::Result job_alone = driver;
    // The start-up's medians, not its time in the same round: a process's start varies
    // most with the load, and its own noise would add to the ratios'.
    if (start_up) {
      for (bench::Sample& round : job_alone.rounds) {
        round.seconds -= start_up->seconds;
        round.cpu_seconds -= start_up->cpu_seconds;
      }
      job_alone.least_cpu_seconds -= start_up->least_cpu_seconds;
    }
    for (const bench::Result& r : results)
      if (r.ok && (r.library.rfind("docforge", 0) == 0 || (r.library == kShorterRule && &r != &driver)))
        std::printf("%s / %s: time %.2f, cpu %.2f, by round %.2f; less printjob's start-up: time %.2f, "
                    "cpu %.2f, by round %.2f\n",
                    driver.library.c_str(), r.library.c_str(), bench::RoundRatio(driver, r, false),
                    bench::LeastCpuRatio(driver, r), bench::RoundRatio(driver, r, true),
                    bench::RoundRatio(job_alone, r, false), bench::LeastCpuRatio(job_alone, r),
                    bench::RoundRatio(job_alone, r, true));
  }
  if (options.Runs("printbridge"))
    std::printf("printjob peak memory: %.1f MB\n", double(runner.peak_kilobytes()) / 1024.0);
  if (shorter_rule && options.Runs(kShorterRule))
    std::printf("printjob peak memory, %s: %.1f MB\n", kShorterRule, double(shorter_runner.peak_kilobytes()) / 1024.0);
  for (const bench::Result& r : results)
    if (!r.ok) return 1;
  return 0;
}
