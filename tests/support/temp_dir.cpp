/*
 * Gives each TempDir a fresh folder made by mkdtemp under TMPDIR, or /tmp when that is unset or
 * empty, removed with its contents on destruction unless PP_KEEP_TEMP is set; SourcePath prefers
 * PP_SOURCE_DIR from the environment over the built-in one.
 */
#include "temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pptest {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/pptest-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!std::getenv("PP_KEEP_TEMP")) std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string SourcePath(const std::string& relative) {
  const char* env = std::getenv("PP_SOURCE_DIR");
  return std::string(env && *env ? env : PP_SOURCE_DIR) + "/" + relative;
}

}  // namespace pptest
