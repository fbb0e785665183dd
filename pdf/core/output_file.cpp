#include "core/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/u16_string.h"

namespace docforge {

namespace {

// The file layer takes '\' as a separator; the names made here follow it.
std::string NativePath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

constexpr size_t kTagLength = 6;

// Six letters or digits, different for every file made at once.
std::string RandomTag() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kTagLength] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the kernel's randomness the exclusive creation still refuses a taken name.
    static std::atomic<unsigned> counter{0};
    const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + counter.fetch_add(1);
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string tag;
  for (unsigned char b : bytes) tag.push_back(kChars[b % (sizeof kChars - 1)]);
  return tag;
}

constexpr int kMaxLinkHops = 40;

bool IsTag(std::string_view text) {
  return text.size() == kTagLength && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

// Where a plain create at `link` would write: the end of its chain of links, each link's
// text taken from the folder the link is in. False for a chain that does not end or ends
// in something other than a missing name.
bool FollowDanglingLink(std::string link, std::string* end) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::string text(4096, '\0');
    const ssize_t n = readlink(link.c_str(), text.data(), text.size());
    if (n <= 0 || size_t(n) >= text.size()) return false;
    text.resize(size_t(n));
    const size_t slash = link.rfind('/');
    link = text.front() == '/' || slash == std::string::npos ? text : link.substr(0, slash + 1) + text;
    struct stat st {};
    if (lstat(link.c_str(), &st) != 0) {
      *end = link;
      return errno == ENOENT;
    }
    if (!S_ISLNK(st.st_mode)) return false;
  }
  return false;
}

// The file a document at `native` replaces: an existing path is followed through its links
// (a link keeps pointing at the new document as it did at the old one) and must be a file
// this process may write, as it had to be when documents were written in place. A link to
// a missing file is written through, as a plain create would.
bool FindTarget(const std::string& native, std::string* target, struct stat* existing, bool* exists) {
  *exists = false;
  if (stat(native.c_str(), existing) != 0) {
    if (errno != ENOENT) return false;
    struct stat own {};
    if (lstat(native.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) return FollowDanglingLink(native, target);
    *target = native;
    return true;
  }
  if (!S_ISREG(existing->st_mode)) return false;
  const int fd = open(native.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  char* resolved = realpath(native.c_str(), nullptr);
  if (!resolved) return false;
  *target = resolved;
  std::free(resolved);
  *exists = true;
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Locks the file just made at `path`; an empty lock when the name no longer holds it (a
// cleaner took it for abandoned before the lock was on).
WriterLock LockNewFile(const std::string& path) {
  WriterLock lock(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (lock.fd() < 0 && errno != ENOENT) unlink(path.c_str());  // still ours, and unusable
  struct stat held {}, named {};
  if (lock.fd() < 0 || flock(lock.fd(), LOCK_EX | LOCK_NB) != 0 || fstat(lock.fd(), &held) != 0 ||
      lstat(path.c_str(), &named) != 0 || !SameFile(held, named))
    return WriterLock();
  return lock;
}

// A replaced file's owner and group, where this process may give them, as when it was
// written in place. Given only at the end, so that an abandoned file stays this user's.
void GiveOwnership(const OutputFile& file) {
  if (file.owner < 0 || file.lock.fd() < 0) return;
  const int fd = file.lock.fd();
  // Without the right to either, the document stays the writer's.
  const bool given =
      fchown(fd, uid_t(file.owner), gid_t(file.group)) == 0 || fchown(fd, uid_t(-1), gid_t(file.group)) == 0;
  (void)given;
}

}  // namespace

WriterLock& WriterLock::operator=(WriterLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void WriterLock::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void RemoveAbandonedParts(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  const int dir_fd = dirfd(dir);
  const std::string stem = "." + name + ".";
  const uid_t user = geteuid();
  while (const dirent* entry = readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    const std::string_view suffix = ".part";
    if (entry_name.size() != stem.size() + kTagLength + suffix.size() || entry_name.substr(0, stem.size()) != stem ||
        entry_name.substr(stem.size() + kTagLength) != suffix || !IsTag(entry_name.substr(stem.size(), kTagLength)))
      continue;
    // Opened without following a link: a lock nobody holds marks the writer as gone.
    WriterLock probe(openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held {}, named {};
    if (probe.fd() < 0 || fstat(probe.fd(), &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != user ||
        flock(probe.fd(), LOCK_EX | LOCK_NB) != 0 ||
        fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(held, named))
      continue;
    unlinkat(dir_fd, entry->d_name, 0);
  }
  closedir(dir);
}

ErrorCode OpenOutputFile(DocumentContext& ctx, const std::string& path, FileHandle* out, OutputFile* file) {
  std::string target;
  struct stat existing {};
  bool exists = false;
  if (!FindTarget(NativePath(path), &target, &existing, &exists)) return RecordOpenError(ctx, ctx.output_path);
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = target.substr(folder.size());
  if (name.empty()) return RecordOpenError(ctx, ctx.output_path);
  // A hidden name that says what it is; the final name is cut so that the whole name stays
  // within the 255 bytes a folder entry holds.
  const std::string kept_name = name.substr(0, 200);
  RemoveAbandonedParts(folder, kept_name);
  const std::string stem = folder + "." + kept_name + ".";
  for (int attempt = 0; attempt < 32; ++attempt) {
    const std::string written = stem + RandomTag() + ".part";
    // Made exclusively, with the mode a new file gets; never an existing file or link.
    out->reset(rk_open(written.c_str(), "wbx"));
    if (!*out) {
      if (errno != EEXIST) break;
      continue;
    }
    WriterLock lock = LockNewFile(written);
    if (lock.fd() < 0) {
      out->reset();
      continue;
    }
    file->written = written;
    file->target = target;
    file->lock = std::move(lock);
    if (exists) {
      // A replaced file's permissions stay as they were, as when it was written in place.
      fchmod(file->lock.fd(), existing.st_mode & 0777);
      file->owner = long(existing.st_uid);
      file->group = long(existing.st_gid);
    }
    return kOk;
  }
  return RecordOpenError(ctx, ctx.output_path);
}

ErrorCode PlaceOutputFile(DocumentContext& ctx, OutputFile* file) {
  if (file->written.empty()) return kOk;
  GiveOwnership(*file);
  if (std::rename(file->written.c_str(), file->target.c_str()) == 0) {
    *file = OutputFile();  // the lock goes with it
    return kOk;
  }
  DiscardOutputFile(file);
  return RecordDetailError(ctx, kFileWriteError, kMsgFileName, MbsToU16(ctx.output_path));
}

void DiscardOutputFile(OutputFile* file) {
  if (!file->written.empty()) std::remove(file->written.c_str());
  *file = OutputFile();
}

}  // namespace docforge
