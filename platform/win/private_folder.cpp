// Private folders of a process in a shared temporary folder, the sweep of those whose
// process is gone, and the test that an installed file is changed by nobody else.
#include "win/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace win {
namespace {

constexpr size_t kUniqueLength = 6;  // the characters mkdtemp puts in

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the descriptor holds the entry that `name` (in dir_fd) names now.
bool StillNamed(int fd, int dir_fd, const char* name) {
  struct stat held {}, named {};
  return fstat(fd, &held) == 0 && fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named);
}

// Removes the entries of the held folder that are not folders and that `removable` names
// (all when it is null): the folder is this user's and closed to others.
void RemoveFilesIn(int fd, bool (*removable)(std::string_view)) {
  const int listing = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
  if (!dir) {
    if (listing >= 0) close(listing);
    return;
  }
  const uid_t user = geteuid();
  while (const dirent* entry = readdir(dir)) {
    struct stat st {};
    if ((removable && !removable(entry->d_name)) || fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISDIR(st.st_mode) || st.st_uid != user)
      continue;
    unlinkat(fd, entry->d_name, 0);
  }
  closedir(dir);
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

bool PrivateFolder::Make(const std::string& base, std::string_view prefix) noexcept {
  try {
    Close(false);
    const std::string folder = WithSlash(base);
    const int base_fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (base_fd < 0) return false;
    std::string name = std::string(prefix) + std::string(kUniqueLength, 'X');
    std::string made = folder + name;
    if (!mkdtemp(made.data())) {
      const int error = errno;
      close(base_fd);
      errno = error;
      return false;
    }
    name = made.substr(folder.size());
    // Opened by its name in the folder the name was made in, never through a link, and
    // taken only while that name still holds the folder mkdtemp made for this process.
    const int fd = openat(base_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0 ||
        flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (fd >= 0) close(fd);
      close(base_fd);
      errno = EACCES;
      return false;
    }
    fd_ = fd;
    base_fd_ = base_fd;
    name_ = name;
    base_ = base;
    // Where /proc shows the descriptor, every later use goes through it; elsewhere only
    // the path as made is left.
    const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd);
    struct stat shown {};
    path_ = stat(by_descriptor.c_str(), &shown) == 0 && SameFile(shown, st) ? by_descriptor + "/" : made + "/";
    return true;
  } catch (...) {
    Close(false);
    errno = ENOMEM;
    return false;
  }
}

void PrivateFolder::Close(bool remove_files) noexcept {
  if (fd_ < 0) return;
  if (remove_files) RemoveFilesIn(fd_, nullptr);
  if (StillNamed(fd_, base_fd_, name_.c_str())) unlinkat(base_fd_, name_.c_str(), AT_REMOVEDIR);
  close(fd_);
  close(base_fd_);
  fd_ = base_fd_ = -1;
  name_.clear();
  path_.clear();
  base_.clear();
}

void RemoveAbandonedPrivateFolders(const std::string& base, std::string_view prefix,
                                   bool (*removable)(std::string_view name)) noexcept {
  DIR* dir = opendir(base.c_str());
  if (!dir) return;
  const int dir_fd = dirfd(dir);
  const uid_t user = geteuid();
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + kUniqueLength || name.substr(0, prefix.size()) != prefix) continue;
    const int fd = openat(dir_fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A live owner holds the lock for as long as it runs; only this user's closed folders go.
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == user && (st.st_mode & 077) == 0 &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, dir_fd, entry->d_name)) {
      RemoveFilesIn(fd, removable);
      if (StillNamed(fd, dir_fd, entry->d_name)) unlinkat(dir_fd, entry->d_name, AT_REMOVEDIR);
    }
    close(fd);
  }
  closedir(dir);
}

std::string WhyOthersMayChange(const std::string& path) noexcept {
  try {
    char* resolved = realpath(detail::PosixPath(path).c_str(), nullptr);
    if (!resolved) return path + ": " + std::strerror(errno);
    std::string at = resolved;
    std::free(resolved);
    const uid_t user = geteuid();
    for (bool entry = true;; entry = false) {
      struct stat st {};
      if (stat(at.c_str(), &st) != 0) return at + ": " + std::strerror(errno);
      if (st.st_uid != user && st.st_uid != 0) return at + " belongs to another user";
      if ((st.st_mode & (S_IWGRP | S_IWOTH)) && (entry || !(st.st_mode & S_ISVTX)))
        return at + " may be written by other users";
      if (at == "/") return "";
      const size_t slash = at.find_last_of('/');
      at = slash == 0 ? "/" : at.substr(0, slash);
    }
  } catch (...) {
    return "out of memory";
  }
}

}  // namespace win
