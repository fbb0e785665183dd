#include "file_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads at most this much a call, so that one call never asks for more than the
// system hands over at once.
constexpr std::size_t kReadBlock = std::size_t(1) << 30;

}  // namespace

int ReadFileSnapshot(const std::string& path, std::string& out) {
  out.clear();
  std::string chosen = path;
  if (!IsRegularFile(chosen)) {
    std::replace(chosen.begin(), chosen.end(), '\\', '/');
    if (!IsRegularFile(chosen)) return kReaderNoSource;
  }
  Descriptor file;
  file.fd = ::open(chosen.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) return kReaderNoSource;
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return kReaderNoSource;
  // The size the file has now; bytes a writer appends meanwhile are not read.
  out.resize(std::size_t(st.st_size));
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(file.fd, out.data() + done, std::min(kReadBlock, out.size() - done), off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Cut or unreadable while being read: no consistent copy exists.
      out.clear();
      return kReaderNoSource;
    }
    done += std::size_t(n);
  }
  return kReaderOk;
}

}  // namespace FOLIANT
