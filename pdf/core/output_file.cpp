#include "core/output_file.h"

#include <dirent.h>
#include <signal.h>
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
#include <mutex>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/u16_string.h"
#include "win/gate.h"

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

bool IsTag(std::string_view text) {
  return text.size() == kTagLength && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Where a document at a path goes: the folder it is placed in (held open), the name in it,
// and what is there now.
struct ResolvedPath {
  FolderHandle folder;
  std::string folder_text;  // the folder's path as walked, for a system without /proc
  std::string name;
  bool exists = false;
  struct stat existing {};
  std::u16string failure;  // why the path cannot take a document
};

// Finds where a document at `native` goes with the gate's own walk (win::WalkToLastEntry):
// every folder on the way judged and a link followed only as the gate would, ending at the
// folder and the name a document replaces. An existing path must end in a file this
// process may write (a link keeps pointing at the new document as it did at the old one);
// a path whose end is missing, also at the end of a chain of links, is created there, as a
// plain create would. A refusal names the entry at fault, whose it is and its mode.
bool ResolveOutputPath(const std::string& native, ResolvedPath* out) {
  auto refuse = [out](std::u16string_view why) {
    out->failure = why;
    return false;
  };
  if (native.empty() || native.back() == '/') return refuse(u"the path names a folder, not a file");
  win::WalkedPath walked;
  if (const std::string refused = win::WalkToLastEntry(native, &walked); !refused.empty()) {
    const int error = errno;
    if (error == EACCES && refused != native + ": " + std::strerror(error)) return refuse(MbsToU16(refused));
    return refuse(error == ENOENT ? u"a folder on the path does not exist: make it first" : OpenFailureReason(error));
  }
  // A link whose text ends in a separator names a folder, never a file to write.
  if (walked.name == "." || walked.name == "..") return refuse(u"the path names a folder, not a file");
  if (walked.magic) return refuse(u"the path names a descriptor of this process, not a file in a folder");
  const int folder_fd = walked.folder.fd();
  struct stat st {};
  if (fstatat(folder_fd, walked.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return refuse(OpenFailureReason(errno));
    out->exists = false;
  } else {
    // Refused at the open, whatever the file's mode: its folder would refuse the finished
    // document's rename over it at the close, and root takes no other user's file there.
    struct stat here {};
    if (fstat(folder_fd, &here) != 0) return refuse(OpenFailureReason(errno));
    if (const std::string refused = win::WhyEntryRefused(walked.shown, here, st, win::EntryUse::kReplace);
        !refused.empty())
      return refuse(MbsToU16(refused));
    if (!S_ISREG(st.st_mode)) return refuse(u"the path holds something other than a file");
    // Opened for writing without truncating, as when documents were written in place.
    const int fd = openat(folder_fd, walked.name.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return refuse(errno == EACCES ? u"the file there may not be written by this user" : OpenFailureReason(errno));
    close(fd);
    out->exists = true;
    out->existing = st;
  }
  const size_t slash = walked.shown.find_last_of('/');
  out->folder_text = slash == std::string::npos ? "./" : walked.shown.substr(0, slash + 1);
  out->folder = FolderHandle(walked.folder.Take());
  out->name = walked.name;
  return true;
}

// The path by which a new file in the held folder is made: through the folder's own
// descriptor where /proc shows it, else by the path walked.
std::string PathInFolder(const ResolvedPath& at, const std::string& name) {
  const std::string by_descriptor = "/proc/self/fd/" + std::to_string(at.folder.fd());
  struct stat st {}, held {};
  if (stat(by_descriptor.c_str(), &st) == 0 && fstat(at.folder.fd(), &held) == 0 && SameFile(st, held))
    return by_descriptor + "/" + name;
  return at.folder_text + name;
}

// Locks the file just made as `name` in the folder; an empty lock when the name no longer
// holds it (a cleaner took it for abandoned before the lock was on).
WriterLock LockNewFile(int folder_fd, const std::string& name) {
  WriterLock lock(openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (lock.fd() < 0 && errno != ENOENT) unlinkat(folder_fd, name.c_str(), 0);  // still ours, and unusable
  struct stat held {}, named {};
  if (lock.fd() < 0 || flock(lock.fd(), LOCK_EX | LOCK_NB) != 0 || fstat(lock.fd(), &held) != 0 ||
      fstatat(folder_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(held, named))
    return WriterLock();
  return lock;
}

// The group of the user's own file it replaces, as an editor keeps it. Given only at the
// end, so that an abandoned file stays as made; the owner is never given away, so the
// document is always the writer's.
void KeepGroup(const OutputFile& file) {
  if (file.group < 0 || file.lock.fd() < 0) return;
  // Without the right to it, the document keeps the writer's group.
  const bool given = fchown(file.lock.fd(), uid_t(-1), gid_t(file.group)) == 0;
  (void)given;
}

// Why the finished file could not take its name: a sticky folder lets nobody but its owner
// replace another user's file, whatever that file's mode; anything else as the system says.
std::u16string WhyNotPlaced(const OutputFile& file, int error) {
  struct stat folder {}, there {};
  if ((error == EPERM || error == EACCES) && fstat(file.folder.fd(), &folder) == 0 && (folder.st_mode & S_ISVTX) &&
      fstatat(file.folder.fd(), file.target.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_uid != geteuid()) {
    // Said as what was put at the name: a file, a FIFO, a folder, with whose and its mode.
    const std::string kind = win::KindOfEntry(there.st_mode);
    return u"the folder does not let this user replace another user's " +
           MbsToU16(kind.rfind("a ", 0) == 0 ? kind.substr(2) : kind) + u" (" + MbsToU16(win::OwnerAndMode(there)) +
           u", in a folder with the sticky bit)";
  }
  return SystemErrorText(error);
}

// Syncs the folder held (by an O_PATH descriptor) so that a name given in it survives a
// power loss.
void SyncFolder(int folder_fd) {
  const int fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void OwnedFd::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void RemoveAbandonedParts(int folder_fd, const std::string& name) {
  const int listing = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
  if (!dir) {
    if (listing >= 0) close(listing);
    return;
  }
  const std::string stem = "." + name + ".";
  const uid_t user = geteuid();
  while (const dirent* entry = readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    const std::string_view suffix = ".part";
    if (entry_name.size() != stem.size() + kTagLength + suffix.size() || entry_name.substr(0, stem.size()) != stem ||
        entry_name.substr(stem.size() + kTagLength) != suffix || !IsTag(entry_name.substr(stem.size(), kTagLength)))
      continue;
    // Opened without following a link: a lock nobody holds marks the writer as gone.
    WriterLock probe(openat(folder_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held {}, named {};
    if (probe.fd() < 0 || fstat(probe.fd(), &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != user ||
        flock(probe.fd(), LOCK_EX | LOCK_NB) != 0 ||
        fstatat(folder_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(held, named))
      continue;
    unlinkat(folder_fd, entry->d_name, 0);
  }
  closedir(dir);
}

namespace {

// The documents being written that hold SIGXFSZ ignored, and whether it was ignored for them.
std::mutex size_limit_mutex;
int size_limit_holders = 0;
bool size_limit_ignored = false;

}  // namespace

void FileSizeSignalHold::Hold() {
  if (held_) return;
  std::lock_guard<std::mutex> guard(size_limit_mutex);
  held_ = true;
  if (size_limit_holders++ > 0) return;
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // Only the default action is replaced: a program's handler or choice is its own.
  size_limit_ignored = sigaction(SIGXFSZ, nullptr, &before) == 0 && before.sa_handler == SIG_DFL &&
                       !(before.sa_flags & SA_SIGINFO) && sigaction(SIGXFSZ, &ignore, nullptr) == 0;
}

void FileSizeSignalHold::Release() {
  if (!held_) return;
  std::lock_guard<std::mutex> guard(size_limit_mutex);
  held_ = false;
  if (--size_limit_holders > 0 || !size_limit_ignored) return;
  size_limit_ignored = false;
  struct sigaction now {}, restored {};
  restored.sa_handler = SIG_DFL;
  sigemptyset(&restored.sa_mask);
  if (sigaction(SIGXFSZ, nullptr, &now) == 0 && now.sa_handler == SIG_IGN && !(now.sa_flags & SA_SIGINFO))
    sigaction(SIGXFSZ, &restored, nullptr);
}

FileSizeSignalHold& FileSizeSignalHold::operator=(FileSizeSignalHold&& other) noexcept {
  if (this != &other) {
    Release();
    held_ = other.held_;
    other.held_ = false;
  }
  return *this;
}

ErrorCode OpenOutputFile(DocumentContext& ctx, const std::string& path, FileHandle* out, OutputFile* file) {
  ResolvedPath at;
  if (!ResolveOutputPath(NativePath(path), &at)) return RecordOpenError(ctx, ctx.output_path, at.failure);
  // A hidden name that says what it is; the final name is cut so that the whole name stays
  // within the 255 bytes a folder entry holds.
  const std::string kept_name = at.name.substr(0, 200);
  RemoveAbandonedParts(at.folder.fd(), kept_name);
  for (int attempt = 0; attempt < 32; ++attempt) {
    std::string written = "." + kept_name + "." + RandomTag() + ".part";
    // Made exclusively and private (the gate makes a file "x" asks for with no bit for group
    // or others); never an existing file or link. It gets its mode once it is written.
    out->reset(rk_open(PathInFolder(at, written).c_str(), "wbx"));
    if (!*out) {
      // The file layer removes a file it made and could not hand over.
      if (errno == ENOMEM) return ReportMemoryError(ctx, kMemoryNotEnough);
      if (errno != EEXIST) {
        const int error = errno;
        return RecordOpenError(ctx, ctx.output_path,
                               error == EACCES ? u"the folder may not be written in by this user"
                                               : OpenFailureReason(error));
      }
      continue;
    }
    WriterLock lock = LockNewFile(at.folder.fd(), written);
    if (lock.fd() < 0) {
      out->reset();
      continue;
    }
    // Handed to its owner without allocating, so memory running out cannot leave the file
    // made here without one to remove it.
    file->written = std::move(written);
    file->target = std::move(at.name);
    file->lock = std::move(lock);
    file->folder = std::move(at.folder);
    // Only the user's own file passes its mode and group on, as an editor keeps them; a new
    // document, or one replacing another user's file, is the user's with the user's umask,
    // so nobody the replaced file let in may read or change it.
    if (at.exists && at.existing.st_uid == geteuid()) {
      file->mode = long(at.existing.st_mode & 0777);
      file->group = long(at.existing.st_gid);
    }
    file->size_limit.Hold();
    return kOk;
  }
  return RecordOpenError(ctx, ctx.output_path, u"no new file could be made in the folder");
}

ErrorCode PlaceOutputFile(DocumentContext& ctx, OutputFile* file, PlacedFile* placed) {
  if (file->written.empty()) return kOk;
  KeepGroup(*file);
  // The document reaches the disk before it takes the name, and the name after: a power
  // loss leaves the earlier file or the whole new one, never an empty or partial file.
  // Private while it was written, it is widened now to what the user's earlier file or the
  // umask allows: whoever opened it before had nothing to read.
  struct stat held {};
  const int fd = file->lock.fd();
  if (fsync(fd) != 0 ||
      (file->mode >= 0 ? fchmod(fd, mode_t(file->mode)) : win::WidenNewFile(fd, file->folder.fd(), 0666)) < 0 ||
      fstat(fd, &held) != 0) {
    const std::u16string why = SystemErrorText(errno);
    DiscardOutputFile(file);
    return RecordWriteError(ctx, why);
  }
  if (renameat(file->folder.fd(), file->written.c_str(), file->folder.fd(), file->target.c_str()) != 0) {
    const std::u16string why = WhyNotPlaced(*file, errno);
    DiscardOutputFile(file);
    return RecordWriteError(ctx, why);
  }
  // The document is whole at its name now: a folder that cannot be synced costs only the
  // name's durability, not the document, which a failure would say was never written.
  SyncFolder(file->folder.fd());
  if (placed) *placed = {true, held.st_dev, held.st_ino};
  *file = OutputFile();  // the lock goes with it
  return kOk;
}

void DiscardOutputFile(OutputFile* file) {
  // Removed only while the name still holds the file written: the folder's owner may have
  // put something else there.
  struct stat held {}, named {};
  if (!file->written.empty() && file->lock.fd() >= 0 && fstat(file->lock.fd(), &held) == 0 &&
      fstatat(file->folder.fd(), file->written.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named))
    unlinkat(file->folder.fd(), file->written.c_str(), 0);
  *file = OutputFile();
}

}  // namespace docforge
