/* spooler: stands in for the Windows print spooler as a printer driver queries it: the
 * printer's driver information (level 2), its printer information with its settings
 * record (level 2), its printer-data values and the form list (level 1), each with the
 * two-call size protocol. A printer is described by a small text file (see
 * FORMAT.md beside this header) that the host opens; a default printer (A4, 600 dpi)
 * with its device data file can be generated into a folder. Text is UTF-16. */
#ifndef PP_SPOOLER_H
#define PP_SPOOLER_H

#include <stddef.h>
#include <stdint.h>

#include "engine.h"

#if defined(SPOOLER_BUILD)
#define SPOOLER_API __attribute__((visibility("default")))
#else
#define SPOOLER_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SpPrinter* PRINTER_HANDLE;

typedef struct DRIVER_INFO_2 {
  uint32_t cVersion;
  char16_t* pName;
  char16_t* pEnvironment;
  char16_t* pDriverPath;
  char16_t* pDataFile;
  char16_t* pConfigFile;
} DRIVER_INFO_2;

typedef struct PRINTER_INFO_2 {
  char16_t* pPrinterName;
  char16_t* pDriverName;
  char16_t* pPortName;
  DEVMODEW* pDevMode; /* null when the printer keeps no settings record */
  uint32_t Attributes;
} PRINTER_INFO_2;

enum { FORM_USER = 0, FORM_BUILTIN = 1, FORM_PRINTER = 2 };

typedef struct FORM_INFO_1 {
  uint32_t Flags;
  char16_t* pName;
  SIZEL Size;          /* 1/1000 mm */
  RECTL ImageableArea; /* 1/1000 mm */
} FORM_INFO_1;

enum { REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4 };

/* Opens the printer described by the file (UTF-8 path); 0 and the handle, or an error
 * code: 2 missing file, 13 a malformed line; a file that is refused or cannot be read
 * gives 5 (refused, or access denied), 4 (too many open files), 8 (out of memory) or
 * 30 (a read fault), with errno holding the system's reason. */
SPOOLER_API uint32_t SpOpenPrinter(const char* description_path, PRINTER_HANDLE* printer);
SPOOLER_API void SpClosePrinter(PRINTER_HANDLE printer);

/* The two-call protocol: with a buffer smaller than needed (or none) the call writes
 * needed, sets the last error to 122 and returns 0; otherwise it fills the buffer
 * (strings and records behind the main record) and returns 1. Level other than the
 * supported one: last error 124. */
SPOOLER_API int SpGetPrinterDriver(PRINTER_HANDLE printer, uint32_t level, uint8_t* buffer,
                                   uint32_t size, uint32_t* needed);
SPOOLER_API int SpGetPrinter(PRINTER_HANDLE printer, uint32_t level, uint8_t* buffer,
                             uint32_t size, uint32_t* needed);
/* returned: number of FORM_INFO_1 records. */
SPOOLER_API int SpEnumForms(PRINTER_HANDLE printer, uint32_t level, uint8_t* buffer,
                            uint32_t size, uint32_t* needed, uint32_t* returned);
/* Returns 0, 234 (more data: needed and type are set), or 2 (no such value). */
SPOOLER_API uint32_t SpGetPrinterData(PRINTER_HANDLE printer, const char16_t* value_name,
                                      uint32_t* type, uint8_t* data, uint32_t size,
                                      uint32_t* needed);

/* The device data file of a printer, as the spooler's set-up writes it. Sizes and
 * margins in 1/1000 mm; margins left, top, right, bottom. */
typedef struct SpDeviceForm {
  char name[32];
  int32_t width, height;
  int32_t margins[4];
} SpDeviceForm;

typedef struct SpDeviceData {
  char name[32];
  int32_t width, height;
  int32_t margins[4];
  uint32_t flags;
  int32_t plotter_dpi_x, plotter_dpi_y;
  int16_t raster_dpi_x, raster_dpi_y;
  int16_t rop_level, max_scale, max_pens, max_copies, max_polygon_points, max_quality;
  int32_t roll_width, roll_height;
  int32_t colour_info[30];
  int32_t pels_dpi;
  int32_t halftone_pattern_size;
  const uint8_t* init_string;
  uint16_t init_size;
  const SpDeviceForm* forms;
  uint16_t form_count;
  const uint16_t* pens;
  uint16_t pen_count;
} SpDeviceData;

/* The default device: "PDF Printer", A3 device size, no margins, colour, forms A4,
 * Letter, A3, A5, maximum quality 4, scale 400, copies 999. */
SPOOLER_API void SpDefaultDeviceData(SpDeviceData* out);
/* Writes the device data file: the 256-byte header and the extra data (init string,
 * forms, pens) little-endian, field by field. 0 or an error code. */
SPOOLER_API uint32_t SpWriteDeviceDataFile(const char* path, const SpDeviceData* data);
/* Writes "printer.txt" and "printer.dat" for the default printer (A4, 600 dpi) into
 * folder and the description's path into path_out; 0 or an error code (errno then gives
 * the system's reason for a file that could not be written). */
SPOOLER_API uint32_t SpWriteDefaultPrinter(const char* folder, char* path_out,
                                           size_t path_capacity);

#ifdef __cplusplus
}
#endif

#endif
