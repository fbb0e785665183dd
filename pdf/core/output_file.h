// The document's file while it is written: a new file beside the final path, put in its
// place only when the document is finished, so that a failed, cancelled or killed job
// never touches what was at the final path.
#pragma once

#include <string>

#include "core/error_codes.h"
#include "core/file_io.h"

namespace docforge {

struct DocumentContext;

// An exclusive flock on an open description of a file: held while a live process
// writes the file, and gone with the process however it ends.
class WriterLock {
 public:
  WriterLock() = default;
  explicit WriterLock(int fd) : fd_(fd) {}
  WriterLock(WriterLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  WriterLock& operator=(WriterLock&& other) noexcept;
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  ~WriterLock() { Release(); }
  int fd() const { return fd_; }
  void Release();

 private:
  int fd_ = -1;
};

struct OutputFile {
  std::string written;  // the file being written; empty when there is none
  std::string target;   // the file it replaces when the document is finished
  WriterLock lock;      // held on `written` until it is placed or removed
  long owner = -1, group = -1;  // of the file replaced, given to the document when placed
};

// Removes the files "<folder>.<name>.XXXXXX.part" that no live writer holds: those a
// killed job left beside its output. Only regular files of this user go, never a link.
void RemoveAbandonedParts(const std::string& folder, const std::string& name);
// Checks that `path` can take a document (3001 when its folder is missing or not
// writable, or the path holds something other than a writable file) and opens a new
// file beside it for the document.
ErrorCode OpenOutputFile(DocumentContext& ctx, const std::string& path, FileHandle* out, OutputFile* file);
// Puts the closed, finished file at its target; a failure records 3003 and removes it.
ErrorCode PlaceOutputFile(DocumentContext& ctx, OutputFile* file);
// Removes the file of a document that will not be finished.
void DiscardOutputFile(OutputFile* file);

}  // namespace docforge
