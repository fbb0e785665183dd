// The process environment; values are UTF-8.
#pragma once

#include <cstddef>

#include "win/api.h"

namespace win {

// Copies the value of `name` into buffer. Returns the value's length; the size needed
// (terminator included, buffer untouched) when it does not fit; 0 when the variable is
// not set (last error kErrorEnvvarNotFound).
WINSVC_API size_t GetEnvironmentVariable(const char* name, char* buffer,
                                         size_t capacity) noexcept;
// Sets `name` to value; a null value removes it. False on failure.
WINSVC_API bool SetEnvironmentVariable(const char* name, const char* value) noexcept;

}  // namespace win
