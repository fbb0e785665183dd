// CFS_FontStyle: one face of the font database, with the parsed master font object
// that every handle of the face copies.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "database/text_helpers.h"
#include "fontwell.h"
#include "fontwell/dual_string.h"
#include "fontwell/face_info.h"

namespace zuf {

class CFS_BaseFont;

class CFS_FontStyle {
 public:
  CFS_FontStyle();
  ~CFS_FontStyle();
  CFS_FontStyle(const CFS_FontStyle&) = delete;
  CFS_FontStyle& operator=(const CFS_FontStyle&) = delete;

  // Copies the face's description and derives its character sets.
  int SetFromFaceInfo(const FS_FACEINFO& face);
  // flags bit 0: has a glyph list at `path`; bit 4: skip the glyph-name mapping.
  void SetGlyphList(const CFS_DualString& path, uint8_t flags);
  void SetSkipGlyphNameMapping() { skipGlyphNameMapping = 1; }
  void SetPfmGlyphList(const CFS_DualString& path);

  int GetRecordType() const { return recordType; }
  bool IsLoaded() const { return masterLoaded.load(std::memory_order_acquire); }
  CFS_DualString GetPath() const { return filePath; }
  CFS_DualString GetPSName() const { return psName; }
  // Family, local family, full and PostScript name; the last is left as it was when
  // the style has none.
  void GetNames(CFS_DualString& family, CFS_DualString& localFamily, CFS_DualString& full,
                CFS_DualString& postScript) const;
  // Variant key: the key weight, negated for an italic key.
  int32_t Key() const { return keyItalic ? -keyWeight : keyWeight; }

  void FillEnumRecords(FS_NEWTEXTMETRICEX& metrics, FS_LOGFONT& logfont, int charsetIndex) const;
  // Calls proc once per character set; true when a call asked to stop.
  bool EnumCharsets(FS_ENUMFONTFAMPROC proc, intptr_t lParam) const;

  int32_t keyWeight = 0;
  uint8_t keyItalic = 0;
  int32_t weight = 0;
  uint8_t italic = 0;
  int32_t recordType = 0;
  CFS_DualString filePath;
  int32_t faceLocator = 0;
  CFS_DualString glyphListFile;
  uint8_t hasGlyphList = 0;
  uint8_t skipGlyphNameMapping = 0;
  int32_t metrics[12] = {};
  std::unique_ptr<CFS_BaseFont> master;
  std::atomic<bool> masterLoaded{false};
  CFS_DualString psName;
  std::vector<int32_t> charsets;
  CFS_DualString fullName, familyName, localFamilyName;
  uint8_t aliasRegistered = 0;
};

// Windows character sets of a face from its code-page-range words, bit 0 upward, then
// 255 (OEM) when the second word is non-zero.
std::vector<int32_t> CharsetsFromCodePages(uint32_t first, uint32_t second);

}  // namespace zuf
