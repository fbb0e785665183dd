// Files and folders no other user can change. A folder of one process's own inside a
// temporary folder that other users may share: made with mkdtemp (mode 700), held open and
// locked (flock) for as long as its owner lives, and reached only through the held
// descriptor, so a folder another user renames or puts in its place meanwhile is never
// read, written or removed. The test that an installed file or folder, and every folder
// above it, is changed by nobody but this user and root. And the rule of sticky folders,
// under which every file the user names is opened.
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

class WINSVC_API PrivateFolder {
 public:
  // The file every private folder holds from its birth: its text names the folder's own
  // device and inode, so a sweep knows a folder this program made from any other of the
  // user's that was given the same name.
  static constexpr const char* kMark = ".folder-id";

  PrivateFolder() = default;
  ~PrivateFolder() { Close(nullptr); }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Makes "<prefix>XXXXXX" in `base` (a folder path with or without its trailing '/');
  // false, with errno set and the reason in why(), when it cannot be made, proved to be the
  // folder made, held, locked and marked. Where another user may rename in `base`, the
  // folder must be told apart by its birth time and reached through /proc, or it is refused
  // (where the file system keeps no birth times, before anything is made there); a folder
  // moved away or swapped before it was held is made again under a new name, a few times
  // at most.
  bool Make(const std::string& base, std::string_view prefix) noexcept;
  bool held() const { return fd_ >= 0; }
  // Why the last Make failed, in a phrase naming the path at fault.
  const std::string& why() const { return why_; }
  // The folder with a trailing '/', as a path through the held descriptor
  // ("/proc/self/fd/N/"), which names this very folder whatever happens to its name; the
  // path as made where /proc is missing and no other user may rename in the base folder.
  const std::string& path() const { return path_; }
  // The folder in which it was made, as given to Make.
  const std::string& base() const { return base_; }
  // Lets the folder go, removing the regular files in it that `removable` names (none when
  // null): the files its user made, by name. Then the folder goes with its mark when
  // nothing else is left in it and its name in the base folder still holds it.
  void Close(bool (*removable)(std::string_view name)) noexcept;

 private:
  // One try of Make: errno EEXIST when the folder made was moved away or swapped.
  bool MakeOnce(const std::string& base, std::string_view prefix) noexcept;

  int fd_ = -1, base_fd_ = -1;
  std::string name_, path_, base_, why_;
};

// Removes what killed processes left in `base`: the folders "<prefix>XXXXXX" of this user
// (mode 700, as mkdtemp made them) that bear the mark of their birth and that no live process
// holds locked, with the regular files in them that `removable` names; a folder still
// holding anything else stays. Never a link, nothing of another user, and no folder of the
// user's that only has the name.
WINSVC_API void RemoveAbandonedPrivateFolders(const std::string& base, std::string_view prefix,
                                              bool (*removable)(std::string_view name)) noexcept;

// `path` with its links resolved ('\' accepted), when that file or folder and every folder
// above it belong to this user or root and no other user may write them; a folder above
// that others may write counts only when it is sticky (as /tmp), where nobody renames or
// removes what is not theirs. Nobody else can change what the resolved path leads to, so
// it is the path to open or load: the path as given may pass through a link another user
// changes later. Empty when refused, with why in `why`, naming the entry at fault.
WINSVC_API std::string TrustedPath(const std::string& path, std::string* why) noexcept;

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
// the path is walked a folder at a time, each folder held and reached from the one before,
// so a link or folder put on the way after the look is never taken; every link is followed
// and the file itself taken only as WhyEntryRefused allows (a link of /proc to this
// process's own descriptor is followed by the kernel, so a path through it reaches the
// folder held); the open never waits (a FIFO or a device there is refused, not waited on),
// only a regular file is taken, one opened for writing must be this user's own, and a file
// O_CREAT makes is made exclusively (O_EXCL) before an existing one is opened instead. A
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
// and "a" make the file as O_CREAT does there, "x" refuses one that is there. Null, with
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

// Empty when TrustedPath accepts `path`; else why not.
WINSVC_API std::string WhyOthersMayChange(const std::string& path) noexcept;

}  // namespace win
