/*
 * Maps a source file read-only and private, so bytes() views its pages without a copy; an empty
 * file views the empty fallback_ string instead, as it cannot be mapped. The descriptor closes
 * when Open returns, while the mapping lasts until the destructor.
 */
#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "foliant_page.h"

namespace FOLIANT {

namespace {

// Closes the descriptor on every path; the mapping outlives it.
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

}  // namespace

MappedFile::~MappedFile() {
  if (mapped_) ::munmap(base_, size_);
}

int MappedFile::Open(const std::string& path) {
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
  // Zero size is answered before mmap, which does not map zero bytes; mapped_ stays false, so
  // neither the destructor nor ReleaseResidentPages touches this view.
  if (st.st_size == 0) {
    base_ = fallback_.data();
    size_ = 0;
    return kReaderOk;
  }
  void* base = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, file.fd, 0);
  if (base == MAP_FAILED) return kReaderNoSource;
  base_ = base;
  size_ = std::size_t(st.st_size);
  mapped_ = true;
  return kReaderOk;
}

void MappedFile::ReleaseResidentPages() const {
  if (mapped_) ::madvise(base_, size_, MADV_DONTNEED);
}

}  // namespace FOLIANT
