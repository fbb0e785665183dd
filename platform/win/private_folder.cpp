// Private folders of a process in a shared temporary folder, the sweep of those whose
// process is gone, and the test that an installed file is changed by nobody else.
#include "win/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "internal.h"

namespace win {
namespace {

constexpr size_t kUniqueLength = 6;  // the characters mkdtemp puts in

using detail::SameFile;

// True when the descriptor holds the entry that `name` (in dir_fd) names now.
bool StillNamed(int fd, int dir_fd, const char* name) {
  struct stat held {}, named {};
  return fstat(fd, &held) == 0 && fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named);
}

// The names in the held folder, "." and ".." left out; false when it cannot be listed.
bool ListFolder(int fd, std::vector<std::string>& names) {
  const int listing = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
  if (!dir) {
    const int error = errno;
    if (listing >= 0) close(listing);
    errno = error;
    return false;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(dir);
  return true;
}

// The mark's text for the folder held: its own device and inode, which no other folder has.
// Written into `text` without allocating, as a folder is also closed when memory has run
// out; empty when the folder cannot be looked at.
struct MarkText {
  explicit MarkText(int fd) {
    struct stat st {};
    const int n = fstat(fd, &st) == 0 ? std::snprintf(text, sizeof text, "%llu:%llu\n",
                                                       static_cast<unsigned long long>(st.st_dev),
                                                       static_cast<unsigned long long>(st.st_ino))
                                      : 0;
    size = n > 0 && size_t(n) < sizeof text ? size_t(n) : 0;
  }
  std::string_view view() const { return {text, size}; }

  char text[48] = {};
  size_t size = 0;
};

// Whether the held folder bears the mark its maker wrote at its birth: this user's own
// regular file of one name, whose text names this very folder. Nobody else can write in
// such a folder, so a folder of the user's renamed to a private folder's name never has it.
bool BearsMark(int fd) {
  const int mark = openat(fd, PrivateFolder::kMark, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (mark < 0) return false;
  struct stat st {};
  char text[64] = {};
  const bool regular = fstat(mark, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
  const ssize_t n = regular ? read(mark, text, sizeof text - 1) : -1;
  close(mark);
  return n > 0 && std::string_view(text, size_t(n)) == MarkText(fd).view();
}

// Removes the regular files of this user in the held folder that `removable` names, then
// the mark and the folder when nothing else is left in it and its name in dir_fd still
// holds it. The folder is this user's and closed to others.
// It reads the folder through the descriptor held and a buffer of its own, as it runs when
// a folder is closed, also after memory or descriptors have run out; a folder that cannot
// be read keeps its mark, and a later sweep removes it.
void RemoveMadeFiles(int fd, int dir_fd, const char* name, bool (*removable)(std::string_view)) noexcept {
  const uid_t user = geteuid();
  size_t left = 0;
  bool listed = lseek(fd, 0, SEEK_SET) == 0;
  alignas(dirent64) char entries[4096];
  // Linux lists the entries not yet read whatever was removed before them.
  for (ssize_t n; listed && (n = getdents64(fd, entries, sizeof entries)) != 0;) {
    if (n < 0) {
      listed = false;
      break;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      const std::string_view named = entry->d_name;
      struct stat st {};
      if (named == "." || named == ".." || named == PrivateFolder::kMark) continue;
      if (removable && removable(named) && fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(st.st_mode) && st.st_uid == user && unlinkat(fd, entry->d_name, 0) == 0)
        continue;
      ++left;
    }
  }
  // A folder still holding anything else keeps its mark, so a later sweep still knows it.
  // Linux removes a folder by its name alone: the name is checked to hold this folder right
  // before, with nothing else between, so that the owner of a sticky dir_fd has the least
  // time to put an empty folder of this user's there (one they may remove themselves).
  if (listed && left == 0 && (unlinkat(fd, PrivateFolder::kMark, 0) == 0 || errno == ENOENT) &&
      StillNamed(fd, dir_fd, name))
    unlinkat(dir_fd, name, AT_REMOVEDIR);
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// Whether a user other than this one and root may rename what this user makes in the
// folder: its owner, or anybody who may write it when it is not sticky.
bool OthersMayRenameIn(const struct stat& folder) {
  const uid_t user = geteuid();
  return (folder.st_uid != user && folder.st_uid != 0) ||
         ((folder.st_mode & (S_IWGRP | S_IWOTH)) && !(folder.st_mode & S_ISVTX));
}

// Whether the folder held was born at or after `before`, as the file system tells.
// Unknown where it keeps no birth time.
enum class Born { kAfter, kBefore, kUnknown };
Born BornSince(int fd, const struct timespec& before) {
  struct statx sx {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME)) return Born::kUnknown;
  const bool after = sx.stx_btime.tv_sec > before.tv_sec ||
                     (sx.stx_btime.tv_sec == before.tv_sec && sx.stx_btime.tv_nsec >= uint32_t(before.tv_nsec));
  return after ? Born::kAfter : Born::kBefore;
}

std::string NoBirthTimes(const std::string& base) {
  return base + " is another user's, and its file system keeps no birth times to tell the folder made there from "
                "one of yours put in its place";
}

}  // namespace

bool PrivateFolder::Make(const std::string& base, std::string_view prefix) noexcept {
  // A user who may rename in `base` can move each folder away between its making and its
  // opening; every try makes a new name, and only a folder so replaced (EEXIST) is tried
  // again.
  constexpr int kTries = 8;
  for (int tries = 1;; ++tries)
    if (MakeOnce(base, prefix) || errno != EEXIST || tries == kTries) return held();
}

bool PrivateFolder::MakeOnce(const std::string& base, std::string_view prefix) noexcept {
  try {
    Close(nullptr);
    why_.clear();
    const std::string folder = WithSlash(base);
    auto fail = [&](int error, std::string why) {
      why_ = std::move(why);
      errno = error;
      return false;
    };
    const int base_fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat base_st {};
    if (base_fd < 0 || fstat(base_fd, &base_st) != 0) {
      const int error = errno;
      if (base_fd >= 0) close(base_fd);
      return fail(error, base + ": " + std::strerror(error));
    }
    // From here the folder is held: its descriptors go on every path out.
    base_fd_ = base_fd;
    base_ = base;
    const bool others_rename = OthersMayRenameIn(base_st);
    // The clock the file system stamps births with, read before the folder is made.
    struct timespec before {};
    clock_gettime(CLOCK_REALTIME_COARSE, &before);
    // A file system that keeps no birth times (as the base folder shows) could not tell the
    // folder made from one of the user's put in its place: refused before anything is made.
    if (others_rename && BornSince(base_fd, before) == Born::kUnknown) {
      Close(nullptr);
      return fail(ENOTSUP, NoBirthTimes(base));
    }
    std::string made = folder + std::string(prefix) + std::string(kUniqueLength, 'X');
    if (!mkdtemp(made.data())) {
      const int error = errno;
      Close(nullptr);
      return fail(error, base + ": " + std::strerror(error));
    }
    const std::string name = made.substr(folder.size());
    auto replaced = [&] {
      return fail(EEXIST, "the folder made at " + made + " was replaced before it could be held");
    };
    // Opened by its name in the folder the name was made in, never through a link, and
    // taken only when it is provably the folder mkdtemp made: this user's, mode 700, empty,
    // not locked by a live process, and (where another user may rename in the folder and
    // so put a folder of this user's at the name) born after the clock was read.
    const int fd = openat(base_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      // Nothing at the name, or a link or a file there: the folder made was moved away.
      if (error == ENOENT || error == ELOOP || error == ENOTDIR) {
        Close(nullptr);
        return replaced();
      }
      // Made but not held (no descriptor left, no memory): it goes now, as no later sweep
      // would know it without its mark; removing a folder takes only an empty one.
      unlinkat(base_fd, name.c_str(), AT_REMOVEDIR);
      Close(nullptr);
      return fail(error, made + ": " + std::strerror(error));
    }
    struct stat st {};
    std::vector<std::string> inside;
    const bool ours = fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 07777) == 0700;
    const bool listed = ours && ListFolder(fd, inside);
    if (ours && !listed) {
      // The folder made could not be looked into (no descriptor left for the listing): the
      // system's reason is told, and the folder goes while it is still the one made, empty.
      const int error = errno ? errno : EIO;
      if (StillNamed(fd, base_fd, name.c_str())) unlinkat(base_fd, name.c_str(), AT_REMOVEDIR);
      close(fd);
      Close(nullptr);
      return fail(error, made + ": " + std::strerror(error));
    }
    const bool fresh = listed && inside.empty() && flock(fd, LOCK_EX | LOCK_NB) == 0;
    const Born born = others_rename ? BornSince(fd, before) : Born::kAfter;
    if (!fresh || born == Born::kBefore) {
      close(fd);
      Close(nullptr);
      return replaced();
    }
    if (born == Born::kUnknown) {
      close(fd);
      Close(nullptr);
      return fail(ENOTSUP, NoBirthTimes(base));
    }
    fd_ = fd;
    name_ = name;
    // Where /proc shows the descriptor, every later use goes through it. Elsewhere only the
    // path as made is left, which serves only where no other user may rename in the folder.
    const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd);
    struct stat shown {};
    if (stat(by_descriptor.c_str(), &shown) == 0 && SameFile(shown, st)) {
      path_ = by_descriptor + "/";
    } else if (others_rename) {
      Close(nullptr);
      return fail(ENOTSUP, "/proc is not mounted, and without it the folder made in " + base +
                               " could be reached only by a name another user may change");
    } else {
      path_ = made + "/";
    }
    // The mark of its birth, by which a sweep after a kill knows the folder for this program's.
    const MarkText marked_text(fd);
    const std::string_view mark = marked_text.view();
    const int mark_fd = openat(fd, kMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool marked = mark_fd >= 0 && !mark.empty() && write(mark_fd, mark.data(), mark.size()) == ssize_t(mark.size());
    int error = errno;
    if (mark_fd >= 0 && close(mark_fd) != 0 && marked) {
      marked = false;
      error = errno;
    }
    if (!marked) {
      Close(nullptr);
      return fail(error, made + ": " + std::strerror(error));
    }
    return true;
  } catch (...) {
    Close(nullptr);
    errno = ENOMEM;
    why_ = "out of memory";
    return false;
  }
}

void PrivateFolder::Close(bool (*removable)(std::string_view name)) noexcept {
  if (fd_ >= 0) {
    RemoveMadeFiles(fd_, base_fd_, name_.c_str(), removable);
    close(fd_);
  }
  if (base_fd_ >= 0) close(base_fd_);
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
    // A live owner holds the lock for as long as it runs; only this user's closed folders
    // that bear the mark of their birth go, never one that merely has the name and mode.
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == user && (st.st_mode & 077) == 0 &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, dir_fd, entry->d_name) && BearsMark(fd))
      RemoveMadeFiles(fd, dir_fd, entry->d_name, removable);
    close(fd);
  }
  closedir(dir);
}

