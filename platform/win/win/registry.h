// The registry: keys under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER holding string
// values. Everything lives in one plain text file (PP_REGISTRY_FILE), read afresh by
// every call and rewritten whole by every change, so values persist across processes.
// Key paths use '\' between names; empty names (a leading or trailing '\') are ignored
// and names compare without regard to case, as the system's do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "win/api.h"

namespace win {

enum class Hive { kLocalMachine, kCurrentUser };

// An open key: the hive and the key's path. Closed with RegCloseKey (or RegKeyHolder).
struct RegKey;

// Results are 0 or an error code of win/errors.h (also set as the last error).
// Opens an existing key: kErrorFileNotFound when it does not exist.
WINSVC_API uint32_t RegOpenKey(Hive hive, const char16_t* subKey, RegKey** key) noexcept;
// Opens a key, creating it and the keys above it when missing.
WINSVC_API uint32_t RegCreateKey(Hive hive, const char16_t* subKey, RegKey** key) noexcept;
// The same with the key path in UTF-8.
WINSVC_API uint32_t RegOpenKeyA(Hive hive, const char* subKey, RegKey** key) noexcept;
WINSVC_API uint32_t RegCreateKeyA(Hive hive, const char* subKey, RegKey** key) noexcept;
// Accepts null.
WINSVC_API void RegCloseKey(RegKey* key) noexcept;

// Reads a string value into buffer (capacity in char16_t units, room for the
// terminating 0 included). On success *length (when given) is the number of units
// without the 0. kErrorFileNotFound when the key or value is missing; kErrorMoreData
// when it does not fit: buffer untouched, *length the units needed without the 0.
WINSVC_API uint32_t RegQueryString(RegKey* key, const char16_t* name, char16_t* buffer,
                                   size_t capacity, size_t* length) noexcept;
// Writes a string value, replacing an earlier value of the name.
WINSVC_API uint32_t RegSetString(RegKey* key, const char16_t* name,
                                 const char16_t* value) noexcept;
// UTF-8 forms: names and values are UTF-8, capacity and *length in bytes.
WINSVC_API uint32_t RegQueryStringA(RegKey* key, const char* name, char* buffer,
                                    size_t capacity, size_t* length) noexcept;
WINSVC_API uint32_t RegSetStringA(RegKey* key, const char* name, const char* value) noexcept;
// Removes a value; kErrorFileNotFound when it is not there.
WINSVC_API uint32_t RegDeleteValue(RegKey* key, const char16_t* name) noexcept;
// Why the registry file could not be read at the last call that read it ("<file>:
// Input/output error"), which the call's code alone does not say; empty after a read that
// succeeded.
WINSVC_API std::string RegistryReadFailure();

// Owns an open key.
class RegKeyHolder {
 public:
  RegKeyHolder() = default;
  explicit RegKeyHolder(RegKey* key) : key_(key) {}
  ~RegKeyHolder() { RegCloseKey(key_); }
  RegKeyHolder(const RegKeyHolder&) = delete;
  RegKeyHolder& operator=(const RegKeyHolder&) = delete;
  RegKey* get() const { return key_; }
  RegKey** out() {
    RegCloseKey(key_);
    key_ = nullptr;
    return &key_;
  }

 private:
  RegKey* key_ = nullptr;
};

}  // namespace win
