// INI files, edited line by line so that everything else in the file stays as it was.
#include "win/profile.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "internal.h"
#include "win/gate.h"
#include "win/private_folder.h"

namespace win {
namespace {

std::string Trim(std::string_view text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == text.npos) return {};
  size_t e = text.find_last_not_of(" \t");
  return std::string(text.substr(b, e - b + 1));
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The section a line opens, if it opens one.
std::optional<std::string> SectionOf(const std::string& line) {
  std::string t = Trim(line);
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return Trim(t.substr(1, t.size() - 2));
  return std::nullopt;
}

// The key of a "key=value" line, if it is one.
std::optional<std::string> KeyOf(const std::string& line) {
  size_t eq = line.find('=');
  if (eq == line.npos) return std::nullopt;
  return Trim(line.substr(0, eq));
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The index range [begin, end) of the lines inside section, or nullopt.
std::optional<std::pair<size_t, size_t>> FindSection(const std::vector<std::string>& lines,
                                                     const char* section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    auto name = SectionOf(lines[i]);
    if (!name || !SameName(*name, section)) continue;
    size_t end = i + 1;
    while (end < lines.size() && !SectionOf(lines[end])) ++end;
    return std::make_pair(i + 1, end);
  }
  return std::nullopt;
}

bool HasLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

// A value is one line of the file: a line break inside it would end the entry early and
// turn the rest into lines of their own.
std::string OneLine(std::string value) {
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';
  return value;
}

// Sets `key` of `section` in the file's `lines` to `value`, or removes it (null).
void SetEntry(std::vector<std::string>& lines, const char* section, const char* key, const char* value) {
  std::string entry = std::string(key) + "=" + OneLine(value ? value : "");
  auto range = FindSection(lines, section);
  if (!range) {
    if (value) {
      lines.push_back("[" + std::string(section) + "]");
      lines.push_back(entry);
    }
    return;
  }
  // Blank lines at the section's end stay after it.
  size_t insert = range->second;
  while (insert > range->first && Trim(lines[insert - 1]).empty()) --insert;
  for (size_t i = range->first; i < range->second; ++i) {
    auto k = KeyOf(lines[i]);
    if (!k || !SameName(*k, key)) continue;
    if (value) lines[i] = entry;
    else lines.erase(lines.begin() + long(i));
    return;
  }
  if (value) lines.insert(lines.begin() + long(insert), entry);
}

}  // namespace

bool WriteProfileStrings(const char* section, const std::vector<std::pair<const char*, const char*>>& entries,
                         const char* file, std::string* why) noexcept {
  try {
    bool names = section && file && !HasLineBreak(section);
    bool removes_only = true;
    for (const auto& [key, value] : entries) {
      names = names && key && !HasLineBreak(key) && !std::strchr(key, '=');
      removes_only = removes_only && !value;
    }
    if (!names) {
      if (why) *why = "the key or section is no single name";
      SetLastError(kErrorInvalidParameter);
      return false;
    }
    const std::string path = detail::PosixPath(file);
    auto fail = [&](const std::string& reason) {
      const int error = errno;
      if (why) *why = reason;
      SetLastError(error == ENOMEM ? kErrorNotEnoughMemory : error == ENOSPC ? kErrorDiskFull : kErrorAccessDenied);
      return false;
    };
    // Opened, as a file to write, as every file the user names is: never waiting on a FIFO,
    // never through another user's link or folder, never another user's file.
    std::string text, reason;
    if (HeldFd fd(OpenNamedFile(path, O_RDWR, 0, &reason)); fd.fd() < 0) {
      // Removing a key from a file that is not there leaves nothing to do.
      if (errno != ENOENT) return fail(reason.empty() ? path + ": " + std::strerror(errno) : reason);
      if (removes_only) return true;
    } else if (!ReadOpenedFile(fd.fd(), &text)) {
      return fail(path + ": " + std::strerror(errno));
    }
    std::vector<std::string> lines = SplitLines(text);
    for (const auto& [key, value] : entries) SetEntry(lines, section, key, value);
    text.clear();
    for (const auto& line : lines) text += line + '\n';
    // The new text replaces the file whole, so a failed write, a full disk or a crash leaves
    // the report as it was, never torn between two.
    if (!ReplaceNamedFile(path, text, 0666, &reason)) return fail(reason);
    return true;
  } catch (...) {
    if (why) *why = "out of memory";
    SetLastError(kErrorNotEnoughMemory);
    return false;
  }
}

bool WriteProfileString(const char* section, const char* key, const char* value, const char* file,
                        std::string* why) noexcept {
  try {
    return WriteProfileStrings(section, {{key, value}}, file, why);
  } catch (...) {
    if (why) *why = "out of memory";
    SetLastError(kErrorNotEnoughMemory);
    return false;
  }
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) noexcept {
  return WriteProfileString(section, key, value, file, nullptr);
}

size_t GetPrivateProfileString(const char* section, const char* key, const char* fallback,
                               char* buffer, size_t capacity, const char* file) noexcept {
  try {
    std::string result = fallback ? fallback : "";
    if (section && key && file) {
      std::string text;
      ReadNamedFile(detail::PosixPath(file), &text, nullptr);
      std::vector<std::string> lines = SplitLines(text);
      if (auto range = FindSection(lines, section)) {
        for (size_t i = range->first; i < range->second; ++i) {
          auto k = KeyOf(lines[i]);
          if (k && SameName(*k, key)) {
            result = Trim(lines[i].substr(lines[i].find('=') + 1));
            break;
          }
        }
      }
    }
    return detail::CopyTruncated<char>(result, buffer, capacity);
  } catch (...) {
    SetLastError(kErrorNotEnoughMemory);
    return 0;
  }
}

}  // namespace win
