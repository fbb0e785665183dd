// The automated run's environment and INI file, and the two exports that only report.
#include "automation.h"

#include <cstdlib>
#include <vector>

#include "outpicker.h"
#include "win/environment.h"
#include "win/profile.h"
#include "win/shell.h"
#include "win/text.h"

namespace outpicker {

std::optional<std::string> EnvText(const char* name) {
  size_t needed = win::GetEnvironmentVariable(name, nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::vector<char> buffer(needed);
  size_t n = win::GetEnvironmentVariable(name, buffer.data(), buffer.size());
  return std::string(buffer.data(), n);
}

std::optional<long long> EnvNumber(const char* name) {
  auto text = EnvText(name);
  if (!text) return std::nullopt;
  return std::strtoll(text->c_str(), nullptr, 10);
}

bool AutomationOn() { return EnvNumber("PDF_AUTO").value_or(0) == 1; }

bool SaveAsRequested() { return EnvNumber("PDF_SAVEAS").value_or(0) != 0; }

void WriteAutomationValue(const char* key, const std::string& value) {
  if (auto ini = EnvText("PDF_INI"))
    win::WritePrivateProfileString("Driver", key, value.c_str(), ini->c_str());
}

}  // namespace outpicker

using namespace outpicker;

extern "C" int SetDriverErrInfo(int code, const char16_t* text) {
  try {
    if (AutomationOn()) {
      WriteAutomationValue("ErrCode", std::to_string(code));
      WriteAutomationValue("ErrInfo", win::ToUtf8(text ? text : u""));
    }
  } catch (...) {
  }
  return code;
}

extern "C" int OpenPDFfile(const char* path) {
  try {
    if (AutomationOn()) {
      WriteAutomationValue("OpenPDF", "0");
      if (!SaveAsRequested()) return 0;
    }
    return win::ShellOpen(path) <= 32 ? 1 : 0;
  } catch (...) {
    return 1;
  }
}
