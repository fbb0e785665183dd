// Private folders of a process in a shared temporary folder, the sweep of those whose
// process is gone, and the test that an installed file is changed by nobody else.
#include "win/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <linux/magic.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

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

// The folder an entry of `path` lies in, by name.
std::string ParentOf(const std::string& entry) {
  const size_t slash = entry.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : entry.substr(0, slash);
}

// Why the rules refuse `path`, looked at entry by entry by name: a link on the way or at
// its end, or the file itself; empty when they do not. `follow_last` says whether the path
// ends in a link that may be followed.
std::string RefusalByName(const std::string& path, EntryUse use, bool* follow_last) {
  *follow_last = false;
  for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const bool last = at == std::string::npos;
    const std::string entry = last ? path : path.substr(0, at);
    struct stat st {}, folder {};
    const bool judged = !entry.empty() && lstat(entry.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || last);
    if (judged && stat(ParentOf(entry).c_str(), &folder) == 0) {
      std::string refused = WhyEntryRefused(entry, folder, st, S_ISLNK(st.st_mode) ? EntryUse::kFollow : use);
      if (!refused.empty()) return refused;
    }
    if (last) {
      *follow_last = judged && S_ISLNK(st.st_mode);
      return "";
    }
  }
}

// Why the file reached (as stat gives it) is refused: no regular file, or, to be written,
// another user's.
std::string RefusalOfFile(const std::string& path, const struct stat& st, bool writing) {
  if (!S_ISREG(st.st_mode)) return path + " is " + KindOfEntry(st.st_mode) + ", not a file";
  if (writing && st.st_uid != geteuid())
    return path + " is another user's file (" + OwnerAndMode(st) + "), which this user never writes; choose a name of your own";
  return "";
}

// The rules applied once more to the file opened, in the folder it is in now (as /proc
// names it; else the path's own folder when no link was followed): a file put at the
// name after the look, or reached at a link's end, is judged as what it is.
std::string WhyOpenedFileRefused(const std::string& path, int fd, const struct stat& st, EntryUse use,
                                 bool followed) {
  if (st.st_uid == geteuid() || st.st_uid == 0) return "";
  std::string where(4096, '\0');
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), where.data(), where.size());
  if (n > 0 && size_t(n) < where.size() && where[0] == '/') where.resize(size_t(n));
  else if (!followed) where = path;
  else return path + " is another user's file (" + OwnerAndMode(st) + ") at a link's end, whose folder is not known";
  struct stat folder {};
  if (stat(ParentOf(where).c_str(), &folder) != 0) return path + ": " + std::strerror(errno);
  return WhyEntryRefused(path, folder, st, use);
}

// A descriptor held alone, closed when its holder ends.
class HeldFd {
 public:
  HeldFd() = default;
  explicit HeldFd(int fd) : fd_(fd) {}
  HeldFd(const HeldFd&) = delete;
  HeldFd& operator=(const HeldFd&) = delete;
  HeldFd& operator=(HeldFd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) close(fd_);
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  ~HeldFd() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }
  // The descriptor, no longer closed here.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Where a walked path ends: the folder of its last entry, held, that entry's name in it and
// its path as walked (for messages); `magic` when the entry is one of /proc's links to a
// descriptor of this process, which is opened by following it.
struct WalkedPath {
  HeldFd folder;
  std::string name, shown;
  bool magic = false;
};

