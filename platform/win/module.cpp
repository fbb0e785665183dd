// Libraries by path over the dynamic loader.
#include "win/module.h"

#include <dlfcn.h>
#include <link.h>
#include <linux/magic.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "internal.h"
#include "win/errors.h"
#include "win/private_folder.h"

namespace win {
namespace {

// Whether the file at `path` is the file mapped as device:inode. On an overlay file system
// the mappings show the device of the layer the file lies in, and its path the overlay's.
bool IsMappedFile(const std::string& path, dev_t device, ino_t inode) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || st.st_ino != inode) return false;
  struct statfs fs {};
  return st.st_dev == device || (statfs(path.c_str(), &fs) == 0 && fs.f_type == OVERLAYFS_SUPER_MAGIC);
}

constexpr const char* kOutOfMemory = "out of memory";

// What stops a run at the library `path`, which TrustedPath refused for `why`: a library
// that memory ran out while judging is not blamed for it.
std::string UntrustedLibrary(const std::string& path, const std::string& why) {
  if (why == kOutOfMemory) return "libraries that cannot be judged (" + why + ")";
  return "the library " + path + " (" + why + ")";
}

// The first library the process's mappings show that is not trusted; false when they cannot be read.
bool UntrustedByMappings(std::string* found) {
  // Both go on every way out, a failed allocation's too.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> maps(std::fopen("/proc/self/maps", "re"), std::fclose);
  if (!maps) return false;
  std::set<std::pair<dev_t, ino_t>> judged;
  char* line = nullptr;
  const std::unique_ptr<char*, void (*)(char**)> line_held(&line, [](char** held) { std::free(*held); });
  size_t capacity = 0;
  while (found->empty() && getline(&line, &capacity, maps.get()) > 0) {
    // start-end perms offset major:minor inode path
    char perms[8] = {};
    unsigned major = 0, minor = 0;
    unsigned long inode = 0;
    int at = 0;
    if (std::sscanf(line, "%*x-%*x %7s %*x %x:%x %lu %n", perms, &major, &minor, &inode, &at) != 4) continue;
    std::string path = line + at;
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
    // Code only, from a file; a memory file this process made holds nothing another user put there.
    if (perms[2] != 'x' || inode == 0 || path.empty() || path[0] != '/' || path.rfind("/memfd:", 0) == 0) continue;
    const dev_t device = makedev(major, minor);
    if (!judged.insert({device, ino_t(inode)}).second) continue;
    std::string why;
    const std::string resolved = TrustedPath(path, &why);
    if (resolved.empty()) *found = UntrustedLibrary(path, why);
    else if (!IsMappedFile(resolved, device, ino_t(inode)))
      *found = "the library " + path + " (the file mapped is no longer the one at " + path + ")";
  }
  return true;
}

}  // namespace

// The loader's text of this thread's last failed load (dlerror's, read once); a plain
// array, as a thread-local with a destructor needs memory of its own to be registered.
thread_local char t_load_failure[512];

void NoteLoadFailure(const char* why) {
  std::snprintf(t_load_failure, sizeof t_load_failure, "%s", why ? why : "");
}

Module LoadLibrary(const char* path) noexcept {
  try {
    if (!path || !*path) {
      SetLastError(kErrorInvalidParameter);
      return nullptr;
    }
    // Symbols stay private to each library, as each module's exports are bound by name.
    void* handle = dlopen(detail::PosixPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    NoteLoadFailure(handle ? nullptr : dlerror());
    if (!handle) SetLastError(kErrorModNotFound);
    return handle;
  } catch (...) {
    NoteLoadFailure("out of memory");
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
}

std::string LoadLibraryFailure() { return t_load_failure; }

void* GetProcAddress(Module module, const char* name) noexcept {
  if (!module || !name) {
    SetLastError(module ? kErrorInvalidParameter : kErrorInvalidHandle);
    return nullptr;
  }
  dlerror();
  void* symbol = dlsym(module, name);
  if (!symbol) SetLastError(kErrorProcNotFound);
  return symbol;
}

bool FreeLibrary(Module module) noexcept {
  if (!module) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  return dlclose(module) == 0;
}

Module GetModuleHandleOf(const void* address) noexcept {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname) {
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  // The loader hands out the module's handle when asked for a loaded library by name;
  // the reference this takes is dropped again, as the module stays loaded anyway.
  void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  else SetLastError(kErrorModNotFound);
  return handle;
}

size_t GetModuleFileName(Module module, char* buffer, size_t capacity) noexcept {
  std::string path;
  try {
    if (!module) {
      char exe[PATH_MAX];
      ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
      if (n <= 0) {
        SetLastError(kErrorFileNotFound);
        return 0;
      }
      path.assign(exe, size_t(n));
    } else {
      link_map* map = nullptr;
      if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) {
        SetLastError(kErrorInvalidHandle);
        return 0;
      }
      path = map->l_name;
      if (path.empty()) return GetModuleFileName(nullptr, buffer, capacity);
    }
  } catch (...) {
    SetLastError(kErrorNotEnoughMemory);
    return 0;
  }
  if (path.size() + 1 > capacity) SetLastError(kErrorInsufficientBuffer);
  return detail::CopyTruncated<char>(path, buffer, capacity);
}

std::string UntrustedMappedLibrary() noexcept {
  try {
    std::string found;
    if (UntrustedByMappings(&found)) return found;
    // Without /proc only the loader's names are left; a relative one was found from the
    // current folder, which this process has kept.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
          auto& first = *static_cast<std::string*>(data);
          // The kernel's own object, named but not a file, lies where the kernel said it put it.
          const uintptr_t kernels = getauxval(AT_SYSINFO_EHDR), phdr = uintptr_t(info->dlpi_phdr);
          if (!info->dlpi_name || !info->dlpi_name[0] || (kernels && phdr >= kernels && phdr < kernels + 4096))
            return 0;
          std::string why;
          if (!TrustedPath(info->dlpi_name, &why).empty()) return 0;
          first = UntrustedLibrary(info->dlpi_name, why);
          return 1;
        },
        &found);
    return found;
  } catch (...) {
    return UntrustedLibrary("", kOutOfMemory);
  }
}

}  // namespace win
