// The gate: the one rule for every entry a name reaches, the walk of a path a folder at a
// time under it, and the opening of every file the product opens or makes by a name.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "win/api.h"

namespace win {

// The rule of sticky folders, kept here alone and applied whatever the system's settings:
// an entry of a sticky folder that belongs to another user is not this user's to use. A link
// there is followed only when it is this user's or the folder owner's, and only where every
// user may write in the folder (as /tmp), as the kernel's protected_symlinks rule has it; a
// file, or anything else, is neither written nor replaced unless it or the folder is this
// user's, as the system lets nobody else replace it, and root, which owns the shared folders,
// never takes another user's file in a sticky folder (as the kernel's protected rule has it). True when `entry` (as lstat gives it),
// found in `folder`, is refused so.
WINSVC_API bool RefusedInStickyFolder(const struct stat& folder, const struct stat& entry) noexcept;
// What an entry reached by a name is used for.
enum class EntryUse {
  kFollow,   // a link, followed on the way to a file or at its end
  kRead,     // the file, read
  kWrite,    // the file, written in place
  kReplace,  // the file, replaced by a new one renamed over it
};
// The one rule for every entry a name reaches, applied by the gate (OpenNamedFile) and by
// every walk of a path that opens its files itself: an entry of this user or root is taken
// everywhere. Another user's link is never followed, in any folder (whoever may write a
// folder may put a file there, but a link reaches files outside it); another user's entry in
// a sticky folder is refused as RefusedInStickyFolder says; another user's file in a folder
// other users may write in is never read, as anybody may have put it there, and another
// user's entry is never written in place, in any folder. Empty when taken, else why, naming
// `path`, what the entry is and whose.
WINSVC_API std::string WhyEntryRefused(const std::string& path, const struct stat& folder, const struct stat& entry,
                                       EntryUse use);
// The rule above for a link met by a walk that holds the folder it lies in (`folder_fd`,
// looked at through the descriptor, never by its name again): true when the link `path`
// (as lstat gives it, `link`) may be followed. False with errno EACCES and why in `why`
// (when given) when the rule refuses it; false with the system's errno and `why` left
// empty when the folder cannot be looked at.
WINSVC_API bool MayFollowLink(int folder_fd, const std::string& path, const struct stat& link, std::string* why);
// The refusal of the rule above, said of `path` for the user to act on: whose the entry is.
WINSVC_API std::string WhyRefusedInStickyFolder(const std::string& path, const struct stat& entry);
// Why this user may not write the file at `path`, and what to do about it: the user's own
// read-only file is made writable or another name chosen, another user's file is left to
// them. `file` is what stat gave for it.
WINSVC_API std::string WhyFileNotWritable(const std::string& path, const struct stat& file);
// What an entry that is no regular file is, in a phrase: "a FIFO", "a folder", ...
WINSVC_API std::string KindOfEntry(mode_t mode);
// A user's login name, or the user id where the system knows none. Safe in threads.
WINSVC_API std::string NameOfUser(uid_t user);
// Whose an entry is and its mode, for a message: "bob's, mode 666".
WINSVC_API std::string OwnerAndMode(const struct stat& entry);

// The gate through which every file the product opens or makes by a name passes (the
// automation file, the registry and its lock, an answers file, settings, watermarks, fonts
// and images a job names, raster pages, the PDF library's files), for reading or writing:
// the path is walked by WalkToLastEntry, every folder on the way judged; every link is
// followed and the file itself taken only as WhyEntryRefused allows (a link of /proc to this
// process's own descriptor is followed by the kernel, so a path through it reaches the
// folder held); the open never waits (a FIFO or a device there is refused, not waited on),
// only a regular file is taken, one opened for writing must be this user's own and have one
// name alone (WhyLinkedFileRefused), and a file O_CREAT makes is made exclusively (O_EXCL)
// before an existing one is opened instead: born with no bit for group or others, it gets
// `mode` as WidenNewFile allows once it is held. A
// library that opens files by a path (FreeType, libtiff) is handed the gate's descriptor as
// /proc/self/fd/<n> (PathOfOpenedFile). -1, with errno set and why in `why` (a phrase
// naming the path), for anything else; O_TRUNC empties the file only once it is taken.
WINSVC_API int OpenNamedFile(const std::string& path, int flags, mode_t mode, std::string* why) noexcept;
// What OpenNamedFileWith takes beyond OpenNamedFile.
enum NamedFileOption : unsigned {
  kOwnFifo = 1,      // for reading, the user's own FIFO or pipe is taken too, opened without waiting
  kNameAsGiven = 2,  // '\' is a character of a name, not a separator
};
// OpenNamedFile with `options`, a set of NamedFileOption. A FIFO taken so is judged as
// any other entry on the way to it (another user's link to it is never followed) and must
// be this user's own; reading it then waits for its writer, whose bytes the caller bounds.
WINSVC_API int OpenNamedFileWith(const std::string& path, int flags, mode_t mode, unsigned options,
                                 std::string* why) noexcept;
// A folder for the user's own files (a cache), opened (O_RDONLY | O_DIRECTORY) through the
// walk OpenNamedFile takes, so another user's link on the way is never followed, and
// judged once held as TrustedPath judges an installed folder: it and every folder above it
// where it lies belong to this user or root and no other user may write it (a folder above
// only when sticky). `make` makes what is missing of it, mode 700. Files in it are then
// made, read, renamed and removed through the descriptor (openat, unlinkat with O_NOFOLLOW
// or on the entry itself), never by a name that passes a link. -1, with errno set and why
// in `why` naming the folder, its owner and mode, when it is refused or cannot be opened.
WINSVC_API int OpenNamedFolder(const std::string& path, bool make, std::string* why) noexcept;
// OpenNamedFile for a stdio stream, with fopen's `mode` ("r", "wb", "a+", "wx", ...): "w"
// and "a" make the file as O_CREAT does there, "x" refuses one that is there and makes the
// file private (mode 600), for its maker to widen (WidenNewFile) once it is written. Null, with
// errno set and why in `why` when that is given, when the gate refuses it or it cannot be
// opened.
WINSVC_API std::FILE* OpenNamedStream(const std::string& path, const char* mode, std::string* why) noexcept;
// The path by which a library that opens files by a path (FreeType, libpng) reaches the
// file `fd` holds: /proc/self/fd/<n> where /proc shows it, else `path` while it still names
// that very file; empty when neither does.
WINSVC_API std::string PathOfOpenedFile(int fd, const std::string& path) noexcept;
// A file the gate opened (OpenNamedFile), held for as long as the holder lives.
class HeldFile {
 public:
  HeldFile(const std::string& path, int flags, std::string* why = nullptr) noexcept
      : fd_(OpenNamedFile(path, flags, 0, why)) {}
  ~HeldFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};
// Gives the file a name reaches `text` whole, or leaves it as it was: a new file is made
// exclusively (O_EXCL) beside it, in the folder the gate's walk holds, private from its
// first byte, written and synced, widened to `mode` as WidenNewFile allows and no wider
// than the file it replaces, then renamed over it (a link at the name is followed, so the
// file it names is the one replaced). What is at the name is judged as EntryUse::kReplace
// and must be this user's regular file (another user's is refused with EPERM, as the system
// refuses it in a sticky folder). False, with errno set and why in `why` (naming the path
// and the system's reason), when any step fails; nothing is then left behind.
WINSVC_API bool ReplaceNamedFile(const std::string& path, std::string_view text, mode_t mode,
                                 std::string* why) noexcept;
// Reads the whole of an open file, from its start, into `text`; false, with errno set and
// `text` empty, when it cannot.
WINSVC_API bool ReadOpenedFile(int fd, std::string* text) noexcept;
// Reads the whole of a file the user names, opened as OpenNamedFile opens it for reading;
// false, with errno set and why in `why` when that is given, when it is refused or cannot
// be read (ENOENT: it is not there).
WINSVC_API bool ReadNamedFile(const std::string& path, std::string* text, std::string* why) noexcept;
// Why OpenNamedFile refuses `path` for reading (writing when `writing`), looked at without
// opening it; empty when nothing but the system's own error stands in the way.
WINSVC_API std::string WhyNamedFileRefused(const std::string& path, bool writing) noexcept;

// Pushes the components of the path `text` (empty ones left out) on `pending`, a stack,
// so that the first comes off first: a walk a component at a time pops them, and pushes a
// link's text the same way.
WINSVC_API void PushPathComponents(std::string_view text, std::vector<std::string>* pending);

// The rule for every folder a path passes through, from "/" down, as OpenSSH judges the
// path of a configuration file: the folder belongs to this user or root, and no other user
// may write in it unless it is sticky (as /tmp), where nobody renames or removes what is not
// theirs. Whoever may change a folder on the way may put a folder or file of theirs in the
// place of what the user named. Empty when taken, else why, naming `path`, whose the folder
// is and its mode.
WINSVC_API std::string WhyFolderRefused(const std::string& path, const struct stat& folder);

// Why a file with more than one name (`file`, as fstat gives it) is not written in place:
// where the system lets anybody link a file (fs.protected_hardlinks off), another of its
// names may be another user's, who would then read or have changed what this user wrote.
WINSVC_API std::string WhyLinkedFileRefused(const std::string& path, const struct stat& file);

// A descriptor held alone, closed when its holder ends.
class WINSVC_API HeldFd {
 public:
  HeldFd() = default;
  explicit HeldFd(int fd) : fd_(fd) {}
  HeldFd(const HeldFd&) = delete;
  HeldFd& operator=(const HeldFd&) = delete;
  HeldFd(HeldFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  HeldFd& operator=(HeldFd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  ~HeldFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  // Hands the descriptor over to the caller, who closes it.
  int Take() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Where a walked path ends: the folder of its last entry, held, that entry's name in it and
// its path as walked (for messages); `magic` when the entry is one of /proc's links to a
// descriptor of this process, which is opened by following it. `found` when the entry was
// there as the walk reached it, `entry` then what lstat gave for it.
struct WalkedPath {
  HeldFd folder;
  std::string name, shown;
  bool magic = false;
  bool found = false;
  struct stat entry {};
};

// The one walk of a path, shared by the gate and every path the product opens its files
// at itself (the PDF library's output path): `path` is walked a component at a time from
// "/" or ".", each folder held (O_PATH) and reached from the one before, never by its name
// again, so a link or folder another user puts on the way meanwhile is never taken. Every
// folder held is judged by WhyFolderRefused (the folders above "." too); a link is followed
// only as MayFollowLink allows, its text walked in turn (a link of /proc to this process's
// own descriptor by the kernel, as it names a descriptor, not a path). A path through a
// folder this process holds ("/proc/self/fd/<n>/...", where /proc shows the descriptors)
// starts at that folder, held anew from the descriptor and judged as any other: the name
// means the descriptor, so /proc's own folders above it are not walked. Ends at the folder
// of the last entry, which the caller judges as it opens it (a link at the end is followed
// as any other). Empty when the walk ends there; else why, naming the entry at fault, with
// errno set (EACCES for a refusal).
WINSVC_API std::string WalkToLastEntry(const std::string& path, WalkedPath* out);

// Gives a file this user just made (born with no bit for group or others) the mode a new
// file gets: `mode` as the user's umask allows it and, where the folder held by `folder_fd`
// has a default ACL, no wider than that ACL's own bits. The mode is set explicitly, so the
// ACL's mask holds every entry the folder passed on within the group's bits the umask
// allows. The mode given; -1 with errno set when it cannot be set.
WINSVC_API int WidenNewFile(int fd, int folder_fd, mode_t mode) noexcept;

}  // namespace win
