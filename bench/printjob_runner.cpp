#include "printjob_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "comparison.h"

extern char** environ;

namespace bench {

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// VmHWM of a running process, in kilobytes; 0 when it cannot be read.
long HighWaterKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Runs argv with this process's environment changed by `overrides`, its output into
// `output`; the exit status, or -1 when it could not run or ended by a signal. With
// `peak_kilobytes`, the child's peak resident memory in kilobytes goes there.
int Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& overrides,
        const std::string& output, long* peak_kilobytes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!overrides.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
  }
  for (const auto& [key, value] : overrides) env.push_back(key + "=" + value);
  std::vector<char*> env_ptrs, arg_ptrs;
  for (std::string& e : env) env_ptrs.push_back(e.data());
  env_ptrs.push_back(nullptr);
  std::vector<std::string> args = argv;
  for (std::string& a : args) arg_ptrs.push_back(a.data());
  arg_ptrs.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, arg_ptrs[0], &actions, nullptr, arg_ptrs.data(), env_ptrs.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  for (;;) {
    // The child's own high-water mark, read while it runs: the rusage of a reaped child
    // also counts this process's memory, which the child shared until its exec.
    if (peak_kilobytes) *peak_kilobytes = std::max(*peak_kilobytes, HighWaterKilobytes(pid));
    const pid_t done = waitpid(pid, &status, peak_kilobytes ? WNOHANG : 0);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (peak_kilobytes) usleep(2000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string ProgramFolder() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

PrintJobRunner::PrintJobRunner(const std::string& product, const std::string& work,
                               std::map<std::string, std::string> env)
    : product_(work + "/product"), work_(work), env_(std::move(env)) {
  std::error_code ec;
  fs::create_directories(product_ + "/log", ec);
  fs::create_directories(work_ + "/printjob", ec);
  for (const auto& entry : fs::directory_iterator(product, ec)) {
    const std::string name = entry.path().filename().string();
    if (name == "log") continue;
    fs::create_symlink(entry.path(), product_ + "/" + name, ec);
    if (ec) {
      setup_error_ = "cannot link " + entry.path().string() + ": " + ec.message();
      return;
    }
  }
  if (ec) setup_error_ = "cannot read " + product + ": " + ec.message();
  else if (!fs::exists(product_ + "/printjob")) setup_error_ = "no printjob in " + product;
}

std::string PrintJobRunner::Play(const std::string& job, const std::string& pdf) const {
  return Play(job, pdf, false);
}

std::string PrintJobRunner::PlayWatchingMemory(const std::string& job, const std::string& pdf) const {
  return Play(job, pdf, true);
}

std::string PrintJobRunner::Play(const std::string& job, const std::string& pdf, bool watch_memory) const {
  if (!setup_error_.empty()) return setup_error_;
  const std::string ini = work_ + "/auto.ini", output = work_ + "/printjob.out";
  std::error_code ec;
  fs::remove(pdf, ec);
  fs::remove(ini, ec);
  // The automated run names the output <PDF_FOLDER>.pdf and answers in the INI file; the
  // heap settings follow any the caller gave, so that they are the ones in force.
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  std::map<std::string, std::string> env = {
      {"PDF_AUTO", "1"},
      {"PDF_FOLDER", pdf.substr(0, pdf.size() - 4)},
      {"PDF_COUNT", "0"},
      {"PDF_INI", ini},
      {"PP_REGISTRY_FILE", work_ + "/registry.txt"},
      {"PP_SHELL_OPEN", "0"}};
  if (!HeapTunables().empty())
    env["GLIBC_TUNABLES"] = (tunables && *tunables ? std::string(tunables) + ":" : std::string()) + HeapTunables();
  env.insert(env_.begin(), env_.end());
  const int status = Run({product_ + "/printjob", "--product", product_, "--work", work_ + "/printjob", job},
                         env, output, watch_memory ? &peak_kilobytes_ : nullptr);
  const std::string answer = ReadFile(ini);
  if (status != 0 || answer.find("ErrCode=5004") == std::string::npos || !fs::exists(pdf)) {
    std::string out = ReadFile(output);
    if (out.size() > 2000) out = "..." + out.substr(out.size() - 2000);
    return "printjob exit status " + std::to_string(status) + "\n" + answer + out;
  }
  return {};
}

}  // namespace bench
