#include "temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "win/files.h"

namespace printbridge {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the descriptor holds the entry that `name` (in dir_fd) names now.
bool StillNamed(int fd, int dir_fd, const char* name) {
  struct stat held {}, named {};
  return fstat(fd, &held) == 0 && fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named);
}

constexpr std::string_view kFolderPrefix = "printbridge-";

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

// "printbridge-" and the six characters mkdtemp puts in.
bool IsJobFolderName(std::string_view name) {
  return name.size() == kFolderPrefix.size() + 6 && name.substr(0, kFolderPrefix.size()) == kFolderPrefix;
}

// The process's own folder for its temporary files inside the temporary folder. Made by
// mkdtemp, so no other user can make or take a name in it; an exclusive flock on the
// folder, held for as long as the process lives, tells a sweep that its owner still runs.
class JobFolder {
 public:
  ~JobFolder() { Drop(); }
  // The folder inside `base` (made when missing), with a trailing '/'; empty when none can be made.
  std::string In(const std::string& base) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (fd_ >= 0 && base == base_) return path_;
    Drop();
    std::string name = base + std::string(kFolderPrefix) + "XXXXXX";
    if (!mkdtemp(name.data())) return "";
    const int fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (fd >= 0) close(fd);
      rmdir(name.c_str());
      return "";
    }
    fd_ = fd;
    base_ = base;
    path_ = name + "/";
    return path_;
  }

 private:
  // Leaves the folder when its files are gone; one still holding files is swept later.
  void Drop() {
    if (fd_ < 0) return;
    rmdir(path_.c_str());
    close(fd_);
    fd_ = -1;
    base_.clear();
    path_.clear();
  }
  std::mutex mutex_;
  int fd_ = -1;
  std::string base_, path_;
};

JobFolder& OwnFolder() {
  static JobFolder folder;
  return folder;
}

// Whether nobody holds the file or folder opened as `fd` (named `name` in dir_fd) and it is
// this user's own of the kind asked: left by a job that is gone.
bool Abandoned(int fd, int dir_fd, const char* name, bool folder) {
  struct stat st {};
  return fstat(fd, &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) && st.st_uid == geteuid() &&
         flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, dir_fd, name);
}

// Removes a killed job's folder: its temporary files, then the folder when that leaves it empty.
void RemoveAbandonedFolder(int dir_fd, const char* name) {
  const int fd = openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  if (!Abandoned(fd, dir_fd, name, true)) {
    close(fd);
    return;
  }
  const int listing = dup(fd);
  if (DIR* dir = listing < 0 ? nullptr : fdopendir(listing)) {
    while (const dirent* entry = readdir(dir)) {
      if (!IsTempFileName(entry->d_name)) continue;
      struct stat st {};
      if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
        unlinkat(fd, entry->d_name, 0);
    }
    closedir(dir);
  } else if (listing >= 0) {
    close(listing);
  }
  if (StillNamed(fd, dir_fd, name)) unlinkat(dir_fd, name, AT_REMOVEDIR);
  close(fd);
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
  const std::string base = TempFolder();
  const std::string folder = base.empty() ? std::string() : OwnFolder().In(base);
  if (folder.empty()) return false;
  char name[4096];
  if (win::GetTempFileName(folder.c_str(), "PD", 0, name, sizeof name) == 0) return false;
  path = name;
  return true;
}

void RemoveTempFile(const std::string& path) { std::remove(path.c_str()); }

void RemoveAbandonedTempFiles() {
  const std::string folder = TempFolder();
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (!dir) return;
  const int dir_fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (IsJobFolderName(entry->d_name)) {
      RemoveAbandonedFolder(dir_fd, entry->d_name);
      continue;
    }
    // Files an earlier version left loose in the temporary folder, each locked by its job.
    if (!IsTempFileName(entry->d_name)) continue;
    const int fd = openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (Abandoned(fd, dir_fd, entry->d_name, false)) unlinkat(dir_fd, entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

}  // namespace printbridge