std::string TrustedPath(const std::string& path, std::string* why) noexcept {
  try {
    char* resolved = realpath(detail::PosixPath(path).c_str(), nullptr);
    if (!resolved) {
      if (why) *why = path + ": " + std::strerror(errno);
      return "";
    }
    const std::string found = resolved;
    std::free(resolved);
    std::string at = found;
    const uid_t user = geteuid();
    for (bool entry = true;; entry = false) {
      struct stat st {};
      std::string fault;
      if (lstat(at.c_str(), &st) != 0) fault = at + ": " + std::strerror(errno);
      else if (S_ISLNK(st.st_mode)) fault = at + " was changed into a link meanwhile";
      else if (st.st_uid != user && st.st_uid != 0) fault = at + " belongs to another user";
      else if ((st.st_mode & (S_IWGRP | S_IWOTH)) && (entry || !(st.st_mode & S_ISVTX)))
        fault = at + " may be written by other users";
      if (!fault.empty()) {
        if (why) *why = fault;
        return "";
      }
      if (at == "/") return found;
      const size_t slash = at.find_last_of('/');
      at = slash == 0 ? "/" : at.substr(0, slash);
    }
  } catch (...) {
    if (why) *why = "out of memory";
    return "";
  }
}

std::string WhyOthersMayChange(const std::string& path) noexcept {
  std::string why;
  return TrustedPath(path, &why).empty() ? why : "";
}

}  // namespace win
