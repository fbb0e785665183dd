// Files the tests open outside the repository (fonts, sample PDFs, profiles) and the
// Debian package each comes from, so that a missing one reads as a set-up fault.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pptest {

struct SystemFile {
  std::string_view path;     // a file, or a folder ending in '/'
  std::string_view package;  // the Debian package that installs it
};

// Every system file or folder a test opens, with its package.
const std::vector<SystemFile>& SystemFiles();

// The package that brings `path` (the longest listed prefix), or "" when none does.
std::string_view PackageOf(std::string_view path);

// One line per listed file that is missing, naming the package that brings it; "" when
// every file is present.
std::string MissingSystemFiles();

}  // namespace pptest
