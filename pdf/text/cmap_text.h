// Pieces of the CMap programs a font carries (its ToUnicode and its encoding CMap): runs
// of neighbouring entries one range can hold, the head, and sections of at most 100
// entries each, as the CMap format limits them.
#pragma once
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace docforge {

struct CMapRun {
  size_t first, last;  // indexes into the entries
};

// The entries cut into runs: `joins(previous, current)` says whether an entry continues
// the run of the one before it. Runs of one entry go to `singles`, longer ones to `ranges`.
template <class Entry, class Joins>
void CMapRuns(const std::vector<Entry>& entries, Joins joins, std::vector<CMapRun>* singles,
              std::vector<CMapRun>* ranges) {
  std::vector<CMapRun> runs;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!runs.empty() && joins(entries[runs.back().last], entries[i])) {
      runs.back().last = i;
      continue;
    }
    runs.push_back({i, i});
  }
  for (const CMapRun& r : runs) (r.first == r.last ? singles : ranges)->push_back(r);
}

// "/CIDInit ... begincmap", the CIDSystemInfo, the name and the type.
inline std::string CMapHead(const std::string& registry, const std::string& ordering, int supplement,
                            const std::string& name, int type) {
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap \n/CIDSystemInfo <</Registry (" + registry +
         ") /Ordering (" + ordering + ") /Supplement " + std::to_string(supplement) + ">> def\n/CMapName /" + name +
         " def\n/CMapType " + std::to_string(type) + " def\n";
}

// The runs as sections "N begin<kind> ... end<kind>" of at most 100 lines, each line
// given by `line(run)`.
template <class Line>
std::string CMapSections(const std::string& kind, const std::vector<CMapRun>& runs, Line line) {
  std::string out;
  for (size_t at = 0; at < runs.size(); at += 100) {
    const size_t count = std::min<size_t>(100, runs.size() - at);
    out += std::to_string(count) + " begin" + kind + "\n";
    for (size_t k = at; k < at + count; ++k) out += line(runs[k]) + "\n";
    out += "end" + kind + "\n";
  }
  return out;
}

inline const char* CMapTail() { return "endcmap CMapName currentdict /CMap defineresource pop end end\n"; }

}  // namespace docforge
