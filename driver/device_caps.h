// The device's capabilities: settings record, resolution, page area, and the two
// records the engine asks for.
#pragma once
#include <cstdint>

#include "pdev.h"

namespace printbridge {

constexpr uint32_t kPaperOptionsAtCreation = 7;

// The smallest n with n * n at least a * a + b * b.
uint32_t IntegerDiagonal(uint32_t a, uint32_t b);
// Device pixels for a length in 1/1000 mm at dpi.
int32_t PixelsFor(int32_t thousandths, int32_t dpi);
// The page area from the installed form, the selected form and the device size.
PageArea ComputePageArea(const DeviceData& data, const InstalledForm& installed,
                         const FormSize& form, uint32_t paper_options, int16_t orientation);
// Reads the printer-data values into the device; true when every one was read.
bool ReadPrinterData(PRINTER_HANDLE printer, DeviceData* data, InstalledForm* installed,
                     PrinterDataCompression* compression);
// Fills the engine's records from the device; false when the palette cannot be made.
bool SetupDeviceCaps(PDEV* pdev, const DEVMODEW* devmode_in, uint32_t pattern_count,
                     HSURF* patterns, uint32_t caps_size, GDIINFO* caps,
                     uint32_t devinfo_size, DEVINFO* devinfo);
// The GDIINFO of a device whose page area and resolution are set.
GDIINFO BuildGdiInfo(PDEV* pdev);

}  // namespace printbridge
