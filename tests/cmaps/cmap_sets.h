// The CMap names of each CMap set, and the resource files behind them, for the tests.
#pragma once

#include <string>
#include <vector>

#include "cmap_resource_file.h"

namespace cmaptest {

struct CmapPair {
  std::string name;
  int set_mask;  // 1, 2 or 4
};

// The names each set holds, set by set, in no particular order.
const std::vector<CmapPair>& AllPairs();
std::vector<std::string> NamesOfSet(int set_mask);

// The parsed resource file of CMap `name`, parsed once per process; null when the file
// is missing or malformed.
const ResourceFile* Resource(const std::string& name);
// The last CID of a character collection's supplement, from its Adobe-<O>-<S> file;
// -1 when the file does not tell.
int LastCid(const std::string& ordering, int supplement);

}  // namespace cmaptest