bool OnProc(int folder_fd) {
  struct statfs fs {};
  return fstatfs(folder_fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// Walks `path` a component at a time from "/" or ".", each folder held (O_PATH) and reached
// from the one before, never by its name again, so a link or folder another user puts on
// the way meanwhile is never taken: a link is followed only as MayFollowLink allows, its
// text walked in turn (a link of /proc to this process's own descriptor by the kernel, as it
// names a descriptor, not a path). Ends at the folder of the last entry, which is judged by
// the caller as it opens it (a link at the end is followed as any other). Empty when the
// walk ends there; else why, with errno set.
std::string WalkToLastEntry(const std::string& path, WalkedPath* out) {
  constexpr int kMaxLinkHops = 40;
  auto fail = [&](int error, std::string text) {
    errno = error;
    return text;
  };
  if (path.empty()) return fail(ENOENT, path + ": " + std::strerror(ENOENT));
  std::vector<std::string> pending;
  PushPathComponents(path, &pending);
  if (pending.empty()) pending.push_back(".");  // "/" itself, opened as the folder it is
  const bool absolute = path.front() == '/';
  HeldFd folder(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::string shown = absolute ? "/" : "";
  for (int hops = 0; folder.fd() >= 0;) {
    const std::string part = pending.back();
    pending.pop_back();
    const std::string entry = shown + part;
    struct stat st {};
    const bool found = fstatat(folder.fd(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found && (errno != ENOENT || !pending.empty())) return fail(errno, path + ": " + std::strerror(errno));
    if (found && S_ISLNK(st.st_mode)) {
      if (std::string refused; !MayFollowLink(folder.fd(), entry, st, &refused))
        return refused.empty() ? fail(errno, path + ": " + std::strerror(errno)) : fail(EACCES, refused);
      if (++hops > kMaxLinkHops) return fail(ELOOP, path + ": " + std::strerror(ELOOP));
      if (OnProc(folder.fd())) {
        if (pending.empty()) {
          out->magic = true;
        } else {
          folder = HeldFd(openat(folder.fd(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
          shown = entry + "/";
          continue;
        }
      } else {
        std::string text(4096, '\0');
        const ssize_t n = readlinkat(folder.fd(), part.c_str(), text.data(), text.size());
        if (n <= 0 || size_t(n) >= text.size()) {
          const int error = n < 0 ? errno : ENAMETOOLONG;
          return fail(error, path + ": " + std::strerror(error));
        }
        text.resize(size_t(n));
        PushPathComponents(text, &pending);
        if (pending.empty() || text.back() == '/') pending.push_back(".");
        if (text.front() == '/') {
          folder = HeldFd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
          shown = "/";
        }
        continue;
      }
    }
    if (pending.empty()) {
      out->folder = std::move(folder);
      out->name = part;
      out->shown = entry;
      return "";
    }
    if (found && !S_ISDIR(st.st_mode)) return fail(ENOTDIR, path + ": " + std::strerror(ENOTDIR));
    folder = HeldFd(openat(folder.fd(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    shown = entry + "/";
  }
  return fail(errno, path + ": " + std::strerror(errno));
}

// What an entry is, without its article: "FIFO", "folder", "file", ...
std::string KindNoun(mode_t mode) {
  const std::string kind = KindOfEntry(mode);
  return kind.substr(kind.find(' ') + 1);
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

bool RefusedInStickyFolder(const struct stat& folder, const struct stat& entry) noexcept {
  const uid_t user = geteuid();
  if (!(folder.st_mode & S_ISVTX) || entry.st_uid == user) return false;
  if (S_ISLNK(entry.st_mode)) return (folder.st_mode & S_IWOTH) && entry.st_uid != folder.st_uid;
  // Root owns the shared folders (/tmp): owning the folder gives it no claim on what others put there.
  return folder.st_uid != user || user == 0;
}

std::string WhyRefusedInStickyFolder(const std::string& path, const struct stat& entry) {
  if (S_ISLNK(entry.st_mode)) return path + " is another user's link in a shared sticky folder";
  return path + " is another user's " + KindNoun(entry.st_mode) + " (" + OwnerAndMode(entry) +
         ") in a sticky folder, where this user may neither replace nor write it; choose a name of your own";
}

std::string WhyEntryRefused(const std::string& path, const struct stat& folder, const struct stat& entry,
                            EntryUse use) {
  const uid_t user = geteuid();
  if (entry.st_uid == user) return "";
  // Root's links and files are followed and read wherever they are (root controls the
  // system anyway); replacing or writing root's file is as the sticky rule and the system allow.
  if (entry.st_uid == 0 && (S_ISLNK(entry.st_mode) || use == EntryUse::kRead)) return "";
  if (S_ISLNK(entry.st_mode)) {
    // Whoever may write a folder may put a file there, but a link of theirs reaches files
    // outside it, the user's own among them: never followed.
    if (RefusedInStickyFolder(folder, entry)) return WhyRefusedInStickyFolder(path, entry);
    return path + " is another user's link (" + NameOfUser(entry.st_uid) + "'s), which this user never follows";
  }
  if (use == EntryUse::kRead && (folder.st_mode & (S_IWGRP | S_IWOTH)))
    return path + " is another user's " + KindNoun(entry.st_mode) + " (" + OwnerAndMode(entry) +
           ") in a folder other users may write in, which this user never reads; choose a file of your own";
  if (use != EntryUse::kFollow && RefusedInStickyFolder(folder, entry)) return WhyRefusedInStickyFolder(path, entry);
  if (use == EntryUse::kWrite)
    return path + " is another user's " + KindNoun(entry.st_mode) + " (" + OwnerAndMode(entry) +
           "), which this user never writes; choose a name of your own";
  return "";
}

bool MayFollowLink(int folder_fd, const std::string& path, const struct stat& link, std::string* why) {
  struct stat folder {};
  if (fstat(folder_fd, &folder) != 0) return false;
  std::string refused = WhyEntryRefused(path, folder, link, EntryUse::kFollow);
  if (refused.empty()) return true;
  if (why) *why = std::move(refused);
  errno = EACCES;
  return false;
}

std::string WhyFileNotWritable(const std::string& path, const struct stat& file) {
  if (file.st_uid != geteuid())
    return path + " is another user's file (" + OwnerAndMode(file) +
           "), which this user may not replace; choose a name of your own";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%03o", unsigned(file.st_mode & 0777));
  return path + " is read-only (mode " + mode + "): make it writable (chmod u+w " + path +
         ") or choose another name";
}

std::string NameOfUser(uid_t user) {
  std::vector<char> buffer(1024);
  passwd entry {}, *found = nullptr;
  // The reentrant lookup: the PDF library asks from many threads at once.
  int error = 0;
  while ((error = getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found)) == ERANGE && buffer.size() < 65536)
    buffer.resize(buffer.size() * 2);
  return error == 0 && found && found->pw_name && found->pw_name[0] ? std::string(found->pw_name) : std::to_string(user);
}

std::string OwnerAndMode(const struct stat& entry) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%03o", unsigned(entry.st_mode & 0777));
  return NameOfUser(entry.st_uid) + "'s, mode " + mode;
}

std::string KindOfEntry(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISLNK(mode)) return "a link";
  return S_ISREG(mode) ? "a file" : "no file";
}

int OpenNamedFile(const std::string& file, int flags, mode_t mode, std::string* why) noexcept {
  return OpenNamedFileWith(file, flags, mode, 0, why);
}

int OpenNamedFileWith(const std::string& file, int flags, mode_t mode, unsigned options, std::string* why) noexcept {
  // Closed on every way out but the file's own, a failed allocation's too.
  int fd = -1;
  try {
    const std::string path = (options & kNameAsGiven) ? file : detail::PosixPath(file);
    // The user's own pipe is taken only for reading, and only as what the descriptor holds.
    const bool own_fifo = (options & kOwnFifo) && (flags & O_ACCMODE) == O_RDONLY && !(flags & O_CREAT);
    const auto refusal_of_file = [&](const struct stat& st, bool writing) {
      return own_fifo && S_ISFIFO(st.st_mode) && st.st_uid == geteuid() ? std::string() : RefusalOfFile(path, st, writing);
    };
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    const EntryUse use = writing ? EntryUse::kWrite : EntryUse::kRead;
    auto refuse = [why](int error, std::string text) {
      if (why) *why = std::move(text);
      errno = error;
      return -1;
    };
    WalkedPath at;
    if (std::string refused = WalkToLastEntry(path, &at); !refused.empty()) return refuse(errno, std::move(refused));
    struct stat st {}, folder {};
    // What is at the name now is judged before it is opened: nothing of another user's that
    // the rules refuse is opened at all.
    if (!at.magic && fstatat(at.folder.fd(), at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        fstat(at.folder.fd(), &folder) == 0) {
      if (std::string refused = WhyEntryRefused(at.shown, folder, st, use); !refused.empty())
        return refuse(EACCES, std::move(refused));
    }
    // Never waiting on a FIFO or device; the file is emptied only once it is known to be one
    // to write. A file made is made here (O_EXCL); one found at the name is taken only as
    // the rules below allow. The name is opened in the folder held, so a link or folder put
    // on the way after the walk changes nothing.
    const int open_flags = (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC | (at.magic ? 0 : O_NOFOLLOW);
    const bool make = (flags & O_CREAT) && !at.magic;
    fd = openat(at.folder.fd(), at.name.c_str(), make ? open_flags | O_EXCL : open_flags, mode);
    if (fd < 0 && make && errno == EEXIST && !(flags & O_EXCL))
      fd = openat(at.folder.fd(), at.name.c_str(), open_flags & ~O_CREAT);
    if (fd < 0) {
      const int error = errno;
      // A FIFO without a reader (ENXIO) or a folder (EISDIR) opened for writing: said as what it is.
      if (fstatat(at.folder.fd(), at.name.c_str(), &st, 0) == 0 && !S_ISREG(st.st_mode)) {
        if (std::string refused = refusal_of_file(st, writing); !refused.empty()) return refuse(error, std::move(refused));
      }
      // A link put at the name after the walk (ELOOP) is no file to take.
      return refuse(error, path + ": " + std::strerror(error));
    }
    int error = 0;
    std::string refused;
    if (fstat(fd, &st) != 0 || fstat(at.folder.fd(), &folder) != 0) {
      error = errno;
    } else if (refused = refusal_of_file(st, writing); !refused.empty()) {
      error = S_ISREG(st.st_mode) ? EACCES : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else if (refused = at.magic ? WhyOpenedFileRefused(path, fd, st, use, true)
                                  : WhyEntryRefused(at.shown, folder, st, use);
               !refused.empty()) {
      error = EACCES;
    } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
               ((flags & O_TRUNC) && ftruncate(fd, 0) != 0)) {
      error = errno;
    }
    if (error == 0) return fd;
    close(fd);
    fd = -1;
    if (refused.empty()) refused = path + ": " + std::strerror(error);
    return refuse(error, std::move(refused));
  } catch (...) {
    if (fd >= 0) close(fd);
    errno = ENOMEM;
    if (why) why->clear();
    return -1;
  }
}

std::FILE* OpenNamedStream(const std::string& path, const char* mode, std::string* why) noexcept {
  if (!mode || !std::strchr("rwa", mode[0])) {
    errno = EINVAL;
    return nullptr;
  }
  const bool update = std::strchr(mode, '+') != nullptr;
  int flags = update ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
  if (mode[0] == 'w') flags |= O_CREAT | O_TRUNC;
  if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
  if (std::strchr(mode, 'x')) flags |= O_EXCL;
  const int fd = OpenNamedFile(path, flags, 0666, why);
  if (fd < 0) return nullptr;
  const char fd_mode[] = {mode[0], update ? '+' : '\0', '\0'};
  std::FILE* stream = fdopen(fd, fd_mode);
  if (!stream) {
    const int error = errno;
    // A file this call made (exclusively) and cannot hand over is not left behind.
    if (flags & O_EXCL) {
      try {
        unlink(detail::PosixPath(path).c_str());
      } catch (...) {
      }
    }
    close(fd);
    errno = error;
    if (why) *why = path + ": " + std::strerror(error);
  }
  return stream;
}

std::string PathOfOpenedFile(int fd, const std::string& path) noexcept {
  try {
    struct stat held {}, named {};
    if (fstat(fd, &held) != 0) return "";
    const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd);
    if (stat(by_descriptor.c_str(), &named) == 0 && SameFile(held, named)) return by_descriptor;
    const std::string native = detail::PosixPath(path);
    if (stat(native.c_str(), &named) == 0 && SameFile(held, named)) return native;
    return "";
  } catch (...) {
    return "";
  }
}

bool ReadOpenedFile(int fd, std::string* text) noexcept {
  try {
    text->clear();
    char chunk[4096];
    for (off_t at = 0;;) {
      const ssize_t n = pread(fd, chunk, sizeof chunk, at);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) return true;
      if (n < 0) {
        const int error = errno;
        text->clear();
        errno = error;
        return false;
      }
      text->append(chunk, size_t(n));
      at += n;
    }
  } catch (...) {
    text->clear();
    errno = ENOMEM;
    return false;
  }
}

bool ReadNamedFile(const std::string& path, std::string* text, std::string* why) noexcept {
  try {
    text->clear();
    const int fd = OpenNamedFile(path, O_RDONLY, 0, why);
    if (fd < 0) return false;
    const bool whole = ReadOpenedFile(fd, text);
    const int error = errno;
    close(fd);
    if (whole) return true;
    if (why) *why = error == ENOMEM ? "out of memory" : path + ": " + std::strerror(error);
    errno = error;
    return false;
  } catch (...) {
    errno = ENOMEM;
    if (why) *why = "out of memory";
    return false;
  }
}

std::string WhyNamedFileRefused(const std::string& file, bool writing) noexcept {
  try {
    const std::string path = detail::PosixPath(file);
    bool follow_last = false;
    std::string refused = RefusalByName(path, writing ? EntryUse::kWrite : EntryUse::kRead, &follow_last);
    struct stat st {};
    if (refused.empty() && stat(path.c_str(), &st) == 0) refused = RefusalOfFile(path, st, writing);
    return refused;
  } catch (...) {
    return "";
  }
}

void PushPathComponents(std::string_view text, std::vector<std::string>* pending) {
  std::vector<std::string> parts;
  for (size_t at = 0; at <= text.size();) {
    const size_t slash = std::min(text.find('/', at), text.size());
    if (slash > at) parts.emplace_back(text.substr(at, slash - at));
    at = slash + 1;
  }
  pending->insert(pending->end(), parts.rbegin(), parts.rend());
}

std::string WhyOthersMayChange(const std::string& path) noexcept {
  std::string why;
  return TrustedPath(path, &why).empty() ? why : "";
}

namespace {

// Makes the folder `path` (mode 700) and those missing above it, each in the folder the
// walk holds; empty when it is there, else why, with errno set. What is found at a name
// is judged by the one who opens it.
std::string MakeMissingFolders(const std::string& path) {
  WalkedPath at;
  std::string refused = WalkToLastEntry(path, &at);
  if (!refused.empty() && errno == ENOENT) {
    const std::string parent = ParentOf(path);
    if (parent == path || parent == "/" || parent == ".") return refused;
    if (std::string above = MakeMissingFolders(parent); !above.empty()) return above;
    refused = WalkToLastEntry(path, &at);
  }
  if (!refused.empty()) return refused;
  if (!at.magic && mkdirat(at.folder.fd(), at.name.c_str(), 0700) != 0 && errno != EEXIST) {
    const int error = errno;
    std::string text = path + ": " + std::strerror(error);
    errno = error;
    return text;
  }
  return "";
}

}  // namespace

int OpenNamedFolder(const std::string& file, bool make, std::string* why) noexcept {
  try {
    const std::string path = detail::PosixPath(file);
    auto refuse = [why](int error, std::string text) {
      if (why) *why = std::move(text);
      errno = error;
      return -1;
    };
    if (make) {
      if (std::string refused = MakeMissingFolders(path); !refused.empty()) return refuse(errno, std::move(refused));
    }
    WalkedPath at;
    if (std::string refused = WalkToLastEntry(path, &at); !refused.empty()) return refuse(errno, std::move(refused));
    HeldFd folder(openat(at.folder.fd(), at.name.c_str(),
                         O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | (at.magic ? 0 : O_NOFOLLOW)));
    if (folder.fd() < 0) return refuse(errno, path + ": " + std::strerror(errno));
    // The folder held, and every folder above it where it lies now, as TrustedPath judges
    // an installed folder: nobody but this user and root may change what is in it.
    struct stat held {}, named {};
    const std::string by_descriptor = "/proc/self/fd/" + std::to_string(folder.fd());
    const bool on_proc = stat(by_descriptor.c_str(), &named) == 0 && fstat(folder.fd(), &held) == 0 &&
                         SameFile(held, named);
    std::string fault;
    const std::string found = TrustedPath(on_proc ? by_descriptor : path, &fault);
    if (found.empty()) {
      const bool others = fstat(folder.fd(), &held) == 0 && held.st_uid != geteuid() && held.st_uid != 0;
      if (others || (held.st_mode & (S_IWGRP | S_IWOTH)))
        return refuse(EACCES, path + (others ? " is another user's folder (" : " is a folder other users may write in (") +
                                  OwnerAndMode(held) + "), where this user keeps nothing of its own");
      return refuse(EACCES, path + ": " + fault);
    }
    if (stat(found.c_str(), &named) != 0 || fstat(folder.fd(), &held) != 0 || !SameFile(held, named))
      return refuse(EACCES, path + " was replaced while it was opened");
    return folder.release();
  } catch (...) {
    errno = ENOMEM;
    if (why) *why = "out of memory";
    return -1;
  }
}

}  // namespace win
