// The shell's "open" verb: the file is handed to the desktop's opener (`xdg-open`, run
// directly with the path as its one argument, never through a command interpreter).
// It is switched off when PP_SHELL_OPEN is "0" or CI is "true"; then it only records
// the request (see ShellOpenRecord) and reports success.
#pragma once

#include <string>
#include <vector>

#include "win/api.h"

namespace win {

// Results as the system's: above 32 success, else an error: 2 file not found, 31 no
// program to open it with.
WINSVC_API int ShellOpen(const char* path) noexcept;

// Every path handed to ShellOpen in this process, in order (opened or not).
WINSVC_API std::vector<std::string> ShellOpenRecord();
WINSVC_API void ClearShellOpenRecord() noexcept;

}  // namespace win
