// Writes documents of many pages with a short content stream each and reports the time
// and the process's peak memory, which grows with the page count only by what the file's
// end needs of every page (its cross-reference entry and its place in the page tree).
// The time is the process's processor time, docforge's content workers included, and
// each size is run in five repetitions of which the least is printed beside the median:
// one repetition that other processes disturbed moves the median little and the least not
// at all.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "docforge.h"

namespace {

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes
}

void BM_WritePages(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  std::string path = "/tmp/docforge_bench_" + std::to_string(getpid()) + ".pdf";
  for (auto _ : state) {
    PL_HANDLE doc = nullptr;
    pl_Initial(&doc, nullptr);
    int rc = pl_OpenPdf(doc, path.c_str(), 0, 595, 842);
    for (int i = 0; rc == 0 && i < pages; ++i) {
      rc = pl_CreatePage(doc);
      pl_SetPagePaper(doc, 595, 842);
      if (rc == 0) rc = pl_PushState(doc);
      if (rc == 0) rc = pl_PopState(doc);
      if (rc == 0) rc = pl_ClosePage(doc, 0);
    }
    if (rc == 0) rc = pl_ClosePdf(doc);
    pl_Finish(&doc);
    if (rc != 0) state.SkipWithError("writing the document failed");
  }
  std::remove(path.c_str());
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages) * state.iterations(),
                                                     benchmark::Counter::kIsRate);
  state.counters["peak_rss_MB"] = PeakMegabytes();
}

BENCHMARK(BM_WritePages)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(5)
    ->ComputeStatistics("least", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->DisplayAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
