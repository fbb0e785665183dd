// Building, converting, validating and merging the device's printer settings record.
#include "devmode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "win/text.h"

namespace printbridge {

// ConvertDevmode's copy limits and its 220-byte case rely on these sizes.
static_assert(sizeof(DEVMODEW) == 220 && sizeof(DevmodePrivate) == 36);

// Each value lies inside the ranges ValidateColourAdjustment checks, so the default passes it
// unchanged.
const COLORADJUSTMENT kDefaultColourAdjustment = {24, 0, 0, 10000, 10000, 10000, 0,
                                                  10000, 0, 0, 0, 0};

namespace {

// Zeroes all 32 characters and writes at most 31, so the field always ends in a zero.
void set_name(char16_t* field, const std::u16string& value) {
  const size_t n = std::min<size_t>(value.size(), 31);
  std::fill_n(field, 32, u'\0');
  std::copy_n(value.begin(), n, field);
}

// A field with no zero in its 32 characters yields all 32.
std::u16string name_of(const char16_t* field) {
  size_t n = 0;
  while (n < 32 && field[n]) ++n;
  return std::u16string(field, n);
}

// The spooler's paper number of a form name (position + 1), or 256 (user-defined).
int16_t paper_number_of(const std::vector<SpoolerForm>& forms, const std::u16string& name) {
  // When names repeat, the first match wins.
  for (size_t i = 0; i < forms.size(); ++i)
    if (forms[i].name == name) return int16_t(i + 1);
  return 256;
}

bool device_lists_form(const DeviceData& data, const std::u16string& name) {
  // Each device form name is 8-bit and is converted before comparing.
  for (const DeviceForm& f : data.forms)
    if (win::ToUtf16(f.name) == name) return true;
  return false;
}

// A form must fit either way. On a roll-feed device, one of its sides must equal the device width.
// A printer form must also be listed in the device data.
bool usable(const DeviceData& data, const SpoolerForm& f) {
  if (!FitsEitherWay(f.size.width, f.size.height, data.width, data.height)) return false;
  if ((data.flags & kDeviceRollFeed) && f.size.width != data.width && f.size.height != data.width)
    return false;
  if (f.flags == FORM_PRINTER && !device_lists_form(data, f.name)) return false;
  return true;
}

// Records the form's number, both lengths and its name, marks those four fields present, and
// passes its size back through form.
void take_form(DeviceDevmode& device, const SpoolerForm& f, int16_t number, FormSize& form) {
  device.pub.dmPaperSize = number;
  device.pub.dmPaperLength = TenthsOfMillimetre(f.size.height);
  device.pub.dmPaperWidth = TenthsOfMillimetre(f.size.width);
  set_name(device.pub.dmFormName, f.name);
  device.pub.dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;
  form = f.size;
}

// Only these exact values pass; the negative codes are handled by ValidateDevmode.
bool valid_quality(int16_t q) {
  static const int16_t kQualities[] = {72, 144, 300, 600, 1200, 2400, 3600, 4000};
  return std::find(std::begin(kQualities), std::end(kQualities), q) != std::end(kQualities);
}

}  // namespace

bool ValidateColourAdjustment(COLORADJUSTMENT& a) {
  // A wrong size resets the whole record to the default.
  if (a.caSize != sizeof(COLORADJUSTMENT)) {
    a = kDefaultColourAdjustment;
    return false;
  }
  const COLORADJUSTMENT& d = kDefaultColourAdjustment;
  bool ok = true;
  // A failing member alone takes its default, and ok reports whether any member did.
  auto check = [&](auto& member, auto def, bool good) {
    if (!good) {
      member = def;
      ok = false;
    }
  };
  check(a.caIlluminantIndex, d.caIlluminantIndex, a.caIlluminantIndex <= 8);
  for (uint16_t COLORADJUSTMENT::*g :
       {&COLORADJUSTMENT::caRedGamma, &COLORADJUSTMENT::caGreenGamma, &COLORADJUSTMENT::caBlueGamma})
    check(a.*g, d.*g, a.*g >= 1344 && a.*g <= 65000);
  check(a.caReferenceBlack, d.caReferenceBlack, a.caReferenceBlack <= 4000);
  check(a.caReferenceWhite, d.caReferenceWhite,
        a.caReferenceWhite >= 6000 && a.caReferenceWhite <= 10000);
  for (int16_t COLORADJUSTMENT::*m : {&COLORADJUSTMENT::caContrast, &COLORADJUSTMENT::caBrightness,
                                      &COLORADJUSTMENT::caColorfulness,
                                      &COLORADJUSTMENT::caRedGreenTint})
    check(a.*m, d.*m, a.*m >= -100 && a.*m <= 100);
  return ok;
}

// Starts from A4 portrait defaults, then removes fields the device limits cannot honour. Finally
// the installed default form replaces the paper fields.
void BuildDefaultDevmode(PRINTER_HANDLE printer, const DeviceData& data,
                         const char16_t* device_name, DeviceDevmode& out, FormSize& form_out) {
  out = DeviceDevmode{};
  DEVMODEW& dm = out.pub;
  dm.dmSpecVersion = 0x401;
  dm.dmDriverVersion = 0x500;
  dm.dmSize = kPublicSize;
  dm.dmDriverExtra = kPrivateSize;
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_PRINTQUALITY | DM_COLOR |
                DM_FORMNAME;
  dm.dmOrientation = 1;
  dm.dmPaperSize = 9;
  dm.dmPaperLength = 2970;
  dm.dmPaperWidth = 2100;
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmDefaultSource = 0;
  dm.dmPrintQuality = -4;
  dm.dmColor = 2;
  dm.dmDuplex = 1;
  dm.dmYResolution = 144;
  set_name(dm.dmFormName, u"A4");
  dm.dmPelsWidth = 2100;
  dm.dmPelsHeight = 2970;
  out.priv.adjust = kDefaultColourAdjustment;
  set_name(dm.dmDeviceName, device_name && *device_name ? std::u16string(device_name)
                                                        : win::ToUtf16(data.name));
  // Example: a max_scale of 50 lowers the default 100 to 50.
  if (data.max_scale == 0) dm.dmFields &= ~uint32_t(DM_SCALE);
  else dm.dmScale = int16_t(std::min<int32_t>(dm.dmScale, data.max_scale));
  if (data.max_copies <= 1) dm.dmFields &= ~uint32_t(DM_COPIES);
  if (data.max_quality == 0) dm.dmFields &= ~uint32_t(DM_PRINTQUALITY);
  if (data.flags & kDevicePrintQualityDraft) dm.dmPrintQuality = -2;
  if (!(data.flags & kDeviceColourFields) && (data.flags & kDeviceColour)) {
    dm.dmFields &= ~uint32_t(DM_COLOR);
    dm.dmColor = 1;
  }
  const InstalledForm form = SetDefaultDevmode(data);
  dm.dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  // The installed form's own number is used when nonzero; otherwise its position in the spooler's
  // list is used, and 256 when the list does not hold it.
  dm.dmPaperSize = form.paper_number ? form.paper_number
                                     : paper_number_of(EnumSpoolerForms(printer), form.name);
  dm.dmPaperLength = TenthsOfMillimetre(form.size.height);
  dm.dmPaperWidth = TenthsOfMillimetre(form.size.width);
  set_name(dm.dmFormName, form.name);
  form_out = form.size;
}

bool ConvertDevmode(const DEVMODEW* source, DeviceDevmode& out, uint32_t& source_extra) {
  if (!source) return false;
  // The fields up to dmFields must be there to know anything about the record.
  if (source->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(uint32_t)) return false;
  out = DeviceDevmode{};
  out.priv = DevmodePrivate{0, 0, 0, {}};
  // Copies at most 220 public bytes, and at most 36 private bytes starting dmSize bytes into the
  // source; anything the source lacks stays zero.
  const size_t public_size = std::min<size_t>(source->dmSize, sizeof(DEVMODEW));
  std::memcpy(&out.pub, source, public_size);
  const size_t private_size = std::min<size_t>(source->dmDriverExtra, sizeof(DevmodePrivate));
  std::memcpy(&out.priv, reinterpret_cast<const uint8_t*>(source) + source->dmSize, private_size);
  // The spec version is set from the three known record sizes; any other size keeps the version
  // the source gave.
  switch (source->dmSize) {
    case 188: out.pub.dmSpecVersion = 0x320; break;
    case 212: out.pub.dmSpecVersion = 0x400; break;
    case 220: out.pub.dmSpecVersion = 0x401; break;
    default: break;
  }
  source_extra = source->dmDriverExtra;
  return true;
}

// Accepted values are written into device; a rejected one leaves the earlier value and sets its
// DM_ bit in the result. The result is 0xFFFFFFFF when the source cannot be converted.
uint32_t ValidateDevmode(PRINTER_HANDLE printer, const DeviceData& data, DeviceDevmode& device,
                         const DEVMODEW* source, FormSize& form,
                         std::vector<SpoolerForm>& forms) {
  auto converted = std::make_unique<DeviceDevmode>();
  uint32_t source_extra = 0;
  if (!ConvertDevmode(source, *converted, source_extra)) return 0xFFFFFFFF;
  const DEVMODEW& in = converted->pub;
  DEVMODEW& dm = device.pub;
  const uint32_t fields = in.dmFields;
  uint32_t rejected = 0;

  if (fields & DM_ORIENTATION) {
    if (in.dmOrientation == 1 || in.dmOrientation == 2) dm.dmOrientation = in.dmOrientation;
    else rejected |= DM_ORIENTATION;
  }

  const uint32_t paper_bits = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  bool paper_done = false;
  // A user-defined size needs all three paper bits. The tenths of a millimetre are multiplied by
  // 100, so 2100 by 2970 becomes 210000 by 297000, which must be at least 10000 each way and fit
  // the device.
  if ((fields & paper_bits) == paper_bits && (in.dmPaperSize == 0 || in.dmPaperSize == 256)) {
    const int32_t w = int32_t(in.dmPaperWidth) * 100, h = int32_t(in.dmPaperLength) * 100;
    if (w >= 10000 && h >= 10000 && FitsEitherWay(w, h, data.width, data.height)) {
      dm.dmPaperSize = 256;
      dm.dmPaperLength = in.dmPaperLength;
      dm.dmPaperWidth = in.dmPaperWidth;
      std::fill_n(dm.dmFormName, 32, u'\0');
      dm.dmFields = (dm.dmFields | paper_bits) & ~uint32_t(DM_FORMNAME);
      // The printable area of a user-defined size is the whole sheet.
      form = FormSize{w, h, RECTL{0, 0, w, h}};
      paper_done = true;
    }
  }
  if (!paper_done && (fields & (DM_PAPERSIZE | DM_FORMNAME))) {
    // The spooler's forms are fetched only here and are returned to the caller through forms.
    forms = EnumSpoolerForms(printer);
    bool taken = false;
    // The paper number is tried first; the form name is tried only when the number gives no usable
    // form.
    if ((fields & DM_PAPERSIZE) && in.dmPaperSize >= 1 && size_t(in.dmPaperSize) <= forms.size() &&
        usable(data, forms[size_t(in.dmPaperSize) - 1])) {
      take_form(device, forms[size_t(in.dmPaperSize) - 1], in.dmPaperSize, form);
      taken = true;
    }
    if (!taken && (fields & DM_FORMNAME)) {
      const std::u16string wanted = name_of(in.dmFormName);
      for (size_t i = 0; i < forms.size() && !taken; ++i)
        if (forms[i].name == wanted && usable(data, forms[i])) {
          take_form(device, forms[i], int16_t(i + 1), form);
          taken = true;
        }
    }
    // With no usable form, every paper bit the source set is reported as rejected.
    if (!taken) rejected |= fields & (DM_PAPERSIZE | DM_FORMNAME | DM_PAPERLENGTH | DM_PAPERWIDTH);
  }

  if (fields & DM_SCALE) {
    // A device whose max_scale is 0 rejects any scale.
    if (in.dmScale >= 1 && in.dmScale <= data.max_scale) dm.dmScale = in.dmScale;
    else rejected |= DM_SCALE;
  }
  if (fields & DM_COPIES) {
    if (in.dmCopies >= 1 && in.dmCopies <= data.max_copies) dm.dmCopies = in.dmCopies;
    else rejected |= DM_COPIES;
  }
  // Quality is ignored on a device whose max_quality is 0, and the negative codes -4 to -1 become
  // 300.
  if ((fields & DM_PRINTQUALITY) && data.max_quality) {
    if (valid_quality(in.dmPrintQuality)) dm.dmPrintQuality = in.dmPrintQuality;
    else if (in.dmPrintQuality >= -4 && in.dmPrintQuality <= -1) dm.dmPrintQuality = 300;
    else rejected |= DM_PRINTQUALITY;
  }
  if (fields & DM_COLOR) {
    if (in.dmColor == 2 && (data.flags & kDeviceColourFields)) dm.dmColor = 2;
    else if (in.dmColor == 1 && (data.flags & kDeviceColourFields) && (data.flags & kDeviceColour))
      dm.dmColor = 1;
    else rejected |= DM_COLOR;
  }

  const DevmodePrivate& priv = converted->priv;
  // The private part is used only when its size, signature and version all match. A colour device
  // always gets bit 1 set; otherwise only bit 1 is kept.
  if (source_extra == kPrivateSize && priv.signature == kPrivateSignature &&
      priv.version == kPrivateVersion) {
    device.priv.adjust = priv.adjust;
    device.priv.flags = (data.flags & kDeviceColour) ? (priv.flags | 1) : (priv.flags & 1);
    // Out-of-range adjustment values have been replaced, and the top bit reports that.
    if (!ValidateColourAdjustment(device.priv.adjust)) rejected |= 0x80000000u;
  }
  return rejected;
}

void MergeDevmode(PRINTER_HANDLE printer, const DeviceData& data, DeviceDevmode& device,
                  const DEVMODEW* caller, FormSize& form, std::vector<SpoolerForm>& forms) {
  // The name is read before BuildDefaultDevmode overwrites device, so the device name carries
  // over.
  const std::u16string name = name_of(device.pub.dmDeviceName);
  BuildDefaultDevmode(printer, data, name.c_str(), device, form);
  uint32_t needed = 0;
  // The first call learns the size. The buffer is made of 64-bit words so the record copied out of
  // it is aligned.
  if (!SpGetPrinter(printer, 2, nullptr, 0, &needed) &&
      EngGetLastError() == ENG_ERROR_INSUFFICIENT_BUFFER && needed) {
    std::vector<uint64_t> storage((needed + 7) / 8);
    auto* buffer = reinterpret_cast<uint8_t*>(storage.data());
    if (SpGetPrinter(printer, 2, buffer, needed, &needed)) {
      PRINTER_INFO_2 info;
      std::memcpy(&info, buffer, sizeof info);
      if (info.pDevMode) ValidateDevmode(printer, data, device, info.pDevMode, form, forms);
    }
  }
  // The caller's values go last, so they override the printer's stored ones; the rejection masks
  // are not used.
  if (caller) ValidateDevmode(printer, data, device, caller, form, forms);
}

}  // namespace printbridge
