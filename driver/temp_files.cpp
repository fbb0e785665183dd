#include "temp_files.h"

#include <algorithm>
#include <cstdio>

#include "win/files.h"

namespace printbridge {

void TempFileSet::Remove(const std::string& path) {
  const auto at = std::find(paths_.begin(), paths_.end(), path);
  if (at == paths_.end()) return;
  std::remove(path.c_str());
  paths_.erase(at);
}

void TempFileSet::RemoveAll() {
  for (const std::string& path : paths_) std::remove(path.c_str());
  paths_.clear();
}

bool MakeTempFileName(std::string& path) {
  char folder[260];
  const size_t n = win::GetTempPath(folder, sizeof folder);
  if (n == 0 || n >= sizeof folder) return false;
  char name[260];
  if (win::GetTempFileName(folder, "PD", 0, name, sizeof name) == 0) return false;
  path = name;
  return true;
}

}  // namespace printbridge
