// pr_FindCmap: the record of every (name, set) pair, and the pairs it does not know.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cmap_sets.h"
#include "cmapstore.h"

namespace {

using cmaptest::AllPairs;
using cmaptest::NamesOfSet;

// The character collection of the CMaps whose version differs between the sets, per set
// (1, 2, 4); "" where the set does not hold the name. Every other CMap carries the
// collection of its resource file in every set.
struct CollectionBySet {
  const char* name;
  const char* pdf13;
  const char* pdf14;
  const char* pdf15;
};
// Each row overrides the resource file's collection. The "" entries are never compared, since the
// pair test only visits names a set holds. EUC-V, for example, is Japan1-0 in sets 1 and 2 and
// Japan1-1 in set 4.
const CollectionBySet kCollectionsBySet[] = {
    {"EUC-V", "Japan1-0", "Japan1-0", "Japan1-1"},
    {"V", "Japan1-0", "Japan1-0", "Japan1-1"},
    {"Ext-RKSJ-V", "Japan1-0", "Japan1-0", "Japan1-2"},
    {"GBK-EUC-V", "GB1-1", "GB1-1", "GB1-2"},
    {"GBKp-EUC-V", "", "GB1-1", "GB1-2"},
    {"HKdla-B5-V", "", "CNS1-0", "CNS1-1"},
    {"HKdlb-B5-V", "", "CNS1-0", "CNS1-1"},
    {"HKgccs-B5-V", "", "CNS1-0", "CNS1-1"},
    {"HKm314-B5-V", "", "CNS1-0", "CNS1-1"},
    {"HKm471-B5-V", "", "CNS1-0", "CNS1-1"},
    {"ETHK-B5-H", "", "CNS1-3", "CNS1-4"},
    {"HKscs-B5-H", "", "CNS1-3", "CNS1-4"},
    {"ETHK-B5-V", "", "CNS1-0", "CNS1-4"},
    {"HKscs-B5-V", "", "CNS1-0", "CNS1-4"},
    {"UniCNS-UCS2-H", "CNS1-0", "CNS1-3", "CNS1-3"},
    {"UniCNS-UCS2-V", "CNS1-0", "CNS1-0", "CNS1-3"},
    {"UniGB-UCS2-H", "GB1-2", "GB1-4", "GB1-4"},
    {"UniGB-UCS2-V", "GB1-1", "GB1-1", "GB1-4"},
    {"UniJIS-UCS2-H", "Japan1-2", "Japan1-4", "Japan1-4"},
    {"UniJIS-UCS2-HW-H", "Japan1-2", "Japan1-2", "Japan1-4"},
    {"UniJIS-UCS2-HW-V", "Japan1-2", "Japan1-4", "Japan1-4"},
    {"UniJIS-UCS2-V", "Japan1-2", "Japan1-4", "Japan1-4"},
    {"Identity-H", "Identity-0", "Identity-0", "Identity-0"},
    {"Identity-V", "Identity-0", "Identity-0", "Identity-0"},
};

std::string ExpectedCollection(const std::string& name, int set_mask) {
  for (const CollectionBySet& row : kCollectionsBySet) {
    // Mask 1 picks the PDF 1.3 column, 2 the PDF 1.4 one, and any other mask the PDF 1.5 one.
    if (name == row.name) return set_mask == 1 ? row.pdf13 : set_mask == 2 ? row.pdf14 : row.pdf15;
  }
  const cmaptest::ResourceFile* file = cmaptest::Resource(name);
  // A record's string always holds a hyphen, so "no resource file" makes the comparison fail for a
  // name without a file.
  return file ? file->ordering + "-" + std::to_string(file->supplement) : "no resource file";
}

bool IsVertical(const std::string& name) {
  // "V" alone, or any name ending in "-V" such as UniJIS-UCS2-HW-V, counts as vertical; the bare
  // "-V" does not, since the size must exceed 2.
  return name == "V" || (name.size() > 2 && name.compare(name.size() - 2, 2, "-V") == 0);
}

std::string Lower(std::string text) {
  // Going through unsigned char keeps std::tolower defined for bytes above 0x7F.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

CmapInfo Filled() {
  CmapInfo info;
  // Every byte is 0x5A, so a field the lookup does not write shows up, and a lookup that should
  // write nothing can be checked byte for byte.
  std::memset(&info, 0x5A, sizeof info);
  return info;
}

TEST(FindCmap, EveryPairCarriesItsSetsCollectionAndWritingMode) {
  // 49 + 67 + 75 pairs from the three sets.
  ASSERT_EQ(AllPairs().size(), 191u);
  for (const auto& [name, set_mask] : AllPairs()) {
    SCOPED_TRACE(name + " in set " + std::to_string(set_mask));
    CmapInfo info = Filled();
    ASSERT_EQ(pr_FindCmap(name.c_str(), set_mask, &info), 0);
    EXPECT_STREQ(info.registry, "Adobe");
    EXPECT_EQ(std::string(info.ordering) + "-" + std::to_string(info.supplement),
              ExpectedCollection(name, set_mask));
    EXPECT_EQ(info.wmode, IsVertical(name) ? 1 : 0);
  }
}

TEST(FindCmap, IdsFollowTheNamesCaseInsensitivelyWithinEachSet) {
  // Each set's ids start after the earlier sets' ids: 0, then 49, then 49 + 67 = 116. Within a
  // set, ids follow the lowercase sort, so 83pv-RKSJ-H, first in set 1, must get id 0.
  const std::map<int, int> first_id = {{1, 0}, {2, 49}, {4, 116}};
  std::set<int> seen;
  for (int set_mask : {1, 2, 4}) {
    std::vector<std::string> names = NamesOfSet(set_mask);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    for (size_t i = 0; i < names.size(); ++i) {
      CmapInfo info = Filled();
      ASSERT_EQ(pr_FindCmap(names[i].c_str(), set_mask, &info), 0) << names[i];
      EXPECT_EQ(info.id, first_id.at(set_mask) + static_cast<int>(i)) << names[i] << " set " << set_mask;
      seen.insert(info.id);
    }
  }
  // 191 distinct ids, so no id is shared between sets.
  EXPECT_EQ(seen.size(), 191u);
}

struct LookupCase {
  const char* name;
  int32_t set_mask;
  int32_t result;
};

TEST(FindCmap, KnowsOnlyExactNamesInTheirSets) {
  // Result 0 means found and 1 unknown. Any mask other than exactly 1, 2 or 4 fails. Names must
  // match in case and without a trailing space. Each name is known only in the sets that hold it,
  // so GBK2K-H fails in set 1 and UniKS-UTF16-V fails in set 2.
  const LookupCase cases[] = {
      {"UniJIS-UCS2-H", 4, 0},  {"UniJIS-UCS2-H", 2, 0},  {"UniJIS-UCS2-H", 1, 0},
      {"UniJIS-UCS2-H", 3, 1},  {"UniJIS-UCS2-H", 8, 1},  {"UniJIS-UCS2-H", 0, 1},
      {"UniJIS-UCS2-H", -1, 1}, {"uniJIS-UCS2-H", 4, 1},  {"UNIJIS-UCS2-H", 1, 1},
      {"GBK2K-H", 1, 1},        {"GBK2K-H", 2, 0},        {"UniKS-UTF16-V", 2, 1},
      {"UniKS-UTF16-V", 4, 0},  {"UniJIS-UCS2-H ", 4, 1}, {"", 4, 1},
      {"UniJIS-UTF32-H", 4, 1},
  };
  for (const LookupCase& c : cases) {
    CmapInfo info = Filled();
    EXPECT_EQ(pr_FindCmap(c.name, c.set_mask, &info), c.result) << '"' << c.name << "\" mask " << c.set_mask;
  }
}

TEST(FindCmap, UnicodeJapaneseCmapDiffersBetweenTheFirstAndLastSet) {
  CmapInfo newest = Filled();
  ASSERT_EQ(pr_FindCmap("UniJIS-UCS2-H", 4, &newest), 0);
  // Set 4's ids run from 116 to 190, and set 1's from 0 to 48.
  EXPECT_GE(newest.id, 116);
  EXPECT_LE(newest.id, 190);
  EXPECT_STREQ(newest.registry, "Adobe");
  EXPECT_STREQ(newest.ordering, "Japan1");
  EXPECT_EQ(newest.supplement, 4);
  EXPECT_EQ(newest.wmode, 0);

  CmapInfo oldest = Filled();
  ASSERT_EQ(pr_FindCmap("UniJIS-UCS2-H", 1, &oldest), 0);
  EXPECT_LE(oldest.id, 48);
  EXPECT_EQ(oldest.supplement, 2);
}

TEST(FindCmap, UnknownPairLeavesTheRecordUntouched) {
  const CmapInfo before = Filled();
  CmapInfo info = before;
  EXPECT_EQ(pr_FindCmap("GBK2K-H", 1, &info), 1);
  // After a failed lookup the whole record, padding included, must be unchanged.
  EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
}

TEST(FindCmap, NullNameOrRecordIsUnknown) {
  CmapInfo info = Filled();
  EXPECT_EQ(pr_FindCmap(nullptr, 4, &info), 1);
  EXPECT_EQ(pr_FindCmap("UniJIS-UCS2-H", 4, nullptr), 1);
}

// Each test runs in its own process, so these are the first lookups of the process.
TEST(FindCmap, FirstLookupsFromManyThreadsAgree) {
  std::vector<int32_t> ids(8, -1);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < ids.size(); ++i) {
    // Each thread writes only its own slot, so ids needs no lock; the joins below order those
    // writes before the reads.
    threads.emplace_back([&ids, i] {
      CmapInfo info;
      if (pr_FindCmap("HKscs-B5-V", 4, &info) == 0) ids[i] = info.id;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int32_t id : ids) EXPECT_EQ(id, ids.front());
  // If every lookup failed, the slots would all stay -1 and still agree; this check catches that
  // case.
  EXPECT_GE(ids.front(), 116);
}

}  // namespace
