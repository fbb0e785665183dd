// The files a run of printjob makes in its work folder, named in one place: the run names
// its registry file from here, and the end of the run and the sweep of killed runs' folders
// remove exactly these names and nothing else.
#pragma once
#include <string_view>

namespace printjob {

// The registry file the run's settings go to (PP_REGISTRY_FILE).
constexpr std::string_view kRegistryFile = "registry.txt";

// Whether `name` is a file a run makes in its work folder: the registry, its writer lock
// ("registry.txt.lock") and its new copies while they are written ("registry.txt.XXXXXX"),
// and the default printer's description and data the spooler writes there.
constexpr bool IsWorkFileName(std::string_view name) {
  constexpr std::string_view kMade[] = {kRegistryFile, "registry.txt.lock", "printer.txt", "printer.dat"};
  for (const std::string_view made : kMade)
    if (name == made) return true;
  constexpr size_t kCopySuffix = 7;  // ".XXXXXX", as mkstemp fills it
  return name.size() == kRegistryFile.size() + kCopySuffix && name.substr(0, kRegistryFile.size()) == kRegistryFile &&
         name[kRegistryFile.size()] == '.';
}

}  // namespace printjob
