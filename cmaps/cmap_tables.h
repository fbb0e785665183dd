// The constant CMap tables of the library, generated at build time from the CMap
// resource files; every table is indexed by the CMap id.
#pragma once

#include <cstdint>

#include "cmapstore.h"

namespace cmapstore {

inline constexpr int kCmapCount = 191;
inline constexpr int kNameLength = 32;

// Every code c with codeLo <= c <= codeHi maps to cidOfLo + (c - codeLo). Codes are a
// code's bytes read big-endian (one to four bytes).
struct CidRange {
  uint32_t codeLo;
  uint32_t codeHi;
  uint32_t cidOfLo;
};
static_assert(sizeof(CidRange) == 12);

// One CMap's run of ranges: ascending by codeLo, never overlapping, never empty. CMaps
// whose ranges are equal share one run.
struct CidRangeIndex {
  uint32_t byteLength;  // a multiple of sizeof(CidRange)
  const CidRange* first;
};

struct CmapNameEntry {
  int32_t setMask;  // 1, 2 or 4
  char name[kNameLength];
  int32_t id;
  int32_t usecmapId;  // the parent CMap in the same set, 0 when there is none
};
static_assert(sizeof(CmapNameEntry) == 44);
static_assert(sizeof(CmapInfo) == 76);

extern const CidRangeIndex kCidRangeIndex[kCmapCount];
extern const CmapInfo kCmapInfo[kCmapCount];
extern const CmapNameEntry kCmapNames[kCmapCount];

}  // namespace cmapstore
