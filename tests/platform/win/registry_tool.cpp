// registry_tool get|set HKLM|HKCU key name [value]: reads or writes one string value
// of the registry, as a second process does.
#include <cstdio>
#include <cstring>

#include "win/errors.h"
#include "win/registry.h"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  win::Hive hive = std::strcmp(argv[2], "HKLM") == 0 ? win::Hive::kLocalMachine : win::Hive::kCurrentUser;
  win::RegKeyHolder key;
  if (std::strcmp(argv[1], "set") == 0 && argc == 6) {
    if (win::RegCreateKeyA(hive, argv[3], key.out()) != win::kErrorSuccess) return 1;
    return win::RegSetStringA(key.get(), argv[4], argv[5]) == win::kErrorSuccess ? 0 : 1;
  }
  if (win::RegOpenKeyA(hive, argv[3], key.out()) != win::kErrorSuccess) return 1;
  char value[1024];
  if (win::RegQueryStringA(key.get(), argv[4], value, sizeof value, nullptr) != win::kErrorSuccess)
    return 1;
  std::printf("%s", value);
  return 0;
}
