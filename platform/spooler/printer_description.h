// The spooler's record of one printer, read from its description file.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "spooler.h"

namespace spooler {

struct Form {
  uint32_t flags = FORM_BUILTIN;
  std::u16string name;
  int32_t width = 0, height = 0;
  RECTL imageable{0, 0, 0, 0};
};

struct PrinterData {
  uint32_t type = REG_BINARY;
  std::vector<uint8_t> bytes;
};

struct Printer {
  std::u16string name, driver, port;
  std::u16string data_file, driver_path, config_file;
  std::vector<Form> forms;
  std::optional<DEVMODEW> devmode;  // public part only; no private part
  std::map<std::u16string, PrinterData> data;
};

// The standard paper forms in the spooler's order (paper number = position + 1).
std::vector<Form> builtin_forms();

// Parses a description; 0, 2 (no file) or 13 (malformed line, `bad_line` set).
uint32_t read_printer_description(const std::string& path, Printer& out, int* bad_line);

std::u16string utf8_to_utf16(const std::string& text);

}  // namespace spooler
