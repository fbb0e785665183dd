// INI files ("profile" files): sections "[name]" with lines "key=value". Section and
// key names compare without regard to case; every other line of the file is kept.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "win/api.h"

namespace win {

// Sets key in section of `file` (created when missing, with its section when that is
// missing); a null value removes the key. False when the file cannot be written. The file
// is opened as OpenNamedFile opens a file the user names (win/private_folder.h).
WINSVC_API bool WritePrivateProfileString(const char* section, const char* key,
                                          const char* value, const char* file) noexcept;
// As WritePrivateProfileString, with why it failed in `why`: a phrase naming the file (a
// FIFO there, another user's file or link, the system's error).
WINSVC_API bool WriteProfileString(const char* section, const char* key, const char* value,
                                   const char* file, std::string* why) noexcept;
// Sets each key of `entries` in section of `file` as WriteProfileString sets one, all in
// one replacement of the file, so a reader never finds some of them set and not others.
WINSVC_API bool WriteProfileStrings(const char* section,
                                    const std::vector<std::pair<const char*, const char*>>& entries,
                                    const char* file, std::string* why) noexcept;
// Reads key of section into buffer (cut to capacity - 1, terminated); a missing file,
// section or key gives `fallback` (null: ""). Returns the length copied.
WINSVC_API size_t GetPrivateProfileString(const char* section, const char* key,
                                          const char* fallback, char* buffer,
                                          size_t capacity, const char* file) noexcept;

}  // namespace win
