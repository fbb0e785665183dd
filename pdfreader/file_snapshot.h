// A source file's bytes for the reader, read once into memory through positioned reads.
// The reader never maps the file: another process that truncates or rewrites it while
// a handle is open would otherwise end the printing process with SIGBUS on the next
// read, whereas a copy keeps answering with the file as it was opened.
#pragma once

#include <string>

namespace FOLIANT {

// Reads the whole regular file at `path` into `out`: 0, or 1000 when the path names no
// readable regular file or the file shrank while it was read, `why` then saying which
// ("nothing exists at this path", "a folder is there, not a file", or the refusal of the
// gate every named file passes, naming the file, its owner and mode). The path is taken as
// given when it exists; otherwise backslashes are read as folder separators.
int ReadFileSnapshot(const std::string& path, std::string& out, std::string& why);

}  // namespace FOLIANT
