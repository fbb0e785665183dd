/*
 * Runs the comparison benchmarks' shared command line, timed rounds and result table. ParseOptions
 * must come first: it sets glibc's malloc once for the whole process unless --default-heap is
 * given, and records the choice in the file-level steady_heap flag that HeapTunables and the
 * printed conditions read later. Comparison::Add collects one writer per library. Run warms each
 * one up once, times options.repeat rounds in a rotating order, and then reduces each library's
 * samples to medians, a least processor time and the output size. FormatTable turns those results
 * into ratios to the first row.
 */
#include "comparison.h"

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace bench {

namespace {

// The heap every library writes in. No trimming and no mapping of large blocks of their
// own, so that a block freed is reused from the heap rather than given back to the kernel
// and faulted in again; fixed thresholds also stop glibc from moving them after the first
// large free, which made a library's heap depend on which library ran before it.
constexpr int kMmapThreshold = 32 << 20;  // glibc's largest on 64-bit systems
// Free space at the heap's top must exceed 1 GB before glibc would trim it, so in practice the
// heap never shrinks.
constexpr int kTrimThreshold = 1 << 30;
// Each time the heap grows, it asks the kernel for 16 MB more than the request, so growth comes in
// few large steps.
constexpr int kTopPad = 16 << 20;

// Set by ParseOptions: --default-heap leaves glibc's malloc as an ordinary program has it.
bool steady_heap = true;

// Accepts only a whole string of digits with a value above zero: "12x" fails because ptr stops
// before end, "0" and "-3" fail the sign test, and a number too large for int fails through ec.
bool ParsePositive(const char* text, int& value) {
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, value);
  return ec == std::errc() && ptr == end && value > 0;
}

std::string Fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// For example, 2 seconds and 500000 microseconds give 2.5.
double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

// User and system time of this process and of its reaped children (a played printjob).
Sample ProcessorTime() {
  Sample total;
  // RUSAGE_CHILDREN covers only children already reaped, so a child still running adds nothing. If
  // getrusage fails, that part counts as zero.
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    if (getrusage(who, &usage) != 0) continue;
    total.system_seconds += Seconds(usage.ru_stime);
    // cpu_seconds includes the system part as well as user time; system_seconds holds the system
    // part alone.
    total.cpu_seconds += Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  }
  return total;
}

void SetHeap() {
  mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  mallopt(M_TOP_PAD, kTopPad);
}

// The processors this process may run on: docforge compresses page content on worker
// threads, one fewer than these, so the count is part of the conditions of its figures.
int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Returns -1 when the affinity cannot be read, and PrintConditions then leaves out the processor
  // line.
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
}

void PrintConditions(int processors) {
  std::printf("load average at start (1, 5, 15 minutes; runnable/threads; last pid): %s\n", LoadAverage().c_str());
  if (processors > 0) std::printf("processors this run may use: %d\n", processors);
  if (steady_heap)
    std::printf("heap of every library: steady: no trimming, mmap threshold %d MB, top pad %d MB "
                "(GLIBC_TUNABLES=%s)\n",
                kMmapThreshold >> 20, kTopPad >> 20, HeapTunables().c_str());
  else
    std::printf("heap of every library: glibc's defaults, as an ordinary program has them\n");
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  // With an even count the two middle values are averaged: {1, 3, 4, 10} gives 3.5. An empty list
  // gives 0.
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// `a`'s time over `b`'s in each round both were timed in, where `b`'s is not zero.
std::vector<double> RoundRatios(const Result& a, const Result& b, bool cpu) {
  std::vector<double> ratios;
  // Rounds are paired by index, up to the shorter list.
  const std::size_t rounds = std::min(a.rounds.size(), b.rounds.size());
  for (std::size_t i = 0; i < rounds; ++i) {
    const double top = cpu ? a.rounds[i].cpu_seconds : a.rounds[i].seconds;
    const double bottom = cpu ? b.rounds[i].cpu_seconds : b.rounds[i].seconds;
    // Rounds whose denominator is zero are skipped, so the list can be shorter than the rounds or
    // empty.
    if (bottom > 0) ratios.push_back(top / bottom);
  }
  return ratios;
}

}  // namespace

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string load;
  std::getline(in, load);
  return load.empty() ? "unknown" : load;
}

bool ParseOptions(int argc, char** argv, int default_pages, Options& options, const char* own_options) {
  options.pages = default_pages;
  // Taken before parsing, so the usage line shows the caller's default (15 in the driver
  // comparison) rather than a value parsed from the command line.
  const int default_repeat = options.repeat;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    // A flag given last, with no value after it, fails. --out and --only succeed whenever they
    // have a value.
    bool ok = has_value;
    if (arg == "--pages" && has_value) ok = ParsePositive(argv[++i], options.pages);
    else if (arg == "--repeat" && has_value) ok = ParsePositive(argv[++i], options.repeat);
    else if (arg == "--out" && has_value) options.out_dir = argv[++i];
    else if (arg == "--only" && has_value) options.only = argv[++i];
    else if (arg == "--default-heap") ok = options.default_heap = true;
    else ok = false;
    if (!ok) {
      std::fprintf(stderr,
                   "usage: %s %s[--pages N] [--repeat ROUNDS (%d)] [--out DIR] [--only LIBRARY] [--default-heap]\n",
                   argv[0], own_options, default_repeat);
      return false;
    }
  }
  // Applied only after the whole command line is accepted and before any library runs, so every
  // library writes under the same settings.
  steady_heap = !options.default_heap;
  if (steady_heap) SetHeap();
  PrintConditions(UsableProcessors());
  return true;
}

