// The parsed master object of a face is loaded once for the whole process: the first
// handle that needs it loads it under the process-wide lock; a master that fails to
// load is not published, so a later call tries again.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "programs/base_font.h"

namespace zuf {

class CFS_FontStyle;

// Fills `master` for the face whose file has the native path `path`; 0 or a code.
using MasterLoader = std::function<int(const std::string& path, std::unique_ptr<CFS_BaseFont>& master)>;

// Where a master that failed to load recorded its failure: the operation and its index,
// which say what was wrong with the face's file. Empty when the load recorded none (an
// exception of the reader).
struct MasterFailure {
  CFS_DualString message;
  int index = 0;
  bool recorded = false;
  // The system's reason when the file could not be opened or read, and the file.
  int systemError = 0;
  std::string systemErrorPath;
};

// The failure `master`, which failed to load, recorded in its own triple.
MasterFailure FailureOf(const CFS_BaseFont* master);

// 0 when the style's master is loaded (now or before), else the loader's code, with what
// the master recorded in `failure`; an exception of the loader counts as a file error (19).
int EnsureStyleMaster(CFS_FontStyle* style, const MasterLoader& load, MasterFailure* failure);

// A handle's own copy of the style's loaded master (an sfnt-side class), given the name
// the handle asked for.
std::unique_ptr<CFS_BaseFont> CopyOfMaster(const CFS_FontStyle* style, const char16_t* requestedName);

}  // namespace zuf
