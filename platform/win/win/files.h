// The temporary folder, unique temporary names and the user's documents folder.
// Paths are UTF-8 with '/' separators; inputs may use '\' too.
#pragma once

#include <cstddef>

#include "win/api.h"

namespace win {

// The temporary folder ($TMPDIR, else /tmp) with a trailing '/'. Returns its length,
// or the size needed (terminator included) when capacity is too small, 0 on failure.
WINSVC_API size_t GetTempPath(char* buffer, size_t capacity) noexcept;

// Names a file in `folder` as "<prefix, at most 3 characters><hex digits>.tmp".
// With unique 0 the name is new and the file is created empty and exclusively, so no
// other caller can take it; the result is the number used. With a non-zero unique the
// name is made from it and nothing is created. 0 on failure (folder missing, name too
// long for capacity, which counts the terminator).
WINSVC_API unsigned GetTempFileName(const char* folder, const char* prefix, unsigned unique,
                                    char* buffer, size_t capacity) noexcept;

// The user's documents folder (PP_DOCUMENTS_DIR, else $HOME/Documents) with a trailing
// '/', made when it does not exist yet; false when it is unknown or does not fit.
WINSVC_API bool GetDocumentsFolder(char* buffer, size_t capacity) noexcept;

// True when `path` names an existing file-system entry ('\' accepted).
WINSVC_API bool PathExists(const char* path) noexcept;

}  // namespace win
