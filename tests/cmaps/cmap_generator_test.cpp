// The table generator: the range counts of the CMaps whose runs are known, read from its
// summary of the tables it writes.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "process.h"
#include "temp_dir.h"

namespace {

// (name, set) -> range count, from the generator's summary lines
// "<id> <set> <name> <collection> wmode <w> parent <id> ranges <n>".
std::map<std::pair<std::string, int>, int> RangeCounts(const std::string& summary) {
  std::map<std::pair<std::string, int>, int> counts;
  std::istringstream lines(summary);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int id, set_mask, wmode, parent, ranges;
    std::string name, collection, wmode_word, parent_word, ranges_word;
    if (fields >> id >> set_mask >> name >> collection >> wmode_word >> wmode >> parent_word >> parent >>
        ranges_word >> ranges) {
      counts[{name, set_mask}] = ranges;
    }
  }
  return counts;
}

TEST(CmapTableGenerator, WritesTheKnownRangeCounts) {
  pptest::TempDir out;
  const auto result = pptest::RunCommand(
      {"/usr/bin/python3", pptest::SourcePath("cmaps/gen_cmap_tables.py"), "--cmap-dir", CMAPTEST_RESOURCE_DIR,
       "--manifest", pptest::SourcePath("cmaps/cmap_manifest.txt"), "--out-dir", out.path(), "--summary"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto counts = RangeCounts(result.out);
  ASSERT_EQ(counts.size(), 191u);

  const std::tuple<const char*, int, int> expected[] = {
      {"ETHK-B5-H", 4, 1199},       {"HKscs-B5-H", 4, 1202},      {"UniCNS-UCS2-H", 2, 16418},
      {"UniCNS-UCS2-H", 4, 16418},  {"UniGB-UCS2-H", 2, 13825},   {"UniGB-UCS2-H", 4, 13825},
      {"UniJIS-UCS2-H", 2, 8533},   {"UniJIS-UCS2-H", 4, 8533},   {"UniJIS-UCS2-HW-V", 2, 199},
      {"UniJIS-UCS2-HW-V", 4, 199}, {"UniJIS-UCS2-V", 2, 195},    {"UniJIS-UCS2-V", 4, 195},
      {"UniJIS-UCS2-HW-H", 1, 4},   {"ETenms-B5-H", 1, 1},        {"Identity-H", 1, 1},
      {"Identity-V", 1, 1},         {"Identity-H", 2, 256},       {"Identity-V", 4, 256},
  };
  for (const auto& [name, set_mask, ranges] : expected) {
    auto found = counts.find({name, set_mask});
    ASSERT_NE(found, counts.end()) << name << " set " << set_mask;
    EXPECT_EQ(found->second, ranges) << name << " set " << set_mask;
  }
}

}  // namespace
