// The readers under test take file paths: each input is written to one file per
// process and extension, removed when the process ends.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzsupport {

struct InputFile {
  std::string path;
  ~InputFile() { std::remove(path.c_str()); }
};

inline std::string WriteInput(const uint8_t* data, size_t size, const char* extension) {
  static InputFile file{[extension] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/pp-fuzz-" + std::to_string(getpid()) + extension;
  }()};
  if (FILE* f = std::fopen(file.path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return file.path;
}

}  // namespace fuzzsupport
