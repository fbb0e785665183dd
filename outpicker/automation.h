// The automated run: its environment variables and its INI file.
#pragma once

#include <optional>
#include <string>

namespace outpicker {

// The value of an environment variable, or nullopt when it is not set.
std::optional<std::string> EnvText(const char* name);
// The variable read as a decimal number (C library rule: leading digits, else 0), or
// nullopt when it is not set.
std::optional<long long> EnvNumber(const char* name);

// PDF_AUTO is 1.
bool AutomationOn();
// PDF_SAVEAS is set to a non-zero number.
bool SaveAsRequested();

// Writes key = value into section "Driver" of the PDF_INI file, when PDF_INI is set.
void WriteAutomationValue(const char* key, const std::string& value);

}  // namespace outpicker
