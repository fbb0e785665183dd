// Path splitting for the dialogs.
#include "path_parts.h"

namespace outpicker {
namespace {
// Either character counts as a separator, so FolderOf("a\\b/c.pdf") is "a\\b/" and FileNameOf
// gives "c.pdf".
constexpr std::string_view kSeparators = "/\\";
}

std::string PosixPath(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

std::string FolderOf(std::string_view path) {
  size_t cut = path.find_last_of(kSeparators);
  // Without a separator the folder is "", and FileNameOf returns the whole path.
  return cut == path.npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string FileNameOf(std::string_view path) {
  size_t cut = path.find_last_of(kSeparators);
  return std::string(cut == path.npos ? path : path.substr(cut + 1));
}

std::string JoinFolder(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // A trailing '\' or '/' is kept as it stands. JoinFolder("docs", "x.pdf") gives "docs/x.pdf",
  // and an empty folder returns the name alone.
  if (!out.empty() && kSeparators.find(out.back()) == kSeparators.npos) out += '/';
  return out + std::string(name);
}

}  // namespace outpicker
