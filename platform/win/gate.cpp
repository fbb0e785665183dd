// The gate through which every file the product opens or makes by a name passes, and the
// one walk of a path that it and the PDF library's output path share.
#include "win/gate.h"
#include "win/private_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <linux/magic.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "internal.h"

namespace win {
namespace {

using detail::SameFile;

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

bool OnProc(int folder_fd) {
  struct statfs fs {};
  return fstatfs(folder_fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The process's umask, as /proc shows it without changing it (umask() itself sets it, for
// every thread at once); 077 where it cannot be read, so a new file stays private.
mode_t UserUmask() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (!status) return 077;
  char line[256];
  unsigned mask = 077;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
  std::fclose(status);
  return mode_t(mask & 0777);
}

// The mode bits the default ACL of the folder held by `folder_fd` gives a new file (its
// owner's, mask's or else owning group's, and others' entries); every bit where the folder
// has none.
mode_t DefaultAclBits(int folder_fd) {
  // The layout the kernel keeps in system.posix_acl_default: a version, then entries of a
  // tag, its permissions and an id.
  struct Entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  constexpr uint16_t kUserObj = 0x01, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
  constexpr size_t kMaxEntries = 64;
  unsigned char buffer[sizeof(uint32_t) + kMaxEntries * sizeof(Entry)];
  const std::string folder = "/proc/self/fd/" + std::to_string(folder_fd);
  const ssize_t n = getxattr(folder.c_str(), "system.posix_acl_default", buffer, sizeof buffer);
  // An ACL too long for the buffer is not read: the file keeps its owner's bits alone.
  if (n < 0 && errno == ERANGE) return 0700;
  if (n < ssize_t(sizeof(uint32_t))) return 0777;
  mode_t user = 7, group = 7, mask = 7, other = 7;
  bool masked = false;
  for (size_t at = sizeof(uint32_t); at + sizeof(Entry) <= size_t(n); at += sizeof(Entry)) {
    Entry entry {};
    std::memcpy(&entry, buffer + at, sizeof entry);
    const mode_t perm = entry.perm & 7;
    if (entry.tag == kUserObj) user = perm;
    if (entry.tag == kGroupObj) group = perm;
    if (entry.tag == kOther) other = perm;
    if (entry.tag == kMask) {
      mask = perm;
      masked = true;
    }
  }
  return (user << 6) | ((masked ? mask : group) << 3) | other;
}

// Why the folder held by `fd`, reached as `shown`, is refused by WhyFolderRefused; empty
// when it is taken or cannot be looked at (the caller's next step meets the error), errno
// EACCES with a refusal.
std::string WhyHeldFolderRefused(int fd, const std::string& shown) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return "";
  std::string refused = WhyFolderRefused(shown, st);
  if (!refused.empty()) errno = EACCES;
  return refused;
}

// Why the current folder, held by `fd`, or a folder above it is refused: a relative path
// passes through every one of them as an absolute one would. Each is reached by ".." from
// the one below, and named as the current folder's path names it.
std::string WhyStartRefused(int fd) {
  std::string named;
  if (char* cwd = getcwd(nullptr, 0)) {
    named = cwd;
    std::free(cwd);
  }
  const bool known = !named.empty() && named[0] == '/';
  std::string relative = ".";  // the name where the system gives the current folder none
  HeldFd above;
  for (int at = fd;; at = above.fd()) {
    struct stat here {}, parent {};
    if (at < 0 || fstat(at, &here) != 0) return "";
    if (std::string refused = WhyHeldFolderRefused(at, known ? named : relative); !refused.empty()) return refused;
    HeldFd next(openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (next.fd() < 0 || fstat(next.fd(), &parent) != 0 || SameFile(here, parent)) return "";
    above = std::move(next);
    if (known) named = ParentOf(named);
    relative = relative == "." ? ".." : relative + "/..";
  }
}


// A path through a folder this process holds ("/proc/self/fd/<n>/<rest>", as a private
// folder hands its files out), where /proc shows the descriptors: the folder descriptor
// <n> holds, held anew, with <rest> to walk from it and `shown` its name. The name means
// that descriptor and nothing else, so the folders of /proc above it need no walk of
// their own; false for any other path, which is walked from "/".
bool StartsAtOwnFolder(const std::string& path, HeldFd* folder, std::string* rest, std::string* shown) {
  constexpr std::string_view kOwn = "/proc/self/fd/";
  if (path.compare(0, kOwn.size(), kOwn) != 0) return false;
  const size_t digits = path.find_first_not_of("0123456789", kOwn.size());
  if (digits == kOwn.size() || digits == std::string::npos || path[digits] != '/' || digits - kOwn.size() > 9 ||
      path.find_first_not_of('/', digits) == std::string::npos)
    return false;
  struct statfs fs {};
  if (statfs("/proc/self/fd", &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC) return false;
  const int held = std::atoi(path.c_str() + kOwn.size());
  HeldFd at(openat(held, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (at.fd() < 0) return false;
  *folder = std::move(at);
  *rest = path.substr(digits + 1);
  *shown = path.substr(0, digits + 1);
  return true;
}

// What an entry is, without its article: "FIFO", "folder", "file", ...
std::string KindNoun(mode_t mode) {
  const std::string kind = KindOfEntry(mode);
  return kind.substr(kind.find(' ') + 1);
}

}  // namespace

std::string WalkToLastEntry(const std::string& path, WalkedPath* out) {
  constexpr int kMaxLinkHops = 40;
  auto fail = [&](int error, std::string text) {
    errno = error;
    return text;
  };
  if (path.empty()) return fail(ENOENT, path + ": " + std::strerror(ENOENT));
  std::vector<std::string> pending;
  HeldFd folder;
  std::string shown, rest;
  if (StartsAtOwnFolder(path, &folder, &rest, &shown)) {
    PushPathComponents(rest, &pending);
    if (std::string refused = WhyHeldFolderRefused(folder.fd(), shown.substr(0, shown.size() - 1)); !refused.empty())
      return fail(errno, std::move(refused));
  } else {
    PushPathComponents(path, &pending);
    if (pending.empty()) pending.push_back(".");  // "/" itself, opened as the folder it is
    const bool absolute = path.front() == '/';
    folder = HeldFd(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    shown = absolute ? "/" : "";
    // The folder walked from: "/", or "." with every folder above it.
    if (std::string refused = absolute ? WhyHeldFolderRefused(folder.fd(), "/") : WhyStartRefused(folder.fd());
        !refused.empty())
      return fail(errno, std::move(refused));
  }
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
          if (std::string refused = WhyHeldFolderRefused(folder.fd(), entry); !refused.empty())
            return fail(errno, std::move(refused));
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
          if (std::string refused = WhyHeldFolderRefused(folder.fd(), "/"); !refused.empty())
            return fail(errno, std::move(refused));
        }
        continue;
      }
    }
    if (pending.empty()) {
      out->folder = std::move(folder);
      out->name = part;
      out->shown = entry;
      out->found = found;
      out->entry = st;
      return "";
    }
    if (found && !S_ISDIR(st.st_mode)) return fail(ENOTDIR, path + ": " + std::strerror(ENOTDIR));
    folder = HeldFd(openat(folder.fd(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    shown = entry + "/";
    if (std::string refused = WhyHeldFolderRefused(folder.fd(), entry); !refused.empty())
      return fail(errno, std::move(refused));
  }
  return fail(errno, path + ": " + std::strerror(errno));
}


bool RefusedInStickyFolder(const struct stat& folder, const struct stat& entry) noexcept {
  const uid_t user = geteuid();
  if (!(folder.st_mode & S_ISVTX) || entry.st_uid == user) return false;
  if (S_ISLNK(entry.st_mode)) return (folder.st_mode & S_IWOTH) && entry.st_uid != folder.st_uid;
  // Root owns the shared folders (/tmp): owning the folder gives it no claim on what others put there.
  return folder.st_uid != user || user == 0;
}

std::string WhyFolderRefused(const std::string& path, const struct stat& folder) {
  const uid_t user = geteuid();
  const bool others_own = folder.st_uid != user && folder.st_uid != 0;
  const bool others_write = (folder.st_mode & (S_IWGRP | S_IWOTH)) && !(folder.st_mode & S_ISVTX);
  // Every folder of every walk passes here: the owner's name is looked up only for a refusal.
  if (!others_own && !others_write) return "";
  // The mode with its sticky and set-id bits, which decide here.
  char mode[8];
  std::snprintf(mode, sizeof mode, "%03o", unsigned(folder.st_mode & 07777));
  const std::string owner_and_mode = NameOfUser(folder.st_uid) + "'s, mode " + mode;
  if (others_own)
    return path + " is another user's folder (" + owner_and_mode +
           "), through which this user opens nothing: its owner may put anything at the names in it";
  return path + " is a folder other users may write in without the sticky bit (" + owner_and_mode +
         "), through which this user opens nothing: any of them may rename what is in it";
}

std::string WhyLinkedFileRefused(const std::string& path, const struct stat& file) {
  return path + " is a file with " + std::to_string(file.st_nlink) + " names (" + OwnerAndMode(file) +
         "), which this user never writes in place: another of its names may be another user's";
}

int WidenNewFile(int fd, int folder_fd, mode_t mode) noexcept {
  const mode_t allowed = mode & 0777 & ~UserUmask() & DefaultAclBits(folder_fd);
  return fchmod(fd, allowed) == 0 ? int(allowed) : -1;
}

std::string WhyRefusedInStickyFolder(const std::string& path, const struct stat& entry) {
  if (S_ISLNK(entry.st_mode))
    return path + " is another user's link (" + NameOfUser(entry.st_uid) + "'s) in a shared sticky folder";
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
    if (!at.magic && at.found && fstat(at.folder.fd(), &folder) == 0) {
      if (std::string refused = WhyEntryRefused(at.shown, folder, at.entry, use); !refused.empty())
        return refuse(EACCES, std::move(refused));
    }
    // Never waiting on a FIFO or device; the file is emptied only once it is known to be one
    // to write. A file made is made here (O_EXCL); one found at the name is taken only as
    // the rules below allow. The name is opened in the folder held, so a link or folder put
    // on the way after the walk changes nothing.
    const int open_flags = (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC | (at.magic ? 0 : O_NOFOLLOW);
    const bool make = (flags & O_CREAT) && !at.magic;
    // A file made is born with no bit for group or others, and widened once it is held.
    fd = openat(at.folder.fd(), at.name.c_str(), make ? open_flags | O_EXCL : open_flags, mode & 0700);
    const bool made = make && fd >= 0;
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
    } else if (writing && st.st_nlink > 1) {
      // Another name of the file may be anybody's, made where protected_hardlinks is off.
      refused = WhyLinkedFileRefused(path, st);
      error = EMLINK;
    } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
               ((flags & O_TRUNC) && ftruncate(fd, 0) != 0) || (made && WidenNewFile(fd, at.folder.fd(), mode) < 0)) {
      error = errno;
    }
    if (error == 0) return fd;
    // A file made here and refused after all goes while the name still holds it.
    struct stat named {};
    if (made && fstatat(at.folder.fd(), at.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, st))
      unlinkat(at.folder.fd(), at.name.c_str(), 0);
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
  const bool exclusive = std::strchr(mode, 'x') != nullptr;
  if (exclusive) flags |= O_EXCL;
  // A file made exclusively is one its maker puts in place later: it stays private, and its
  // maker gives it its mode once it is written.
  const int fd = OpenNamedFile(path, flags, exclusive ? 0600 : 0666, why);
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
    // A folder or link on the way refused as the gate's walk refuses it.
    WalkedPath at;
    if (std::string refused = WalkToLastEntry(path, &at); !refused.empty() && errno == EACCES) return refused;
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

bool ReplaceNamedFile(const std::string& file, std::string_view text, mode_t mode, std::string* why) noexcept {
  // Removed on every way out but the rename, a failed allocation's too.
  WalkedPath at;
  std::string made;
  auto fail = [&](int error, std::string reason) {
    if (!made.empty()) unlinkat(at.folder.fd(), made.c_str(), 0);
    if (why) *why = std::move(reason);
    errno = error;
    return false;
  };
  try {
    const std::string path = detail::PosixPath(file);
    if (std::string refused = WalkToLastEntry(path, &at); !refused.empty()) return fail(errno, std::move(refused));
    if (at.magic) return fail(EINVAL, path + " names an open descriptor, not a file that can be replaced");
    struct stat old {}, folder {};
    if (fstat(at.folder.fd(), &folder) != 0) return fail(errno, path + ": " + std::strerror(errno));
    const bool replacing = fstatat(at.folder.fd(), at.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!replacing && errno != ENOENT) return fail(errno, path + ": " + std::strerror(errno));
    if (replacing) {
      if (std::string refused = RefusalOfFile(path, old, true); !refused.empty())
        return fail(S_ISREG(old.st_mode) ? EPERM : S_ISDIR(old.st_mode) ? EISDIR : EINVAL, std::move(refused));
      if (std::string refused = WhyEntryRefused(at.shown, folder, old, EntryUse::kReplace); !refused.empty())
        return fail(EACCES, std::move(refused));
    }
    // A hidden name of its own beside the file, made here and nowhere else.
    HeldFd fd;
    for (unsigned attempt = 0; fd.fd() < 0 && attempt < 100; ++attempt) {
      unsigned char bytes[6];
      if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes))
        for (unsigned i = 0; i < sizeof bytes; ++i) bytes[i] = (unsigned char)(std::rand() + attempt + i);
      std::string name = "." + at.name + ".";
      for (unsigned char b : bytes) name += "0123456789abcdefghijklmnopqrstuv"[b & 31];
      fd = HeldFd(openat(at.folder.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (fd.fd() >= 0) made = std::move(name);
      else if (errno != EEXIST) return fail(errno, path + ": " + std::strerror(errno));
    }
    if (fd.fd() < 0) return fail(EEXIST, path + ": " + std::strerror(EEXIST));
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = write(fd.fd(), text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return fail(n < 0 ? errno : EIO, path + ": " + std::strerror(n < 0 ? errno : EIO));
      done += size_t(n);
    }
    const mode_t allowed = replacing ? mode & old.st_mode & 0777 : mode;
    if (fsync(fd.fd()) != 0 || WidenNewFile(fd.fd(), at.folder.fd(), allowed) < 0 || close(fd.Take()) != 0)
      return fail(errno, path + ": " + std::strerror(errno));
    if (renameat(at.folder.fd(), made.c_str(), at.folder.fd(), at.name.c_str()) != 0)
      return fail(errno, path + ": " + std::strerror(errno));
    made.clear();
    // The new name reaches the disk too, so a power loss leaves the old file or the new one.
    HeldFd synced(openat(at.folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (synced.fd() < 0 || fsync(synced.fd()) != 0) return fail(errno, path + ": " + std::strerror(errno));
    return true;
  } catch (...) {
    return fail(ENOMEM, "out of memory");
  }
}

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
    return folder.Take();
  } catch (...) {
    errno = ENOMEM;
    if (why) *why = "out of memory";
    return -1;
  }
}

}  // namespace win
