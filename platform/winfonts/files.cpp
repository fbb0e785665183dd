// Files, folders and the module path.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "win/private_folder.h"
#include "winfonts.h"

namespace winfonts {

// Only backslashes are rewritten and nothing else changes, so "fonts\a.ttf" becomes "fonts/a.ttf"
// and a drive prefix such as "C:" is kept as it is.
std::string NativePath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// stat follows links, so a link to an existing file counts and a dangling link does not; a null or
// empty path returns false without asking the system.
bool FileExists(const char* path) {
  if (!path || !*path) return false;
  struct stat st;
  return stat(NativePath(path).c_str(), &st) == 0;
}

// An empty FONTWELL_FONTS_FOLDER counts as unset. `folder` is written only on success, so on false
// it keeps the caller's value; "/opt/fonts" comes back as "/opt/fonts/".
bool GetFontsFolder(std::string& folder) {
  const char* env = std::getenv("FONTWELL_FONTS_FOLDER");
  std::string path = (env && *env) ? NativePath(env) : std::string("/usr/share/fonts");
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (path.back() != '/') path.push_back('/');
  folder = path;
  return true;
}

// An empty folder means the working directory. FNM_CASEFOLD lets "*.TTF" match "a.ttf"; FNM_PERIOD
// keeps a wildcard from matching a leading dot, which skips hidden files and "." and "..". stat
// follows links, so a link to a regular file is listed.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  std::string dir = NativePath(folder);
  if (dir.empty()) dir = ".";
  std::unique_ptr<DIR, int (*)(DIR*)> handle(opendir(dir.c_str()), closedir);
  if (!handle) return names;
  // The separator is added only after opening, so that each entry name can be joined to the folder
  // for stat.
  if (dir.back() != '/') dir.push_back('/');
  while (dirent* entry = readdir(handle.get())) {
    if (fnmatch(pattern.c_str(), entry->d_name, FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
    struct stat st;
    if (stat((dir + entry->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.emplace_back(entry->d_name);
  }
  // readdir gives no fixed order; sorting makes the list repeatable, in byte order, so upper-case
  // names come before lower-case ones.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Two seconds and five nanoseconds give 2000000005; an int64_t holds about 292 years of
// nanoseconds.
int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// A short write resumes after the bytes already written and an interrupted one is retried; a write
// of zero bytes counts as failure so the loop cannot spin.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

// stat follows links, so the stamp is the target's. The status-change time also moves on a change
// of mode, owner or links, so two stamps can differ while size and modification time match.
bool GetFileStamp(const std::string& path, FileStamp& stamp) {
  struct stat st;
  if (path.empty() || stat(NativePath(path).c_str(), &st) != 0) return false;
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.modified = Nanoseconds(st.st_mtim);
  stamp.changed = Nanoseconds(st.st_ctim);
  return true;
}

// The order is FONTWELL_CACHE_FOLDER as given, then XDG_CACHE_HOME plus "/fontwell", then HOME
// plus "/.cache/fontwell"; with only HOME=/home/u set the result is "/home/u/.cache/fontwell/".
bool GetCacheFolder(std::string& folder) {
  std::string path;
  const char* own = std::getenv("FONTWELL_CACHE_FOLDER");
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // Relative settings are ignored, as the XDG rules ask, so that the location does not
  // depend on the working folder.
  if (own && *own == '/') path = NativePath(own);
  else if (xdg && *xdg == '/') path = std::string(xdg) + "/fontwell";
  else if (home && *home == '/') path = std::string(home) + "/.cache/fontwell";
  else return false;
  if (path.back() != '/') path.push_back('/');
  folder = path;
  return true;
}

namespace {

// The whole regular file of this user's that `fd` holds, when it has at most `max_bytes`;
// closes `fd`.
bool ReadHeldFile(int fd, size_t max_bytes, std::string& bytes) {
  // A negative descriptor returns false with nothing to close. The file is checked through the
  // descriptor already open, so the size, type and owner tested belong to the file that is read.
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= max_bytes &&
            st.st_uid == geteuid();
  if (ok) {
    // The buffer is sized from fstat; if the file shrinks, read returns zero early, which counts
    // as failure.
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      else done += static_cast<size_t>(n);
    }
  }
  close(fd);
  // Any failure leaves `bytes` empty, so a caller never sees part of a file.
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace

// A negative fd_ marks the folder as not held, and every method checks it before touching the
// folder.
CacheFolder::CacheFolder(const std::string& folder) { fd_ = win::OpenNamedFolder(NativePath(folder), true, &why_); }

CacheFolder::~CacheFolder() {
  if (fd_ >= 0) close(fd_);
}

// `bytes` is cleared first, so a failed read never leaves data from an earlier call. O_NOFOLLOW
// makes the open fail when the name is a symbolic link.
bool CacheFolder::Read(const std::string& name, size_t max_bytes, std::string& bytes) const {
  bytes.clear();
  if (fd_ < 0) return false;
  // Never waits: a FIFO or device at the name is refused at once.
  return ReadHeldFile(openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC), max_bytes, bytes);
}

// A name with '/' is refused so that the file stays directly inside the held folder. For "index"
// in process 1234 the first temporary is "index.1234.0.tmp"; O_EXCL fails rather than reusing a
// file left at that name, and mode 0600 keeps it to this user.
bool CacheFolder::Replace(const std::string& name, std::string_view bytes) const {
  if (fd_ < 0 || name.empty() || name.find('/') != std::string::npos) return false;
  // A name of this process and call alone, so that processes writing the same file at
  // once never share a temporary file.
  static std::atomic<unsigned> counter{0};
  const std::string temporary = name + "." + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
  const int fd = openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  // The descriptor is closed even after a failed write so that it is not leaked; a close error is
  // counted because a write error can first show at close.
  ok = close(fd) == 0 && ok;
  ok = ok && renameat(fd_, temporary.c_str(), fd_, name.c_str()) == 0;
  // On failure the temporary name is removed; after a successful rename it no longer exists.
  if (!ok) unlinkat(fd_, temporary.c_str(), 0);
  return ok;
}

// "." is opened afresh because fdopendir takes over its descriptor and closedir closes it; handing
// it fd_ would close the held folder. AT_SYMLINK_NOFOLLOW leaves links out, even links to regular
// files, unlike FindFiles.
std::vector<std::string> CacheFolder::Find(const std::string& pattern) const {
  std::vector<std::string> names;
  const int listing = fd_ < 0 ? -1 : openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return names;
  std::unique_ptr<DIR, int (*)(DIR*)> handle(fdopendir(listing), closedir);
  if (!handle) {
    // fdopendir failed, so the descriptor was not taken over and must be closed here.
    close(listing);
    return names;
  }
  while (dirent* entry = readdir(handle.get())) {
    if (fnmatch(pattern.c_str(), entry->d_name, FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
    struct stat st;
    if (fstatat(fd_, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    names.emplace_back(entry->d_name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool CacheFolder::Remove(const std::string& name) const {
  // unlinkat with flags 0 removes a file or a link but not a folder.
  return fd_ >= 0 && name.find('/') == std::string::npos && unlinkat(fd_, name.c_str(), 0) == 0;
}

// dladdr names the object that holds `address`; `directory` is written only on success.
bool ModuleDirectory(const void* address, std::string& directory) {
  Dl_info info;
  if (dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return false;
  std::string path = info.dli_fname;
  // A program's own symbols may come back under its bare name; ask the kernel instead.
  if (path.find('/') == std::string::npos) {
    char buffer[4096];
    // readlink adds no terminator, so only the n bytes it reports are used.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return false;
    path.assign(buffer, static_cast<size_t>(n));
  }
  // The trailing '/' is kept: "/usr/lib/libx.so" gives "/usr/lib/".
  directory = path.substr(0, path.rfind('/') + 1);
  return true;
}

}  // namespace winfonts
