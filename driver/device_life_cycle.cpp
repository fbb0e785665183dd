// Creating, completing, resetting and freeing the device and its drawing surface.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device_caps.h"
#include "device_data_cache.h"
#include "document_close.h"
#include "driver_exports.h"
#include "job_log.h"
#include "pdev.h"
#include "win/text.h"

namespace printbridge {

namespace {

constexpr uint32_t kSurfaceHooks = 0x384FB;

// The data file name of the printer's driver through the spooler's two calls.
std::u16string data_file_name(PRINTER_HANDLE printer) {
  uint32_t needed = 0;
  if (SpGetPrinterDriver(printer, 2, nullptr, 0, &needed) ||
      EngGetLastError() != ENG_ERROR_INSUFFICIENT_BUFFER || needed < sizeof(DRIVER_INFO_2))
    return {};
  std::vector<uint64_t> storage((needed + 7) / 8, 0);
  auto* buffer = reinterpret_cast<uint8_t*>(storage.data());
  if (!SpGetPrinterDriver(printer, 2, buffer, needed, &needed)) return {};
  DRIVER_INFO_2 info;
  std::memcpy(&info, buffer, sizeof info);
  return info.pDataFile ? std::u16string(info.pDataFile) : std::u16string();
}

void reset_brush_record(DeviceBrushRecord& brush) {
  brush.pattern_bits.clear();
  brush.kind = 0;
  brush.word2 = 0;
  brush.colour_index = 255;
}

}  // namespace

void LogLine(PDEV* pdev, const char* text) {
  if (!pdev || !pdev->job.log) return;
  errno = 0;
  // A log the disk no longer takes is noted once, as the run reports it.
  if (std::fputs("\n", pdev->job.log.get()) == EOF || std::fputs(text, pdev->job.log.get()) == EOF)
    NoteLogLoss(errno);
}

PDEV* GetPdevFromSurface(SURFOBJ* surface) {
  auto* pdev = surface ? static_cast<PDEV*>(surface->dhpdev) : nullptr;
  if (pdev && pdev->id == kPdevId && pdev->recordSize == sizeof(PDEV) &&
      pdev->marker == kPdevMarker) {
    pdev->lastSurface = surface;
    if (!EngCheckAbort(surface)) return pdev;
    pdev->flags |= kPdevAborted;
  }
  EngSetLastError(ENG_ERROR_PRINT_CANCELLED);
  return nullptr;
}

bool FlushPendingOutput(PDEV* pdev, uint32_t skipFlags, const char* hookName) {
  if (!pdev) return false;
  if (hookName && *hookName) LogLine(pdev, hookName);
  if (!(skipFlags & 1)) {
    if (pdev->clipActive) {
      if (!EndOpenClip(pdev)) return false;
    }
    pdev->clipActive = 0;
    pdev->job.saved_clip.reset();
  }
  if (!(skipFlags & 2) && pdev->pendingXorBitmap) FlushPendingXorBitmap(pdev);
  return true;
}

void FreePdev(PDEV* pdev) {
  if (!pdev) return;
  if (pdev->palette) EngDeletePalette(pdev->palette);
  DeleteJobTemporaryFiles(pdev);
  delete pdev;
}

}  // namespace printbridge

using namespace printbridge;

