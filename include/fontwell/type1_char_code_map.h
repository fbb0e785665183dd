// CFS_Type1CharCodeMap: the byte codes a Type 1 or name-keyed CFF font handed out for
// one handle, in groups of at most 255. Each group becomes one simple PDF font with its
// own /Differences and its own subset program.
#pragma once
#include <cstdint>

#include "fontwell/export.h"

namespace zuf {

// One group: codes[i] is the i-th code handed out, names[i] its glyph name.
struct MAPINFO {
  uint8_t* codes;
  char* names[255];
  int32_t count;
};

class FONTWELL_API CFS_Type1CharCodeMap {
 public:
  CFS_Type1CharCodeMap();
  ~CFS_Type1CharCodeMap();
  // A deep copy: the two maps never share groups.
  CFS_Type1CharCodeMap& operator=(const CFS_Type1CharCodeMap& other);
  CFS_Type1CharCodeMap(const CFS_Type1CharCodeMap&) = delete;

  int FS_GroupCount();
  // False (index 63, code 0) for a group that does not exist; the selection then stays.
  bool FS_SetGroupNumber(uint8_t group);
  // The selected group; valid until the next group is opened or the map dies.
  void FS_GetCharMap(MAPINFO** out);
  int FS_GetErrCode();
  int FS_GetErrIndex();
  const char16_t* FS_GetErrMsg();

  // Appends (code, name) to `group`, opening it when it is the next group. False when
  // the group is full, lies beyond the next group or memory runs out.
  bool AddCode(uint8_t group, uint8_t code, const char* name);

 private:
  void Clear();
  bool OpenGroup();

  int32_t groupCount_ = 0;
  uint8_t currentGroup_ = 0;
  MAPINFO* groups_ = nullptr;
  int32_t capacity_ = 0;
  int32_t errorCode_ = 0;
  int32_t errorIndex_ = 0;
  char16_t errorMessage_[256] = {};
};

}  // namespace zuf
