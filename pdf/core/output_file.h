// The document's file while it is written: a new file beside the final path, put in its
// place only when the document is finished, so that a failed, cancelled or killed job
// never touches what was at the final path.
#pragma once

#include <sys/types.h>

#include <string>

#include "core/error_codes.h"
#include "core/file_io.h"

namespace docforge {

struct DocumentContext;

// A file descriptor owned alone: closed when the owner ends or lets it go.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { Release(); }
  int fd() const { return fd_; }
  void Release();

 private:
  int fd_ = -1;
};

// An exclusive flock on an open description of a file: held while a live process
// writes the file, and gone with the process however it ends.
using WriterLock = OwnedFd;

// A folder held open while the document is written: its file is made, put in place and
// removed by name inside that very folder, so a link or folder swapped into the path
// meanwhile cannot send them elsewhere.
using FolderHandle = OwnedFd;

// While a document's file is written, a file-size limit (ulimit -f) fails the write that
// reaches it with EFBIG, which is reported as any failed write (3003, "File too large"),
// instead of ending the process by SIGXFSZ, whose default action kills. The signal is
// ignored process-wide while any document of the process is written, and only when the
// program left its default action: its own handler or choice is kept. The last document
// released puts the default back, unless the program changed it meanwhile.
class FileSizeSignalHold {
 public:
  FileSizeSignalHold() = default;
  FileSizeSignalHold(FileSizeSignalHold&& other) noexcept : held_(other.held_) { other.held_ = false; }
  FileSizeSignalHold& operator=(FileSizeSignalHold&& other) noexcept;
  FileSizeSignalHold(const FileSizeSignalHold&) = delete;
  FileSizeSignalHold& operator=(const FileSizeSignalHold&) = delete;
  ~FileSizeSignalHold() { Release(); }
  void Hold();
  void Release();

 private:
  bool held_ = false;
};

struct OutputFile {
  FolderHandle folder;  // the folder the document is placed in
  std::string written;  // name in `folder` of the file being written; empty when there is none
  std::string target;   // name in `folder` of the file it replaces when the document is finished
  WriterLock lock;      // held on `written` until it is placed or removed
  long group = -1;       // of the user's own file replaced, given to the document when placed
  FileSizeSignalHold size_limit;  // while the file is written
  long mode = -1;        // of the user's own file replaced, given to the document when placed
};

// The file a document was placed as: its device and inode, from the descriptor held until
// it took its name, so that whoever names the document names that very file.
struct PlacedFile {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
};

// Removes the files ".<name>.XXXXXX.part" in the folder that no live writer holds: those
// a killed job left beside its output. Only regular files of this user go, never a link.
void RemoveAbandonedParts(int folder_fd, const std::string& name);
// Checks that `path` can take a document (3001 when its folder is missing or not
// writable, the path holds something other than a writable file or another user's file in
// a sticky folder, whatever its mode, or reaching it would follow another user's link in a
// shared sticky folder) and opens a new file beside it for the document.
ErrorCode OpenOutputFile(DocumentContext& ctx, const std::string& path, FileHandle* out, OutputFile* file);
// Puts the closed, finished file at its target, with the mode the replaced file of the
// user's had, else the one a new file gets (the file is private until then); a failure
// records 3003 and removes it. `placed` (when given) gets the file placed.
ErrorCode PlaceOutputFile(DocumentContext& ctx, OutputFile* file, PlacedFile* placed = nullptr);
// Removes the file of a document that will not be finished.
void DiscardOutputFile(OutputFile* file);

}  // namespace docforge
