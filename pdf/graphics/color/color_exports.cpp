// pl_* exports of colour.
#include "core/handle.h"
#include "graphics/color/icc_profile_store.h"
#include "graphics/paint/color_emitters.h"

using namespace docforge;

extern "C" {

DOCFORGE_API int pl_SetColor(PL_HANDLE handle, int32_t mode, float c1, float c2, float c3, float c4) {
  // A nonzero answer from Admit is returned as the call's result without running anything.
  if (int refused = Admit(handle, CallClass::kDraw)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return SetColorByMode(ctx, mode, c1, c2, c3, c4); });
}

DOCFORGE_API int pl_LoadColorProfile(PL_HANDLE handle, const char* path) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  int32_t id = 0;
  int rc = RunExport(ctx, [&] {
    // A null path is recorded as kEmptyFileName rather than read.
    if (!path) return RecordCodeError(ctx, kEmptyFileName);
    return LoadIccProfileFile(ctx, path, &id, true);
  });
  // The caller gets the profile id on success and 0 on any failure, never the error code.
  return rc == kOk ? id : 0;
}

DOCFORGE_API int pl_CheckColorProfile(PL_HANDLE handle, const char* path) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  int32_t id = 0;
  int loaded = RunExport(ctx, [&] {
    if (!path) return RecordCodeError(ctx, kEmptyFileName);
    ErrorCode rc = LoadIccProfileFile(ctx, path, &id, false);
    // A file that is not a profile counts as success for RunExport here, leaving id at 0 for the
    // check below to answer.
    return rc == kLoadIccProfile ? kOk : rc;
  });
  // Other failures of the load are returned as they are.
  if (loaded != kOk) return loaded;
  // A file that is no profile is answered, not recorded: the document stays sound.
  if (id == 0) return kLoadIccProfile;
  // Version, device class and colour space are checked in that order; the first failure is the
  // result.
  return RunExport(ctx, [&] {
    IccProfileEntry* entry = nullptr;
    if (ErrorCode rc = FindIccProfile(ctx, id, &entry, true)) return rc;
    if (ErrorCode rc = CheckIccVersion(ctx, *entry, true)) return rc;
    if (ErrorCode rc = CheckIccDeviceClass(ctx, *entry, true)) return rc;
    return CheckIccColorSpace(ctx, *entry, true);
  });
}

}  // extern "C"

#include <cstdarg>

#include "graphics/color/color_space_definition.h"

extern "C" {

DOCFORGE_API int pl_LoadColorSpace(PL_HANDLE handle, const ColorSpaceParams* params, int32_t* id) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (!params || !id) return RecordCodeError(ctx, kEmptyPointer);
    return DefineColorSpace(ctx, *params, id);
  });
}

DOCFORGE_API int pl_SetColorSpace(PL_HANDLE handle, int32_t id, int32_t operatorCode) {
  if (int refused = Admit(handle, CallClass::kDraw)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    ColorSpaceRecord* rec = nullptr;
    // The lookup only confirms that id names a defined space before it is selected.
    if (ErrorCode rc = GetColorSpace(ctx, id, &rec)) return rc;
    return SelectColorSpace(ctx, id, operatorCode);
  });
}

DOCFORGE_API int pl_SetDefaultColorSpace(PL_HANDLE handle, int32_t which, ...) {
  if (int refused = Admit(handle, CallClass::kDraw)) return refused;
  // The handle is checked for null before the variable arguments are read or its context taken.
  if (!handle) return kEmptyPointer;
  va_list args;
  va_start(args, which);
  // Exactly one variable argument is read, the colour-space id, so callers must pass it.
  int32_t id = va_arg(args, int32_t);
  va_end(args);
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return SetDefaultColorSpace(ctx, which, id); });
}

}  // extern "C"

#include <cstdlib>

#include "graphics/color/function_store.h"

namespace {

// A zeroed array of `count` elements; the block and its arrays are the caller's C
// memory until pl_FreeFunction.
template <typename T>
bool Zeroed(T** slot, int64_t count) {
  // A count of 0 or less allocates nothing, leaves the slot as it was and counts as success.
  if (count <= 0) return true;
  *slot = static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
  return *slot != nullptr;
}

void FreeBlock(FunctionParams* p) {
  if (!p) return;
  // std::free does nothing for null, so arrays that were never allocated need no check.
  for (void* a : {static_cast<void*>(p->domain), static_cast<void*>(p->range), static_cast<void*>(p->size),
                  static_cast<void*>(p->encode), static_cast<void*>(p->decode), static_cast<void*>(p->c0),
                  static_cast<void*>(p->c1), static_cast<void*>(p->functions), static_cast<void*>(p->bounds)})
    std::free(a);
  std::free(p);
}

}  // namespace

extern "C" {

DOCFORGE_API int pl_InitFunction(PL_HANDLE handle, int32_t type, int32_t m, int32_t n, FunctionParams** out) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    if (!out) return RecordCodeError(ctx, kEmptyPointer);
    *out = nullptr;
    // Bounding m and n to 0-4096 keeps every count passed to Zeroed in a small range.
    if (m < 0 || n < 0 || m > 4096 || n > 4096) return RecordCodeError(ctx, kInvalidFunctionValue);
    // calloc zeroes every array pointer, so FreeBlock can release a block whose allocations
    // stopped part-way.
    auto* p = static_cast<FunctionParams*>(std::calloc(1, sizeof(FunctionParams)));
    if (!p) return kMemoryNotEnough;
    p->type = type;
    p->m = m;
    p->n = n;
    p->exponent = 1;
    // Type 3 has one domain interval, other types one per input; type 0 with m = 2, n = 3 gets
    // domain 4, range 6, size 2, decode 6 and encode 4 floats.
    bool ok = Zeroed(&p->domain, type == 3 ? 2 : 2 * m) && Zeroed(&p->range, 2 * n);
    if (type == 0) ok = ok && Zeroed(&p->size, m) && Zeroed(&p->decode, 2 * n) && Zeroed(&p->encode, 2 * m);
    if (type == 2) ok = ok && Zeroed(&p->c0, n) && Zeroed(&p->c1, n);
    // A stitching function's sub-functions, bounds and encode pairs are counted by m, as
    // pl_CreateFunction reads them, whatever n says.
    if (type == 3) ok = ok && Zeroed(&p->functions, m) && Zeroed(&p->bounds, m - 1) && Zeroed(&p->encode, 2 * m);
    // On any failed allocation the whole block is released and *out stays null.
    if (!ok) {
      FreeBlock(p);
      return kMemoryNotEnough;
    }
    *out = p;
    return kOk;
  });
}

DOCFORGE_API int pl_CreateFunction(PL_HANDLE handle, const FunctionParams* params, int32_t* id) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (!params || !id) return RecordCodeError(ctx, kEmptyPointer);
    return CreateFunction(ctx, *params, id);
  });
}

// The handle is not used; *block is set to null so freeing it again does nothing, and the result
// is always 0.
DOCFORGE_API int pl_FreeFunction(PL_HANDLE, FunctionParams** block) {
  if (block) {
    FreeBlock(*block);
    *block = nullptr;
  }
  return 0;
}

}  // extern "C"
