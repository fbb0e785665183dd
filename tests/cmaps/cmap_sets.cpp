/*
 * Lists the CMap names of the three sets and gives the tests cached, parsed resource files.
 * NamesOfSet builds a set's names cumulatively from the PDF 1.3 list, and AllPairs pairs each name
 * with every set that holds it. Resource reads each CMap's file at most once per process and
 * remembers failures as well. LastCid goes through Resource to the Adobe-<Ordering>-<Supplement>
 * file.
 */
#include "cmap_sets.h"

#include <map>

namespace cmaptest {
namespace {

// The 49 names of set 1; sets 2 and 4 hold these plus the additions below.
const char* const kPdf13Names[] = {
    "83pv-RKSJ-H", "90ms-RKSJ-H", "90ms-RKSJ-V", "90msp-RKSJ-H", "90msp-RKSJ-V", "90pv-RKSJ-H",
    "Add-RKSJ-H", "Add-RKSJ-V", "B5pc-H", "B5pc-V", "CNS-EUC-H", "CNS-EUC-V", "ETen-B5-H",
    "ETen-B5-V", "ETenms-B5-H", "ETenms-B5-V", "EUC-H", "EUC-V", "Ext-RKSJ-H", "Ext-RKSJ-V",
    "GB-EUC-H", "GB-EUC-V", "GBK-EUC-H", "GBK-EUC-V", "GBpc-EUC-H", "GBpc-EUC-V", "GBT-EUC-H",
    "GBT-EUC-V", "H", "Identity-H", "Identity-V", "KSC-EUC-H", "KSC-EUC-V", "KSCms-UHC-H",
    "KSCms-UHC-HW-H", "KSCms-UHC-HW-V", "KSCms-UHC-V", "KSCpc-EUC-H", "UniCNS-UCS2-H",
    "UniCNS-UCS2-V", "UniGB-UCS2-H", "UniGB-UCS2-V", "UniJIS-UCS2-H", "UniJIS-UCS2-HW-H",
    "UniJIS-UCS2-HW-V", "UniJIS-UCS2-V", "UniKS-UCS2-H", "UniKS-UCS2-V", "V"};
const char* const kPdf14Added[] = {
    "ETHK-B5-H", "ETHK-B5-V", "GBK2K-H", "GBK2K-V", "GBKp-EUC-H", "GBKp-EUC-V",
    "HKdla-B5-H", "HKdla-B5-V", "HKdlb-B5-H", "HKdlb-B5-V", "HKgccs-B5-H", "HKgccs-B5-V",
    "HKm314-B5-H", "HKm314-B5-V", "HKm471-B5-H", "HKm471-B5-V", "HKscs-B5-H", "HKscs-B5-V"};
const char* const kPdf15Added[] = {
    "UniCNS-UTF16-H", "UniCNS-UTF16-V", "UniGB-UTF16-H", "UniGB-UTF16-V",
    "UniJIS-UTF16-H", "UniJIS-UTF16-V", "UniKS-UTF16-H", "UniKS-UTF16-V"};

}  // namespace

std::vector<std::string> NamesOfSet(int set_mask) {
  std::vector<std::string> names(std::begin(kPdf13Names), std::end(kPdf13Names));
  // Masks 2 and 4 add the 18 PDF 1.4 names, and only mask 4 adds the 8 PDF 1.5 ones, so the sets
  // hold 49, 67 and 75 names: 191 pairs in all.
  if (set_mask >= 2) names.insert(names.end(), std::begin(kPdf14Added), std::end(kPdf14Added));
  if (set_mask >= 4) names.insert(names.end(), std::begin(kPdf15Added), std::end(kPdf15Added));
  return names;
}

const std::vector<CmapPair>& AllPairs() {
  // Built on the first call only; later calls return the same vector.
  static const std::vector<CmapPair> pairs = [] {
    std::vector<CmapPair> all;
    for (int set_mask : {1, 2, 4}) {
      for (const std::string& name : NamesOfSet(set_mask)) all.push_back({name, set_mask});
    }
    return all;
  }();
  return pairs;
}

const ResourceFile* Resource(const std::string& name) {
  // A nullopt entry records a missing or malformed file, so such a name is not searched for again;
  // map nodes do not move on insertion, so pointers returned earlier stay valid.
  static std::map<std::string, std::optional<ResourceFile>> cache;
  auto found = cache.find(name);
  if (found == cache.end()) {
    const std::string path = FindResourceFile(CMAPTEST_RESOURCE_DIR, name);
    found = cache.emplace(name, path.empty() ? std::nullopt : ReadResourceFile(path)).first;
  }
  return found->second ? &*found->second : nullptr;
}

int LastCid(const std::string& ordering, int supplement) {
  const std::string name = "Adobe-" + ordering + "-" + std::to_string(supplement);
  const ResourceFile* file = Resource(name);
  // A /CIDCount of 9354, for example, gives last CID 9353; a missing file, or a count left at its
  // default -1, gives -1.
  return file && file->cid_count > 0 ? file->cid_count - 1 : -1;
}

}  // namespace cmaptest
