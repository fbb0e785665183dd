#include "comparison.h"

#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace bench {

namespace {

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

// User and system time of this process and of its reaped children (a played printjob).
double ProcessorSeconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    if (getrusage(who, &usage) != 0) continue;
    for (const timeval& t : {usage.ru_utime, usage.ru_stime}) total += double(t.tv_sec) + double(t.tv_usec) * 1e-6;
  }
  return total;
}

void PrintLoad() {
  std::ifstream in("/proc/loadavg");
  std::string load;
  std::getline(in, load);
  std::printf("load average at start (1, 5, 15 minutes; runnable/threads; last pid): %s\n",
              load.empty() ? "unknown" : load.c_str());
}

}  // namespace

bool ParseOptions(int argc, char** argv, int default_pages, Options& options, const char* own_options) {
  options.pages = default_pages;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    bool ok = has_value;
    if (arg == "--pages" && has_value) ok = ParsePositive(argv[++i], options.pages);
    else if (arg == "--repeat" && has_value) ok = ParsePositive(argv[++i], options.repeat);
    else if (arg == "--out" && has_value) options.out_dir = argv[++i];
    else if (arg == "--only" && has_value) options.only = argv[++i];
    else ok = false;
    if (!ok) {
      std::fprintf(stderr, "usage: %s %s[--pages N] [--repeat N] [--out DIR] [--only LIBRARY]\n", argv[0],
                   own_options);
      return false;
    }
  }
  PrintLoad();
  return true;
}

Result TimeWriter(const std::string& library, const std::string& path, int repeat,
                  const std::function<std::string(const std::string& path)>& write) {
  Result result;
  result.library = library;
  for (int run = 0; run < repeat; ++run) {
    const double cpu_start = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    result.error = write(path);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const double cpu = ProcessorSeconds() - cpu_start;
    if (!result.error.empty()) return result;
    if (run == 0 || took.count() < result.seconds) {
      result.seconds = took.count();
      result.cpu_seconds = cpu;
    }
  }
  std::error_code ec;
  result.bytes = std::filesystem::file_size(path, ec);
  result.ok = !ec;
  if (ec) result.error = "no output file";
  return result;
}

std::string FormatTable(const std::vector<Result>& results) {
  char line[256];
  std::snprintf(line, sizeof line, "%-18s %10s %10s %12s %10s %10s %10s\n", "library", "seconds", "cpu s",
                "bytes", "time x", "cpu x", "size x");
  std::string table = line;
  const Result* base = results.empty() || !results.front().ok ? nullptr : &results.front();
  for (const Result& r : results) {
    if (!r.ok) {
      table += r.library + ": failed: " + r.error + "\n";
      continue;
    }
    // Ratios are to the first row; a zero base (a run too fast to time) has none.
    const bool timed = base && base->seconds > 0;
    const bool cpu_timed = base && base->cpu_seconds > 0;
    const bool sized = base && base->bytes > 0;
    std::snprintf(line, sizeof line, "%-18s %10s %10s %12ju %10s %10s %10s\n", r.library.c_str(),
                  Fixed(r.seconds, 3).c_str(), Fixed(r.cpu_seconds, 3).c_str(), r.bytes,
                  timed ? Fixed(r.seconds / base->seconds, 2).c_str() : "-",
                  cpu_timed ? Fixed(r.cpu_seconds / base->cpu_seconds, 2).c_str() : "-",
                  sized ? Fixed(double(r.bytes) / double(base->bytes), 2).c_str() : "-");
    table += line;
  }
  return table;
}

}  // namespace bench
