// Error codes of the font service library. Every failing operation of a font object
// records {message, index, code} in the object and returns the code; the file reader
// raises FS_ERR_READ as an exception object that the operations catch at their boundary.
#pragma once
#include <cstdint>

namespace zuf {

enum FS_ERROR : int32_t {
  FS_OK = 0,
  // An empty metrics table, an outline parser that cannot be made; no font in a handle.
  FS_ERR_FAILED = 1,
  // Operations that only single-byte (Type 1 side) classes offer.
  FS_ERR_NOT_OFFERED_TYPE1 = 2,
  // Operations that only the TrueType side offers; a file that is not an sfnt.
  FS_ERR_NOT_OFFERED = 3,
  // A character has no glyph and the caller asked to stop at the first missing one.
  FS_ERR_MISSING_GLYPH = 4,
  FS_ERR_NOT_OFFERED_OTF = 5,
  // A required sfnt table is missing or the font is malformed; family not found.
  FS_ERR_BAD_FONT = 8,
  FS_ERR_NOT_OFFERED_LATIN = 9,
  FS_ERR_NOT_OFFERED_CID = 16,
  // Malformed sfnt data met while subsetting.
  FS_ERR_MALFORMED = 18,
  // File input failed or memory ran out.
  FS_ERR_READ = 19,
  FS_ERR_FAMILY_CJK_CONFLICT = 20,
  FS_ERR_ALIAS_CONFLICT = 23,
  FS_ERR_TYPE1_PROGRAM_MISSING = 25,
  FS_ERR_NO_MATCHING_FACE = 27,
  // The family's faces are not listed: their outlines are CFF2, which are not read.
  FS_ERR_CFF2_OUTLINES = 28,
};

}  // namespace zuf
