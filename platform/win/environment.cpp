// The process environment.
#include "win/environment.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "internal.h"

namespace win {

// A null name is treated as a missing variable. Otherwise the result is whatever CopyOut returns
// for the value and capacity.
size_t GetEnvironmentVariable(const char* name, char* buffer, size_t capacity) noexcept {
  const char* value = name ? std::getenv(name) : nullptr;
  if (!value) {
    SetLastError(kErrorEnvvarNotFound);
    return 0;
  }
  return detail::CopyOut<char>(std::string_view(value), buffer, capacity);
}

bool SetEnvironmentVariable(const char* name, const char* value) noexcept {
  // An empty name, or one containing '=', is refused before setenv sees it.
  if (!name || !*name || std::strchr(name, '=')) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  // A null value removes the variable.
  int rc = value ? setenv(name, value, 1) : unsetenv(name);
  // Every setenv or unsetenv failure is reported as not enough memory.
  if (rc != 0) SetLastError(kErrorNotEnoughMemory);
  return rc == 0;
}

}  // namespace win
