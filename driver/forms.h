// Paper forms: the form a device prints on, its imageable area and the spooler's list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "device_data.h"
#include "engine.h"
#include "spooler.h"

namespace printbridge {

// A paper size and its imageable area, 1/1000 mm.
struct FormSize {
  int32_t width = 0, height = 0;
  RECTL imageable{0, 0, 0, 0};
};

// The installed form record of the printer data (88 bytes on the spooler's side:
// 32 UTF-16 units of name, then six 32-bit values).
struct InstalledForm {
  std::u16string name;
  FormSize size;
  int16_t paper_number = 0;
};
constexpr size_t kInstalledFormBytes = 88;

// One form of the spooler's list (level 1).
struct SpoolerForm {
  uint32_t flags = 0;
  std::u16string name;
  FormSize size;
};

// A4, the whole sheet imageable, paper number 9.
InstalledForm GetDefaultForm();
// The device's first form (margins turned into an imageable area) or the default.
InstalledForm SetDefaultDevmode(const DeviceData& data);
// The installed form record from its 88 bytes; false when the size is wrong.
bool ParseInstalledForm(const std::vector<uint8_t>& bytes, InstalledForm& out);
// The spooler's forms through the two-call protocol; empty on failure.
std::vector<SpoolerForm> EnumSpoolerForms(PRINTER_HANDLE printer);

// 0.1 mm from 1/1000 mm, rounded to nearest.
inline int16_t TenthsOfMillimetre(int32_t thousandths) { return int16_t((thousandths + 50) / 100); }

inline bool FitsEitherWay(int64_t w, int64_t h, int64_t dev_w, int64_t dev_h) {
  return (w <= dev_w && h <= dev_h) || (h <= dev_w && w <= dev_h);
}

}  // namespace printbridge
