// One comparison run: the command line shared by the comparison benchmarks, the timing
// of each library writing the same pages, and the table that sets them side by side.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Options {
  int pages = 0;
  int repeat = 1;        // each library writes this many times; the fastest run counts
  std::string out_dir;   // where the PDFs stay; empty: a scratch folder removed at the end
  std::string only;      // one library to run alone, so a whole process times it; empty: all
  bool Runs(const std::string& library) const { return only.empty() || only == library; }
};

// Reads --pages N, --repeat N, --out DIR and --only LIBRARY; false (after printing the usage,
// with `own_options`, the program's own, before the shared ones) on a bad command line. On
// success it prints the machine's load average, so that every figure carries the load it
// was measured at.
bool ParseOptions(int argc, char** argv, int default_pages, Options& options, const char* own_options = "");

struct Result {
  std::string library;
  double seconds = 0;      // wall time of the fastest run
  double cpu_seconds = 0;  // processor time (user and system, this process and its children) of that run
  std::uintmax_t bytes = 0;
  bool ok = false;
  std::string error;
};

// Writes `path` through `write` options.repeat times and keeps the fastest run; `write`
// returns an empty string on success, else what failed. On a loaded machine the processor
// time stays near its idle figure where the wall time grows.
Result TimeWriter(const std::string& library, const std::string& path, int repeat,
                  const std::function<std::string(const std::string& path)>& write);

// The table: library, wall and processor seconds, bytes, and each as a ratio to the first row.
std::string FormatTable(const std::vector<Result>& results);

}  // namespace bench
