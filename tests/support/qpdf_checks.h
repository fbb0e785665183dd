// qpdf's own checks, run inside the test program through qpdf's library: they say what
// `qpdf --check` and a walk of the file's references would, without starting a process
// for each file.
#pragma once
#include <string>

#include "process.h"

namespace pptest {

// `qpdf --check [--password=P] path`, as its command would answer: exit 0 clean, 2 errors,
// 3 warnings.
CommandResult QpdfCheck(const std::string& path, const std::string& password);

// Every indirect reference reachable from the trailer names an object the file holds;
// every Pages node's /Count equals the leaves below it and every kid's /Parent points back
// to its node. The objects are read as written (no inherited attributes pushed down).
// Each finding a line; "" when there is none.
std::string ReferenceWalk(const std::string& path, const std::string& password);

}  // namespace pptest
