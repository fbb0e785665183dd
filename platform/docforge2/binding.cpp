// Binds each operation's slot to docforge's pl_<Name> when the library is loaded.
// docforge is loaded by its full path from the folder docforge2 itself lies in.
#include <dlfcn.h>

#include <new>
#include <string>

#include "docforge2.h"
#include "operations.h"

extern "C" {
// The forwarders jump through these slots; they start at the missing-operation stub.
__attribute__((visibility("hidden"))) void* pp_docforge2_slots[PP_DOCFORGE2_COUNT];
__attribute__((visibility("hidden"))) int pp_docforge2_missing(void) {
  return DOCFORGE2_MISSING_OPERATION;
}
}

namespace {

std::string own_folder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&pp_docforge2_missing), &info) || !info.dli_fname) return {};
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The library reference is kept for the life of the process, as the driver keeps its
// library set loaded for the job.
// Out of memory as the library is loaded, the operations not bound yet stay missing (their
// calls fail with a code); an exception here would end the process.
__attribute__((constructor)) void bind_operations() {
  for (void*& slot : pp_docforge2_slots) slot = reinterpret_cast<void*>(&pp_docforge2_missing);
  try {
    void* docforge = dlopen((own_folder() + "/libdocforge.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!docforge) return;
    for (int i = 0; i < PP_DOCFORGE2_COUNT; ++i)
      if (void* f = dlsym(docforge, (std::string("pl_") + pp_docforge2_names[i]).c_str()))
        pp_docforge2_slots[i] = f;
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

extern "C" {

DOCFORGE2_API int docforge2_operation_count(void) { return PP_DOCFORGE2_COUNT; }

DOCFORGE2_API const char* docforge2_operation_name(int index) {
  return index >= 0 && index < PP_DOCFORGE2_COUNT ? pp_docforge2_names[index] : nullptr;
}

DOCFORGE2_API int docforge2_operation_bound(int index) {
  return index >= 0 && index < PP_DOCFORGE2_COUNT &&
         pp_docforge2_slots[index] != reinterpret_cast<void*>(&pp_docforge2_missing);
}

}  // extern "C"
