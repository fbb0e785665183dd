// Reading and writing the registry's text file.
#include "registry_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "internal.h"
#include "win/gate.h"
#include "win/private_folder.h"
#include "win/text.h"

namespace win::detail {
namespace {

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Reads a quoted, escaped text starting at line[pos] == '"'; pos ends behind the quote.
std::optional<std::string> ReadQuoted(const std::string& line, size_t& pos) {
  if (pos >= line.size() || line[pos] != '"') return std::nullopt;
  std::string out;
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return out;
    }
    if (c == '\\' && pos + 1 < line.size()) {
      char e = line[++pos];
      out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    } else {
      out += c;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string RegistryFilePath() {
  std::string path = EnvOrEmpty("PP_REGISTRY_FILE");
  if (!path.empty()) return PosixPath(path);
  std::string base = EnvOrEmpty("XDG_CONFIG_HOME");
  if (base.empty()) {
    std::string home = EnvOrEmpty("HOME");
    if (home.empty()) return {};
    base = home + "/.config";
  }
  return base + "/pdfprinter/registry.txt";
}

std::string FormatRegistry(const RegistryContents& contents) {
  std::string out;
  for (const auto& key : contents) {
    out += "[" + ToUtf8(key.path) + "]\n";
    for (const auto& v : key.values)
      out += "\"" + Escape(ToUtf8(v.name)) + "\"=\"" + Escape(ToUtf8(v.data)) + "\"\n";
    out += "\n";
  }
  return out;
}

RegistryContents ParseRegistry(const std::string& text) {
  RegistryContents contents;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      contents.push_back({ToUtf16(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    if (contents.empty()) continue;  // lines before the first key carry nothing
    size_t pos = 0;
    auto name = ReadQuoted(line, pos);
    if (!name || pos >= line.size() || line[pos] != '=') continue;
    ++pos;
    auto data = ReadQuoted(line, pos);
    if (!data) continue;
    contents.back().values.push_back({ToUtf16(*name), ToUtf16(*data)});
  }
  return contents;
}

bool ReadRegistryFile(const std::string& path, RegistryContents* contents) {
  *contents = {};
  // Read as every file the user names: a FIFO planted at the name is refused, never waited on.
  std::string text;
  if (!ReadNamedFile(path, &text, nullptr)) return errno == ENOENT;
  *contents = ParseRegistry(text);
  return true;
}

RegistryContents ReadRegistryFile(const std::string& path) {
  RegistryContents contents;
  ReadRegistryFile(path, &contents);
  return contents;
}

bool WriteRegistryFile(const std::string& path, const RegistryContents& contents) {
  // A new file renamed over the old one (through the gate, as every file the user names),
  // so a reader in another process, a failed write or a power loss leaves the old registry
  // or the new one, never half of one. The writer's lock made its folder.
  return ReplaceNamedFile(path, FormatRegistry(contents), 0600, nullptr);
}

}  // namespace win::detail
