// The thread's last error.
#include "win/errors.h"

#include <cerrno>

namespace win {
namespace {
// Each thread has its own last error, starting at success.
thread_local uint32_t last_error = kErrorSuccess;
}

uint32_t GetLastError() noexcept { return last_error; }
void SetLastError(uint32_t code) noexcept { last_error = code; }

// Maps an errno to this layer's codes, and any unmapped errno gives the caller's fallback. For
// example, ENOENT with kErrorPathNotFound returns kErrorPathNotFound.
uint32_t ErrorCodeOf(int error, uint32_t otherwise) noexcept {
  switch (error) {
    case EACCES:
    case EPERM:
      return kErrorAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    default:
      return otherwise;
  }
}

}  // namespace win
