// FS_FACEINFO: the record in which a font object describes one face to the font
// database. The registering code zero-initialises it, sets the font type, path and
// face locator, and asks the font object (GetInfo / GetFontInfo) for the rest.
#pragma once
#include <cstdint>

#include "fontwell/dual_string.h"

namespace zuf {

// Record type of a face: also the font type of FS_FACEINFO.
enum FS_FontRecordType : int {
  FS_RECORD_TRUETYPE = 2,
  FS_RECORD_OPENTYPE_CFF = 17,
  FS_RECORD_DFONT = 18,
  FS_RECORD_RESOURCE_FORK = FS_RECORD_DFONT,  // older name of the same type, kept for callers
  FS_RECORD_TYPE1_AFM = 1000,
  FS_RECORD_TYPE1_PFM = 2000,
};

struct FS_FACEINFO {
  int fontType = 0;  // FS_FontRecordType; set by the caller
  uint8_t embeddable = 0;
  CFS_DualString familyName;       // TrueType: name id 1, language 0x0409
  CFS_DualString fullName;         // TrueType: name id 4, language 0x0409
  CFS_DualString postScriptName;   // TrueType: name id 6
  CFS_DualString localFamilyName;  // family name in another language
  // A variable face's name id 1 (its default instance's family) where familyName is its
  // typographic family (name id 16); empty otherwise.
  CFS_DualString instanceFamilyName;
  CFS_DualString filePath;         // set by the caller
  int faceLocator = 0;             // offset of the face's sfnt header; set by the caller
  int weight = 0;                  // 100..900 (and beyond, as the font says)
  int keyWeight = 0;               // set by the caller
  uint8_t italic = 0;
  uint8_t keyItalic = 0;           // set by the caller
  int height = 0;                  // ascent + descent, 1/32 em
  int ascent = 0;                  // 1/32 em
  int descent = 0;                 // 1/32 em, positive
  uint8_t metricsValid = 0;
  int reserved[2] = {0, 0};
  uint32_t unicodeRange[4] = {0, 0, 0, 0};
  uint32_t codePageRange[2] = {0, 0};
  int type1CharSet = 0;
  uint8_t symbol = 0;              // copied by the caller from the font object
  int cjk = 0;                     // code-page bits 17-21
  uint8_t thai = 0;                // Unicode-range bit 24
  uint32_t languageMask = 0;       // set only when a local family name exists
  uint8_t reservedFlag = 0;
  uint8_t alias = 0;               // set by the caller
};

}  // namespace zuf
