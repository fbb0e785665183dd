// The registry's text file: one section per key, one line per string value.
//   [HKEY_CURRENT_USER\SOFTWARE\Maker\App]
//   "Name"="value"
// Names and values are UTF-8 with '\', '"' and line breaks escaped by '\'.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace win::detail {

struct RegistryValue {
  std::u16string name;
  std::u16string data;
};

struct RegistryKeyRecord {
  std::u16string path;  // "HKEY_CURRENT_USER\SOFTWARE\..." without empty names
  std::vector<RegistryValue> values;
};

using RegistryContents = std::vector<RegistryKeyRecord>;

// The registry file's path: PP_REGISTRY_FILE, else the user's configuration folder.
std::string RegistryFilePath();
// Reads the whole file into `contents`; a missing file is an empty registry. False when
// the file is there but cannot be read or is refused (no regular file, another user's
// link in a sticky folder).
bool ReadRegistryFile(const std::string& path, RegistryContents* contents);
// As above, a file that cannot be read giving an empty registry.
RegistryContents ReadRegistryFile(const std::string& path);
// Replaces the file atomically; false on failure.
bool WriteRegistryFile(const std::string& path, const RegistryContents& contents);
// Text form of the file, and its parser.
std::string FormatRegistry(const RegistryContents& contents);
RegistryContents ParseRegistry(const std::string& text);

}  // namespace win::detail
