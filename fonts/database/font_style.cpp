/*
 * Fills a face record from its description, derives the face's Windows character sets and builds
 * the records that a family-enumeration callback gets once per character set. SetFromFaceInfo must
 * run first: the twelve metric words it stores are the base of each enumeration record, and the
 * character-set list it builds decides how many callbacks run. Glyph-list settings are stored only
 * for the Type 1 loader to read later.
 */
#include "database/font_style.h"

#include <algorithm>
#include <cstring>

#include "programs/base_font.h"

namespace zuf {

namespace {

// Code-page bit -> Windows character set; -1 for bits without one.
constexpr int16_t kCodePageCharsets[32] = {
    0,   238, 204, 161, 162, 177, 178, 186,  // 0..7
    -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,   // 8..15
    222, 128, 134, 129, 136, 130, -1,  -1,   // 16..23
    -1,  -1,  -1,  -1,  -1,  -1,  -1,  2,    // 24..31
};
constexpr int32_t kOemCharset = 255;

}  // namespace

// Bits are read from 0 upward, so the result keeps bit order, and bits whose entry is negative add
// nothing; for example, first = 0b101 and second = 0 yields the entries for bits 0 and 2. Any
// non-zero second word adds OEM once, at the end.
std::vector<int32_t> CharsetsFromCodePages(uint32_t first, uint32_t second) {
  std::vector<int32_t> out;
  for (int bit = 0; bit < 32; ++bit)
    if ((first >> bit) & 1u && kCodePageCharsets[bit] >= 0) out.push_back(kCodePageCharsets[bit]);
  if (second != 0) out.push_back(kOemCharset);
  return out;
}

CFS_FontStyle::CFS_FontStyle() = default;
CFS_FontStyle::~CFS_FontStyle() = default;

int CFS_FontStyle::SetFromFaceInfo(const FS_FACEINFO& face) {
  keyWeight = face.keyWeight;
  keyItalic = face.keyItalic;
  weight = face.weight;
  italic = face.italic;
  recordType = face.fontType;
  filePath = face.filePath;
  faceLocator = face.faceLocator;
  // Words 4 and 5 hold the reserved pair, which FillEnumRecords later overwrites with weight and
  // italic.
  const int32_t words[12] = {face.height,
                             face.ascent,
                             face.descent,
                             face.metricsValid,
                             face.reserved[0],
                             face.reserved[1],
                             static_cast<int32_t>(face.unicodeRange[0]),
                             static_cast<int32_t>(face.unicodeRange[1]),
                             static_cast<int32_t>(face.unicodeRange[2]),
                             static_cast<int32_t>(face.unicodeRange[3]),
                             static_cast<int32_t>(face.codePageRange[0]),
                             static_cast<int32_t>(face.codePageRange[1])};
  std::copy(std::begin(words), std::end(words), metrics);
  // An empty PostScript name keeps whatever psName held before.
  if (!face.postScriptName.IsEmpty()) psName = face.postScriptName;
  fullName = face.fullName;
  familyName = face.familyName;
  localFamilyName = face.localFamilyName;
  aliasRegistered = face.alias;
  // Type 1 records carry exactly one character set. Other records get the code-page list, which
  // can be empty.
  if (recordType == FS_RECORD_TYPE1_AFM || recordType == FS_RECORD_TYPE1_PFM)
    charsets.assign(1, face.type1CharSet);
  else
    charsets = CharsetsFromCodePages(face.codePageRange[0], face.codePageRange[1]);
  return 0;
}

void CFS_FontStyle::SetGlyphList(const CFS_DualString& path, uint8_t flags) {
  glyphListFile = path;
  // The flags only ever set these fields to 1; a clear bit never resets an earlier setting.
  if (flags & 0x01) hasGlyphList = 1;
  if (flags & 0x10) skipGlyphNameMapping = 1;
}

void CFS_FontStyle::SetPfmGlyphList(const CFS_DualString& path) {
  glyphListFile = path;
  hasGlyphList = 1;
}

void CFS_FontStyle::GetNames(CFS_DualString& family, CFS_DualString& localFamily,
                             CFS_DualString& full, CFS_DualString& postScript) const {
  family = familyName;
  localFamily = localFamilyName;
  full = fullName;
  if (!psName.IsEmpty()) postScript = psName;
}

void CFS_FontStyle::FillEnumRecords(FS_NEWTEXTMETRICEX& out, FS_LOGFONT& logfont,
                                    int charsetIndex) const {
  std::copy(std::begin(metrics), std::end(metrics), out.words);
  out.words[4] = weight;
  out.words[5] = italic;  // first byte, the other three 0
  std::memset(&logfont, 0, sizeof logfont);
  CopyBounded(logfont.fullName, 256, fullName.view());
  CopyBounded(logfont.familyName, 257, familyName.view());
  // charsetIndex must be below charsets.size(). The value is narrowed to one byte, so OEM 255
  // survives.
  logfont.charset = static_cast<uint8_t>(charsets[static_cast<size_t>(charsetIndex)]);
  logfont.weight = weight;
  logfont.keyWeight = keyWeight;
  logfont.keyItalic = keyItalic;
  logfont.italic = italic;
  // For example, weight 700 with italic gives 1 + 2 = 3.
  logfont.styleClass = (weight >= 700 ? 1 : 0) + (italic ? 2 : 0);
}

bool CFS_FontStyle::EnumCharsets(FS_ENUMFONTFAMPROC proc, intptr_t lParam) const {
  if (!proc) return false;
  for (size_t i = 0; i < charsets.size(); ++i) {
    FS_NEWTEXTMETRICEX metricsOut;
    FS_LOGFONT logfont;
    FillEnumRecords(metricsOut, logfont, static_cast<int>(i));
    // The first non-zero return ends the walk. With no character sets, proc is never called and
    // the result is false.
    if (proc(&logfont, &metricsOut, 1, lParam) != 0) return true;
  }
  return false;
}

}  // namespace zuf
