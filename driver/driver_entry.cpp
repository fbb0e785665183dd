// The driver's entry points and its hook table.
#include <cstring>
#include <iterator>

#include "device_data_cache.h"
#include "driver_exports.h"
#include "win/module.h"

namespace printbridge {

namespace {

// Handed to the engine as iDriverVersion by DrvEnableDriver.
constexpr uint32_t kDriverVersion = 0x20000;

// The hooks in the table's own order; the engine looks them up by index.
DRVFN kHookTable[] = {
    {INDEX_DrvDisableDriver, reinterpret_cast<void*>(&DrvDisableDriver)},
    {INDEX_DrvEnablePDEV, reinterpret_cast<void*>(&DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, reinterpret_cast<void*>(&DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, reinterpret_cast<void*>(&DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<void*>(&DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, reinterpret_cast<void*>(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, reinterpret_cast<void*>(&DrvDisableSurface)},
    {INDEX_DrvStrokePath, reinterpret_cast<void*>(&DrvStrokePath)},
    {INDEX_DrvStrokeAndFillPath, reinterpret_cast<void*>(&DrvStrokeAndFillPath)},
    {INDEX_DrvFillPath, reinterpret_cast<void*>(&DrvFillPath)},
    {INDEX_DrvRealizeBrush, reinterpret_cast<void*>(&DrvRealizeBrush)},
    {INDEX_DrvBitBlt, reinterpret_cast<void*>(&DrvBitBlt)},
    {INDEX_DrvStretchBlt, reinterpret_cast<void*>(&DrvStretchBlt)},
    {INDEX_DrvCopyBits, reinterpret_cast<void*>(&DrvCopyBits)},
    {INDEX_DrvAlphaBlend, reinterpret_cast<void*>(&DrvAlphaBlend)},
    {INDEX_DrvTransparentBlt, reinterpret_cast<void*>(&DrvTransparentBlt)},
    {INDEX_DrvDitherColor, reinterpret_cast<void*>(&DrvDitherColor)},
    {INDEX_DrvGradientFill, reinterpret_cast<void*>(&DrvGradientFill)},
    {INDEX_DrvPaint, reinterpret_cast<void*>(&DrvPaint)},
    {INDEX_DrvGetGlyphMode, reinterpret_cast<void*>(&DrvGetGlyphMode)},
    {INDEX_DrvTextOut, reinterpret_cast<void*>(&DrvTextOut)},
    {INDEX_DrvSendPage, reinterpret_cast<void*>(&DrvSendPage)},
    {INDEX_DrvStartPage, reinterpret_cast<void*>(&DrvStartPage)},
    {INDEX_DrvStartDoc, reinterpret_cast<void*>(&DrvStartDoc)},
    {INDEX_DrvEndDoc, reinterpret_cast<void*>(&DrvEndDoc)},
    {INDEX_DrvEscape, reinterpret_cast<void*>(&DrvEscape)},
    {INDEX_DrvDrawEscape, reinterpret_cast<void*>(&DrvDrawEscape)},
};
// The engine is given std::size of the table as its count. Adding or removing a hook without
// changing this figure stops the build.
static_assert(std::size(kHookTable) == 27);

// Set by DllEntryPoint on process attach, or found later by DriverModule.
void* module_handle = nullptr;

}  // namespace

// The module through which the driver's own string resources are found.
void* DriverModule() {
  // When no attach stored a handle, the module that holds DrvEnableDriver is looked up once and
  // kept.
  if (!module_handle) module_handle = win::GetModuleHandleOf(reinterpret_cast<void*>(&DrvEnableDriver));
  return module_handle;
}

}  // namespace printbridge

using namespace printbridge;

extern "C" {

PRINTBRIDGE_API int DllEntryPoint(void* module, uint32_t reason, void* /*reserved*/) {
  // Any other reason leaves the handle as it is, and the entry point succeeds for every reason.
  if (reason == 1) module_handle = module;  // process attach
  return 1;
}

PRINTBRIDGE_API int DrvEnableDriver(uint32_t engine_version, uint32_t size, DRVENABLEDATA* out) {
  // An engine older than ENG_DDI_VERSION is refused with its error set.
  if (engine_version < ENG_DDI_VERSION) {
    EngSetLastError(ENG_ERROR_OLD_WIN_VERSION);
    return 0;
  }
  // The caller's structure must be large enough for every field written below.
  if (size < sizeof(DRVENABLEDATA) || !out) {
    EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
    return 0;
  }
  out->iDriverVersion = kDriverVersion;
  out->c = uint32_t(std::size(kHookTable));
  // The table is static, so the pointer handed out stays valid while the module is loaded.
  out->pdrvfn = kHookTable;
  // Paired with DestroyDeviceDataCache in DrvDisableDriver.
  CreateDeviceDataCache();
  return 1;
}

PRINTBRIDGE_API int DrvQueryDriverInfo(uint32_t mode, void* buffer, uint32_t size,
                                       uint32_t* needed) {
  if (mode != DRVQUERY_USERMODE) {
    EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The needed size is reported before the buffer is checked, so a caller can learn it with a null
  // or short buffer.
  if (needed) *needed = sizeof(uint32_t);
  if (!buffer || size < sizeof(uint32_t)) {
    EngSetLastError(ENG_ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const uint32_t user_mode = 1;
  // Copied with memcpy, so the caller's buffer need not be aligned for uint32_t.
  std::memcpy(buffer, &user_mode, sizeof user_mode);
  return 1;
}

PRINTBRIDGE_API void DrvDisableDriver(void) { DestroyDeviceDataCache(); }

}  // extern "C"
