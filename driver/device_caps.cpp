// Device capabilities: the merge of the settings records, the resolution, the page
// area and the GDIINFO and DEVINFO records handed to the engine.
#include "device_caps.h"

#include <algorithm>
#include <cstring>

#include "registry_values.h"
#include "win/module.h"
#include "win/text.h"
#include "win/ui.h"

namespace printbridge {

namespace {

// Stands in for a merged print quality of zero or below, so the pixel conversions and divisions
// that use the resolution always get a positive value.
constexpr int32_t kFallbackDpi = 300;

// Edges in the same units as the form sizes, which PixelsFor treats as thousandths of a
// millimetre.
struct Rect {
  int32_t left, top, right, bottom;
};

// Turns a rectangle inside a w x h sheet by 90 degrees: mode 2 for landscape (the
// sheet's left edge becomes its bottom), mode 0 the other way.
Rect RotateRect(const Rect& r, int32_t w, int32_t h, int mode) {
  // The result lies in an h-wide, w-high sheet; for example, in a 100 x 200 sheet, {10, 20, 30,
  // 40} becomes {20, 70, 40, 90} in mode 2 and {160, 10, 180, 30} in mode 0.
  if (mode == 2) return Rect{r.top, w - r.right, r.bottom, w - r.left};
  return Rect{h - r.bottom, r.left, h - r.top, r.right};
}

Rect IntersectRect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  // An empty overlap collapses onto its left and top edges, so the printable width and height
  // taken from it are never negative.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Takes no turn into account; callers test both the form's sides as given and its sides swapped.
bool fits(int64_t w, int64_t h, int64_t sw, int64_t sh) { return w <= sw && h <= sh; }

// The name of the running program without its folder.
std::string program_name() {
  char path[257] = {};
  win::GetModuleFileName(nullptr, path, sizeof path);
  std::string p(path);
  // Either kind of slash ends the folder part, and a path without one is returned whole.
  const size_t slash = p.find_last_of("/\\");
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// One printer-data value of exactly `size` binary bytes.
bool read_value(PRINTER_HANDLE printer, const char16_t* name, size_t size,
                std::vector<uint8_t>& out) {
  // The first call only asks for the value's type and size; a value of another type or any other
  // length is refused, so the le32 calls on it stay inside the bytes read.
  uint32_t type = 0, needed = 0;
  if (SpGetPrinterData(printer, name, &type, nullptr, 0, &needed) != ENG_ERROR_MORE_DATA ||
      type != REG_BINARY || needed != size)
    return false;
  out.assign(size, 0);
  return SpGetPrinterData(printer, name, &type, out.data(), uint32_t(size), &needed) == 0;
}

// Callers pass offsets that the exact size checked by read_value covers.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
         (uint32_t(b[at + 3]) << 24);
}

void copy_colour_info(const int32_t (&values)[30], COLORINFO& out) {
  int32_t* fields[30] = {&out.Red.x,          &out.Red.y,          &out.Red.Y,
                         &out.Green.x,        &out.Green.y,        &out.Green.Y,
                         &out.Blue.x,         &out.Blue.y,         &out.Blue.Y,
                         &out.Cyan.x,         &out.Cyan.y,         &out.Cyan.Y,
                         &out.Magenta.x,      &out.Magenta.y,      &out.Magenta.Y,
                         &out.Yellow.x,       &out.Yellow.y,       &out.Yellow.Y,
                         &out.AlignmentWhite.x, &out.AlignmentWhite.y, &out.AlignmentWhite.Y,
                         &out.RedGamma,       &out.GreenGamma,     &out.BlueGamma,
                         &out.MagentaInCyanDye, &out.YellowInCyanDye, &out.CyanInMagentaDye,
                         &out.YellowInMagentaDye, &out.CyanInYellowDye, &out.MagentaInYellowDye};
  // The order follows the table: x, y and Y for each of the six colours and white, then three
  // gammas, then six dye values, 30 in all.
  for (size_t i = 0; i < 30; ++i) *fields[i] = values[i];
}

void warn(const char* text) { win::MessageBoxA(text, "Warning", win::kMbOk); }

}  // namespace

// Finds the smallest n with n squared at least a squared plus b squared, stepping n squared to
// (n+1) squared by adding 2n+1; for 300 and 300 the target is 180000, and n stops at 425 because
// 424 squared is 179776.
uint32_t IntegerDiagonal(uint32_t a, uint32_t b) {
  uint64_t n = std::max(a, b);
  const uint64_t small = std::min(a, b);
  uint64_t sum = n * n;
  const uint64_t target = sum + small * small;
  while (sum < target) {
    sum += 2 * n + 1;
    ++n;
  }
  return uint32_t(n);
}

int32_t PixelsFor(int32_t thousandths, int32_t dpi) {
  // Dropping the last two digits gives tenths of a millimetre, and 254 of those make an inch;
  // adding 127 rounds to the nearest pixel, so 210000 at 300 dpi gives 2100 * 300 = 630000, then
  // (630000 + 127) / 254 = 2480.
  return int32_t((int64_t(thousandths / 100) * dpi + 127) / 254);
}

PageArea ComputePageArea(const DeviceData& data, const InstalledForm& installed,
                         const FormSize& selected, uint32_t options, int16_t orientation) {
  int32_t sheet_w, sheet_h;
  // A form of zero height counts as roll paper, whose sheet takes its length from the device's
  // height.
  const bool roll = installed.size.height == 0;
  if (!roll) {
    sheet_w = installed.size.width;
    sheet_h = installed.size.height;
    // On a roll-fed device, the sheet is turned so that whichever side equals the device width
    // runs across; otherwise, without option bit 4, the sheet's sides are swapped.
    const bool roll_fit = (data.flags & kDeviceRollFeed) &&
                          (sheet_w == data.width || sheet_h == data.width);
    if (roll_fit) {
      if (sheet_w != data.width) std::swap(sheet_w, sheet_h);
    } else if (!(options & 4)) {
      std::swap(sheet_w, sheet_h);
    }
  } else {
    sheet_w = installed.size.width;
    sheet_h = data.height;
  }
  sheet_w = std::min(sheet_w, data.width);
  sheet_h = std::min(sheet_h, data.height);

  int32_t form_w = selected.width, form_h = selected.height;
  Rect img{selected.imageable.left, selected.imageable.top, selected.imageable.right,
           selected.imageable.bottom};
  // A form that fits the sheet neither way takes the sheet's size, keeping its own imageable
  // rectangle, which is clipped below.
  if (!fits(form_w, form_h, sheet_w, sheet_h) && !fits(form_h, form_w, sheet_w, sheet_h)) {
    form_w = sheet_w;
    form_h = sheet_h;
  }
  const bool as_is = fits(form_w, form_h, sheet_w, sheet_h);
  const bool turned = fits(form_h, form_w, sheet_w, sheet_h);
  // With option bit 1 on roll paper, a form taller than it is wide is turned when its height fits
  // across the sheet.
  const bool turn_for_roll =
      as_is && roll && (options & 1) && form_h > form_w && form_h <= sheet_w;
  if ((!as_is && turned) || turn_for_roll) {
    img = RotateRect(img, form_w, form_h, orientation == 2 ? 2 : 0);
    std::swap(form_w, form_h);
  }
  img = IntersectRect(img, Rect{0, 0, form_w, form_h});
  int32_t printable_w = img.right - img.left, printable_h = img.bottom - img.top;
  PageArea a;
  // Landscape turns the clipped imageable rectangle once more, so every margin below is measured
  // on the page as it is printed.
  if (orientation == 2) {
    img = RotateRect(img, form_w, form_h, 2);
    std::swap(form_w, form_h);
    std::swap(printable_w, printable_h);
    a.landscape = 1;
  }
  a.sheet_width = sheet_w;
  a.sheet_height = sheet_h;
  a.imageable_left = img.left;
  a.imageable_top = img.top;
  a.form_width = form_w;
  a.form_height = form_h;
  a.margin_right = form_w - img.right;
  a.margin_bottom = form_h - img.bottom;
  a.printable_width = printable_w;
  a.printable_height = printable_h;
  a.margin_left = img.left;
  a.margin_top = img.top;
  return a;
}

// Each value that is missing, of the wrong size or unreadable leaves its field as it was and makes
// the result false, while the other values are still read.
bool ReadPrinterData(PRINTER_HANDLE printer, DeviceData* data, InstalledForm* installed,
                     PrinterDataCompression* compression) {
  bool all = true;
  std::vector<uint8_t> v;
  if (data) {
    // 120 bytes are the 30 colour-information values of four bytes each.
    if (read_value(printer, u"ColorInfo", 120, v))
      for (size_t i = 0; i < 30; ++i) data->colour_info[i] = int32_t(le32(v, 4 * i));
    else all = false;
    if (read_value(printer, u"DevPelsDPI", 4, v)) data->pels_dpi = int32_t(le32(v, 0));
    else all = false;
    if (read_value(printer, u"HTPatternSize", 4, v)) data->halftone_pattern_size = int32_t(le32(v, 0));
    else all = false;
  }
  if (installed) {
    if (!read_value(printer, u"InstalledForm", kInstalledFormBytes, v) ||
        !ParseInstalledForm(v, *installed))
      all = false;
  }
  if (compression) {
    if (read_value(printer, u"PDFVersions", 1, v)) compression->pdf_versions = v[0];
    else all = false;
    struct Row {
      const char16_t* name;
      uint32_t PrinterDataCompression::*field;
    };
    static const Row rows[] = {{u"ColorImgCompression", &PrinterDataCompression::colour},
                               {u"GrayImgCompression", &PrinterDataCompression::grey},
                               {u"1BitImgCompression", &PrinterDataCompression::mono},
                               {u"TextAndArtCompression", &PrinterDataCompression::text_and_art}};
    for (const Row& r : rows) {
      if (read_value(printer, r.name, 4, v)) compression->*(r.field) = le32(v, 0);
      else all = false;
    }
  }
  return all;
}

GDIINFO BuildGdiInfo(PDEV* pdev) {
  const int32_t dpi = pdev->resolution;
  const int32_t scale = pdev->devmode.pub.dmScale > 0 ? pdev->devmode.pub.dmScale : 100;
  const PageArea& a = pdev->pageArea;
  GDIINFO g{};
  g.ulVersion = 0x500;
  g.ulTechnology = 2;
  // The sizes are negative, as GDIINFO allows, to give them in micrometres; they are divided by
  // the scale in percent, so a 50 percent scale doubles them.
  g.ulHorzSize = -int32_t(int64_t(a.printable_width) * 100 / scale);
  g.ulVertSize = -int32_t(int64_t(a.printable_height) * 100 / scale);
  g.ulHorzRes = uint32_t(PixelsFor(a.printable_width, dpi));
  g.ulVertRes = uint32_t(PixelsFor(a.printable_height, dpi));
  g.cBitsPixel = 24;
  g.cPlanes = 1;
  g.ulNumColors = 8;
  g.flRaster = 0;
  // The logical resolution follows the scale: 300 dpi at 50 percent gives 150.
  g.ulLogPixelsX = g.ulLogPixelsY = uint32_t(dpi * scale / 100);
  g.flTextCaps = 0x17FFF;
  g.ulAspectX = g.ulAspectY = uint32_t(dpi);
  // At 300 dpi this gives 425.
  g.ulAspectXY = IntegerDiagonal(uint32_t(dpi), uint32_t(dpi));
  g.xStyleStep = g.yStyleStep = 1;
  // At 300 dpi, 300 / 25 gives a style step denominator of 12.
  g.denStyleStep = dpi / 25;
  g.ptlPhysOffset = POINTL{0, 0};
  g.szlPhysSize = SIZEL{PixelsFor(a.form_width, dpi), PixelsFor(a.form_height, dpi)};
  copy_colour_info(pdev->deviceData.colour_info, g.ciDevice);
  g.ulDevicePelsDPI = uint32_t(pdev->deviceData.pels_dpi * scale / 100);
  g.ulPrimaryOrder = 0;
  g.ulHTPatternSize = 5;
  g.ulHTOutputFormat = pdev->devmode.pub.dmColor == 2 ? 2 : 0;
  g.flHTFlags = 2;
  return g;
}

bool SetupDeviceCaps(PDEV* pdev, const DEVMODEW* devmode_in, uint32_t pattern_count,
                     HSURF* patterns, uint32_t caps_size, GDIINFO* caps,
                     uint32_t devinfo_size, DEVINFO* devinfo) {
  MergeDevmode(pdev->printerHandle, pdev->deviceData, pdev->devmode, devmode_in, pdev->formSize,
               pdev->formList);
  pdev->resolution = pdev->devmode.pub.dmPrintQuality;
  // For this one program, the resolution from its settings file replaces the merged print quality.
  if (program_name() == "Illustrator.exe") {
    auto scratch = std::make_unique<JobSettings>();
    std::u16string path = GetSettingsFilePath();
    // The settings path is cut to at most 512 UTF-16 units before it is converted and loaded.
    if (path.size() > 512) path.resize(512);
    LoadSettingsFile(win::ToUtf8(path), *scratch);
    pdev->resolution = scratch->resolution;
  }
  // A resolution the divisions below cannot use falls back to the common one.
  if (pdev->resolution <= 0) pdev->resolution = kFallbackDpi;
  pdev->pageArea = ComputePageArea(pdev->deviceData, pdev->installedForm, pdev->formSize,
                                   pdev->paperOptions, pdev->devmode.pub.dmOrientation);

  const GDIINFO g = BuildGdiInfo(pdev);
  // The drawing surface is the printable area in pixels, not the whole form.
  pdev->surfaceWidth = int32_t(g.ulHorzRes);
  pdev->surfaceHeight = int32_t(g.ulVertRes);
  if (caps_size && caps) {
    const bool colour = pdev->devmode.pub.dmColor == 2;
    const uint8_t colour_order[3] = {8, 2, 1}, mono_order[3] = {2, 1, 255};
    // Colour output gets the colour order {8, 2, 1} and monochrome output gets {2, 1, 255}.
    std::memcpy(pdev->brushRecord.colour_order, colour ? colour_order : mono_order, 3);
    pdev->brushRecord.colour_index = 0xFF;
    pdev->brushRecord.word2 = -1;
    // A buffer shorter than GDIINFO is warned about and receives only the bytes that fit.
    if (caps_size < sizeof(GDIINFO)) warn("GDIINFO space not enough!");
    std::memcpy(caps, &g, std::min<size_t>(caps_size, sizeof(GDIINFO)));
  }
  if (devinfo_size && devinfo) {
    DEVINFO d{};
    d.flGraphicsCaps = 0x23DF;
    d.cFonts = 0;
    d.iDitherFormat = BMF_24BPP;
    d.cxDither = d.cyDither = 0;
    // The palette from an earlier call is deleted before a new one replaces it, so repeated calls
    // keep only one.
    if (pdev->palette) EngDeletePalette(pdev->palette);
    pdev->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    // When the palette cannot be made, the capabilities may already have been copied out, but the
    // setup still fails.
    if (!pdev->palette) return false;
    d.hpalDefault = pdev->palette;
    if (devinfo_size < sizeof(DEVINFO)) warn("DEVINFO space not enough!");
    std::memcpy(devinfo, &d, std::min<size_t>(devinfo_size, sizeof(DEVINFO)));
  }
  // Every standard pattern slot is set to null, so the driver supplies none of its own.
  if (pattern_count && patterns) std::fill_n(patterns, pattern_count, nullptr);
  return true;
}

}  // namespace printbridge
