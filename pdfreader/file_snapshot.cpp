#include "file_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "foliant_page.h"
#include "win/private_folder.h"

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

// Why the file cannot be read, said for a message: the gate's own reason when its rules
// refuse the file (EACCES, naming it, its owner and mode), else what the system's error
// means here.
std::string OpenFailure(int error, const std::string& refused) {
  const std::string system = SystemText(error);
  const bool said_by_system = refused.size() >= system.size() + 2 &&
                              refused.compare(refused.size() - system.size() - 2, std::string::npos, ": " + system) == 0;
  if (error == EACCES && !refused.empty() && !said_by_system) return refused;
  switch (error) {
    case ENOENT:
    case ENOTDIR: return "nothing exists at this path";
    case EISDIR: return "a folder is there, not a file";
    case EINVAL:
    case ENXIO: return "a device, pipe or socket is there, not a file";
    case EACCES:
    case EPERM: return "permission to read it is denied";
    default: return "it cannot be reached (" + system + ")";
  }
}

// Reads at most this much a call, so that one call never asks for more than the
// system hands over at once.
constexpr std::size_t kReadBlock = std::size_t(1) << 30;

}  // namespace

int ReadFileSnapshot(const std::string& path, std::string& out, std::string& why) {
  out.clear();
  why.clear();
  // Opened through the gate every named file passes, never waiting on a pipe; the path as
  // given first, then with '\' as a separator should that name nothing.
  std::string refused;
  Descriptor file;
  file.fd = win::OpenNamedFileWith(path, O_RDONLY, 0, win::kNameAsGiven, &refused);
  if (file.fd < 0 && (errno == ENOENT || errno == ENOTDIR) && path.find('\\') != std::string::npos)
    file.fd = win::OpenNamedFile(path, O_RDONLY, 0, &refused);
  if (file.fd < 0) {
    why = OpenFailure(errno, refused);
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
