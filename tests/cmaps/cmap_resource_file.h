// An independent reader of Adobe CMap resource files, the judge of cmapstore's tables.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cmaptest {

// What one CMap resource file says, with its ranges expanded code by code.
struct ResourceFile {
  std::string registry;
  std::string ordering;
  int supplement = -1;
  int cid_count = -1;    // /CIDCount, given by the Adobe-<Ordering>-<Supplement> files
  std::string usecmap;   // the parent CMap's name, empty when there is none
  std::vector<int32_t> short_codes = std::vector<int32_t>(0x10000, -1);  // -1: unmapped
  std::map<uint32_t, int32_t> long_codes;  // codes above 0xFFFF (four-byte codes)

  // The CID the file itself maps `code` to (notdef ranges do not count).
  std::optional<int32_t> Cid(uint32_t code) const;
};

// Parses the file at `path`; an unreadable or malformed file gives std::nullopt.
std::optional<ResourceFile> ReadResourceFile(const std::string& path);

// The resource file of CMap `name` under `root` (root/<collection>/<name> or root/<name>);
// empty when there is none.
std::string FindResourceFile(const std::string& root, const std::string& name);

}  // namespace cmaptest
