// A private folder for a benchmark's files, removed with everything in it at the end
// unless the caller named a folder to keep.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

class ScratchFolder {
 public:
  // Uses `keep` when it is not empty (created if needed), else a new temporary folder.
  explicit ScratchFolder(const std::string& keep) {
    std::error_code ec;
    if (!keep.empty()) {
      std::filesystem::create_directories(keep, ec);
      if (std::filesystem::is_directory(keep, ec)) path_ = keep;
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "pdfbench-XXXXXX").string();
    if (mkdtemp(pattern.data())) {
      path_ = pattern;
      owned_ = true;
    }
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (owned_) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  bool owned_ = false;
};

}  // namespace bench
