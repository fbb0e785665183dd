// The spooler's queries with their two-call size protocol: records first, then the
// strings and settings records they point to, all inside the caller's buffer.
#include <cerrno>
#include <cstring>

#include "printer_description.h"

using spooler::Printer;

// The object a PRINTER_HANDLE points to: the Printer parsed once by SpOpenPrinter. Every query
// only reads it, and SpClosePrinter deletes it.
struct SpPrinter {
  Printer printer;
};

namespace {

// Lays out records and their strings in one buffer: pass one measures, pass two
// (with a buffer) writes.
class Packer {
 public:
  // tail_ starts just past the fixed records (sizeof(Record) times count), so every string and
  // block lands behind them. With a null buffer only tail_ moves, and size() then gives the bytes
  // needed.
  Packer(uint8_t* buffer, size_t records_size) : buffer_(buffer), tail_(records_size) {}

  char16_t* string(const std::u16string& s) {
    // Rounds up to an even offset so each char16_t is 2-byte aligned. For example, tail 41 becomes
    // 42, and a 3-unit string then takes 8 bytes with its terminator, leaving tail at 50.
    tail_ = (tail_ + 1) & ~size_t(1);
    // In the measuring pass the returned pointer is null, so the record fields filled from it stay
    // null there.
    char16_t* at = buffer_ ? reinterpret_cast<char16_t*>(buffer_ + tail_) : nullptr;
    if (buffer_) {
      std::memcpy(at, s.data(), s.size() * 2);
      std::memset(buffer_ + tail_ + s.size() * 2, 0, 2);
    }
    tail_ += (s.size() + 1) * 2;
    return at;
  }

  void* block(const void* data, size_t size) {
    // Blocks go on 8-byte boundaries, e.g. tail 50 becomes 56, so a copied DEVMODEW is aligned for
    // its fields.
    tail_ = (tail_ + 7) & ~size_t(7);
    void* at = buffer_ ? buffer_ + tail_ : nullptr;
    if (buffer_) std::memcpy(at, data, size);
    tail_ += size;
    return at;
  }

  size_t size() const { return tail_; }

