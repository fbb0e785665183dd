// CFS_Type1Pfm: the PFM reader, code-page conversion, widths, outline metrics and code
// assignment, with or without the program's glyph information.
#include "programs/type1/pfm_font.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <cstring>

#include "database/glyph_names.h"
#include "fontwell/type1_char_code_map.h"
#include "programs/tables/standard_tables.h"
#include "programs/type1/type1_program.h"
#include "rktlink.h"

namespace zuf {

namespace {

// Upper bound on the PFM file's size, 4 << 20 = 4,194,304 bytes, passed to ReadProgramFile by
// GetFontInfo.
constexpr std::size_t kMaxPfmFile = std::size_t(4) << 20;
// ParsePfm rejects shorter data once, so every fixed-offset read of the header (the last one ends
// at byte 143) stays inside the file.
constexpr std::size_t kHeaderEnd = 147;  // the fixed header and its extension
// Longer names are cut at this many characters by ReadName.
constexpr std::size_t kMaxName = 127;
// Bytes the extended-metrics block must have after its offset; the reads there end at offset 24.
constexpr std::size_t kExtMetricsSize = 52;
// Compared with the PFM character set to decide symbolicNames_.
constexpr uint16_t kSymbolCharSet = 2;

// One row of the character-set to code-page table searched by CharsetToCodePage.
struct CodePageRow {
  int charSet;
  const char* codePage;
};

// Searched in order; a character set not listed here has no code page, and its text converts to
// '?'.
constexpr CodePageRow kCodePages[] = {
    {0, "windows-1252"},   {161, "windows-1253"}, {162, "windows-1254"}, {163, "windows-1258"},
    {177, "windows-1255"}, {178, "windows-1256"}, {186, "windows-1257"}, {204, "windows-1251"},
    {222, "windows-874"},  {238, "windows-1250"},
};

// Little-endian readers; the caller must ensure the 2 or 4 bytes lie in the data.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A NUL-terminated name at a stored offset: false when the offset lies beyond the data.
bool ReadName(const uint8_t* data, std::size_t size, uint32_t offset, std::string& out) {
  // Cleared first, so an absent name leaves the field empty.
  out.clear();
  // An offset of 0 means the file stores no such name: success with an empty string.
  if (offset == 0) return true;
  if (offset >= size) return false;
  // Stops at a NUL, at the end of the data or at kMaxName characters, so a name running off the
  // end of the file is kept as far as it goes.
  for (std::size_t i = offset; i < size && data[i] && out.size() < kMaxName; ++i) out.push_back(static_cast<char>(data[i]));
  return true;
}

}  // namespace

const char* CharsetToCodePage(int charSet) {
  if (charSet == 2) charSet = 0;  // symbol sets are read as Western
  for (const CodePageRow& row : kCodePages)
    if (row.charSet == charSet) return row.codePage;
  // A null code page makes ConvertToCodePage write '?' for every character and return 1.
  return nullptr;
}

int ParsePfm(const uint8_t* d, std::size_t size, bool headerOnly, PfmMetrics& m) {
  if (size < kHeaderEnd) return FS_ERR_READ;
  // Reset so nothing from an earlier parse, above all its widths, survives into this one.
  m = PfmMetrics{};
  // The fixed header fields, read at their stored little-endian offsets; all lie below kHeaderEnd.
  m.type = U16(d + 66);
  m.points = U16(d + 68);
  m.vertRes = U16(d + 70);
  m.horizRes = U16(d + 72);
  m.ascent = U16(d + 74);
  m.internalLeading = U16(d + 76);
  m.externalLeading = U16(d + 78);
  m.italic = d[80];
  m.underline = d[81];
  m.strikeOut = d[82];
  m.weight = U16(d + 83);
  m.charSet = d[85];
  m.pixWidth = U16(d + 86);
  m.pixHeight = U16(d + 88);
  m.pitchAndFamily = d[90];
  m.avgWidth = U16(d + 91);
  m.maxWidth = U16(d + 93);
  m.firstChar = d[95];
  m.lastChar = d[96];
  m.defaultChar = d[97];
  m.breakChar = d[98];
  // Offsets of the three names and of the width table; each is checked against the size before
  // use.
  uint32_t device = U32(d + 101), face = U32(d + 105), extent = U32(d + 123), driverInfo = U32(d + 139);
  // The extended metrics: a size word and 25 words, read only when all lie in the file.
  uint32_t extMetrics = U32(d + 119);
  // Testing extMetrics < size first keeps the subtraction from wrapping; e.g. size 200 and offset
  // 160 leave 40 bytes, under 52, so the extended fields stay 0.
  if (extMetrics != 0 && extMetrics < size && size - extMetrics >= kExtMetricsSize) {
    const uint8_t* e = d + extMetrics;
    m.masterUnits = U16(e + 12);
    m.capHeight = U16(e + 14);
    m.xHeight = U16(e + 16);
    m.lowerCaseAscent = U16(e + 18);
    m.lowerCaseDescent = U16(e + 20);
    m.slant = static_cast<int16_t>(U16(e + 22));
  }
  // A name offset beyond the data fails the whole parse, even for a header-only read.
  if (!ReadName(d, size, device, m.deviceName) || !ReadName(d, size, face, m.faceName) ||
      !ReadName(d, size, driverInfo, m.postScriptName))
    return FS_ERR_READ;
  // Without the width table (header-only, or offset 0) widths stays empty, and the read still
  // succeeds.
  if (headerOnly || extent == 0) return 0;
  if (m.lastChar < m.firstChar) return FS_ERR_READ;
  // E.g. firstChar 32 and lastChar 255 give 224 widths, needing 448 bytes from the extent offset.
  std::size_t count = std::size_t(m.lastChar) - m.firstChar + 1;
  // Dividing the remaining bytes by 2 avoids overflow while checking that the offset lies in the
  // file and that all count words fit after it.
  if (extent > size || (size - extent) / 2 < count) return FS_ERR_READ;
  for (std::size_t i = 0; i < count; ++i) m.widths[static_cast<uint8_t>(m.firstChar + i)] = U16(d + extent + 2 * i);
  return 0;
}

CFS_Type1Pfm::CFS_Type1Pfm() = default;
CFS_Type1Pfm::~CFS_Type1Pfm() = default;

// Used by Clone: the copy shares the parsed metrics and starts from the source's box and
// code-numbering position.
CFS_Type1Pfm::CFS_Type1Pfm(const CFS_Type1Pfm& other)
    : CFS_Type1(other),
      metrics_(other.metrics_),
      boxRead_(other.boxRead_),
      scanPosition_(other.scanPosition_),
      counter_(other.counter_) {
  std::memcpy(box_, other.box_, sizeof box_);
}

std::unique_ptr<CFS_BaseFont> CFS_Type1Pfm::Clone() const {
  return std::unique_ptr<CFS_BaseFont>(new CFS_Type1Pfm(*this));
}

// An empty metrics object until GetFontInfo parses the file.
int CFS_Type1Pfm::InitTables() {
  metrics_ = std::make_shared<PfmMetrics>();
  return 0;
}

// A fresh map restarts numbering at code 1 and forgets every character and glyph assignment, so no
// later code refers to an entry of the old map.
int CFS_Type1Pfm::CreateCharCodeMap() {
  charCodeMap_ = std::make_shared<CFS_Type1CharCodeMap>();
  scanPosition_ = 1;
  counter_ = 1;
  codeAssignments_.clear();
  glyphCodeAssignments_.clear();
  textCodeAssignments_.clear();
  return 0;
}

int CFS_Type1Pfm::GetInfo(const CFS_DualString& path) {
  // Only the path is recorded here; the PFM itself is read by GetFontInfo.
  metricsPath_ = path;
  GetPfbFileName();
  return 0;
}

int CFS_Type1Pfm::GetFontInfo(FS_FACEINFO* info, int headerOnly) {
  info->fontType = FS_RECORD_TYPE1_PFM;
  info->embeddable = HasFontProgram() ? 1 : 0;
  std::vector<uint8_t> file;
  auto metrics = std::make_shared<PfmMetrics>();
  // Parsed into a new object, so a failed read leaves the metrics already shared by this font and
  // its copies in place.
  if (ReadProgramFile(metricsPath_, file, kMaxPfmFile) != 0 ||
      ParsePfm(file.data(), file.size(), headerOnly != 0, *metrics) != 0)
    return SetError("CFS_Type1Pfm::GetFontInfo", 75, FS_ERR_READ);
  metrics_ = metrics;
  const PfmMetrics& m = *metrics_;
  // The program's box when GetFontBox succeeds; otherwise one built from the PFM, x from 0 to
  // maxWidth and y from 0 up to the ascent. Slots 0 to 3 hold xMin, xMax, top and bottom.
  boxRead_ = GetFontBox(box_) == 0;
  int top = boxRead_ ? box_[2] : m.ascent, bottom = boxRead_ ? box_[3] : 0;
  if (!boxRead_) {
    box_[0] = 0;
    box_[1] = m.maxWidth;
    box_[2] = top;
    box_[3] = bottom;
  }
  // The height that ScaleWidth and GetOutlineTextMetrics divide by.
  bboxHeight_ = top - bottom;
  info->familyName = CFS_DualString(m.faceName.c_str());
  info->postScriptName = CFS_DualString(m.postScriptName.c_str());
  info->weight = m.weight;
  info->italic = m.italic ? 1 : 0;
  info->cjk = 0;
  // Sizes are given on a 32-unit em out of 1000. E.g. bottom -250 gives descent 8; with top 750
  // the height 1000 is under 1001, so height 32 and ascent 24; with top 900 the height is 1150,
  // ascent RoundAway(28.8) = 29 and height 37.
  info->descent = RoundAway(std::abs(double(bottom)) * 32 / 1000);
  if (top - bottom < 1001) {
    info->height = 32;
    info->ascent = 32 - info->descent;
  } else {
    info->ascent = RoundAway(double(top) * 32 / 1000);
    info->height = info->ascent + info->descent;
  }
  info->metricsValid = m.pitchAndFamily;
  info->type1CharSet = m.charSet;
  // The symbol character set is the Windows metrics' word for a font-specific encoding.
  symbolicNames_ = m.charSet == kSymbolCharSet;
  // Scheme 4 (standard or unnamed encoding) lets AssignProgramCode take any Standard Encoding
  // code; 8 requires the program's own code to match.
  programScheme_ = encodingName_.IsEmpty() || encodingName_.EqualsWide(u"StandardEncoding") ? 4 : 8;
  return 0;
}

int CFS_Type1Pfm::ConvertToCodePage(const char16_t* text, int count, uint8_t* out) const {
  // Without metrics or a known code page every byte becomes '?'.
  const char* codePage = metrics_ ? CharsetToCodePage(metrics_->charSet) : nullptr;
  rk_converter conv{};
  if (!codePage || rk_conv_open(&conv, 0, codePage) != 0) {
    std::fill(out, out + count, static_cast<uint8_t>('?'));
    return 1;
  }
  // Each character is fed low byte first, as built just below.
  rk_conv_set_input(&conv, 0, "UTF-16");
  for (int i = 0; i < count; ++i) {
    // One character at a time, so a character the code page lacks becomes '?' alone.
    uint8_t in[2] = {static_cast<uint8_t>(text[i] & 0xFF), static_cast<uint8_t>(text[i] >> 8)};
    uint8_t byte[8];
    conv.in = in;
    conv.in_len = 2;
    conv.out = byte;
    conv.out_cap = sizeof byte;
    // A failed conversion, or one yielding more than one byte, gives '?'; callers tell a real '?'
    // apart by comparing with the input character.
    out[i] = rk_conv_convert(&conv) == 0 && conv.out_len == 1 ? byte[0] : '?';
  }
  rk_conv_close(&conv);
  return 0;
}

std::map<std::string, ProgramGlyph>::iterator CFS_Type1Pfm::OwnNamedGlyph(char16_t c) {
  // Two steps: the character's own glyph name from programByCharacter_, then that name's glyph.
  auto own = programByCharacter_.find(c);
  return own != programByCharacter_.end() ? programByName_.find(own->second) : programByName_.end();
}

int32_t CFS_Type1Pfm::ScaleWidth(int32_t width, int16_t size) const {
  double value;
  // With a program widths are per 1000 units of |size|; without one, a negative size also means
  // that, while a positive size is scaled by the box height. E.g. width 500: size 12 or -12 gives
  // 6; size 24 with box height 1200 gives 10.
  if (UsesProgram()) value = double(width) * std::abs(double(size)) / 1000;
  else if (size < 0) value = double(width) * -double(size) / 1000;
  else value = bboxHeight_ > 0 ? double(width) * size / bboxHeight_ : 0;
  // Clamped to the 16-bit range the callers store.
  return std::clamp(RoundAway(value), 0, 65535);
}

int CFS_Type1Pfm::GetCharWidthMP(const char16_t* text, int count, bool stopAtMissing, uint16_t* firstMissing,
                                 int16_t size, uint16_t* widths, bool) {
  // Bad arguments or no metrics return 0 without writing any width.
  if (!text || !widths || count < 0 || !metrics_) return 0;
  int result = 0;
  // Only the first missing index is reported; the result becomes -1.
  auto missing = [&](int i) {
    if (result == 0 && firstMissing) *firstMissing = static_cast<uint16_t>(i);
    result = -1;
  };
  constexpr char kMessage[] = "CFS_Type1Pfm::GetCharWidthMP";
  if (!UsesProgram()) {
    std::vector<uint8_t> codes(static_cast<std::size_t>(count));
    ConvertToCodePage(text, count, codes.data());
    for (int i = 0; i < count; ++i) {
      int32_t w = 0;
      auto it = metrics_->widths.find(codes[static_cast<std::size_t>(i)]);
      // Characters up to U+001E take width 0, before any lookup.
      if (text[i] <= 0x1E) {
        w = 0;
      } else if ((codes[static_cast<std::size_t>(i)] == '?' && text[i] != u'?') || it == metrics_->widths.end()) {
        if (stopAtMissing) return SetError(kMessage, 28, FS_ERR_MISSING_GLYPH);
        // The break character is counted from the first character, as the format stores it.
        auto brk = metrics_->widths.find(static_cast<uint8_t>(metrics_->firstChar + metrics_->breakChar));
        // The break character's width stands in for a missing one, or 0 when the table lacks it.
        w = brk != metrics_->widths.end() ? brk->second : 0;
        missing(i);
      } else {
        w = it->second;
      }
      widths[i] = static_cast<uint16_t>(ScaleWidth(w, size));
    }
    return result;
  }
  for (int i = 0; i < count; ++i) {
    char16_t c = text[i];
    const ProgramGlyph* glyph = nullptr;
    bool control;
    // In glyph-list mode the name comes from the glyph list; here U+0000 also counts as a control
    // character, unlike the other branch.
    if (glyphListMode_ && !mapByCode_) {
      control = c < 0x1F;
      auto name = glyphList_.find(c);
      auto it = name != glyphList_.end() ? programByName_.find(name->second) : programByName_.end();
      if (it != programByName_.end()) glyph = &it->second;
    } else {
      control = c >= 0x01 && c <= 0x1E;
      // Otherwise the Unicode map is tried first, then the glyph bearing the character's own name.
      auto it = programByUnicode_.find(c);
      if (it != programByUnicode_.end()) {
        glyph = &it->second;
      } else if (auto own = OwnNamedGlyph(c); own != programByName_.end()) {
        glyph = &own->second;
      }
    }
    int32_t w = 0;
    if (control) {
      w = 0;
    } else if (glyph) {
      w = glyph->width;
    } else {
      if (stopAtMissing) return SetError(kMessage, 27, FS_ERR_MISSING_GLYPH);
      // Fallback width: the first glyph in name order, or the first Unicode entry (0 if there is
      // none); UsesProgram guarantees the name map is not empty.
      if (glyphListMode_ && !mapByCode_) w = programByName_.begin()->second.width;
      else w = programByUnicode_.empty() ? 0 : programByUnicode_.begin()->second.width;
      missing(i);
    }
    widths[i] = static_cast<uint16_t>(ScaleWidth(w, size));
  }
  return result;
}

bool CFS_Type1Pfm::IsFixedWidthFont() {
  // With program glyphs every glyph's width must equal the first one's.
  if (UsesProgram() && !mapByCode_) {
    for (const auto& [name, glyph] : programByName_)
      if (glyph.width != programByName_.begin()->second.width) return false;
    return true;
  }
  // Fewer than two stored widths count as fixed.
  if (!metrics_ || metrics_->widths.size() < 2) return true;
  for (const auto& [code, w] : metrics_->widths)
    if (w != metrics_->widths.begin()->second) return false;
  return true;
}

bool CFS_Type1Pfm::AssignProgramCode(const std::string& name, const ProgramGlyph& glyph, char16_t c,
                                     std::pair<uint8_t, uint8_t>* assigned) {
  for (int k = 0; k < 256; ++k) {
    const char* s = StandardEncodingName(static_cast<uint8_t>(k));
    // Under scheme 4 the Standard Encoding code of the name is taken; otherwise only if it is the
    // program's own code for the glyph.
    if (s && name == s && (programScheme_ == 4 || glyph.code == k)) {
      // When another character holds that code the search stops and the next free code is used.
      if (!TakesOwnCode(static_cast<uint8_t>(k), c, name)) break;
      *assigned = {static_cast<uint8_t>(k), 0};
      return true;
    }
  }
  return NextProgramCode(assigned);
}

bool CFS_Type1Pfm::NextProgramCode(std::pair<uint8_t, uint8_t>* assigned) {
  // While numbering is still in group 0 in step with the scan, codes the Standard Encoding names
  // are skipped, leaving them for glyphs of those names.
  while (scanPosition_ < 256 && counter_ == scanPosition_ && StandardEncodingName(static_cast<uint8_t>(scanPosition_))) {
    ++scanPosition_;
    ++counter_;
  }
  // Code 0 of a later group would share the code of the characters the face lacks.
  if (counter_ % 255 == 0) ++counter_;
  // The group is a byte: counter 65279 gives {254, 255}, the last code; 65280 would need group
  // 256.
  if (counter_ / 255 > 255) return false;
  *assigned = {static_cast<uint8_t>(counter_ % 255), static_cast<uint8_t>(counter_ / 255)};
  ++counter_;
  // The scan position follows the counter only across the 256 codes of group 0.
  if (scanPosition_ < 256) ++scanPosition_;
  return true;
}

bool CFS_Type1Pfm::NewNamedCode(uint16_t, const std::string& name, std::pair<uint8_t, uint8_t>* assigned) {
  // Only with program glyph names and not mapping by code; the name must be a program glyph or the
  // missing-glyph name.
  if (!UsesProgram() || mapByCode_ || (!programByName_.count(name) && name != kMissingGlyphName) ||
      !NextProgramCode(assigned))
    return false;
  // The result is whether the map accepted the entry.
  return AddCharCode(charCodeMap_.get(), assigned->second, assigned->first, name.c_str());
}

int CFS_Type1Pfm::GetType1GlyphCode(uint16_t glyph, uint8_t* code, uint8_t* group) {
  constexpr const char* kMessage = "CFS_Type1Pfm::GetType1GlyphCode";
  if (!code || !group) return SetError(kMessage, 47, FS_ERR_FAILED);
  std::string name;
  // Without the program's glyph list the codes are the code page's: a glyph no
  // character reaches has none.
  if (!UsesProgram() || mapByCode_) return SetError(kMessage, 48, FS_ERR_MISSING_GLYPH);
  // An unreadable program reports a read error rather than a missing glyph.
  if (GetGlyphName(glyph, &name) != 0) return programUnread_ ? FS_ERR_READ : SetError(kMessage, 48, FS_ERR_MISSING_GLYPH);
  // Cached by glyph name, so repeated calls for one glyph return the same code and add one map
  // entry.
  auto known = glyphCodeAssignments_.find(name);
  if (known != glyphCodeAssignments_.end()) {
    *code = known->second.first;
    *group = known->second.second;
    return 0;
  }
  auto program = programByName_.find(name);
  std::pair<uint8_t, uint8_t> assigned;
  // Character 0 is passed because the glyph is reached by index.
  if (program == programByName_.end() || !AssignProgramCode(name, program->second, 0, &assigned))
    return SetError(kMessage, 36, FS_ERR_MISSING_GLYPH);
  AddCharCode(charCodeMap_.get(), assigned.second, assigned.first, name.c_str());
  glyphCodeAssignments_[name] = assigned;
  *code = assigned.first;
  *group = assigned.second;
  return 0;
}

int CFS_Type1Pfm::GetType1CharacterCode(const char16_t* text, int count, bool stopAtMissing,
                                        uint16_t* firstMissing, uint8_t* codes, uint8_t* groups) {
  if (!text || !codes || count < 0 || !metrics_) return 0;
  int result = 0;
  auto missing = [&](int i) {
    if (result == 0 && firstMissing) *firstMissing = static_cast<uint16_t>(i);
    codes[i] = 0;
    if (groups) groups[i] = 0;
    result = -1;
  };
  auto record = [&](char16_t c, uint8_t code, uint8_t group, const char* name) {
    codeAssignments_[c] = {code, group};
    if (name) AddCharCode(charCodeMap_.get(), group, code, name);
  };
  if (!UsesProgram()) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(count));
    ConvertToCodePage(text, count, bytes.data());
    for (int i = 0; i < count; ++i) {
      uint8_t b = bytes[static_cast<std::size_t>(i)];
      // A byte the converter substituted, or a control byte, is missing unless the character
      // itself is '?'.
      if (text[i] != u'?' && (b == '?' || b < 0x20)) {
        if (stopAtMissing) return SetError("CFS_Type1Pfm::GetType1CharacterCode", 28, FS_ERR_MISSING_GLYPH);
        missing(i);
        continue;
      }
      codes[i] = b;
      if (groups) groups[i] = 0;
      // The code page's byte is named in the map, so the PDF encoding shows that glyph.
      if (!codeAssignments_.count(text[i])) record(text[i], b, 0, DatabaseGlyphName(text[i]));
    }
    return result;
  }
  for (int i = 0; i < count; ++i) {
    char16_t c = text[i];
    // A negative result is a missing character; a positive one means PresetCode already wrote the
    // code.
    int preset = PresetCode(c, &codes[i], groups ? &groups[i] : nullptr);
    if (preset < 0) {
      if (programUnread_) return FS_ERR_READ;
      if (stopAtMissing) return SetError("CFS_Type1Pfm::PfbSkipGetChCode", 34, FS_ERR_MISSING_GLYPH);
      missing(i);
      continue;
    }
    if (preset > 0) continue;
    // The glyph-list name first, else the glyph named for the character itself.
    const char* name = GlyphNameOf(c);
    auto glyph = name ? programByName_.find(name) : programByName_.end();
    if (glyph == programByName_.end()) glyph = OwnNamedGlyph(c);
    if (glyph == programByName_.end() || !GlyphDrawable(glyph->first)) {
      // A glyph that exists but cannot be drawn because the program was unreadable is a read
      // error.
      if (glyph != programByName_.end() && programUnread_) return FS_ERR_READ;
      if (stopAtMissing) return SetError("CFS_Type1Pfm::PfbGetType1CharacterCode", 36, FS_ERR_MISSING_GLYPH);
      missing(i);
      continue;
    }
    std::pair<uint8_t, uint8_t> assigned;
    if (!AssignProgramCode(glyph->first, glyph->second, c, &assigned)) {
      if (stopAtMissing) return SetError("CFS_Type1Pfm::PfbGetType1CharacterCode", 36, FS_ERR_MISSING_GLYPH);
      missing(i);
      continue;
    }
    record(c, assigned.first, assigned.second, glyph->first.c_str());
    codes[i] = assigned.first;
    if (groups) groups[i] = assigned.second;
  }
  return result;
}

