#include "file_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "foliant_page.h"

namespace FOLIANT {

namespace {

// Closes the descriptor on every path.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The system's own text for an error ("Too many levels of symbolic links"). The GNU
// strerror_r, which gives a static text or fills the buffer, is safe in threads.
std::string SystemText(int error) {
  char text[256] = {};
  return strerror_r(error, text, sizeof text);
}

// What stands at `path` when it is not a regular file that can be read, said for a
// message; empty for a regular file.
std::string WhatIsThere(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    switch (errno) {
      case ENOENT:
      case ENOTDIR: return "nothing exists at this path";
      case EACCES: return "permission to reach it is denied";
      default: return "it cannot be reached (" + SystemText(errno) + ")";
    }
  }
  if (S_ISDIR(st.st_mode)) return "a folder is there, not a file";
  if (!S_ISREG(st.st_mode)) return "a device, pipe or socket is there, not a file";
  return {};
}

std::string OpenFailure(int error) {
  if (error == EACCES || error == EPERM) return "permission to read it is denied";
  return "it cannot be opened (" + SystemText(error) + ")";
}

// Reads at most this much a call, so that one call never asks for more than the
// system hands over at once.
constexpr std::size_t kReadBlock = std::size_t(1) << 30;

}  // namespace

int ReadFileSnapshot(const std::string& path, std::string& out, std::string& why) {
  out.clear();
  why.clear();
  std::string chosen = path;
  if (std::string there = WhatIsThere(chosen); !there.empty()) {
    std::replace(chosen.begin(), chosen.end(), '\\', '/');
    // The path as given says what is missing unless the other spelling names something.
    if (chosen == path || !WhatIsThere(chosen).empty()) {
      why = std::move(there);
      return kReaderNoSource;
    }
  }
  Descriptor file;
  // Never blocks, should a pipe have taken the file's place since it was looked at.
  file.fd = ::open(chosen.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file.fd < 0) {
    why = OpenFailure(errno);
    return kReaderNoSource;
  }
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    why = "it was replaced by something other than a file while it was opened";
    return kReaderNoSource;
  }
  // The size the file has now; bytes a writer appends meanwhile are not read.
  out.resize(std::size_t(st.st_size));
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(file.fd, out.data() + done, std::min(kReadBlock, out.size() - done), off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Cut or unreadable while being read: no consistent copy exists.
      out.clear();
      why = n < 0 ? "it cannot be read (" + SystemText(errno) + ")" : "it shrank while it was read";
      return kReaderNoSource;
    }
    done += std::size_t(n);
  }
  return kReaderOk;
}

}  // namespace FOLIANT
