// Loading libraries by path and binding their exports by name (dlopen / dlsym), and
// the module and file name behind an address (dladdr).
#pragma once

#include <cstddef>
#include <string>

#include "win/api.h"

namespace win {

// A loaded module; null stands for the running program where a call allows it.
using Module = void*;

// Loads the library at `path` (UTF-8; '\' is taken as '/'); a module loaded again
// gives its handle again, one reference more. Null on failure, last error
// kErrorModNotFound.
WINSVC_API Module LoadLibrary(const char* path) noexcept;
// The loader's reason the last LoadLibrary of this thread failed ("...: cannot open shared
// object file: No such file or directory", "...: failed to map segment from shared object"),
// empty after one that succeeded.
WINSVC_API std::string LoadLibraryFailure();
// The export `name` of the module, or null (last error kErrorProcNotFound).
WINSVC_API void* GetProcAddress(Module module, const char* name) noexcept;
// Drops one reference; false for a null or unknown module.
WINSVC_API bool FreeLibrary(Module module) noexcept;

// The module whose code or data holds `address` (a function or variable of it), without
// a new reference; null when no module holds it. Libraries use it to find themselves.
WINSVC_API Module GetModuleHandleOf(const void* address) noexcept;

// Writes the full path of the module (null: the running program) into buffer, cut to
// capacity - 1 bytes and always terminated; returns the path's length (as written), 0
// on failure.
WINSVC_API size_t GetModuleFileName(Module module, char* buffer, size_t capacity) noexcept;

// The first library mapped into this process whose file another user could change, as
// "the library <file> (<why>)" ("libraries that cannot be judged (<why>)" when memory ran
// out); empty when there is none. Each library is judged by the file actually
// mapped (its device and inode, as the process's mappings show them), whatever name the
// loader found it by, so one found through a relative or empty search entry or LD_PRELOAD
// counts as any other. Where /proc is not mounted the loader's names are judged, a relative
// one against the current folder.
WINSVC_API std::string UntrustedMappedLibrary() noexcept;

// Typed binding: GetProc<int (*)(int)>(module, "name").
template <typename Function>
Function GetProc(Module module, const char* name) noexcept {
  return reinterpret_cast<Function>(GetProcAddress(module, name));
}

// Owns one reference to a loaded module.
class ModuleHolder {
 public:
  ModuleHolder() = default;
  explicit ModuleHolder(Module module) : module_(module) {}
  ~ModuleHolder() {
    if (module_) FreeLibrary(module_);
  }
  ModuleHolder(const ModuleHolder&) = delete;
  ModuleHolder& operator=(const ModuleHolder&) = delete;
  Module get() const { return module_; }
  // Gives up ownership (a module that stays loaded for the process).
  Module release() {
    Module m = module_;
    module_ = nullptr;
    return m;
  }

 private:
  Module module_ = nullptr;
};

}  // namespace win