int CFS_Type1Pfm::Type1EncodingScheme(int16_t* kind, int16_t* scheme) {
  // Kind 2; scheme 4 when the program's information is used, else 5.
  if (kind) *kind = 2;
  if (scheme) *scheme = needPfbInfo_ ? 4 : 5;
  return 0;
}

int CFS_Type1Pfm::Type1PFBEncodingScheme(int16_t* scheme) {
  // Same rule as programScheme_ in GetFontInfo.
  if (scheme) *scheme = encodingName_.IsEmpty() || encodingName_.EqualsWide(u"StandardEncoding") ? 4 : 8;
  return 0;
}

// A face name starting with '@' marks a vertical face.
bool CFS_Type1Pfm::HasVerticalGlyph() { return metrics_ && !metrics_->faceName.empty() && metrics_->faceName[0] == '@'; }

int CFS_Type1Pfm::GetGlyphCount() {
  // A program with glyphs decides the count.
  if (int program = ProgramGlyphCount(); program > 0) return program;
  // A program the system could not read numbers no glyphs: its indices cannot be judged.
  if (programUnread_) return -FS_ERR_READ;
  // Otherwise the number of widths in the extent table.
  return metrics_ ? static_cast<int>(metrics_->widths.size()) : 0;
}

int CFS_Type1Pfm::GetDesignMetrics(FS_DESIGN_METRICS* out) {
  if (!out || !metrics_) return SetError("CFS_Type1Pfm::GetDesignMetrics", 77, FS_ERR_BAD_FONT);
  const PfmMetrics& m = *metrics_;
  *out = FS_DESIGN_METRICS{};
  // The extended metrics count in master units; the box is the program's own.
  out->unitsPerEm = m.masterUnits ? m.masterUnits : 1000;
  // Tenths of a degree to degrees: -120 gives -12.0.
  out->italicAngle = m.slant / 10.0;
  out->capHeight = m.capHeight;
  out->xHeight = m.xHeight;
  out->xMin = box_[0];
  out->xMax = box_[1];
  out->yMax = box_[2];
  out->yMin = box_[3];
  out->ascent = m.lowerCaseAscent;
  // The PFM stores the descent as a positive amount.
  out->descent = -static_cast<int32_t>(m.lowerCaseDescent);
  return 0;
}

