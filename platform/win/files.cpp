// The temporary folder, unique temporary names and the documents folder.
#include "win/files.h"
#include "win/gate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "internal.h"

namespace win {
namespace {

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string TempFileName(const std::string& folder, const char* prefix, unsigned number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%X", number);
  return WithTrailingSlash(folder) + std::string(prefix ? prefix : "").substr(0, 3) + digits +
         ".tmp";
}

// A starting point that differs between processes and between calls, so that
// concurrent callers rarely try the same names.
unsigned FirstCandidate() {
  static std::atomic<unsigned> calls{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned seed = unsigned(getpid()) * 2654435761u ^ unsigned(now.tv_nsec) ^ (calls++ * 40503u);
  return seed & 0xFFFF;
}

}  // namespace

size_t GetTempPath(char* buffer, size_t capacity) noexcept {
  try {
    std::string folder = detail::EnvOrEmpty("TMPDIR");
    if (folder.empty() || !IsFolder(folder)) folder = "/tmp";
    folder = WithTrailingSlash(detail::PosixPath(folder));
    return detail::CopyOut<char>(folder, buffer, capacity);
  } catch (...) {
    SetLastError(kErrorNotEnoughMemory);
    return 0;
  }
}

unsigned GetTempFileName(const char* folder, const char* prefix, unsigned unique, char* buffer,
                         size_t capacity) noexcept {
  try {
    if (!folder || !buffer) {
      SetLastError(kErrorInvalidParameter);
      return 0;
    }
    std::string dir = detail::PosixPath(folder);
    if (unique != 0) {
      std::string name = TempFileName(dir, prefix, unique);
      if (name.size() + 1 > capacity) {
        SetLastError(kErrorInsufficientBuffer);
        return 0;
      }
      detail::CopyOut<char>(name, buffer, capacity);
      return unique;
    }
    if (!IsFolder(dir)) {
      SetLastError(kErrorPathNotFound);
      return 0;
    }
    unsigned start = FirstCandidate();
    for (unsigned i = 0; i < 0x10000; ++i) {
      unsigned number = (start + i) & 0xFFFF;
      if (number == 0) continue;
      std::string name = TempFileName(dir, prefix, number);
      if (name.size() + 1 > capacity) {
        SetLastError(kErrorInsufficientBuffer);
        return 0;
      }
      // Created exclusively: the name is ours once the file exists.
      int fd = OpenNamedFile(name, O_WRONLY | O_CREAT | O_EXCL, 0600, nullptr);
      if (fd >= 0) {
        close(fd);
        detail::CopyOut<char>(name, buffer, capacity);
        return number;
      }
      if (errno != EEXIST) {
        SetLastError(ErrorCodeOf(errno, kErrorPathNotFound));
        return 0;
      }
    }
    SetLastError(kErrorFileExists);
    return 0;
  } catch (...) {
    SetLastError(kErrorNotEnoughMemory);
    return 0;
  }
}

bool GetDocumentsFolder(char* buffer, size_t capacity) noexcept {
  try {
    std::string folder = detail::EnvOrEmpty("PP_DOCUMENTS_DIR");
    if (folder.empty()) {
      std::string home = detail::EnvOrEmpty("HOME");
      if (home.empty()) {
        SetLastError(kErrorPathNotFound);
        return false;
      }
      folder = home + "/Documents";
    }
    folder = WithTrailingSlash(detail::PosixPath(folder));
    // The system's documents folder always exists: asking for it makes it, so that a
    // first save dialog on a new account offers a folder a file can be written to.
    // A folder that cannot be made is still named; saving there then fails visibly.
    std::error_code ignored;
    if (!IsFolder(folder)) std::filesystem::create_directories(folder, ignored);
    return detail::CopyOut<char>(folder, buffer, capacity) == folder.size();
  } catch (...) {
    SetLastError(kErrorNotEnoughMemory);
    return false;
  }
}

bool PathExists(const char* path) noexcept {
  try {
    struct stat st {};
    return path && *path && stat(detail::PosixPath(path).c_str(), &st) == 0;
  } catch (...) {
    return false;
  }
}

}  // namespace win
