// Registry values of the driver and the settings file they select.
#include "registry_values.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <utility>

#include "win/registry.h"
#include "win/text.h"

namespace printbridge {

namespace {

const char16_t kKey[] = u"SOFTWARE\\NORVANE\\Foliant\\2.0\\";
constexpr size_t kMaxUnits = kRegistryValueMaxBytes / 2;

// The first failed read of the registry file since it was last taken.
std::mutex read_failure_mutex;
std::string read_failure;

void note_read_failure() {
  std::string why = win::RegistryReadFailure();
  if (why.empty()) return;
  std::lock_guard<std::mutex> guard(read_failure_mutex);
  if (read_failure.empty()) read_failure = std::move(why);
}

std::u16string read_from(win::Hive hive, const std::u16string& name, bool* opened) {
  win::RegKeyHolder key;
  if (win::RegOpenKey(hive, kKey, key.out()) != 0) {
    note_read_failure();
    if (opened) *opened = false;
    return {};
  }
  if (opened) *opened = true;
  std::u16string buffer(kMaxUnits + 1, u'\0');
  size_t length = 0;
  if (win::RegQueryString(key.get(), name.c_str(), buffer.data(), buffer.size(), &length) != 0) {
    note_read_failure();
    return {};  // missing, or longer than the driver accepts
  }
  buffer.resize(length);
  return buffer;
}

void write_user(const std::u16string& name, const std::u16string& value) {
  win::RegKeyHolder key;
  if (win::RegCreateKey(win::Hive::kCurrentUser, kKey, key.out()) == 0)
    win::RegSetString(key.get(), name.c_str(), value.c_str());
}

// Whether the settings file is at `path`: a file that opens, or one that is there but that
// this user may not read (the job is then stopped by the load, not given the defaults). A
// folder opens as a stream on this system but holds no settings: only a file counts.
bool there(const std::u16string& path) {
  std::string p = win::ToUtf8(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  // Looked at, not opened: the load opens it through the gate.
  struct stat st {};
  if (stat(p.c_str(), &st) != 0) return errno != ENOENT && errno != ENOTDIR;
  return S_ISREG(st.st_mode);
}

}  // namespace

std::string TakeRegistryReadFailure() {
  std::lock_guard<std::mutex> guard(read_failure_mutex);
  return std::exchange(read_failure, std::string());
}

std::u16string ReadRegistryValue(const std::u16string& name, bool* key_opened) {
  const win::Hive hive = name == u"PdfDllPath" ? win::Hive::kLocalMachine : win::Hive::kCurrentUser;
  return read_from(hive, name, key_opened);
}

std::u16string GetPdfDllPath() { return ReadRegistryValue(u"PdfDllPath"); }

void CommitSettingsName() {
  write_user(u"PDFSettingFN", ReadRegistryValue(u"PDFSettingTempFN"));
}

void GetSettingsFileName() {
  std::u16string name = read_from(win::Hive::kCurrentUser, u"PDFSettingFN", nullptr);
  if (name.empty()) name = read_from(win::Hive::kLocalMachine, u"PDFSettingFN", nullptr);
  write_user(u"PDFSettingTempFN", name);
}

std::u16string GetSettingsFilePath() {
  const std::u16string folder = GetPdfDllPath();
  std::u16string name = ReadRegistryValue(u"PDFSettingTempFN");
  if (name.empty()) {
    GetSettingsFileName();
    name = ReadRegistryValue(u"PDFSettingTempFN");
  }
  std::u16string path = folder + u"Settings\\" + name;
  if (!there(path)) path = folder + u"CustomSettings\\" + name;
  if (path.size() > 511) path.resize(511);
  return path;
}

}  // namespace printbridge
