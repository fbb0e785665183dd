// pr_FindCid: every code of every CMap against the resource files, and the edge cases.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cmap_sets.h"
#include "cmapstore.h"

namespace {

using cmaptest::ResourceFile;

int32_t IdOf(const char* name, int32_t set_mask) {
  CmapInfo info;
  return pr_FindCmap(name, set_mask, &info) == 0 ? info.id : -1;
}

// One CMap of one set and its parents, each with the last CID its set's version holds:
// a set's older version keeps only the file's mappings up to its supplement's last CID.
struct Link {
  const ResourceFile* file;
  int32_t last_cid;
};

std::vector<Link> ChainOf(const std::string& name, int set_mask, std::string* error) {
  std::vector<Link> chain;
  std::string current = name;
  while (!current.empty() && chain.size() < 8) {
    CmapInfo info;
    const ResourceFile* file = cmaptest::Resource(current);
    if (file == nullptr || pr_FindCmap(current.c_str(), set_mask, &info) != 0) {
      *error = "no resource file or record for " + current;
      return {};
    }
    int32_t last = std::numeric_limits<int32_t>::max();
    if (std::string(info.ordering) != "Identity") last = cmaptest::LastCid(info.ordering, info.supplement);
    if (last < 0) {
      *error = "no CID count for " + std::string(info.ordering);
      return {};
    }
    chain.push_back({file, last});
    current = file->usecmap;
  }
  return chain;
}

int32_t ExpectedCid(const std::vector<Link>& chain, uint32_t code) {
  for (const Link& link : chain) {
    if (auto cid = link.file->Cid(code); cid && *cid <= link.last_cid) return *cid;
  }
  return 0;
}

class EveryCode : public testing::TestWithParam<int> {};

TEST_P(EveryCode, MatchesTheResourceFiles) {
  const int set_mask = GetParam();
  for (const std::string& name : cmaptest::NamesOfSet(set_mask)) {
    SCOPED_TRACE(name + " in set " + std::to_string(set_mask));
    std::string error;
    const std::vector<Link> chain = ChainOf(name, set_mask, &error);
    ASSERT_FALSE(chain.empty()) << error;
    const int32_t id = IdOf(name.c_str(), set_mask);

    int mismatches = 0;
    auto check = [&](uint32_t code) {
      const int32_t expected = ExpectedCid(chain, code);
      const int32_t got = pr_FindCid(id, static_cast<int32_t>(code));
      if (got != expected && ++mismatches <= 5) {
        ADD_FAILURE() << "code 0x" << std::hex << code << std::dec << ": " << got << ", expected " << expected;
      }
    };
    for (uint32_t code = 0; code <= 0xFFFF; ++code) check(code);
    // Four-byte codes: each the files map, and its neighbours.
    std::set<uint32_t> long_codes;
    for (const Link& link : chain) {
      for (const auto& [code, cid] : link.file->long_codes) {
        long_codes.insert({code - 1, code, code + 1});
      }
    }
    for (uint32_t code : long_codes) check(code);
    EXPECT_EQ(mismatches, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(FindCid, EveryCode, testing::Values(1, 2, 4),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? "Pdf13" : info.param == 2 ? "Pdf14" : "Pdf15";
                         });

struct CidCase {
  const char* name;
  int32_t set_mask;
  uint32_t code;
  int32_t cid;
};

TEST(FindCid, GivesTheCidsOfTheCmapAndItsParents) {
  const CidCase cases[] = {
      {"90ms-RKSJ-H", 1, 0xB0, 342},      // one-byte range listed after the two-byte ones
      {"90ms-RKSJ-H", 1, 0x8140, 633},
      {"90ms-RKSJ-H", 4, 0x20, 231},      // the first code of the first range
      {"90ms-RKSJ-H", 4, 0x1F, 0},        // below the first range: only a notdef range
      {"90ms-RKSJ-H", 4, 0x00, 0},
      {"90ms-RKSJ-H", 4, 0xFFFF, 0},
      {"90ms-RKSJ-H", 4, 0xFFFFFFFF, 0},  // above every range, compared unsigned
      {"90ms-RKSJ-V", 2, 0x8141, 7887},   // redefined by the vertical CMap
      {"90ms-RKSJ-V", 2, 0x8140, 633},    // found through 90ms-RKSJ-H
      {"90ms-RKSJ-V", 2, 0xB0, 342},
      {"90ms-RKSJ-V", 2, 0xFFFF, 0},      // in neither
      {"ETenms-B5-H", 1, 0x41, 34},       // its own range over ETen-B5-H
      {"ETenms-B5-V", 4, 0xA440, 595},    // two levels up, in ETen-B5-H
      {"UniJIS-UTF16-V", 4, 0x41, 34},    // vertical Unicode CMaps fall back to their partner
      {"UniJIS-UTF16-V", 4, 0x5C, 97},
      {"HKscs-B5-V", 2, 0xA440, 595},     // so do the Hong Kong ones
      {"HKscs-B5-V", 4, 0xA440, 595},
      {"Identity-V", 1, 0x1234, 0x1234},
      {"Identity-V", 4, 0xFFFF, 0xFFFF},
      {"Identity-H", 2, 0x10000, 0},
  };
  for (const CidCase& c : cases) {
    const int32_t id = IdOf(c.name, c.set_mask);
    ASSERT_GE(id, 0) << c.name;
    EXPECT_EQ(pr_FindCid(id, static_cast<int32_t>(c.code)), c.cid)
        << c.name << " set " << c.set_mask << " code 0x" << std::hex << c.code;
  }
}

TEST(FindCid, IdentityCmapsMapEveryCodeToItselfInEverySet) {
  for (int32_t set_mask : {1, 2, 4}) {
    for (const char* name : {"Identity-H", "Identity-V"}) {
      const int32_t id = IdOf(name, set_mask);
      int mismatches = 0;
      for (int32_t code = 0; code <= 0xFFFF; ++code) mismatches += pr_FindCid(id, code) != code;
      EXPECT_EQ(mismatches, 0) << name << " set " << set_mask;
    }
  }
}

TEST(FindCid, IdOutsideTheTableGivesZero) {
  for (int32_t id : {-1, 191, 192, INT_MAX, INT_MIN}) {
    EXPECT_EQ(pr_FindCid(id, 0x41), 0) << id;
  }
}

TEST(FindCid, OlderSetsKeepOnlyTheirSupplementsCids) {
  // U+0100 is CID 9366 (an Adobe-Japan1-4 CID) in UniJIS-UCS2-H; the PDF 1.3 version,
  // built for Adobe-Japan1-2, has no CID for it.
  EXPECT_EQ(pr_FindCid(IdOf("UniJIS-UCS2-H", 4), 0x0100), 9366);
  EXPECT_EQ(pr_FindCid(IdOf("UniJIS-UCS2-H", 1), 0x0100), 0);
}

TEST(CmapStoreLibrary, ExportsBothLookupsByName) {
  void* library = dlopen(CMAPTEST_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_NE(dlsym(library, "pr_FindCmap"), nullptr);
  EXPECT_NE(dlsym(library, "pr_FindCid"), nullptr);
  dlclose(library);
}

}  // namespace
