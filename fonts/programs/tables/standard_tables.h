#pragma once
// The strings every CFF font shares, the Standard Encoding and the predefined
// charsets, generated from fontTools' copies at build time (make_standard_tables.py).
#include <cstdint>

namespace zuf {

inline constexpr int kCffStandardStringCount = 391;

// CFF standard strings by string id (0 is ".notdef").
extern const char* const kCffStandardStrings[kCffStandardStringCount];

// String id of the glyph the Standard Encoding assigns to each code; 0 where the
// code is unassigned.
extern const uint16_t kStandardEncodingSids[256];

// The predefined charsets (Top DICT charset operands 0, 1 and 2): the string id of
// each glyph from glyph 0 on.
inline constexpr int kIsoAdobeCharsetCount = 229;
inline constexpr int kExpertCharsetCount = 166;
inline constexpr int kExpertSubsetCharsetCount = 87;
extern const uint16_t kIsoAdobeCharsetSids[kIsoAdobeCharsetCount];
extern const uint16_t kExpertCharsetSids[kExpertCharsetCount];
extern const uint16_t kExpertSubsetCharsetSids[kExpertSubsetCharsetCount];

// The standard string of `sid`, or nullptr past the standard strings.
inline const char* CffStandardString(int sid) {
  return sid >= 0 && sid < kCffStandardStringCount ? kCffStandardStrings[sid] : nullptr;
}

// Glyph name of `code` in the Standard Encoding, or nullptr where it is unassigned.
inline const char* StandardEncodingName(uint8_t code) {
  return kStandardEncodingSids[code] ? kCffStandardStrings[kStandardEncodingSids[code]] : nullptr;
}

}  // namespace zuf
