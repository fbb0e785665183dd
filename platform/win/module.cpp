// Libraries by path over the dynamic loader.
#include "win/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "internal.h"
#include "win/errors.h"

namespace win {

Module LoadLibrary(const char* path) noexcept {
  try {
    if (!path || !*path) {
      SetLastError(kErrorInvalidParameter);
      return nullptr;
    }
    // Symbols stay private to each library, as each module's exports are bound by name.
    void* handle = dlopen(detail::PosixPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) SetLastError(kErrorModNotFound);
    return handle;
  } catch (...) {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
}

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

}  // namespace win
