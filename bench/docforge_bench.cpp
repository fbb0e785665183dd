// Writes documents of many pages with a short content stream each and reports the time
// and the process's peak memory, which must stay flat in the page count.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

BENCHMARK(BM_WritePages)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
