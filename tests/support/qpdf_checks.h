// qpdf's own checks, run inside the test program through qpdf's library: they say what
// `qpdf --check` and a walk of the file's references would, without starting a process
// for each file.
#pragma once
#include <string>

namespace pptest {

struct QpdfVerdict {
  int exit_code = 0;  // as qpdf's command would exit: 0 clean, 2 errors, 3 warnings
  std::string out, err;
};

// `qpdf --check [--password=P] path`.
QpdfVerdict QpdfCheck(const std::string& path, const std::string& password);

// Every indirect reference reachable from the trailer names an object the file holds;
// every Pages node's /Count equals the leaves below it and every kid's /Parent points back
// to its node. The objects are read as written (no inherited attributes pushed down).
// Each finding a line; "" when there is none.
std::string ReferenceWalk(const std::string& path, const std::string& password);

}  // namespace pptest
