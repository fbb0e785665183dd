/*
 * Holds the table to the repository and the machine: every package it names must appear in
 * scripts/packages.txt, every listed path must exist, and PackageOf must pick the longest match.
 * Every font, document or colour path under /usr/share written in the test, sample and bench
 * sources must also be covered by an entry. That last check reads source text, so only paths
 * written out whole are seen.
 */
#include "system_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "temp_dir.h"

namespace pptest {
namespace {

// One name per line, kept verbatim; blank lines and lines starting with '#' or '[' are skipped,
// and an unreadable file yields an empty set, which the next test stops on.
std::set<std::string> ListedPackages() {
  std::set<std::string> packages;
  std::ifstream in(SourcePath("scripts/packages.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || line[0] == '[') continue;
    packages.insert(line);
  }
  return packages;
}

TEST(SystemFiles, EveryPackageOfTheTableIsListedForInstallation) {
  std::set<std::string> listed = ListedPackages();
  ASSERT_FALSE(listed.empty());
  for (const SystemFile& file : SystemFiles()) {
    EXPECT_TRUE(listed.count(std::string(file.package))) << file.package << " (for " << file.path << ")";
  }
}

TEST(SystemFiles, EveryListedFileIsInstalled) {
  EXPECT_EQ(MissingSystemFiles(), "");
}

TEST(SystemFiles, PackageOfTakesTheLongestListedPrefix) {
  EXPECT_EQ(PackageOf("/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf"), "fonts-dejavu-extra");
  EXPECT_EQ(PackageOf("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"), "fonts-dejavu-core");
  EXPECT_EQ(PackageOf("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm"), "fonts-urw-base35");
  // The libtasn1-doc entry is a file, not a folder, so another file beside it has no package.
  EXPECT_EQ(PackageOf("/usr/share/doc/libtasn1-doc/other.pdf"), "");
}

// A file a test or sample job names under /usr/share must be in the table, so that its
// absence is reported with the package to install.
TEST(SystemFiles, EverySystemPathInTheTestsAndSamplesHasAPackage) {
  namespace fs = std::filesystem;
  const std::string_view kinds[] = {".ttf", ".otf", ".ttc", ".pfb", ".afm", ".pfm", ".pdf", ".icc", "/"};
  const std::string_view roots[] = {"/usr/share/fonts/", "/usr/share/doc/", "/usr/share/groff/",
                                    "/usr/share/color/"};
  int seen = 0;
  for (const char* folder : {"tests", "samples", "bench"}) {
    for (const auto& entry : fs::recursive_directory_iterator(SourcePath(folder))) {
      if (!entry.is_regular_file()) continue;
      std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h" && ext != ".py" && ext != ".job") continue;
      // Without this skip the example path in the test above, which no entry covers, would fail
      // here.
      if (entry.path().filename().string().rfind("system_files", 0) == 0) continue;  // the table itself
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      for (size_t at = source.find("/usr/share/"); at != std::string::npos; at = source.find("/usr/share/", at + 1)) {
        size_t end = at;
        // A path runs over letters, digits and _./+- and stops at the first other byte, such as a
        // closing quote.
        while (end < source.size() && (std::isalnum(static_cast<unsigned char>(source[end])) ||
                                       std::string_view("_./+-").find(source[end]) != std::string_view::npos)) {
          ++end;
        }
        std::string_view path(source.data() + at, end - at);
        bool under_root = false, names_file = false;
        for (std::string_view root : roots) under_root |= path.substr(0, root.size()) == root;
        for (std::string_view kind : kinds) {
          names_file |= path.size() >= kind.size() && path.substr(path.size() - kind.size()) == kind;
        }
        if (!under_root || !names_file) continue;
        ++seen;
        EXPECT_NE(PackageOf(path), "") << path << " in " << entry.path().string();
      }
    }
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace pptest
