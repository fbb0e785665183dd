// pl_* exports of colour.
#include "core/handle.h"
#include "graphics/color/icc_profile_store.h"
#include "graphics/paint/color_emitters.h"

using namespace docforge;

extern "C" {

DOCFORGE_API int pl_SetColor(PL_HANDLE handle, int32_t mode, float c1, float c2, float c3, float c4) {
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return SetColorByMode(ctx, mode, c1, c2, c3, c4); });
}

DOCFORGE_API int pl_LoadColorProfile(PL_HANDLE handle, const char* path) {
  DocumentContext& ctx = Context(handle);
  int32_t id = 0;
  int rc = RunExport(ctx, [&] {
    if (!path) return RecordCodeError(ctx, kEmptyFileName);
    return LoadIccProfileFile(ctx, path, &id, true);
  });
  return rc == kOk ? id : 0;
}

DOCFORGE_API int pl_CheckColorProfile(PL_HANDLE handle, const char* path) {
  DocumentContext& ctx = Context(handle);
  int32_t id = 0;
  int loaded = RunExport(ctx, [&] {
    if (!path) return RecordCodeError(ctx, kEmptyFileName);
    ErrorCode rc = LoadIccProfileFile(ctx, path, &id, false);
    return rc == kLoadIccProfile ? kOk : rc;
  });
  if (loaded != kOk) return loaded;
  // A file that is no profile is answered, not recorded: the document stays sound.
  if (id == 0) return kLoadIccProfile;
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
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (!params || !id) return RecordCodeError(ctx, kEmptyPointer);
    return DefineColorSpace(ctx, *params, id);
  });
}

DOCFORGE_API int pl_SetColorSpace(PL_HANDLE handle, int32_t id, int32_t operatorCode) {
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    ColorSpaceRecord* rec = nullptr;
    if (ErrorCode rc = GetColorSpace(ctx, id, &rec)) return rc;
    return SelectColorSpace(ctx, id, operatorCode);
  });
}

DOCFORGE_API int pl_SetDefaultColorSpace(PL_HANDLE handle, int32_t which, ...) {
  va_list args;
  va_start(args, which);
  int32_t id = va_arg(args, int32_t);
  va_end(args);
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return SetDefaultColorSpace(ctx, which, id); });
}

}  // extern "C"
