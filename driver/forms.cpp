// The default form, the device's default form, the installed form record and the
// spooler's form list.
#include "forms.h"

#include <algorithm>
#include <cstring>

#include "byte_reader.h"
#include "win/text.h"

namespace printbridge {

InstalledForm GetDefaultForm() {
  InstalledForm f;
  f.name = u"A4";
  // These are thousandths of a millimetre, so 210000 × 297000 is 210 × 297 mm.
  f.size.width = 210000;
  f.size.height = 297000;
  f.size.imageable = RECTL{0, 0, 210000, 297000};
  f.paper_number = 9;
  return f;
}

InstalledForm SetDefaultDevmode(const DeviceData& data) {
  // With no device forms, the result is the A4 default.
  if (data.forms.empty()) return GetDefaultForm();
  const DeviceForm& d = data.forms.front();
  InstalledForm f;
  f.name = win::ToUtf16(d.name);
  f.size.width = d.width;
  f.size.height = d.height;
  // Margins become edges of the imageable area. For example, a width of 210000 with a right margin
  // of 5000 gives a right edge of 205000. Paper_number stays 0 on this path.
  f.size.imageable = RECTL{d.left, d.top, d.width - d.right, d.height - d.bottom};
  return f;
}

bool ParseInstalledForm(const std::vector<uint8_t>& bytes, InstalledForm& out) {
  // 32 UTF-16 units take 64 bytes and six 32-bit values take 24, which fill the 88 bytes exactly.
  if (bytes.size() != kInstalledFormBytes) return false;
  ByteCursor c(bytes);
  // The name ends at its first NUL.
  std::u16string name = c.utf16(32).value_or(std::u16string());
  // find gives npos when no NUL is present, so min keeps the whole name.
  name.resize(std::min(name.size(), name.find(u'\0')));
  InstalledForm f;
  f.name = name;
  f.size.width = int32_t(*c.u32());
  f.size.height = int32_t(*c.u32());
  f.size.imageable.left = int32_t(*c.u32());
  f.size.imageable.top = int32_t(*c.u32());
  f.size.imageable.right = int32_t(*c.u32());
  f.size.imageable.bottom = int32_t(*c.u32());
  out = f;
  return true;
}

std::vector<SpoolerForm> EnumSpoolerForms(PRINTER_HANDLE printer) {
  uint32_t needed = 0, returned = 0;
  // The sizing call must fail with the insufficient-buffer error and a nonzero size. Any other
  // outcome yields an empty list.
  if (SpEnumForms(printer, 1, nullptr, 0, &needed, &returned) ||
      EngGetLastError() != ENG_ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return {};
  // Rounding up to 8-byte words covers every byte. For example, 100 bytes become 13 words, or 104
  // bytes.
  std::vector<uint64_t> storage((needed + 7) / 8);  // aligned for the records
  auto* buffer = reinterpret_cast<uint8_t*>(storage.data());
  if (!SpEnumForms(printer, 1, buffer, needed, &needed, &returned)) return {};
  std::vector<SpoolerForm> forms;
  // The loop stops at the returned count or before a record would run past the bytes filled.
  for (uint32_t i = 0; i < returned && (i + 1) * sizeof(FORM_INFO_1) <= needed; ++i) {
    FORM_INFO_1 info;
    std::memcpy(&info, buffer + i * sizeof(FORM_INFO_1), sizeof info);
    SpoolerForm f;
    f.flags = info.Flags;
    // The name is copied here while storage is alive. A null pName leaves it empty.
    if (info.pName) f.name = info.pName;
    f.size.width = info.Size.cx;
    f.size.height = info.Size.cy;
    f.size.imageable = info.ImageableArea;
    forms.push_back(f);
  }
  return forms;
}

}  // namespace printbridge
