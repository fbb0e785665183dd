#include "temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>

#include "win/files.h"

namespace printbridge {

namespace {

// Each temporary file of a live job carries an exclusive flock on an open description of
// it, which goes with the process however it ends: a file of ours that nobody holds was
// left by a job that was killed.
struct HeldLocks {
  std::mutex mutex;
  std::map<std::string, int> fds;
};

HeldLocks& Held() {
  static HeldLocks* const held = new HeldLocks;  // lives for the process, as its locks do
  return *held;
}

// Past this many files at once the newest go without a lock rather than use up the
// process's descriptors.
constexpr size_t kMaxHeldLocks = 512;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the descriptor holds the file that `name` (in dir_fd) names now.
bool StillNamed(int fd, int dir_fd, const char* name) {
  struct stat held {}, named {};
  return fstat(fd, &held) == 0 && fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named);
}

// Drops the locks of files that are gone or were replaced under their names.
void ForgetRemovedFiles(std::map<std::string, int>& fds) {
  for (auto it = fds.begin(); it != fds.end();) {
    if (StillNamed(it->second, AT_FDCWD, it->first.c_str())) {
      ++it;
      continue;
    }
    close(it->second);
    it = fds.erase(it);
  }
}

// Locks the file just made; false when its name no longer holds it (a sweep took it for
// abandoned before the lock was on).
bool LockNewFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !StillNamed(fd, AT_FDCWD, path.c_str())) {
    close(fd);
    return false;
  }
  HeldLocks& held = Held();
  std::lock_guard<std::mutex> guard(held.mutex);
  if (held.fds.size() >= kMaxHeldLocks) ForgetRemovedFiles(held.fds);
  if (held.fds.size() >= kMaxHeldLocks || !held.fds.emplace(path, fd).second) close(fd);
  return true;
}

// "PD" and one to four upper-case hexadecimal digits, ".tmp": the names MakeTempFileName gives.
bool IsTempFileName(std::string_view name) {
  const std::string_view prefix = "PD", suffix = ".tmp";
  if (name.size() < prefix.size() + 1 + suffix.size() || name.size() > prefix.size() + 4 + suffix.size() ||
      name.substr(0, prefix.size()) != prefix || name.substr(name.size() - suffix.size()) != suffix)
    return false;
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return std::all_of(digits.begin(), digits.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

std::string TempFolder() {
  char folder[260];
  const size_t n = win::GetTempPath(folder, sizeof folder);
  return n == 0 || n >= sizeof folder ? std::string() : std::string(folder, n);
}

}  // namespace

void TempFileSet::Remove(const std::string& path) {
  const auto at = std::find(paths_.begin(), paths_.end(), path);
  if (at == paths_.end()) return;
  RemoveTempFile(path);
  paths_.erase(at);
}

void TempFileSet::RemoveAll() {
  for (const std::string& path : paths_) RemoveTempFile(path);
  paths_.clear();
}

bool MakeTempFileName(std::string& path) {
  const std::string folder = TempFolder();
  if (folder.empty()) return false;
  char name[260];
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (win::GetTempFileName(folder.c_str(), "PD", 0, name, sizeof name) == 0) return false;
    if (LockNewFile(name)) {
      path = name;
      return true;
    }
  }
  return false;
}

void RemoveTempFile(const std::string& path) {
  // Removed before the lock goes, so that no sweep finds it unheld.
  std::remove(path.c_str());
  HeldLocks& held = Held();
  std::lock_guard<std::mutex> guard(held.mutex);
  const auto at = held.fds.find(path);
  if (at == held.fds.end()) return;
  close(at->second);
  held.fds.erase(at);
}

void RemoveAbandonedTempFiles() {
  const std::string folder = TempFolder();
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (!dir) return;
  const int dir_fd = dirfd(dir);
  const uid_t user = geteuid();
  while (const dirent* entry = readdir(dir)) {
    if (!IsTempFileName(entry->d_name)) continue;
    // Opened without following a link; a lock nobody holds marks the writer as gone.
    const int fd = openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == user && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        StillNamed(fd, dir_fd, entry->d_name))
      unlinkat(dir_fd, entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

}  // namespace printbridge
