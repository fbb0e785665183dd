// Imports every page of a 1,000-page file into a new document through docforge's page
// import, and the same through qpdf's library as `qpdf --empty --pages FILE -- out.pdf`
// does it (every page added to an empty document, which is written to a file), in one
// process; prints both times (wall and processor time, the least of the runs, each the
// import and the write alone: no process start-up, no source file made) and sizes.
//   import_compare_bench [--pages N] [--runs R] [--source FILE]
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "docforge.h"
#include "import_support.h"

namespace {

using Clock = std::chrono::steady_clock;

bool WriteSource(const std::string& path, int pages) {
  PL_HANDLE doc = nullptr;
  if (pl_Initial(&doc, nullptr) != 0) return false;
  CompressOptions2 c{};
  c.streamCompression = 1;
  pl_PutCompressOpt2(doc, &c);
  int rc = pl_OpenPdf(doc, path.c_str(), 0, 595, 842);
  if (rc == 0) rc = pl_CreatePages(doc);
  for (int i = 0; rc == 0 && i < pages; ++i) {
    rc = pl_CreatePage(doc);
    if (rc == 0) rc = pl_SetColor(doc, 12, 0.1f * (i % 10), 0.4f, 0.6f, 0);
    for (int k = 0; rc == 0 && k < 40; ++k) rc = pl_Rect(doc, 20.0f + k * 12, 40.0f + (i % 50) * 10, 10, 30);
    if (rc == 0) rc = pl_Paint(doc, PL_PAINT_FILL);
    if (rc == 0) rc = pl_Circle(doc, 300, 400, 50.0f + i % 30);
    if (rc == 0) rc = pl_Paint(doc, PL_PAINT_STROKE);
    if (rc == 0) rc = pl_ClosePage(doc, 0);
  }
  if (rc == 0) rc = pl_ClosePages(doc);
  if (rc == 0) rc = pl_ClosePdf(doc);
  pl_Finish(&doc);
  return rc == 0;
}

bool ImportAll(const std::string& source, const std::string& out) {
  PL_HANDLE doc = nullptr;
  if (pl_Initial(&doc, nullptr) != 0) return false;
  pl_SetPdfVersion(doc, PL_PDF15);
  CompressOptions2 c{};
  c.streamCompression = 1;
  pl_PutCompressOpt2(doc, &c);
  PL_IMPORT imp = nullptr;
  int rc = pl_OpenPdf(doc, out.c_str(), 0, 595, 842);
  if (rc == 0) rc = pl_CreatePages(doc);
  if (rc == 0) rc = pl_ImpPdf_Initial(doc, source.c_str(), &imp);
  uint32_t count = 0;
  if (rc == 0) rc = pl_ImpPdf_GetPgCount(doc, imp, &count);
  for (uint32_t page = 1; rc == 0 && page <= count; ++page) {
    float w = 0, h = 0;
    rc = pl_CreatePage(doc);
    if (rc == 0) rc = pl_ImpPdf_SetPgNo(doc, imp, page);
    if (rc == 0) rc = pl_ImpPdf_GetPgSize(doc, imp, &w, &h);
    if (rc == 0) rc = pl_SetPagePaper(doc, w, h);
    if (rc == 0) rc = pl_ImpPdf_Do(doc, imp, 0, 0, w, h);
    if (rc == 0) rc = pl_ClosePage(doc, 0);
  }
  if (imp) pl_ImpPdf_Finish(doc, &imp);
  if (rc == 0) rc = pl_ClosePages(doc);
  if (rc == 0) rc = pl_ClosePdf(doc);
  pl_Finish(&doc);
  return rc == 0;
}

long FileSize(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

struct Best {
  double seconds = -1, cpu_seconds = -1;  // the least of the runs; -1 when a run failed
};

// The wall and processor seconds of one run of `work`; -1 each when it failed.
template <typename Work>
Best TimeRun(Work&& work) {
  const auto start = Clock::now();
  const double cpu_start = bench::ProcessorSeconds();
  if (!work()) return {};
  const double cpu = bench::ProcessorSeconds() - cpu_start;
  return {std::chrono::duration<double>(Clock::now() - start).count(), cpu};
}

}  // namespace

int main(int argc, char** argv) {
  int pages = 1000, runs = 3;
  std::string source;
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 < argc && !std::strcmp(argv[i], "--pages")) pages = std::atoi(argv[i + 1]);
    else if (i + 1 < argc && !std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    else if (i + 1 < argc && !std::strcmp(argv[i], "--source")) source = argv[i + 1];
    else {
      const bool help = !std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help");
      std::fprintf(help ? stdout : stderr, "usage: %s [--pages N] [--runs N] [--source PDF]\n", argv[0]);
      return help ? 0 : 2;
    }
  }
  const std::string dir = "/tmp/import_bench_" + std::to_string(getpid());
  if (mkdir(dir.c_str(), 0700) != 0) {
    std::fprintf(stderr, "cannot make %s\n", dir.c_str());
    return 1;
  }
  if (source.empty()) {
    source = dir + "/source.pdf";
    if (!WriteSource(source, pages)) {
      std::fprintf(stderr, "writing the source failed\n");
      return 1;
    }
  }
  const std::string ours = dir + "/docforge.pdf", theirs = dir + "/qpdf.pdf";
  std::FILE* load = std::fopen("/proc/loadavg", "r");
  char load_text[128] = "unknown";
  if (load) {
    if (!std::fgets(load_text, sizeof load_text, load)) std::strcpy(load_text, "unknown\n");
    std::fclose(load);
  }
  std::printf("load average at start (1, 5, 15 minutes; runnable/threads; last pid): %s", load_text);
  // Turn by turn, so that a change of load weighs on both alike.
  Best t_ours, t_theirs;
  for (int i = 0; i < runs; ++i) {
    const Best a = TimeRun([&] { return ImportAll(source, ours); });
    const Best b = TimeRun([&] {
      const std::string error = bench::QpdfPages(source, theirs);
      if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
      return error.empty();
    });
    if (a.seconds < 0 || b.seconds < 0) {
      t_ours = t_theirs = {};
      break;
    }
    if (i == 0 || a.seconds < t_ours.seconds) t_ours.seconds = a.seconds;
    if (i == 0 || a.cpu_seconds < t_ours.cpu_seconds) t_ours.cpu_seconds = a.cpu_seconds;
    if (i == 0 || b.seconds < t_theirs.seconds) t_theirs.seconds = b.seconds;
    if (i == 0 || b.cpu_seconds < t_theirs.cpu_seconds) t_theirs.cpu_seconds = b.cpu_seconds;
  }
  std::printf("%-10s %10s %10s %12s\n", "library", "seconds", "cpu s", "bytes");
  std::printf("%-10s %10.3f %10.3f %12ld\n", "docforge", t_ours.seconds, t_ours.cpu_seconds, FileSize(ours));
  std::printf("%-10s %10.3f %10.3f %12ld\n", "qpdf", t_theirs.seconds, t_theirs.cpu_seconds, FileSize(theirs));
  if (t_ours.seconds > 0 && t_theirs.seconds > 0)
    std::printf("docforge / qpdf: wall %.2f, processor time %.2f (the least of %d runs each; the import and the "
                "file's writing alone, in this process)\n",
                t_ours.seconds / t_theirs.seconds,
                t_theirs.cpu_seconds > 0 ? t_ours.cpu_seconds / t_theirs.cpu_seconds : 0.0, runs);
  std::remove(ours.c_str());
  std::remove(theirs.c_str());
  std::remove((dir + "/source.pdf").c_str());
  rmdir(dir.c_str());
  return t_ours.seconds > 0 && t_theirs.seconds > 0 ? 0 : 1;
}
