// CFS_Type1CharCodeMap: groups of byte codes with their glyph names. The group array
// and every code array and name are malloc'ed and owned by the map.
#include <cstdlib>
#include <cstring>
#include <new>

#include "fontwell/type1_char_code_map.h"
#include "database/glyph_names.h"
#include "programs/base_font.h"

namespace zuf {

namespace {

// Entries per group; each code array is allocated at this size, and a full group takes no more.
constexpr int kGroupSize = 255;
// Copied into the error message when FS_SetGroupNumber is given a group that does not exist.
constexpr char16_t kSetGroupMessage[] = u"CFS_Type1CharCodeMap::FS_SetGroupNumber";
constexpr int kIndexNoSuchGroup = 63;

// Copies the terminator too; null when allocation fails.
char* CopyName(const char* name) {
  std::size_t n = std::strlen(name);
  auto* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy) std::memcpy(copy, name, n + 1);
  return copy;
}

}  // namespace

// Group 0 exists from the start, so codes can be added to it at once.
CFS_Type1CharCodeMap::CFS_Type1CharCodeMap() { OpenGroup(); }

CFS_Type1CharCodeMap::~CFS_Type1CharCodeMap() { Clear(); }

// Frees every name, code array and the group array, then resets the counts so the map can be
// refilled, as operator= does.
void CFS_Type1CharCodeMap::Clear() {
  for (int32_t g = 0; g < groupCount_; ++g) {
    for (int32_t i = 0; i < groups_[g].count; ++i) std::free(groups_[g].names[i]);
    std::free(groups_[g].codes);
  }
  std::free(groups_);
  groups_ = nullptr;
  groupCount_ = 0;
  capacity_ = 0;
  currentGroup_ = 0;
}

bool CFS_Type1CharCodeMap::OpenGroup() {
  // Group numbers are bytes, so at most 256 groups.
  if (groupCount_ >= 256) return false;  // group numbers are bytes
  if (groupCount_ == capacity_) {
    // Capacity grows 4, 8, 16 and so on; realloc leaves the old array intact on failure.
    int32_t capacity = capacity_ ? capacity_ * 2 : 4;
    auto* grown = static_cast<MAPINFO*>(std::realloc(groups_, sizeof(MAPINFO) * static_cast<std::size_t>(capacity)));
    if (!grown) return false;
    groups_ = grown;
    capacity_ = capacity;
  }
  auto* codes = static_cast<uint8_t*>(std::calloc(kGroupSize, 1));
  if (!codes) return false;
  MAPINFO& group = groups_[groupCount_];
  // Zeroed so the new group has count 0 and no names.
  std::memset(&group, 0, sizeof group);
  group.codes = codes;
  ++groupCount_;
  return true;
}

CFS_Type1CharCodeMap& CFS_Type1CharCodeMap::operator=(const CFS_Type1CharCodeMap& other) {
  if (this == &other) return *this;
  // Rebuilt entry by entry, so every name is copied into this map's own storage.
  Clear();
  for (int32_t g = 0; g < other.groupCount_; ++g) {
    if (!OpenGroup()) break;
    for (int32_t i = 0; i < other.groups_[g].count; ++i)
      AddCode(static_cast<uint8_t>(g), other.groups_[g].codes[i], other.groups_[g].names[i]);
  }
  // At least one group remains even if the source had none.
  if (groupCount_ == 0) OpenGroup();
  // The current group falls back to 0 when the copy lacks it.
  currentGroup_ = other.currentGroup_ < groupCount_ ? other.currentGroup_ : 0;
  errorCode_ = other.errorCode_;
  errorIndex_ = other.errorIndex_;
  std::memcpy(errorMessage_, other.errorMessage_, sizeof errorMessage_);
  return *this;
}

int CFS_Type1CharCodeMap::FS_GroupCount() { return groupCount_; }

bool CFS_Type1CharCodeMap::FS_SetGroupNumber(uint8_t group) {
  // Only an existing group can be selected; otherwise the error fields are set and the current
  // group is kept.
  if (group < groupCount_) {
    currentGroup_ = group;
    return true;
  }
  std::memcpy(errorMessage_, kSetGroupMessage, sizeof kSetGroupMessage);
  errorCode_ = 0;
  errorIndex_ = kIndexNoSuchGroup;
  return false;
}

void CFS_Type1CharCodeMap::FS_GetCharMap(MAPINFO** out) {
  // Points into groups_, which OpenGroup may move by realloc; valid until the next group is
  // opened.
  if (out) *out = groupCount_ ? &groups_[currentGroup_] : nullptr;
}

int CFS_Type1CharCodeMap::FS_GetErrCode() { return errorCode_; }
int CFS_Type1CharCodeMap::FS_GetErrIndex() { return errorIndex_; }
const char16_t* CFS_Type1CharCodeMap::FS_GetErrMsg() { return errorMessage_; }

bool CFS_Type1CharCodeMap::AddCode(uint8_t group, uint8_t code, const char* name) {
  // The group must exist or be the next number, opened on demand; skipping a number fails.
  if (group > groupCount_) return false;
  if (group == groupCount_ && !OpenGroup()) return false;
  MAPINFO& g = groups_[group];
  if (g.count >= kGroupSize) return false;
  // A null name is stored as an empty string.
  char* copy = CopyName(name ? name : "");
  if (!copy) return false;
  g.codes[g.count] = code;
  g.names[g.count] = copy;
  ++g.count;
  return true;
}

bool CFS_BaseFont::AddCharCode(CFS_Type1CharCodeMap* map, uint8_t group, uint8_t code, const char* name) {
  // The map names each code as the /Differences and the subset write the glyph.
  return map && map->AddCode(group, code, WrittenGlyphName(name ? name : "").c_str());
}

}  // namespace zuf