extern "C" {

PRINTBRIDGE_API DHPDEV DrvEnablePDEV(DEVMODEW* devmode_in, char16_t* /*logical_address*/,
                                     uint32_t pattern_count, HSURF* patterns,
                                     uint32_t caps_size, GDIINFO* caps, uint32_t devinfo_size,
                                     DEVINFO* devinfo, HDEV /*device*/, char16_t* device_name,
                                     void* printer) {
  auto* handle = static_cast<PRINTER_HANDLE>(printer);
  const std::u16string data_file = data_file_name(handle);
  if (data_file.empty()) return nullptr;
  errno = 0;
  std::shared_ptr<const DeviceData> block = AcquireDeviceData(data_file);
  if (!block) {
    // A file the system could not open or read is told by its reason, not an earlier code.
    const int error = errno;
    EngSetLastError(error == ENOENT                      ? ENG_ERROR_FILE_NOT_FOUND
                    : error == EMFILE || error == ENFILE ? ENG_ERROR_TOO_MANY_OPEN_FILES
                    : error == EACCES || error == EPERM  ? ENG_ERROR_ACCESS_DENIED
                    : error == ENOMEM                    ? ENG_ERROR_NOT_ENOUGH_MEMORY
                    : error != 0                         ? ENG_ERROR_READ_FAULT
                                                         : ENG_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* pdev = new (std::nothrow) PDEV;
  if (!pdev) {
    ReleaseDeviceData(block.get());
    EngSetLastError(ENG_ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  pdev->printerHandle = handle;
  pdev->deviceData = *block;  // a private copy: its tables are offsets and values
  ReleaseDeviceData(block.get());
  pdev->installedForm = SetDefaultDevmode(pdev->deviceData);
  pdev->paperOptions = kPaperOptionsAtCreation;
  ReadPrinterData(handle, &pdev->deviceData, &pdev->installedForm, &pdev->printerDataCompression);
  std::fill_n(pdev->devmode.pub.dmDeviceName, 32, u'\0');
  if (device_name) {
    size_t n = 0;
    while (n < 32 && device_name[n]) ++n;
    std::copy_n(device_name, std::min<size_t>(n, 31), pdev->devmode.pub.dmDeviceName);
  }
  pdev->flags |= kPdevCreated;
  pdev->freshDocument = 1;
  if (!SetupDeviceCaps(pdev, devmode_in, pattern_count, patterns, caps_size, caps, devinfo_size,
                       devinfo)) {
    FreePdev(pdev);
    return nullptr;
  }
  pdev->lastRop4 = 0;
  return pdev;
}

PRINTBRIDGE_API void DrvCompletePDEV(DHPDEV dhpdev, HDEV device) {
  if (auto* pdev = static_cast<PDEV*>(dhpdev)) pdev->deviceHandle = device;
}

PRINTBRIDGE_API HSURF DrvEnableSurface(DHPDEV dhpdev) {
  auto* pdev = static_cast<PDEV*>(dhpdev);
  if (!pdev) return nullptr;
  reset_brush_record(pdev->brushRecord);
  pdev->surface = EngCreateDeviceSurface(pdev, SIZEL{pdev->surfaceWidth, pdev->surfaceHeight},
                                         BMF_24BPP);
  if (!pdev->surface) return nullptr;
  if (!EngAssociateSurface(pdev->surface, pdev->deviceHandle, kSurfaceHooks)) {
    EngDeleteSurface(pdev->surface);
    pdev->surface = nullptr;
    return nullptr;
  }
  return pdev->surface;
}

PRINTBRIDGE_API void DrvDisableSurface(DHPDEV dhpdev) {
  auto* pdev = static_cast<PDEV*>(dhpdev);
  if (!pdev) return;
  if (pdev->surface) {
    EngDeleteSurface(pdev->surface);
    pdev->surface = nullptr;
  }
  CloseJob(pdev);
  pdev->job.saved_clip.reset();
  DeleteJobTemporaryFiles(pdev);
}

PRINTBRIDGE_API void DrvDisablePDEV(DHPDEV dhpdev) {
  auto* pdev = static_cast<PDEV*>(dhpdev);
  if (!pdev) return;
  CloseJob(pdev);
  ReleaseOutpicker(pdev);
  FreePdev(pdev);
}

PRINTBRIDGE_API int DrvResetPDEV(DHPDEV old_dhpdev, DHPDEV new_dhpdev) {
  auto* old_pdev = static_cast<PDEV*>(old_dhpdev);
  auto* new_pdev = static_cast<PDEV*>(new_dhpdev);
  if (!old_pdev || !new_pdev ||
      old_pdev->devmode.pub.dmDriverVersion != new_pdev->devmode.pub.dmDriverVersion ||
      std::memcmp(old_pdev->devmode.pub.dmDeviceName, new_pdev->devmode.pub.dmDeviceName,
                  sizeof old_pdev->devmode.pub.dmDeviceName) != 0) {
    EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (old_pdev->job.pdf_context) {
    // An open document goes on on the new device; an ended one moves only to be closed
    // there before the next document starts, so the next start begins a document of its
    // own.
    const bool goes_on = HookActionFor(PhaseOf(old_pdev), HookKind::kReset) == HookAction::kContinue;
    // A job the new device holds already is closed, not overwritten unwritten.
    CloseJob(new_pdev);
    ReleaseOutpicker(new_pdev);
    new_pdev->freshDocument = goes_on ? 0 : 1;
    new_pdev->job = std::move(old_pdev->job);
    old_pdev->job = JobResources{};
    new_pdev->jobSettings = std::move(old_pdev->jobSettings);
    old_pdev->jobSettings = JobSettings{};
  }
  // The job goes on on the new device, with what became of its documents so far.
  new_pdev->failedDocument = old_pdev->failedDocument;
  return 1;
}

}  // extern "C"
