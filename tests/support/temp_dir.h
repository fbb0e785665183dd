// A private folder per test, removed with everything in it when the test ends.
#pragma once
#include <string>

namespace pptest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
// Source-tree path of a checked-in fixture or script, relative to the repository root.
std::string SourcePath(const std::string& relative);

}  // namespace pptest
