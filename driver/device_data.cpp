// Reading and validating the printer's device data file.
#include "device_data.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "byte_reader.h"
#include "win/private_folder.h"

namespace printbridge {

// The colour information that ValidateDeviceData copies into a record whose entry 11 is zero; when
// it does, it also clears pels_dpi.
const int32_t kDefaultColourInfo[30] = {6380, 3350, 0,    2345,  6075,  0,     1410, 932,
                                        0,    2000, 2450, 0,     5210,  2100,  0,    4750,
                                        5100, 0,    3127, 3290,  0,     12500, 12500, 12500,
                                        585,  120,  0,    0,     0,     10000};

namespace {

// Reads a little-endian field as signed. Every fixed offset passed here ends by byte 256, which
// ParseDeviceData has already checked is inside the block.
int32_t s32(std::span<const uint8_t> b, size_t at) { return int32_t(*get_u32le(b, at)); }
// Sign-extends a 16-bit field, so a stored 0xFFFF reads as -1 rather than 65535.
int32_t s16(std::span<const uint8_t> b, size_t at) { return int16_t(*get_u16le(b, at)); }

// The string stops at the first zero or after size - 1 bytes, so a 32-byte field yields at most 31
// characters.
std::string name_at(std::span<const uint8_t> b, size_t at, size_t size) {
  const auto* p = reinterpret_cast<const char*>(b.data() + at);
  return std::string(p, strnlen(p, size - 1));  // the last byte is always a terminator
}

// One table of the header: {count, entry size, offset}. It is kept only when all its
// entries lie inside the block.
struct Table {
  uint16_t count = 0, entry = 0;
  uint32_t offset = 0;
};

// A zero want_count or want_entry accepts any count or any nonzero entry size. The end is summed
// in 64 bits so count * entry cannot wrap. Example: offset 256, count 3 and entry 56 end at 424,
// so the table is kept only in a block of at least 424 bytes.
Table table_at(std::span<const uint8_t> b, size_t at, uint16_t want_count, uint16_t want_entry) {
  Table t{*get_u16le(b, at), *get_u16le(b, at + 2), *get_u32le(b, at + 4)};
  const bool count_ok = want_count ? t.count == want_count : true;
  const bool entry_ok = want_entry ? t.entry == want_entry : t.entry != 0;
  const uint64_t end = uint64_t(t.offset) + uint64_t(t.count) * t.entry;
  if (!count_ok || !entry_ok || t.offset == 0 || t.count == 0 || t.offset < kDeviceDataHeaderSize ||
      end > b.size())
    return Table{};
  return t;
}

// A 300 by 200 form fits a 250 by 400 device only turned, which still counts.
bool fits_either_way(int32_t w, int32_t h, int32_t dev_w, int32_t dev_h) {
  return (w <= dev_w && h <= dev_h) || (h <= dev_w && w <= dev_h);
}

}  // namespace

// Thresholds give an odd size from 3 to 15: for example, 600 gives 7 and 1200 gives 11.
int32_t PickHalftoneSize(int32_t r) {
  if (r >= 2400) return 15;
  if (r >= 1800) return 13;
  if (r >= 1200) return 11;
  if (r >= 900) return 9;
  if (r >= 400) return 7;
  if (r >= 180) return 5;
  return 3;
}

std::unique_ptr<DeviceData> ParseDeviceData(std::span<const uint8_t> b) {
  if (b.size() < kDeviceDataHeaderSize || std::memcmp(b.data(), "Plot", 4) != 0) return nullptr;
  // The 16-bit field at 8 must equal the header size, and the one at 10 gives how many bytes
  // follow the header.
  if (*get_u16le(b, 8) != kDeviceDataHeaderSize) return nullptr;
  const uint16_t extra = *get_u16le(b, 10);
  // Bytes past header plus extra are ignored, because only that many are copied into block.
  if (extra == 0 || b.size() < size_t(kDeviceDataHeaderSize) + extra) return nullptr;
  auto d = std::make_unique<DeviceData>();
  d->block.assign(b.begin(), b.begin() + kDeviceDataHeaderSize + extra);
  // Fields are read from the stored copy, so init_offset later indexes the same bytes that
  // init_string slices.
  const std::span<const uint8_t> blk(d->block);
  d->version = *get_u32le(blk, 4);
  d->name = name_at(blk, 12, 32);
  d->width = s32(blk, 44);
  d->height = s32(blk, 48);
  d->margin_left = s32(blk, 52);
  d->margin_top = s32(blk, 56);
  d->margin_right = s32(blk, 60);
  d->margin_bottom = s32(blk, 64);
  d->flags = *get_u32le(blk, 68);
  d->plotter_dpi_x = s32(blk, 72);
  d->plotter_dpi_y = s32(blk, 76);
  d->raster_dpi_x = s16(blk, 80);
  d->raster_dpi_y = s16(blk, 82);
  d->rop_level = s16(blk, 84);
  d->max_scale = s16(blk, 86);
  d->max_pens = s16(blk, 88);
  d->max_copies = s16(blk, 90);
  d->max_polygon_points = s16(blk, 92);
  d->max_quality = s16(blk, 94);
  d->roll_width = s32(blk, 96);
  d->roll_height = s32(blk, 100);
  // Thirty 4-byte entries run from 104 up to 224, where pels_dpi begins.
  for (size_t i = 0; i < 30; ++i) d->colour_info[i] = s32(blk, 104 + 4 * i);
  d->pels_dpi = s32(blk, 224);
  d->halftone_pattern_size = s32(blk, 228);
  // The initialisation table must hold exactly one entry, whose entry size is the string's length
  // in bytes.
  if (const Table t = table_at(blk, 232, 1, 0); t.count) {
    d->init_offset = t.offset;
    d->init_size = t.entry;
  }
  // Each form entry holds a 32-byte name followed by six 32-bit values.
  if (const Table t = table_at(blk, 240, 0, kDeviceFormEntrySize); t.count) {
    for (size_t i = 0; i < t.count; ++i) {
      const size_t at = t.offset + i * kDeviceFormEntrySize;
      DeviceForm f;
      f.name = name_at(blk, at, 32);
      f.width = s32(blk, at + 32);
      f.height = s32(blk, at + 36);
      f.left = s32(blk, at + 40);
      f.top = s32(blk, at + 44);
      f.right = s32(blk, at + 48);
      f.bottom = s32(blk, at + 52);
      d->forms.push_back(f);
    }
  }
  if (const Table t = table_at(blk, 248, 0, 2); t.count)
    for (size_t i = 0; i < t.count; ++i) d->pens.push_back(*get_u16le(blk, t.offset + 2 * i));
  // The driver draws at its own resolution whatever the file says.
  d->plotter_dpi_x = 1200;
  d->raster_dpi_x = 1200;
  // Validation clamps values in place; it fails only on a wrong id, which was already checked
  // above.
  if (!ValidateDeviceData(*d)) return nullptr;
  return d;
}

std::unique_ptr<DeviceData> ReadDeviceDataFile(const std::string& path) {
  // Opened as every file the user names: a FIFO at the name is refused, never waited on.
  const int fd = win::OpenNamedFile(path, O_RDONLY, 0, nullptr);
  if (fd < 0) return nullptr;
  // Fills bytes from `from` to the end with positioned reads and retries on EINTR. A zero read
  // (end of file) or an error returns false, so a short file fails.
  auto read_at = [fd](std::vector<uint8_t>& bytes, size_t from) {
    for (size_t done = from; done < bytes.size();) {
      const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  };
  std::vector<uint8_t> bytes(kDeviceDataHeaderSize);
  bool whole = read_at(bytes, 0);
  if (whole) {
    // The header gives the extra size, so the buffer grows and only the remainder is read next.
    bytes.resize(size_t(kDeviceDataHeaderSize) + *get_u16le(bytes, 10));
    whole = read_at(bytes, kDeviceDataHeaderSize);
  }
  close(fd);
  return whole ? ParseDeviceData(bytes) : nullptr;
}

namespace {

// The smallest size that leaves 10000 between two margins read from the file, held
// within 32 bits however large the margins claim to be.
int32_t SizeAround(int32_t first, int32_t second) {
  // Example: margins 2000000 and 3000000 give 5010000.
  return int32_t(std::clamp<int64_t>(int64_t(first) + second + 10000, INT32_MIN, INT32_MAX));
}

}  // namespace

bool ValidateDeviceData(DeviceData& d) {
  if (d.block.size() < kDeviceDataHeaderSize || std::memcmp(d.block.data(), "Plot", 4) != 0)
    return false;
  if (d.name.size() > 31) d.name.resize(31);
  // Flag bits outside kDeviceKeptFlags are dropped.
  d.flags &= kDeviceKeptFlags;
  const int64_t w = d.width, h = d.height;
  // The subtraction is done in 64 bits. Example: width 5000 with margins 1000 and 1000 becomes
  // 12000.
  if (w - d.margin_left - d.margin_right < 10000) d.width = SizeAround(d.margin_left, d.margin_right);
  if (h < 10000) d.height = 15240000;
  // The margin check uses the height as already replaced, so a height below 10000 first becomes
  // 15240000.
  if (int64_t(d.height) - d.margin_top - d.margin_bottom < 10000)
    d.height = SizeAround(d.margin_top, d.margin_bottom);
  // Both axes share the x resolution that ParseDeviceData fixed at 1200.
  d.plotter_dpi_y = d.plotter_dpi_x;
  d.raster_dpi_y = d.raster_dpi_x;
  d.rop_level = std::min(d.rop_level, 3);
  d.max_scale = std::min(d.max_scale, 10000);
  if (!(d.flags & kDeviceColour)) d.max_pens = std::min(d.max_pens, 32);
  d.max_quality = std::min(d.max_quality, 4);
  if (d.max_polygon_points < 3) d.max_polygon_points = 0;
  // With roll feed, the roll size is kept when either of its sides equals the device width;
  // otherwise it becomes the device size.
  if (d.flags & kDeviceRollFeed) {
    if (d.roll_width != d.width && d.roll_height != d.width) {
      d.roll_width = d.width;
      d.roll_height = d.height;
    }
  } else {
    d.roll_width = d.roll_height = 0;
  }
  if (d.colour_info[11] == 0) {
    std::copy(std::begin(kDefaultColourInfo), std::end(kDefaultColourInfo), d.colour_info);
    d.pels_dpi = 0;
  } else if (d.pels_dpi < 30 || d.pels_dpi > d.raster_dpi_x) {
    d.pels_dpi = 0;
  }
  if (d.halftone_pattern_size > 15 || d.halftone_pattern_size < 0)
    d.halftone_pattern_size = PickHalftoneSize(std::min(d.raster_dpi_x, d.raster_dpi_y));
  std::vector<DeviceForm> kept;
  for (DeviceForm f : d.forms) {
    // A positive height below 10000 becomes 0. Such a height-0 form is kept only when the device
    // has kDeviceRollForms.
    if (f.height > 0 && f.height < 10000) f.height = 0;
    const bool fits = fits_either_way(f.width, f.height, d.width, d.height);
    const bool bad_height = f.height != 0 && int64_t(f.height) - f.top - f.bottom < 10000;
    const bool bad_width = f.width < 10000 || int64_t(f.width) - f.left - f.right < 10000;
    const bool roll_form = f.height == 0 && !(d.flags & kDeviceRollForms);
    if (!fits || bad_height || bad_width || roll_form) continue;
    if (f.name.size() > 31) f.name.resize(31);
    kept.push_back(f);
  }
  d.forms = std::move(kept);
  // Devices without colour get both flags set and have pens above 10 set to 0; colour devices lose
  // their pen list.
  if (!(d.flags & kDeviceColour)) {
    d.flags |= kDeviceColourFields | kDeviceNoColourPens;
    for (uint16_t& pen : d.pens)
      if (pen > 10) pen = 0;
  } else {
    d.pens.clear();
  }
  return true;
}

}  // namespace printbridge
