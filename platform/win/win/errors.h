// The thread's last error and the error codes the layer sets, numbered as the system's.
#pragma once

#include <cstdint>

#include "win/api.h"

namespace win {

enum ErrorCode : uint32_t {
  kErrorSuccess = 0,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorTooManyOpenFiles = 4,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorInvalidData = 13,
  kErrorReadFault = 30,
  kErrorFileExists = 80,
  kErrorInvalidParameter = 87,
  kErrorDiskFull = 112,
  kErrorInsufficientBuffer = 122,
  kErrorModNotFound = 126,
  kErrorProcNotFound = 127,
  kErrorMoreData = 234,
  kErrorEnvvarNotFound = 203,
  kErrorCancelled = 1223,
};

// Per thread, as the system keeps it; every failing call of the layer sets it.
WINSVC_API uint32_t GetLastError() noexcept;
WINSVC_API void SetLastError(uint32_t code) noexcept;
// The code of the system's error `error` (an errno value) where the layer has one of its
// own; `otherwise` for every other error.
WINSVC_API uint32_t ErrorCodeOf(int error, uint32_t otherwise) noexcept;

}  // namespace win
