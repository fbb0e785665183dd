// Registry keys and string values over the registry file. Nothing is cached: each call
// reads the file, and each change rewrites it under a lock shared with other processes.
#include "win/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>

#include "internal.h"
#include "registry_file.h"
#include "win/private_folder.h"
#include "win/errors.h"
#include "win/text.h"

// A handle holds only the key's path, and every call made with it looks the key up in the file
// again. A handle therefore still works after another process removes its key. OpenKey makes it
// with new, and RegCloseKey frees it.
struct win::RegKey {
  std::u16string path;  // hive name and key names, '\' between them
};

namespace win {
namespace {

using detail::RegistryContents;
using detail::RegistryKeyRecord;

// Compares the names with ICU's default full case folding, so names that differ only in case are
// the same. A failed ICU status counts as a difference.
bool SameName(std::u16string_view a, std::u16string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  return u_strCaseCompare(reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                          reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()),
                          U_FOLD_CASE_DEFAULT, &status) == 0 &&
         U_SUCCESS(status);
}

// Any hive other than kLocalMachine maps to HKEY_CURRENT_USER. Empty names are dropped, so
// doubled, leading and trailing separators collapse. For example, kCurrentUser with
// "Software\\Maker\" gives "HKEY_CURRENT_USER\Software\Maker", and a null subKey gives the hive
// name alone.
std::u16string KeyPath(Hive hive, const char16_t* subKey) {
  std::u16string path = hive == Hive::kLocalMachine ? u"HKEY_LOCAL_MACHINE" : u"HKEY_CURRENT_USER";
  std::u16string_view rest = subKey ? subKey : u"";
  while (!rest.empty()) {
    size_t cut = rest.find(u'\\');
    std::u16string_view name = rest.substr(0, cut);
    if (!name.empty()) path += u'\\' + std::u16string(name);
    if (cut == rest.npos) break;
    rest.remove_prefix(cut + 1);
  }
  return path;
}

// True when `key` is `path` or lies below it.
bool KeyIsOrIsBelow(std::u16string_view key, std::u16string_view path) {
  // The separator check keeps sibling names that share a prefix apart. For example, a key
  // "HKEY_CURRENT_USER\SoftwareX" against the path "HKEY_CURRENT_USER\Software" has a matching
  // prefix, but the next character is 'X' and not '\', so the result is false.
  if (key.size() < path.size() || !SameName(key.substr(0, path.size()), path)) return false;
  return key.size() == path.size() || key[path.size()] == u'\\';
}

// Finds the first record whose whole path matches, ignoring case. The pointer points into the
// vector, so a later push_back can invalidate it.
RegistryKeyRecord* FindKey(RegistryContents& contents, std::u16string_view path) {
  for (auto& key : contents)
    if (SameName(key.path, path)) return &key;
  return nullptr;
}

// Unlike FindKey, this accepts any record at or below the path. Opening
// "HKEY_CURRENT_USER\Software" succeeds when the only record is
// "HKEY_CURRENT_USER\Software\Maker".
bool KeyExists(const RegistryContents& contents, std::u16string_view path) {
  for (const auto& key : contents)
    if (KeyIsOrIsBelow(key.path, path)) return true;
  return false;
}

// Holds the registry's writer lock (a lock file beside it) for one change.
class WriterLock {
 public:
  // Creates the registry's folder first and ignores any error there, because a missing folder
  // makes the open fail anyway. flock blocks until other writers release the lock. If the open or
  // the lock fails, held() is false.
  explicit WriterLock(const std::string& registry) {
    std::error_code ec;
    std::filesystem::path p(registry);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    // As every file the user names: never a FIFO, never through another user's link in a
    // sticky folder, never another user's file.
    fd_ = OpenNamedFile(registry + ".lock", O_RDWR | O_CREAT, 0600, nullptr);
    if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~WriterLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Sets the thread's last error and returns the same code, so a caller can write `return
// Fail(code)`.
uint32_t Fail(uint32_t code) {
  SetLastError(code);
  return code;
}

// Why the registry file could not be read at the last call that read it, for the caller
// that reports it (RegistryReadFailure); empty after a read that succeeded.
std::mutex g_read_failure_mutex;
std::string g_read_failure;

void NoteRead(const std::string& why) {
  std::lock_guard<std::mutex> guard(g_read_failure_mutex);
  g_read_failure = why;
}

// Reads the registry file; false when it is there but cannot be read, with the last error
// and the reason noted from the system's error.
bool ReadContents(const std::string& file, RegistryContents* contents) {
  if (detail::ReadRegistryFile(file, contents)) {
    NoteRead("");
    return true;
  }
  // EIO is used when errno is 0, so the mapped code never comes from a zero error. ErrorCodeOf
  // falls back to kErrorReadFault for errors it has no code for.
  const int error = errno ? errno : EIO;
  NoteRead(file + ": " + std::strerror(error));
  Fail(ErrorCodeOf(error, kErrorReadFault));
  return false;
}

// Reads, changes and rewrites the registry under the writer lock.
template <typename Change>
uint32_t Modify(Change change) {
  // An empty path means no environment variable gave a location, which is reported as
  // path-not-found.
  std::string file = detail::RegistryFilePath();
  if (file.empty()) return Fail(kErrorPathNotFound);
  // The lock is taken before the read, so the read, the change and the write form one step against
  // other writers. Readers take no lock and see either the old file or the new one.
  WriterLock lock(file);
  if (!lock.held()) return Fail(kErrorAccessDenied);
  RegistryContents contents;
  // ReadContents has already set the last error, so that code is passed on.
  if (!ReadContents(file, &contents)) return GetLastError();
  uint32_t code = change(contents);
  // When the change reports an error, the file is not rewritten and stays as it was.
  if (code != kErrorSuccess) return Fail(code);
  if (!detail::WriteRegistryFile(file, contents)) return Fail(kErrorAccessDenied);
  return kErrorSuccess;
}

uint32_t OpenKey(Hive hive, const char16_t* subKey, RegKey** key, bool create) {
  // *key is set to null first, so the caller sees null after any later failure.
  if (!key) return Fail(kErrorInvalidParameter);
  *key = nullptr;
  std::u16string path = KeyPath(hive, subKey);
  if (create) {
    // Modify rewrites the file even when the record already exists.
    uint32_t code = Modify([&](RegistryContents& contents) {
      if (!FindKey(contents, path)) contents.push_back({path, {}});
      return uint32_t(kErrorSuccess);
    });
    if (code != kErrorSuccess) return code;
  } else {
    // Opening reads without the writer lock.
    RegistryContents contents;
    if (!ReadContents(detail::RegistryFilePath(), &contents)) return GetLastError();
    if (!KeyExists(contents, path)) return Fail(kErrorFileNotFound);
  }
  *key = new (std::nothrow) RegKey{std::move(path)};
  return *key ? uint32_t(kErrorSuccess) : Fail(kErrorNotEnoughMemory);
}

// The value's text, or kErrorFileNotFound.
uint32_t QueryValue(RegKey* key, std::u16string_view name, std::u16string* out) {
  if (!key) return Fail(kErrorInvalidHandle);
  RegistryContents contents;
  if (!ReadContents(detail::RegistryFilePath(), &contents)) return GetLastError();
  // Both a missing key record and a missing value name end in kErrorFileNotFound. The first value
  // whose name matches, ignoring case, is returned.
  if (RegistryKeyRecord* record = FindKey(contents, key->path)) {
    for (const auto& v : record->values) {
      if (SameName(v.name, name)) {
        *out = v.data;
        return kErrorSuccess;
      }
    }
  }
  return Fail(kErrorFileNotFound);
}

// A value whose name matches, ignoring case, has its data replaced and keeps its stored name.
// Otherwise the value is appended.
uint32_t SetValue(RegKey* key, std::u16string name, std::u16string data) {
  if (!key) return Fail(kErrorInvalidHandle);
  return Modify([&](RegistryContents& contents) {
    RegistryKeyRecord* record = FindKey(contents, key->path);
    if (!record) {
      // The key was removed by another process meanwhile: writing brings it back.
      contents.push_back({key->path, {}});
      // The pointer is taken again after push_back, because push_back may reallocate the vector.
      record = &contents.back();
    }
    for (auto& v : record->values) {
      if (SameName(v.name, name)) {
        v.data = std::move(data);
        return uint32_t(kErrorSuccess);
      }
    }
    record->values.push_back({std::move(name), std::move(data)});
    return uint32_t(kErrorSuccess);
  });
}

// Turns exceptions into codes for the noexcept entry points. bad_alloc becomes not-enough-memory
// and anything else becomes access-denied. Both set the last error.
template <typename Body>
uint32_t Guarded(Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return Fail(kErrorNotEnoughMemory);
  } catch (...) {
    return Fail(kErrorAccessDenied);
  }
}

}  // namespace

// Gives a copy taken under the mutex. It reflects the last read by any thread.
std::string RegistryReadFailure() {
  std::lock_guard<std::mutex> guard(g_read_failure_mutex);
  return g_read_failure;
}

uint32_t RegOpenKey(Hive hive, const char16_t* subKey, RegKey** key) noexcept {
  return Guarded([&] { return OpenKey(hive, subKey, key, false); });
}

uint32_t RegCreateKey(Hive hive, const char16_t* subKey, RegKey** key) noexcept {
  return Guarded([&] { return OpenKey(hive, subKey, key, true); });
}

// The temporary from ToUtf16 lives until the end of the full expression, so the c_str pointer
// stays valid for the whole OpenKey call. A null subKey opens the hive itself.
uint32_t RegOpenKeyA(Hive hive, const char* subKey, RegKey** key) noexcept {
  return Guarded([&] { return OpenKey(hive, ToUtf16(subKey ? subKey : "").c_str(), key, false); });
}

uint32_t RegCreateKeyA(Hive hive, const char* subKey, RegKey** key) noexcept {
  return Guarded([&] { return OpenKey(hive, ToUtf16(subKey ? subKey : "").c_str(), key, true); });
}

// Deleting a null handle does nothing.
void RegCloseKey(RegKey* key) noexcept { delete key; }

uint32_t RegQueryString(RegKey* key, const char16_t* name, char16_t* buffer, size_t capacity,
                        size_t* length) noexcept {
  return Guarded([&] {
    std::u16string value;
    uint32_t code = QueryValue(key, name ? name : u"", &value);
    if (code != kErrorSuccess) return code;
    // The length is stored before the capacity check, so a call with a null buffer tells the
    // caller the size to allocate. For "abc", capacity 3 returns kErrorMoreData with *length 3,
    // and capacity 4 copies the value and its terminator.
    if (length) *length = value.size();
    if (!buffer || value.size() + 1 > capacity) return Fail(kErrorMoreData);
    detail::CopyOut<char16_t>(value, buffer, capacity);
    return uint32_t(kErrorSuccess);
  });
}

uint32_t RegSetString(RegKey* key, const char16_t* name, const char16_t* value) noexcept {
  return Guarded([&] {
    return SetValue(key, name ? name : u"", value ? value : u"");
  });
}

uint32_t RegQueryStringA(RegKey* key, const char* name, char* buffer, size_t capacity,
                         size_t* length) noexcept {
  return Guarded([&] {
    std::u16string value;
    uint32_t code = QueryValue(key, ToUtf16(name ? name : ""), &value);
    if (code != kErrorSuccess) return code;
    // The length counts UTF-8 bytes after conversion, which can exceed the UTF-16 count. For
    // example, "é" is one UTF-16 unit but two bytes.
    std::string text = ToUtf8(value);
    if (length) *length = text.size();
    if (!buffer || text.size() + 1 > capacity) return Fail(kErrorMoreData);
    detail::CopyOut<char>(text, buffer, capacity);
    return uint32_t(kErrorSuccess);
  });
}

uint32_t RegSetStringA(RegKey* key, const char* name, const char* value) noexcept {
  return Guarded([&] {
    return SetValue(key, ToUtf16(name ? name : ""), ToUtf16(value ? value : ""));
  });
}

uint32_t RegDeleteValue(RegKey* key, const char16_t* name) noexcept {
  return Guarded([&] {
    if (!key) return Fail(kErrorInvalidHandle);
    std::u16string_view wanted = name ? name : u"";
    // When no value matches, the change returns kErrorFileNotFound, so Modify leaves the file
    // unwritten. Only the first match is removed.
    return Modify([&](RegistryContents& contents) {
      if (RegistryKeyRecord* record = FindKey(contents, key->path)) {
        for (auto it = record->values.begin(); it != record->values.end(); ++it) {
          if (SameName(it->name, wanted)) {
            // Returning right after erase keeps the invalidated iterator from being used.
            record->values.erase(it);
            return uint32_t(kErrorSuccess);
          }
        }
      }
      return uint32_t(kErrorFileNotFound);
    });
  });
}

}  // namespace win
