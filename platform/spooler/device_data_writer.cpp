// Writes a printer's device data file: a 256-byte little-endian header, then the
// initialisation string, the forms and the pens it points to.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "spooler.h"

namespace {

// Stores the low 16 bits of v little-endian at `at`; any higher bits are dropped. at + 1 must lie
// inside `out`.
void put_u16le(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}

void put_u32le(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// Copies at most 32 bytes of name and no terminator. The rest of the field stays zero from the
// vector's fill, so a name of 32 or more bytes fills the field with no zero byte.
void put_name(std::vector<uint8_t>& out, size_t at, const char* name) {
  const size_t n = strnlen(name, 32);
  std::memcpy(&out[at], name, n);
}

constexpr size_t kHeaderSize = 256;
// Each form entry holds a 32-byte name, width, height and four margins: 32 + 4 + 4 + 16 = 56
// bytes.
constexpr size_t kFormEntrySize = 56;

}  // namespace

extern "C" {

// Describes the default PDF printer. The forms and init arrays are static, so the pointers stay
// valid after return. Everything not set here stays zero from the value-initialisation, including
// pen_count, the margins and the roll size.
SPOOLER_API void SpDefaultDeviceData(SpDeviceData* out) {
  if (!out) return;
  static const SpDeviceForm forms[] = {
      {"A4", 210000, 297000, {0, 0, 0, 0}},
      {"Letter", 215900, 279400, {0, 0, 0, 0}},
      {"A3", 297000, 420000, {0, 0, 0, 0}},
      {"A5", 148000, 210000, {0, 0, 0, 0}},
  };
  // The init string is three bytes with no terminator; init_size carries its length.
  static const uint8_t init[] = {'P', 'D', 'F'};
  *out = SpDeviceData{};
  std::snprintf(out->name, sizeof out->name, "PDF Printer");
  out->width = 297000;
  out->height = 420000;
  out->flags = 0x3;  // a colour device whose records carry the colour field
  out->plotter_dpi_x = out->plotter_dpi_y = 600;
  out->raster_dpi_x = out->raster_dpi_y = 600;
  out->rop_level = 3;
  out->max_scale = 400;
  out->max_pens = 256;
  out->max_copies = 999;
  out->max_polygon_points = 8192;
  out->max_quality = 4;
  out->pels_dpi = 0;
  out->halftone_pattern_size = 5;
  out->init_string = init;
  out->init_size = sizeof init;
  out->forms = forms;
  out->form_count = sizeof forms / sizeof forms[0];
}

// Lays out the whole file in memory and then writes it in one go. The sections follow the header
// in this order: init string, forms, then 2-byte pens. For the default data, the init string sits
// at 256, the forms at 259, and four forms times 56 put pens_at and end at 483.
SPOOLER_API uint32_t SpWriteDeviceDataFile(const char* path, const SpDeviceData* d) {
  if (!path || !d) return ENG_ERROR_INVALID_PARAMETER;
  const size_t init_at = kHeaderSize;
  const size_t forms_at = init_at + d->init_size;
  const size_t pens_at = forms_at + size_t(d->form_count) * kFormEntrySize;
  const size_t end = pens_at + size_t(d->pen_count) * 2;
  std::vector<uint8_t> out(end, 0);
  std::memcpy(&out[0], "Plot", 4);
  put_u32le(out, 4, 0x0100);
  put_u16le(out, 8, kHeaderSize);
  // Holds the size of everything after the header, for example 483 - 256 = 227 for the default
  // data.
  put_u16le(out, 10, uint32_t(end - kHeaderSize));
  put_name(out, 12, d->name);
  put_u32le(out, 44, uint32_t(d->width));
  put_u32le(out, 48, uint32_t(d->height));
  for (int i = 0; i < 4; ++i) put_u32le(out, 52 + 4 * size_t(i), uint32_t(d->margins[i]));
  put_u32le(out, 68, d->flags);
  put_u32le(out, 72, uint32_t(d->plotter_dpi_x));
  put_u32le(out, 76, uint32_t(d->plotter_dpi_y));
  put_u16le(out, 80, uint16_t(d->raster_dpi_x));
  put_u16le(out, 82, uint16_t(d->raster_dpi_y));
  put_u16le(out, 84, uint16_t(d->rop_level));
  put_u16le(out, 86, uint16_t(d->max_scale));
  put_u16le(out, 88, uint16_t(d->max_pens));
  put_u16le(out, 90, uint16_t(d->max_copies));
  put_u16le(out, 92, uint16_t(d->max_polygon_points));
  put_u16le(out, 94, uint16_t(d->max_quality));
  put_u32le(out, 96, uint32_t(d->roll_width));
  put_u32le(out, 100, uint32_t(d->roll_height));
  for (int i = 0; i < 30; ++i) put_u32le(out, 104 + 4 * size_t(i), uint32_t(d->colour_info[i]));
  put_u32le(out, 224, uint32_t(d->pels_dpi));
  put_u32le(out, 228, uint32_t(d->halftone_pattern_size));
  // Each section has a directory entry at 232, 240 or 248 that gives its count, its entry size and
  // its offset. A section whose count is zero keeps an all-zero entry.
  if (d->init_size) {
    put_u16le(out, 232, 1);
    // init_size and the form and pen counts are stored in 16 bits.
    put_u16le(out, 234, d->init_size);
    put_u32le(out, 236, uint32_t(init_at));
    if (d->init_string) std::memcpy(&out[init_at], d->init_string, d->init_size);
  }
  if (d->form_count) {
    put_u16le(out, 240, d->form_count);
    put_u16le(out, 242, kFormEntrySize);
    put_u32le(out, 244, uint32_t(forms_at));
    for (size_t i = 0; i < d->form_count; ++i) {
      const SpDeviceForm& f = d->forms[i];
      const size_t at = forms_at + i * kFormEntrySize;
      put_name(out, at, f.name);
      put_u32le(out, at + 32, uint32_t(f.width));
      put_u32le(out, at + 36, uint32_t(f.height));
      for (int m = 0; m < 4; ++m) put_u32le(out, at + 40 + 4 * size_t(m), uint32_t(f.margins[m]));
    }
  }
  if (d->pen_count) {
    put_u16le(out, 248, d->pen_count);
    put_u16le(out, 250, 2);
    put_u32le(out, 252, uint32_t(pens_at));
    for (size_t i = 0; i < d->pen_count; ++i) put_u16le(out, pens_at + 2 * i, d->pens[i]);
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // Any failure to open the file is reported as file-not-found, whatever the cause.
  if (!file) return ENG_ERROR_FILE_NOT_FOUND;
  file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  // The bytes reach the disk at the close, where a full disk shows: errno says why.
  file.close();
  // A failed write or close is reported as ENG_ERROR_NOT_ENOUGH_MEMORY.
  return file ? 0 : ENG_ERROR_NOT_ENOUGH_MEMORY;
}

// Writes printer.dat and then printer.txt into `folder`. The description names the data file
// relative to its folder, and read_printer_description resolves it the same way.
SPOOLER_API uint32_t SpWriteDefaultPrinter(const char* folder, char* path_out,
                                           size_t path_capacity) {
  if (!folder) return ENG_ERROR_INVALID_PARAMETER;
  const std::string base(folder);
  SpDeviceData data;
  SpDefaultDeviceData(&data);
  if (const uint32_t rc = SpWriteDeviceDataFile((base + "/printer.dat").c_str(), &data)) return rc;
  const std::string description = base + "/printer.txt";
  std::ofstream file(description, std::ios::trunc);
  // Paper size 9 is A4: it is the ninth row of the built-in form table, whose position + 1 is the
  // paper number.
  file << "# The default virtual PDF printer: A4 at 600 dpi.\n"
          "name PDF Printer\n"
          "driver printbridge\n"
          "port FILE:\n"
          "data-file printer.dat\n"
          "forms builtin\n"
          "devmode orientation 1\n"
          "devmode papersize 9\n"
          "devmode formname A4\n"
          "devmode printquality 600\n"
          "devmode color 2\n";
  file.close();
  if (!file) return ENG_ERROR_FILE_NOT_FOUND;
  if (path_out) {
    // Both files are already written by the time the buffer proves too small; only the path is
    // withheld.
    if (description.size() + 1 > path_capacity) return ENG_ERROR_INSUFFICIENT_BUFFER;
    std::memcpy(path_out, description.c_str(), description.size() + 1);
  }
  return 0;
}

}  // extern "C"