 private:
  uint8_t* buffer_;
  size_t tail_;
};

template <typename Record, typename Fill>
int two_call(uint8_t* buffer, uint32_t size, uint32_t* needed, size_t count, Fill fill) {
  // Both passes run the same fill in the same order, so the size measured here is exactly what the
  // writing pass uses. Fill gets a null record pointer in this pass and must check it before
  // copying.
  Packer measure(nullptr, sizeof(Record) * count);
  fill(measure, static_cast<Record*>(nullptr));
  // needed is reported on success as well as on a short buffer.
  if (needed) *needed = uint32_t(measure.size());
  if (!buffer || size < measure.size()) {
    EngSetLastError(ENG_ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Zeroing the whole area first leaves padding and any pointer the fill does not set (such as an
  // absent pDevMode) as zero.
  std::memset(buffer, 0, measure.size());
  Packer write(buffer, sizeof(Record) * count);
  fill(write, reinterpret_cast<Record*>(buffer));
  return 1;
}

// The common refusal of a call: no printer, or a level the call does not offer.
bool refuse(PRINTER_HANDLE printer, uint32_t level, uint32_t offered) {
  // A null handle is checked before the level, so it reports an invalid parameter whatever level
  // is asked.
  if (!printer) {
    EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
    return true;
  }
  if (level != offered) {
    EngSetLastError(ENG_ERROR_INVALID_LEVEL);
    return true;
  }
  return false;
}

}  // namespace

extern "C" {

SPOOLER_API uint32_t SpOpenPrinter(const char* description_path, PRINTER_HANDLE* printer) {
  // On any failure *printer is left untouched.
  if (!description_path || !printer) return ENG_ERROR_INVALID_PARAMETER;
  auto* p = new SpPrinter;
  // No line number is asked for, so a malformed line gives only the code 13.
  const uint32_t rc = spooler::read_printer_description(description_path, p->printer, nullptr);
  if (rc) {
    // errno is kept across the delete because the header promises it still holds the system's
    // reason for a failed read.
    const int error = errno;
    delete p;
    errno = error;
    return rc;
  }
  *printer = p;
  return 0;
}

// Deleting a null handle does nothing.
SPOOLER_API void SpClosePrinter(PRINTER_HANDLE printer) { delete printer; }

SPOOLER_API int SpGetPrinterDriver(PRINTER_HANDLE printer, uint32_t level, uint8_t* buffer,
                                   uint32_t size, uint32_t* needed) {
  // Only level 2 is offered.
  if (refuse(printer, level, 2)) return 0;
  const Printer& p = printer->printer;
  return two_call<DRIVER_INFO_2>(buffer, size, needed, 1, [&](Packer& pk, DRIVER_INFO_2* rec) {
    DRIVER_INFO_2 info{};
    info.cVersion = 3;
    info.pName = pk.string(p.driver);
    info.pEnvironment = pk.string(u"Linux x64");
    info.pDriverPath = pk.string(p.driver_path);
    info.pDataFile = pk.string(p.data_file);
    info.pConfigFile = pk.string(p.config_file);
    if (rec) std::memcpy(rec, &info, sizeof info);
  });
}

SPOOLER_API int SpGetPrinter(PRINTER_HANDLE printer, uint32_t level, uint8_t* buffer,
                             uint32_t size, uint32_t* needed) {
  if (refuse(printer, level, 2)) return 0;
  const Printer& p = printer->printer;
  return two_call<PRINTER_INFO_2>(buffer, size, needed, 1, [&](Packer& pk, PRINTER_INFO_2* rec) {
    PRINTER_INFO_2 info{};
    info.pPrinterName = pk.string(p.name);
    info.pDriverName = pk.string(p.driver);
    info.pPortName = pk.string(p.port);
    // A settings record is placed only when the description supplied one; only the public DEVMODEW
    // size is copied.
    if (p.devmode) info.pDevMode = static_cast<DEVMODEW*>(pk.block(&*p.devmode, sizeof(DEVMODEW)));
    if (rec) std::memcpy(rec, &info, sizeof info);
  });
}

SPOOLER_API int SpEnumForms(PRINTER_HANDLE printer, uint32_t level, uint8_t* buffer,
                            uint32_t size, uint32_t* needed, uint32_t* returned) {
  // Zeroed first, so every failure, including a refused level, reports no records.
  if (returned) *returned = 0;
  if (refuse(printer, level, 1)) return 0;
  const auto& forms = printer->printer.forms;
  // The FORM_INFO_1 records form an array at the buffer's start, one per form, with the names
  // packed after the whole array.
  const int ok = two_call<FORM_INFO_1>(buffer, size, needed, forms.size(),
                                       [&](Packer& pk, FORM_INFO_1* recs) {
    for (size_t i = 0; i < forms.size(); ++i) {
      FORM_INFO_1 f{};
      f.Flags = forms[i].flags;
      f.pName = pk.string(forms[i].name);
      f.Size = SIZEL{forms[i].width, forms[i].height};
      f.ImageableArea = forms[i].imageable;
      if (recs) std::memcpy(&recs[i], &f, sizeof f);
    }
  });
  // returned is set only once the records are really written.
  if (ok && returned) *returned = uint32_t(forms.size());
  return ok;
}

SPOOLER_API uint32_t SpGetPrinterData(PRINTER_HANDLE printer, const char16_t* value_name,
                                      uint32_t* type, uint8_t* data, uint32_t size,
                                      uint32_t* needed) {
  // Unlike the other queries, this one returns its error code directly and does not set the last
  // error.
  if (!printer || !value_name) return ENG_ERROR_INVALID_PARAMETER;
  // The name is matched exactly as a whole UTF-16 string key.
  const auto it = printer->printer.data.find(value_name);
  if (it == printer->printer.data.end()) return ENG_ERROR_FILE_NOT_FOUND;
  if (type) *type = it->second.type;
  if (needed) *needed = uint32_t(it->second.bytes.size());
  // type and needed are already set here, so a caller with too small a buffer learns how much to
  // allocate.
  if (!data || size < it->second.bytes.size()) return ENG_ERROR_MORE_DATA;
  std::memcpy(data, it->second.bytes.data(), it->second.bytes.size());
  return 0;
}

}  // extern "C"
