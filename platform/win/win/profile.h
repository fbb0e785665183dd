// INI files ("profile" files): sections "[name]" with lines "key=value". Section and
// key names compare without regard to case; every other line of the file is kept.
#pragma once

#include <cstddef>

#include "win/api.h"

namespace win {

// Sets key in section of `file` (created when missing, with its section when that is
// missing); a null value removes the key. False when the file cannot be written.
WINSVC_API bool WritePrivateProfileString(const char* section, const char* key,
                                          const char* value, const char* file) noexcept;
// Reads key of section into buffer (cut to capacity - 1, terminated); a missing file,
// section or key gives `fallback` (null: ""). Returns the length copied.
WINSVC_API size_t GetPrivateProfileString(const char* section, const char* key,
                                          const char* fallback, char* buffer,
                                          size_t capacity, const char* file) noexcept;

}  // namespace win
