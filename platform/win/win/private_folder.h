// Files and folders no other user can change. A folder of one process's own inside a
// temporary folder that other users may share: made with mkdtemp (mode 700), held open and
// locked (flock) for as long as its owner lives, and reached only through the held
// descriptor, so a folder another user renames or puts in its place meanwhile is never
// read, written or removed. The test that an installed file or folder, and every folder
// above it, is changed by nobody but this user and root. The gate every file the user names
// is opened through (win/gate.h) comes with it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "win/api.h"
#include "win/gate.h"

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
  // The folder held (O_RDONLY | O_DIRECTORY), -1 when none is: its owner makes and opens
  // the files in it through this descriptor (openat, O_NOFOLLOW), one call a file.
  int fd() const { return fd_; }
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

// Empty when TrustedPath accepts `path`; else why not.
WINSVC_API std::string WhyOthersMayChange(const std::string& path) noexcept;

}  // namespace win
