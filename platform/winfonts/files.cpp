// Files, folders and the module path.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "winfonts.h"

namespace winfonts {

std::string NativePath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool FileExists(const char* path) {
  if (!path || !*path) return false;
  struct stat st;
  return stat(NativePath(path).c_str(), &st) == 0;
}

bool GetFontsFolder(std::string& folder) {
  const char* env = std::getenv("FONTWELL_FONTS_FOLDER");
  std::string path = (env && *env) ? NativePath(env) : std::string("/usr/share/fonts");
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (path.back() != '/') path.push_back('/');
  folder = path;
  return true;
}

std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  std::string dir = NativePath(folder);
  if (dir.empty()) dir = ".";
  std::unique_ptr<DIR, int (*)(DIR*)> handle(opendir(dir.c_str()), closedir);
  if (!handle) return names;
  if (dir.back() != '/') dir.push_back('/');
  while (dirent* entry = readdir(handle.get())) {
    if (fnmatch(pattern.c_str(), entry->d_name, FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
    struct stat st;
    if (stat((dir + entry->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.emplace_back(entry->d_name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool ModuleDirectory(const void* address, std::string& directory) {
  Dl_info info;
  if (dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return false;
  std::string path = info.dli_fname;
  // A program's own symbols may come back under its bare name; ask the kernel instead.
  if (path.find('/') == std::string::npos) {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return false;
    path.assign(buffer, static_cast<size_t>(n));
  }
  directory = path.substr(0, path.rfind('/') + 1);
  return true;
}

}  // namespace winfonts
