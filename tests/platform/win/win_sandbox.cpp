/*
 * WinSandbox prepares the Documents and tmp folders in its temp dir, points the layer's variables
 * at them and clears the automation variables. It also empties the answer queue, the message-box
 * log and the shell-open record, at both construction and destruction. SetEnv saves each
 * variable's previous value before changing it, so the destructor can restore the environment.
 */
#include "win_sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "win/shell.h"
#include "win/ui.h"

namespace wintest {

WinSandbox::WinSandbox() {
  std::filesystem::create_directories(dir_.file("Documents"));
  std::filesystem::create_directories(dir_.file("tmp"));
  SetEnv("PP_REGISTRY_FILE", registry_file());
  SetEnv("PP_DOCUMENTS_DIR", dir_.file("Documents"));
  SetEnv("TMPDIR", dir_.file("tmp"));
  SetEnv("PP_SHELL_OPEN", "0");
  SetEnv("PP_UI_LANGUAGE", "en");
  SetEnv("PP_UI_ANSWERS", std::nullopt);
  for (const char* name : {"PDF_AUTO", "PDF_SAVEAS", "PDF_FOLDER", "PDF_COUNT", "PDF_INI"})
    SetEnv(name, std::nullopt);
  win::ClearAnswers();
  win::ClearMessageBoxLog();
  win::ClearShellOpenRecord();
}

WinSandbox::~WinSandbox() {
  win::ClearAnswers();
  win::ClearMessageBoxLog();
  win::ClearShellOpenRecord();
  // Restoring in reverse order matters when a name was set more than once: its first saved value,
  // the one from before the sandbox, is applied last.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
    else unsetenv(it->first.c_str());
  }
}

void WinSandbox::SetEnv(const std::string& name, const std::optional<std::string>& value) {
  const char* old = std::getenv(name.c_str());
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  if (value) setenv(name.c_str(), value->c_str(), 1);
  else unsetenv(name.c_str());
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace wintest
