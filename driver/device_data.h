// The printer's device data: its size, margins, resolutions, limits, colour
// information and forms, read from the printer's device data file and validated.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine.h"

namespace printbridge {

constexpr uint16_t kDeviceDataHeaderSize = 256;
constexpr uint16_t kDeviceFormEntrySize = 56;

enum DeviceFlags : uint32_t {
  kDeviceColour = 0x1,
  kDeviceColourFields = 0x2,  // set for devices without colour
  kDevicePrintQualityDraft = 0x8,
  kDeviceRollForms = 0x80,
  kDeviceRollFeed = 0x100,
  kDeviceNoColourPens = 0x200,
  kDeviceKeptFlags = 0x3FFF,
};

struct DeviceForm {
  std::string name;  // 8-bit, at most 31 bytes
  int32_t width = 0, height = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // margins
};

// The block of one device data file. The initialisation string, forms and pens are
// kept as offsets into `block` (and, for the forms and pens, as validated copies), so
// a copy of the record is as good as the original.
struct DeviceData {
  std::vector<uint8_t> block;  // header and extra data as read
  uint32_t version = 0;
  std::string name;
  int32_t width = 0, height = 0;
  int32_t margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;
  uint32_t flags = 0;
  int32_t plotter_dpi_x = 0, plotter_dpi_y = 0;
  int32_t raster_dpi_x = 0, raster_dpi_y = 0;
  int32_t rop_level = 0, max_scale = 0, max_pens = 0, max_copies = 0;
  int32_t max_polygon_points = 0, max_quality = 0;
  int32_t roll_width = 0, roll_height = 0;
  int32_t colour_info[30] = {};
  int32_t pels_dpi = 0;
  int32_t halftone_pattern_size = 0;
  uint32_t init_offset = 0;
  uint16_t init_size = 0;
  std::vector<DeviceForm> forms;
  std::vector<uint16_t> pens;

  std::span<const uint8_t> init_string() const {
    if (init_size == 0) return {};
    return std::span<const uint8_t>(block).subspan(init_offset, init_size);
  }
};

// Parses a device data file's bytes (header and extra data); null when the id, the
// header size or the extra size is wrong or the bytes are short. Tables whose count,
// entry size or offset do not fit the block are dropped.
std::unique_ptr<DeviceData> ParseDeviceData(std::span<const uint8_t> bytes);
// Reads and validates the file at path ('/' or '\'); null on any failure.
std::unique_ptr<DeviceData> ReadDeviceDataFile(const std::string& path);
// Brings the record's values into their ranges; false when the id or header is wrong.
bool ValidateDeviceData(DeviceData& data);
// The halftone pattern size code for a resolution.
int32_t PickHalftoneSize(int32_t dpi);
// The standard colour information used when a file carries none.
extern const int32_t kDefaultColourInfo[30];

}  // namespace printbridge
