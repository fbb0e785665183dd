// The device's printer settings record: the driver's default, and the merge of the
// printer's and the caller's records into it, field by field after validation.
#pragma once
#include <cstdint>
#include <vector>

#include "device_data.h"
#include "engine.h"
#include "forms.h"
#include "spooler.h"

namespace printbridge {

constexpr uint32_t kPrivateSignature = 0x5045444D;  // 'PEDM'
constexpr uint32_t kPrivateVersion = 0x1000;
constexpr uint16_t kPublicSize = 220;
constexpr uint16_t kPrivateSize = 36;

// The driver's private part behind the public record.
struct DevmodePrivate {
  uint32_t signature = kPrivateSignature;
  uint32_t version = kPrivateVersion;
  uint32_t flags = 1;
  COLORADJUSTMENT adjust{};
};

struct DeviceDevmode {
  DEVMODEW pub{};
  DevmodePrivate priv{};
};

extern const COLORADJUSTMENT kDefaultColourAdjustment;

// The default record for the device, and the form it selects.
void BuildDefaultDevmode(PRINTER_HANDLE printer, const DeviceData& data,
                         const char16_t* device_name, DeviceDevmode& out, FormSize& form_out);

// Converts a caller's record (public size and private size as it says) to the
// device's version: public and private parts copied up to the smaller size each.
// False when the record is too short to say what it is.
bool ConvertDevmode(const DEVMODEW* source, DeviceDevmode& out, uint32_t& source_extra);

// Copies the acceptable fields of source into device; the result is the set of field
// bits that were rejected. forms receives the spooler's form list when it was read.
uint32_t ValidateDevmode(PRINTER_HANDLE printer, const DeviceData& data, DeviceDevmode& device,
                         const DEVMODEW* source, FormSize& form,
                         std::vector<SpoolerForm>& forms);

// Default, then the printer's own record, then the caller's (when given).
void MergeDevmode(PRINTER_HANDLE printer, const DeviceData& data, DeviceDevmode& device,
                  const DEVMODEW* caller, FormSize& form, std::vector<SpoolerForm>& forms);

// Replaces out-of-range members of a colour adjustment by their defaults; true when
// every member was acceptable.
bool ValidateColourAdjustment(COLORADJUSTMENT& adjust);

}  // namespace printbridge