int CFS_Type1Pfm::GetOutlineTextMetrics(FS_OUTLINETEXTMETRIC* out, int size) {
  if (!out || !metrics_) return 0;
  const PfmMetrics& m = *metrics_;
  int top = box_[2], bottom = box_[3];
  int ascent = 0, descent = 0, row[4];
  // For a Base 14 name the table's descent is used, and the height is recomputed from the box.
  bool base14 = LookupBase14Metrics(CFS_DualString(m.postScriptName.c_str()), ascent, descent, row);
  if (base14) bboxHeight_ = top - bottom;
  double H = bboxHeight_, s = std::abs(double(size));
  // Box units to the requested size: height 1000, size 12 and value 750 give 9; a zero height
  // gives 0.
  auto r = [&](double x) { return H != 0 ? RoundAway(x / H * s) : 0; };
  out->descent = base14 ? r(descent) : r(std::abs(bottom));
  out->ascent = r(top);
  out->avgCharWidth = r(m.avgWidth);
  out->maxCharWidth = r(m.maxWidth);
  out->firstChar = m.firstChar;
  out->lastChar = m.lastChar;
  out->italic = m.italic ? 1 : 0;
  out->italicAngle = italicAngle_;
  out->internalLeading = r(m.internalLeading);
  // The same size-per-unit scale as r, or 0 without a height.
  FinishOutlineMetrics(out, size, box_, H != 0 ? s / H : 0);
  return 0;
}

}  // namespace zuf
