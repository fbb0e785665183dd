// One comparison run: the command line shared by the comparison benchmarks, the timing
// of each library writing the same pages, and the table that sets them side by side.
//
// The libraries are timed in rounds, each round running every library once in an order
// turned by one place from the round before (A B C, B C A, C A B, ...), so that a change
// of load or a library's place in the run weighs on all of them alike. The processor-time
// ratio is that of each library's least disturbed round. The process keeps every processor
// it was given (docforge compresses page content on worker threads), and every library
// writes in the same heap. By default that is a steady heap: glibc's malloc set once for
// the whole process (and for printjob) so that no library gives its heap back to the
// kernel and faults it in again, a cost that grows with the load and with other
// processes' memory traffic rather than with the library's work. With --default-heap it is
// glibc's own, which is what an ordinary program runs on, that cost included.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Options {
  int pages = 0;
  int repeat = 9;        // rounds of timing, each library once a round, after one untimed round
  std::string out_dir;   // where the PDFs stay; empty: a scratch folder removed at the end
  std::string only;      // one library to run alone, so a whole process times it; empty: all
  bool default_heap = false;  // glibc's malloc as an ordinary program has it, not the steady heap
  bool Runs(const std::string& library) const { return only.empty() || only == library; }
};

// Reads --pages N, --repeat N (the rounds `options` holds unless given), --out DIR,
// --only LIBRARY and --default-heap; false (after
// printing the usage, with `own_options`, the program's own, before the shared ones) on a
// bad command line. On success it sets the steady heap (HeapTunables) unless
// --default-heap is given, and prints the machine's load average, the number of
// processors the run may use and the heap settings, so that every figure carries the
// conditions it was measured in.
bool ParseOptions(int argc, char** argv, int default_pages, Options& options, const char* own_options = "");

// The machine's load average as /proc/loadavg gives it (1, 5 and 15 minutes, runnable
// and all threads, last pid); "unknown" when it cannot be read.
std::string LoadAverage();

// The glibc malloc tunables every library in a comparison writes under, in the form of
// GLIBC_TUNABLES, for processes the comparison starts; empty with --default-heap.
std::string HeapTunables();

// One timed run: wall time, and the processor time (user and system) of this process and
// of the children it reaped during the run.
struct Sample {
  double seconds = 0;
  double cpu_seconds = 0;
  double system_seconds = 0;
};

struct Result {
  std::string library;
  std::vector<Sample> rounds;  // one a round, in round order
  double seconds = 0;          // median wall time of the rounds
  double cpu_seconds = 0;      // median processor time of the rounds
  double system_seconds = 0;   // median system (kernel) part of it
  double least_cpu_seconds = 0;  // the least processor time of a round
  std::uintmax_t bytes = 0;
  bool ok = false;
  std::string error;
};

// Writes `path`; an empty string on success, else what failed.
using Writer = std::function<std::string(const std::string& path)>;

class Comparison {
 public:
  explicit Comparison(const Options& options) : options_(options) {}

  // Adds a library unless --only names another. `warm_up`, when given, replaces `write`
  // in the untimed first round (for example to watch a process's memory, which costs time).
  void Add(const std::string& library, const std::string& path, Writer write, Writer warm_up = nullptr);
  bool empty() const { return entries_.empty(); }

  // One untimed round, then options.repeat timed rounds in turning order. A library that
  // fails stops being run; its result carries the error.
  std::vector<Result> Run();

 private:
  struct Entry {
    std::string library, path;
    Writer write, warm_up;
  };
  Options options_;
  std::vector<Entry> entries_;
};

// The median of `a`'s time over `b`'s, taken round by round (processor time when `cpu`).
double RoundRatio(const Result& a, const Result& b, bool cpu);
// `a`'s least processor time over `b`'s; 0 when either has none. Other processes only
// ever add to a library's processor time (cache refills after each preemption, memory
// traffic), so each library's least disturbed round comes nearest its idle figure.
double LeastCpuRatio(const Result& a, const Result& b);

// The table: library, median wall, processor and system seconds, the least processor
// time, bytes, and ratios to the first row: the median of the rounds' wall-time ratios,
// the least processor times' ratio, the median and range of the rounds' processor-time
// ratios, and size.
std::string FormatTable(const std::vector<Result>& results);

}  // namespace bench
