#include "temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "win/errors.h"
#include "win/files.h"
#include "win/private_folder.h"

namespace printbridge {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the descriptor holds the entry that `name` (in dir_fd) names now.
bool StillNamed(int fd, int dir_fd, const char* name) {
  struct stat held {}, named {};
  return fstat(fd, &held) == 0 && fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named);
}

constexpr std::string_view kFolderPrefix = "printbridge-";

// "PD" and one to four upper-case hexadecimal digits, ".tmp": the names MakeTempFile gives.
bool IsTempFileName(std::string_view name) {
  const std::string_view prefix = "PD", suffix = ".tmp";
  if (name.size() < prefix.size() + 1 + suffix.size() || name.size() > prefix.size() + 4 + suffix.size() ||
      name.substr(0, prefix.size()) != prefix || name.substr(name.size() - suffix.size()) != suffix)
    return false;
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return std::all_of(digits.begin(), digits.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// The temporary folder, however long its path: the call is asked again with the size it needs.
std::string TempFolder() {
  std::string folder(256, '\0');
  size_t n = win::GetTempPath(folder.data(), folder.size());
  if (n >= folder.size()) {
    folder.resize(n);
    n = win::GetTempPath(folder.data(), folder.size());
  }
  if (n == 0 || n >= folder.size()) return "";
  folder.resize(n);
  return folder;
}

// The process's own folder for its temporary files inside the temporary folder: no other
// user can make or take a name in it, and its files are made and opened through the
// descriptor held since it was made, so a folder another user renames or swaps in changes
// nothing. The folder was judged when it was made; a file in it costs one open.
class JobFolder {
 public:
  // A new file "PD<hex>.tmp" in the folder inside `base` (made when missing), made
  // exclusively and never through a link, with no bit for group or others: its descriptor,
  // open for writing, with its path in `path`; -1 with errno set when none can be made.
  int MakeFile(const std::string& base, std::string& path) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!folder_.held() || base != folder_.base()) {
      // A folder still holding files of an earlier base is swept later, by their sweep.
      folder_.Close(nullptr);
      if (!folder_.Make(base, kFolderPrefix)) return -1;
      next_ = 0;
    }
    // The names are the folder's own: each is tried once in turn, as no other process
    // takes one (a file still there is passed over).
    char name[16];
    for (unsigned tried = 0; tried < kNames; ++tried) {
      next_ = next_ % kNames + 1;
      std::snprintf(name, sizeof name, "PD%X.tmp", next_);
      const int fd = openat(folder_.fd(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        path = folder_.path() + name;
        return fd;
      }
      if (errno != EEXIST) return -1;
    }
    return -1;
  }

  // A file MakeFile made (named by the path it gave), opened for reading through the
  // folder held; -1 with errno set, ENOENT for a path of no folder held now.
  int OpenFile(const std::string& path) {
    std::lock_guard<std::mutex> guard(mutex_);
    const std::string& folder = folder_.path();
    if (!folder_.held() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0 ||
        !IsTempFileName(std::string_view(path).substr(folder.size()))) {
      errno = ENOENT;
      return -1;
    }
    return openat(folder_.fd(), path.c_str() + folder.size(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }

 private:
  static constexpr unsigned kNames = 0xFFFF;  // "PD1.tmp" to "PDFFFF.tmp"
  std::mutex mutex_;
  win::PrivateFolder folder_;
  unsigned next_ = 0;
};

JobFolder& OwnFolder() {
  static JobFolder folder;
  return folder;
}

// Whether nobody holds the file opened as `fd` (named `name` in dir_fd) and it is this
// user's own regular file: left by a job that is gone.
bool Abandoned(int fd, int dir_fd, const char* name) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
         StillNamed(fd, dir_fd, name);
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

std::FILE* MakeTempFile(std::string& path) {
  path.clear();
  const std::string base = TempFolder();
  errno = 0;
  const int fd = base.empty() ? -1 : OwnFolder().MakeFile(base, path);
  if (fd < 0) {
    // The cause as the system told it, not a code an earlier call left.
    const int error = errno ? errno : EACCES;
    win::SetLastError(win::ErrorCodeOf(error, win::kErrorAccessDenied));
    path.clear();
    errno = error;
    return nullptr;
  }
  std::FILE* stream = fdopen(fd, "wb");
  if (!stream) {
    const int error = errno;
    close(fd);
    RemoveTempFile(path);
    path.clear();
    errno = error;
  }
  return stream;
}

std::FILE* OpenTempFile(const std::string& path) {
  const int fd = OwnFolder().OpenFile(path);
  std::FILE* stream = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (!stream && fd >= 0) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return stream;
}

std::string ShownTempFile(const std::string& path) {
  // A file of the private folder is reached through the folder's descriptor; the user is
  // shown where the folder is now.
  constexpr std::string_view kHeld = "/proc/self/fd/";
  if (path.compare(0, kHeld.size(), kHeld) != 0) return path;
  const size_t slash = path.find('/', kHeld.size());
  if (slash == std::string::npos) return path;
  std::string folder(4096, '\0');
  const ssize_t n = readlink(path.substr(0, slash).c_str(), folder.data(), folder.size());
  if (n <= 0 || size_t(n) >= folder.size()) return path;
  folder.resize(size_t(n));
  return folder + path.substr(slash);
}

std::string TempFileReason(int error) {
  char text[256] = {};
  // The GNU strerror_r, which gives a static text or fills the buffer.
  const std::string why = error ? strerror_r(error, text, sizeof text) : "the system gave no reason";
  const std::string folder = TempFolder();
  return why + " (in the temporary folder " + (folder.empty() ? "that cannot be found" : folder) + ", TMPDIR)";
}

void RemoveTempFile(const std::string& path) {
  // A cleanup does not change the reason a caller is about to give.
  const int error = errno;
  std::remove(path.c_str());
  errno = error;
}

void RemoveAbandonedTempFiles() {
  const std::string folder = TempFolder();
  if (!folder.empty()) win::RemoveAbandonedPrivateFolders(folder, kFolderPrefix, IsTempFileName);
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (!dir) return;
  const int dir_fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    // Files an earlier version left loose in the temporary folder, each locked by its job.
    if (!IsTempFileName(entry->d_name)) continue;
    const int fd = openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (Abandoned(fd, dir_fd, entry->d_name)) unlinkat(dir_fd, entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

}  // namespace printbridge
