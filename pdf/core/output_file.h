// The document's file while it is written: a new file beside the final path, put in its
// place only when the document is finished, so that a failed, cancelled or killed job
// never touches what was at the final path.
#pragma once

#include <string>

#include "core/error_codes.h"
#include "core/file_io.h"

namespace docforge {

struct DocumentContext;

struct OutputFile {
  std::string written;  // the file being written; empty when there is none
  std::string target;   // the file it replaces when the document is finished
};

// Checks that `path` can take a document (3001 when its folder is missing or not
// writable, or the path holds something other than a writable file) and opens a new
// file beside it for the document.
ErrorCode OpenOutputFile(DocumentContext& ctx, const std::string& path, FileHandle* out, OutputFile* file);
// Puts the closed, finished file at its target; a failure records 3003 and removes it.
ErrorCode PlaceOutputFile(DocumentContext& ctx, OutputFile* file);
// Removes the file of a document that will not be finished.
void DiscardOutputFile(OutputFile* file);

}  // namespace docforge
