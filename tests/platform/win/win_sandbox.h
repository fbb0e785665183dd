// A private world for tests of the Windows-services layer and its users: a registry
// file, documents folder and temporary folder inside a temp dir, the shell's "open"
// verb off, English texts, no automation variables, an empty answer queue and empty
// records. Everything is put back when the sandbox ends.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace wintest {

class WinSandbox {
 public:
  WinSandbox();
  ~WinSandbox();
  WinSandbox(const WinSandbox&) = delete;
  WinSandbox& operator=(const WinSandbox&) = delete;

  const pptest::TempDir& dir() const { return dir_; }
  std::string registry_file() const { return dir_.file("registry.txt"); }
  std::string documents() const { return dir_.file("Documents") + "/"; }

  // Sets (or with nullopt unsets) a variable for the sandbox's lifetime.
  void SetEnv(const std::string& name, const std::optional<std::string>& value);

 private:
  pptest::TempDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Writes text to a new file.
void WriteFile(const std::string& path, const std::string& text);

}  // namespace wintest