std::string HeapTunables() {
  if (!steady_heap) return {};
  return "glibc.malloc.mmap_threshold=" + std::to_string(kMmapThreshold) +
         ":glibc.malloc.trim_threshold=" + std::to_string(kTrimThreshold) +
         ":glibc.malloc.top_pad=" + std::to_string(kTopPad);
}

void Comparison::Add(const std::string& library, const std::string& path, Writer write, Writer warm_up) {
  if (options_.Runs(library)) entries_.push_back({library, path, std::move(write), std::move(warm_up)});
}

std::vector<Result> Comparison::Run() {
  std::vector<Result> results(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    results[i].library = entries_[i].library;
    // When no warm-up is given, the write itself is used. An error here keeps the library out of
    // every timed round.
    const Writer& warm_up = entries_[i].warm_up ? entries_[i].warm_up : entries_[i].write;
    results[i].error = warm_up(entries_[i].path);
  }
  const std::size_t count = entries_.size();
  for (int round = 0; round < options_.repeat; ++round) {
    for (std::size_t turn = 0; turn < count; ++turn) {
      // The start turns by one place each round: with three entries, round 1 runs B C A and round
      // 2 runs C A B.
      const std::size_t i = (std::size_t(round) + turn) % count;
      Result& result = results[i];
      // A library that fails in a timed round skips the rounds after it, keeps ok false, and gets
      // no figures below.
      if (!result.error.empty()) continue;
      // Processor time brackets the wall time and covers every thread of the process, so
      // docforge's workers are counted.
      const Sample cpu_start = ProcessorTime();
      const auto start = std::chrono::steady_clock::now();
      result.error = entries_[i].write(entries_[i].path);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      const Sample cpu_end = ProcessorTime();
      result.rounds.push_back({took.count(), cpu_end.cpu_seconds - cpu_start.cpu_seconds,
                               cpu_end.system_seconds - cpu_start.system_seconds});
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    Result& result = results[i];
    if (!result.error.empty()) continue;
    std::vector<double> wall, cpu, system;
    for (const Sample& s : result.rounds) {
      wall.push_back(s.seconds);
      cpu.push_back(s.cpu_seconds);
      system.push_back(s.system_seconds);
    }
    result.seconds = Median(wall);
    result.cpu_seconds = Median(cpu);
    result.system_seconds = Median(system);
    // Dereferenced without an empty check, so this relies on at least one timed round.
    result.least_cpu_seconds = *std::min_element(cpu.begin(), cpu.end());
    std::error_code ec;
    // The size is that of the file the last timed round wrote. A missing file marks the library as
    // failed.
    result.bytes = std::filesystem::file_size(entries_[i].path, ec);
    result.ok = !ec;
    if (ec) result.error = "no output file";
  }
  return results;
}

double RoundRatio(const Result& a, const Result& b, bool cpu) { return Median(RoundRatios(a, b, cpu)); }

double LeastCpuRatio(const Result& a, const Result& b) {
  // Returns 0 when either side has no time, and FormatTable prints "-" for it.
  return a.least_cpu_seconds > 0 && b.least_cpu_seconds > 0 ? a.least_cpu_seconds / b.least_cpu_seconds : 0;
}

std::string FormatTable(const std::vector<Result>& results) {
  char line[320];
  std::snprintf(line, sizeof line, "%-18s %8s %8s %8s %7s %12s %7s %7s %17s %7s\n", "library", "seconds", "cpu s",
                "least", "sys s", "bytes", "time x", "cpu x", "cpu x by round", "size x");
  std::string table = line;
  // Ratios are taken only against a first row that succeeded; otherwise every ratio column shows
  // "-".
  const Result* base = results.empty() || !results.front().ok ? nullptr : &results.front();
  for (const Result& r : results) {
    if (!r.ok) {
      table += r.library + ": failed: " + r.error + "\n";
      continue;
    }
    // Ratios are to the first row; a base too fast to time in some round has none there.
    const std::vector<double> wall = base ? RoundRatios(r, *base, false) : std::vector<double>();
    const std::vector<double> cpu = base ? RoundRatios(r, *base, true) : std::vector<double>();
    const double least = base ? LeastCpuRatio(r, *base) : 0;
    const bool sized = base && base->bytes > 0;
    // For example, ratios 1.2, 0.9 and 1.5 print as "1.20 (0.90-1.50)".
    const std::string by_round = cpu.empty() ? "-"
                                             : Fixed(Median(cpu), 2) + " (" +
                                                   Fixed(*std::min_element(cpu.begin(), cpu.end()), 2) + "-" +
                                                   Fixed(*std::max_element(cpu.begin(), cpu.end()), 2) + ")";
    // %ju matches the std::uintmax_t of bytes.
    std::snprintf(line, sizeof line, "%-18s %8s %8s %8s %7s %12ju %7s %7s %17s %7s\n", r.library.c_str(),
                  Fixed(r.seconds, 3).c_str(), Fixed(r.cpu_seconds, 3).c_str(), Fixed(r.least_cpu_seconds, 3).c_str(),
                  Fixed(r.system_seconds, 3).c_str(), r.bytes, wall.empty() ? "-" : Fixed(Median(wall), 2).c_str(),
                  least > 0 ? Fixed(least, 2).c_str() : "-", by_round.c_str(),
                  sized ? Fixed(double(r.bytes) / double(base->bytes), 2).c_str() : "-");
    table += line;
  }
  std::snprintf(line, sizeof line,
                "%zu rounds after an untimed one. seconds, cpu s, sys s: medians; least: the least processor time of "
                "a round.\ntime x: median of the rounds' wall-time ratios to the first row; cpu x: least over the "
                "first row's least;\ncpu x by round: median (lowest-highest) of the rounds' processor-time ratios.\n",
                base ? base->rounds.size() : std::size_t(0));
  table += line;
  return table;
}

}  // namespace bench
