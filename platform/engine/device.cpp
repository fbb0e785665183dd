// The host's record of one device: the driver's hooks and the job's abort state.
#include <atomic>

#include "engine_objects.h"

namespace engine {
uint32_t next_unique() {
  // The counter is process-wide and starts at 1; being atomic, concurrent callers each get a
  // distinct value.
  static std::atomic<uint32_t> counter{1};
  return counter++;
}
}  // namespace engine

using engine::Device;

extern "C" {

ENGINE_API HDEV EngHostCreateDevice(const DRVENABLEDATA* driver) {
  auto* device = new Device;
  // The driver's c hook entries are copied. A null driver or table gives a device with no hooks,
  // for which every EngHostGetHook returns null.
  if (driver && driver->pdrvfn) device->hooks.assign(driver->pdrvfn, driver->pdrvfn + driver->c);
  return reinterpret_cast<HDEV>(device);
}

ENGINE_API void EngHostDeleteDevice(HDEV device) { delete reinterpret_cast<Device*>(device); }

ENGINE_API void* EngHostGetHook(HDEV device, uint32_t index) {
  if (!device) return nullptr;
  // The search is linear and the first entry with the index wins, so a later duplicate is never
  // returned.
  for (const DRVFN& fn : reinterpret_cast<Device*>(device)->hooks)
    if (fn.iFunc == index) return fn.pfn;
  return nullptr;
}

ENGINE_API void EngHostSetDriverDevice(HDEV device, DHPDEV pdev) {
  if (device) reinterpret_cast<Device*>(device)->pdev = pdev;
}

ENGINE_API void EngHostSetAbort(HDEV device, int aborted) {
  if (device) reinterpret_cast<Device*>(device)->aborted = aborted != 0;
}

ENGINE_API void EngHostFailAssociate(HDEV device, int nth) {
  if (device) reinterpret_cast<Device*>(device)->fail_associate_countdown = nth;
}

ENGINE_API int EngCheckAbort(SURFOBJ* surface) {
  if (!surface || !surface->hdev) return 0;
  // A surface with no device never reports an abort.
  return reinterpret_cast<Device*>(surface->hdev)->aborted ? 1 : 0;
}

}  // extern "C"
