// Reads a printer description file (the format is in FORMAT.md).
#include "printer_description.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "win/errors.h"
#include "win/private_folder.h"

namespace spooler {

// Decodes UTF-8 leniently. The lead byte's top bits choose the length, and only the low six bits
// of each following byte are used, without checking that they are continuation bytes. A stray or
// cut-off lead byte becomes U+FFFD and advances by one byte. Example: F0 9F 98 80 decodes to
// 0x1F600, then 0xF600 splits into the pair D83D DE00.
std::u16string utf8_to_utf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) cp = c;
    else if ((c >> 5) == 6 && i + 1 < text.size()) cp = ((c & 0x1F) << 6) | (text[i + 1] & 0x3F), len = 2;
    else if ((c >> 4) == 14 && i + 2 < text.size())
      cp = ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F), len = 3;
    else if ((c >> 3) == 30 && i + 3 < text.size())
      cp = ((c & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) |
           (text[i + 3] & 0x3F),
      len = 4;
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return out;
}

namespace {

// Strips spaces, tabs and CR from both ends, so lines ending in CRLF parse like plain ones. An
// all-blank string returns empty.
std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Splits at the last separator of either kind, and returns "." for a bare file name.
std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// An absolute name is kept as it is. Otherwise it is joined to the folder, so "printer.dat" next
// to "/etc/p/printer.txt" becomes "/etc/p/printer.dat".
std::string resolve(const std::string& folder, const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return name;
  return folder + "/" + name;
}

// Copies at most capacity - 1 units and always writes the terminating zero, so capacity must be at
// least 1.
void set_u16(char16_t* field, size_t capacity, const std::u16string& value) {
  const size_t n = std::min(value.size(), capacity - 1);
  std::copy_n(value.begin(), n, field);
  field[n] = 0;
}

// Sets one DEVMODEW field and its dmFields bit. Returns false for an unknown field, or for a value
// whose start std::stoi cannot read. Trailing text is ignored, so "600dpi" gives 600, and the
// int16_t cast narrows a value rather than rejecting it.
bool parse_devmode_field(DEVMODEW& dm, const std::string& field, const std::string& value) {
  struct Row {
    const char* name;
    int16_t DEVMODEW::*member;
    uint32_t bit;
  };
  static const Row rows[] = {
      {"orientation", &DEVMODEW::dmOrientation, DM_ORIENTATION},
      {"papersize", &DEVMODEW::dmPaperSize, DM_PAPERSIZE},
      {"paperlength", &DEVMODEW::dmPaperLength, DM_PAPERLENGTH},
      {"paperwidth", &DEVMODEW::dmPaperWidth, DM_PAPERWIDTH},
      {"scale", &DEVMODEW::dmScale, DM_SCALE},
      {"copies", &DEVMODEW::dmCopies, DM_COPIES},
      {"printquality", &DEVMODEW::dmPrintQuality, DM_PRINTQUALITY},
      {"color", &DEVMODEW::dmColor, DM_COLOR},
      {"duplex", &DEVMODEW::dmDuplex, DM_DUPLEX},
      {"yresolution", &DEVMODEW::dmYResolution, DM_YRESOLUTION},
  };
  if (field == "formname") {
    // A form name is cut to 31 units.
    set_u16(dm.dmFormName, 32, utf8_to_utf16(value));
    dm.dmFields |= DM_FORMNAME;
    return true;
  }
  for (const Row& r : rows)
    if (field == r.name) {
      try {
        dm.*(r.member) = int16_t(std::stoi(value));
      } catch (...) {
        return false;
      }
      dm.dmFields |= r.bit;
      return true;
    }
  return false;
}

// Whitespace is dropped everywhere, even between the two digits of a byte, and an odd digit count
// fails. The check on `used` rejects pairs such as "1g", where only one digit is read.
bool parse_hex(const std::string& text, std::vector<uint8_t>& out) {
  std::string digits;
  for (char c : text)
    if (!isspace(static_cast<unsigned char>(c))) digits.push_back(c);
  if (digits.size() % 2) return false;
  for (size_t i = 0; i < digits.size(); i += 2) {
    try {
      size_t used = 0;
      out.push_back(uint8_t(std::stoul(digits.substr(i, 2), &used, 16)));
      if (used != 2) return false;
    } catch (...) {
      return false;
    }
  }
  return true;
}

// Apart from the device name, versions and size, every field is zero, and dmFields stays empty
// until fields are parsed.
DEVMODEW blank_devmode(const std::u16string& name) {
  DEVMODEW dm{};
  set_u16(dm.dmDeviceName, 32, name);
  dm.dmSpecVersion = 0x401;
  dm.dmDriverVersion = 0x500;
  dm.dmSize = sizeof(DEVMODEW);
  return dm;
}

}  // namespace

