// Files and folders no other user can change. A folder of one process's own inside a
// temporary folder that other users may share: made with mkdtemp (mode 700), held open and
// locked (flock) for as long as its owner lives, and reached only through the held
// descriptor, so a folder another user renames or puts in its place meanwhile is never
// read, written or removed. And the test that an installed file or folder, and every folder
// above it, is changed by nobody but this user and root.
#pragma once

#include <string>
#include <string_view>

#include "win/api.h"

namespace win {

class WINSVC_API PrivateFolder {
 public:
  PrivateFolder() = default;
  ~PrivateFolder() { Close(false); }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Makes "<prefix>XXXXXX" in `base` (a folder path with or without its trailing '/');
  // false, with errno set, when it cannot be made, held and locked.
  bool Make(const std::string& base, std::string_view prefix) noexcept;
  bool held() const { return fd_ >= 0; }
  // The folder with a trailing '/', as a path through the held descriptor
  // ("/proc/self/fd/N/"), which names this very folder whatever happens to its name.
  const std::string& path() const { return path_; }
  // The folder in which it was made, as given to Make.
  const std::string& base() const { return base_; }
  // Lets the folder go. With `remove_files` the regular files in it go first; the folder
  // itself goes when that leaves it empty and its name in the base folder still holds it.
  void Close(bool remove_files) noexcept;

 private:
  int fd_ = -1, base_fd_ = -1;
  std::string name_, path_, base_;
};

// Removes what killed processes left in `base`: the folders "<prefix>XXXXXX" of this user
// (mode 700, as mkdtemp made them) that no live process holds locked, with the regular
// files in them that `removable` names; a folder still holding anything else stays. Never
// a link, and nothing of another user.
WINSVC_API void RemoveAbandonedPrivateFolders(const std::string& base, std::string_view prefix,
                                              bool (*removable)(std::string_view name)) noexcept;

// Empty when `path` ('\' accepted; links resolved) and every folder above it belong to this user or root
// and no other user may write them; a folder above that others may write counts only when
// it is sticky (as /tmp), where nobody renames or removes what is not theirs. Else why not,
// naming the entry at fault.
WINSVC_API std::string WhyOthersMayChange(const std::string& path) noexcept;

}  // namespace win
