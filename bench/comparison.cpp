#include "comparison.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

}  // namespace

bool ParseOptions(int argc, char** argv, int default_pages, Options& options) {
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
      std::fprintf(stderr, "usage: %s [--pages N] [--repeat N] [--out DIR] [--only LIBRARY]\n", argv[0]);
      return false;
    }
  }
  return true;
}

Result TimeWriter(const std::string& library, const std::string& path, int repeat,
                  const std::function<std::string(const std::string& path)>& write) {
  Result result;
  result.library = library;
  for (int run = 0; run < repeat; ++run) {
    const auto start = std::chrono::steady_clock::now();
    result.error = write(path);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!result.error.empty()) return result;
    if (run == 0 || took.count() < result.seconds) result.seconds = took.count();
  }
  std::error_code ec;
  result.bytes = std::filesystem::file_size(path, ec);
  result.ok = !ec;
  if (ec) result.error = "no output file";
  return result;
}

std::string FormatTable(const std::vector<Result>& results) {
  char line[256];
  std::snprintf(line, sizeof line, "%-18s %10s %12s %10s %10s\n", "library", "seconds", "bytes",
                "time x", "size x");
  std::string table = line;
  const Result* base = results.empty() || !results.front().ok ? nullptr : &results.front();
  for (const Result& r : results) {
    if (!r.ok) {
      table += r.library + ": failed: " + r.error + "\n";
      continue;
    }
    // Ratios are to the first row; a zero base (a run too fast to time) has none.
    const bool timed = base && base->seconds > 0;
    const bool sized = base && base->bytes > 0;
    std::snprintf(line, sizeof line, "%-18s %10s %12ju %10s %10s\n", r.library.c_str(),
                  Fixed(r.seconds, 3).c_str(), r.bytes,
                  timed ? Fixed(r.seconds / base->seconds, 2).c_str() : "-",
                  sized ? Fixed(double(r.bytes) / double(base->bytes), 2).c_str() : "-");
    table += line;
  }
  return table;
}

}  // namespace bench