// Reads the whole file and handles it line by line. The first bad line stops parsing with
// kErrorInvalidData and puts its 1-based number, blank and comment lines counted, in bad_line.
// Whatever earlier lines set in `out` stays set, and a repeated key overwrites the earlier value.
uint32_t read_printer_description(const std::string& path, Printer& out, int* bad_line) {
  // Read as every file the user names: a FIFO at the name is refused, never waited on.
  std::string text;
  if (!win::ReadNamedFile(path, &text, nullptr))
    return errno == ENOENT ? win::kErrorFileNotFound : win::ErrorCodeOf(errno, win::kErrorReadFault);
  std::istringstream in(text);
  const std::string folder = folder_of(path);
  bool builtin = true;
  std::vector<Form> own_forms;
  std::string line;
  int number = 0;
  auto fail = [&]() {
    if (bad_line) *bad_line = number;
    return uint32_t(win::kErrorInvalidData);
  };
  while (std::getline(in, line)) {
    ++number;
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string key;
    // The key is the first word of the line; `rest` is everything after it, trimmed.
    words >> key;
    std::string rest;
    std::getline(words, rest);
    rest = trim(rest);
    if (key == "name") out.name = utf8_to_utf16(rest);
    else if (key == "driver") out.driver = utf8_to_utf16(rest);
    else if (key == "port") out.port = utf8_to_utf16(rest);
    else if (key == "data-file") out.data_file = utf8_to_utf16(resolve(folder, rest));
    else if (key == "driver-path") out.driver_path = utf8_to_utf16(resolve(folder, rest));
    else if (key == "config-file") out.config_file = utf8_to_utf16(resolve(folder, rest));
    else if (key == "forms") {
      // Only "builtin" and "none" are accepted, and the last such line wins.
      if (rest != "builtin" && rest != "none") return fail();
      builtin = rest == "builtin";
    } else if (key == "form") {
      std::istringstream f(rest);
      std::string kind;
      Form form;
      // The form line reads kind, width, height, left, top, right, bottom, then the name, which
      // may contain spaces.
      f >> kind >> form.width >> form.height >> form.imageable.left >> form.imageable.top >>
          form.imageable.right >> form.imageable.bottom;
      std::string name;
      std::getline(f, name);
      // A number that cannot be read sets failbit without eof and fails here. Running out of text
      // sets both flags, and that case is caught by the empty-name check instead.
      if (!f.eof() && f.fail()) return fail();
      name = trim(name);
      if (name.empty()) return fail();
      form.flags = kind == "user" ? FORM_USER : kind == "printer" ? FORM_PRINTER : FORM_BUILTIN;
      if (kind != "user" && kind != "printer" && kind != "builtin") return fail();
      form.name = utf8_to_utf16(name);
      own_forms.push_back(form);
    } else if (key == "devmode") {
      std::istringstream f(rest);
      std::string field, value;
      f >> field;
      std::getline(f, value);
      // The devmode is created at the first devmode line with the name known so far. Its device
      // name is set again after parsing, so a later name line still applies.
      if (!out.devmode) out.devmode = blank_devmode(out.name);
      if (!parse_devmode_field(*out.devmode, field, trim(value))) return fail();
    } else if (key == "data") {
      std::istringstream f(rest);
      std::string name, type, value;
      f >> name >> type;
      std::getline(f, value);
      PrinterData d;
      if (type == "binary") {
        if (!parse_hex(value, d.bytes)) return fail();
      } else if (type == "dword") {
        uint32_t v = 0;
        try {
          // Base 0 reads "0x10" as hex, "010" as octal and other values as decimal.
          v = uint32_t(std::stoul(trim(value), nullptr, 0));
        } catch (...) {
          return fail();
        }
        d.type = REG_DWORD;
        // Stored little-endian: 0x01020304 becomes 04 03 02 01.
        for (int i = 0; i < 4; ++i) d.bytes.push_back(uint8_t(v >> (8 * i)));
      } else {
        return fail();
      }
      // A repeated name replaces the earlier entry.
      out.data[utf8_to_utf16(name)] = d;
    } else {
      return fail();
    }
  }
  // The built-in forms come first unless "forms none" was given, followed by the file's own forms
  // in file order.
  out.forms = builtin ? builtin_forms() : std::vector<Form>{};
  out.forms.insert(out.forms.end(), own_forms.begin(), own_forms.end());
  if (out.devmode) set_u16(out.devmode->dmDeviceName, 32, out.name);
  return 0;
}

}  // namespace spooler
