// Plays job files through `printjob` in an automated run: the driver and its library set
// come from a private copy of the product folder (links to the build's files), so the
// job log and settings of a run stay in the benchmark's own folder.
#pragma once
#include <map>
#include <string>

namespace bench {

class PrintJobRunner {
 public:
  // `product` is the build's product folder; `work` a folder the runner may fill; `env`
  // variables printjob is given beside the automated run's.
  PrintJobRunner(const std::string& product, const std::string& work,
                 std::map<std::string, std::string> env = {});

  // Empty when the private product folder is ready, else what went wrong.
  const std::string& setup_error() const { return setup_error_; }

  // Plays `job` so that the driver writes `pdf` (a path ending in ".pdf"); an empty
  // string when the job succeeded and reported its PDF written, else what failed. The
  // runner waits for printjob without waking, so that its own processor time and its
  // share of the cores stay out of printjob's figures; printjob's heap is set as the
  // comparison's (HeapTunables; glibc's defaults, or the caller's GLIBC_TUNABLES, when
  // that is empty).
  std::string Play(const std::string& job, const std::string& pdf) const;
  // Plays as Play, reading printjob's resident memory every 2 ms while it runs, which
  // costs time: for an untimed run.
  std::string PlayWatchingMemory(const std::string& job, const std::string& pdf) const;
  // The largest resident memory of a watched `printjob` run so far, in kilobytes.
  long peak_kilobytes() const { return peak_kilobytes_; }

 private:
  std::string Play(const std::string& job, const std::string& pdf, bool watch_memory) const;

  std::string product_, work_, setup_error_;
  std::map<std::string, std::string> env_;
  mutable long peak_kilobytes_ = 0;
};

// The folder this program was started from.
std::string ProgramFolder();

}  // namespace bench
