// The shell's "open" verb over xdg-open.
#include "win/shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <mutex>

#include "internal.h"
#include "win/files.h"

extern char** environ;

namespace win {
namespace {

constexpr int kOpened = 42;          // any result above 32 is success
constexpr int kFileNotFound = 2;     // the system's "file not found"
constexpr int kNoAssociation = 31;   // no program to open the file with

std::mutex record_mutex;
std::vector<std::string> record;
std::vector<pid_t> children;  // openers not yet reaped

bool ShellOpenEnabled() {
  return detail::EnvOrEmpty("PP_SHELL_OPEN") != "0" && detail::EnvOrEmpty("CI") != "true";
}

// Collects openers that have finished, so none stays behind as a zombie.
void ReapFinished() {
  for (auto it = children.begin(); it != children.end();) {
    int status = 0;
    pid_t done = waitpid(*it, &status, WNOHANG);
    if (done == *it || done < 0) it = children.erase(it);
    else ++it;
  }
}

}  // namespace

int ShellOpen(const char* path) noexcept {
  try {
    std::lock_guard<std::mutex> lock(record_mutex);
    ReapFinished();
    if (!path) return kFileNotFound;
    record.push_back(path);
    if (!PathExists(path)) return kFileNotFound;
    if (!ShellOpenEnabled()) return kOpened;
    // An absolute path, so that a name beginning with '-' cannot read as an option.
    std::string target = std::filesystem::absolute(detail::PosixPath(path)).string();
    char program[] = "xdg-open";
    char* argv[] = {program, target.data(), nullptr};
    // The opener starts with the system's own handling of the signals a caller may ignore
    // for itself (a closed pipe, a file-size limit).
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return kNoAssociation;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return kNoAssociation;
    children.push_back(pid);
    return kOpened;
  } catch (...) {
    SetLastError(kErrorNotEnoughMemory);
    return kNoAssociation;
  }
}

std::vector<std::string> ShellOpenRecord() {
  std::lock_guard<std::mutex> lock(record_mutex);
  return record;
}

void ClearShellOpenRecord() noexcept {
  std::lock_guard<std::mutex> lock(record_mutex);
  record.clear();
}

}  // namespace win
