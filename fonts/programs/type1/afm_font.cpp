// CFS_Type1Afm: the AFM reader, widths, outline metrics and the assignment of byte
// codes in groups for PDF simple fonts.
#include "programs/type1/afm_font.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "database/glyph_names.h"
#include "fontwell/type1_char_code_map.h"
#include "programs/tables/standard_tables.h"
#include "programs/type1/type1_program.h"

namespace zuf {

namespace {

// The largest AFM file ReadProgramFile is allowed to load, 16 MiB.
constexpr std::size_t kMaxAfmFile = std::size_t(16) << 20;
// The width used for a character without a metric when the AFM has no "space" entry either.
constexpr int32_t kMissingWidth = 500;

// Numbering starts at 1 so that 0 in ParseAfmText means the line's key is not in the table.
enum AfmKeyword {
  kFontName = 1, kWeight, kItalicAngle, kUnderlinePosition, kUnderlineThickness, kCapHeight, kXHeight,
  kAscender, kDescender, kStdHW, kStdVW, kStartCharMetrics, kEncodingScheme, kFullName, kFontBBox, kFamilyName,
};

struct KeywordRow {
  const char* text;
  AfmKeyword id;
};

// Keys are compared exactly and case-sensitively against the first word of each header line.
constexpr KeywordRow kAfmKeywordTable[] = {
    {"FontName", kFontName}, {"Weight", kWeight}, {"ItalicAngle", kItalicAngle},
    {"UnderlinePosition", kUnderlinePosition}, {"UnderlineThickness", kUnderlineThickness},
    {"CapHeight", kCapHeight}, {"XHeight", kXHeight}, {"Ascender", kAscender}, {"Descender", kDescender},
    {"StdHW", kStdHW}, {"StdVW", kStdVW}, {"StartCharMetrics", kStartCharMetrics},
    {"EncodingScheme", kEncodingScheme}, {"FullName", kFullName}, {"FontBBox", kFontBBox},
    {"FamilyName", kFamilyName},
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// strtol reads the leading integer and stops, so "12abc" gives 12 and text without a number gives
// 0. The clamp to half the int32 range keeps the difference of any two such values within int32.
int32_t ToInt(std::string_view s) {
  std::string text(Trim(s));
  long v = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long>(v, INT32_MIN / 2, INT32_MAX / 2));
}

double ToReal(std::string_view s) {
  std::string text(Trim(s));
  double v = std::strtod(text.c_str(), nullptr);
  // v == v is false only for NaN, which becomes 0. Infinities clamp to plus or minus 1e9.
  return v == v ? std::clamp(v, -1e9, 1e9) : 0;
}

// One "C 32 ; WX 250 ; N space ; B ..." line.
bool ParseCharMetric(std::string_view line, AfmCharMetric& out) {
  // An entry counts only if it gets a non-empty N field. Lines without one are dropped by the
  // caller.
  bool hasName = false;
  while (!line.empty()) {
    std::size_t semi = line.find(';');
    std::string_view part = Trim(line.substr(0, semi));
    // Takes one ';'-separated field at a time. A last field without a trailing ';' ends the line.
    line = semi == std::string_view::npos ? std::string_view() : line.substr(semi + 1);
    std::size_t space = part.find_first_of(" \t");
    std::string_view key = part.substr(0, space);
    std::string_view value = space == std::string_view::npos ? std::string_view() : Trim(part.substr(space));
    if (key == "C") {
      int32_t code = ToInt(value);
      // Codes outside 0..255, including the -1 of unencoded glyphs, are stored as -1.
      out.code = static_cast<int16_t>(code >= 0 && code <= 255 ? code : -1);
    } else if (key == "CH") {
      // The hexadecimal digits after '<' are parsed, and strtol stops at '>'. For example, "CH
      // <41>" gives code 65.
      std::string hex(value.substr(value.find('<') == std::string_view::npos ? 0 : value.find('<') + 1));
      long code = std::strtol(hex.c_str(), nullptr, 16);
      out.code = static_cast<int16_t>(code >= 0 && code <= 255 ? code : -1);
    } else if (key == "WX" || key == "W0X") {
      // W0X is treated like WX. Widths are clamped to 0..65535 to fit the field.
      out.width = static_cast<uint16_t>(std::clamp(ToInt(value), 0, 65535));
    } else if (key == "N") {
      // Only the first word of the value is the name, and it is capped at 254 characters.
      out.name.assign(value.substr(0, value.find_first_of(" \t")));
      if (out.name.size() > 254) out.name.resize(254);
      hasName = !out.name.empty();
    }
  }
  return hasName;
}

}  // namespace

int ParseAfmText(const uint8_t* data, std::size_t size, bool headerOnly, AfmTables& out) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  AfmFontMetrics& m = out.metrics;
  std::size_t pos = 0;
  // A line ends at CR or LF, and a run of them is consumed together. CRLF therefore counts once,
  // and blank lines are skipped.
  auto nextLine = [&]() {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end;
    while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
    return line;
  };
  bool started = false;
  while (pos < text.size()) {
    std::string_view line = Trim(nextLine());
    std::size_t space = line.find_first_of(" \t");
    std::string_view key = line.substr(0, space);
    std::string_view value = space == std::string_view::npos ? std::string_view() : Trim(line.substr(space));
    // The mere presence of MetricsSet turns verticalMetrics on, whatever its value.
    if (key == "MetricsSet") m.verticalMetrics = true;
    int id = 0;
    for (const KeywordRow& row : kAfmKeywordTable)
      if (key == row.text) id = row.id;
    std::string v(value);
    switch (id) {
      case kFontName: m.fontName = CFS_DualString(v.c_str()); break;
      case kEncodingScheme: m.encodingScheme = CFS_DualString(v.c_str()); break;
      case kFullName: m.fullName = CFS_DualString(v.c_str()); break;
      case kFamilyName: m.familyName = CFS_DualString(v.c_str()); break;
      case kWeight: {
        std::string lower = v;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // The test is case-insensitive: "SemiBold" and "Demi" give 700, while "Medium" and "Roman"
        // give 400.
        m.weight = lower.find("bold") != std::string::npos || lower.find("demi") != std::string::npos ? 700 : 400;
        break;
      }
      case kItalicAngle:
        m.italicAngle = ToReal(value);
        // The italic flag comes from the truncated angle: -0.5 truncates to 0 and is not italic,
        // while -12 is italic.
        m.italic = static_cast<int32_t>(m.italicAngle) != 0 ? 1 : 0;
        break;
      case kUnderlinePosition: m.underlinePosition = ToInt(value); break;
      case kUnderlineThickness: m.underlineThickness = ToInt(value); break;
      case kCapHeight: m.capHeight = ToInt(value); break;
      case kXHeight: m.xHeight = ToInt(value); break;
      case kAscender: m.ascender = ToInt(value); break;
      case kDescender: m.descender = ToInt(value); break;
      case kStdHW: m.stdHW = ToInt(value); break;
      case kStdVW: m.stdVW = ToInt(value); break;
      case kFontBBox: {
        // Reads up to four numbers in the order llx, lly, urx, ury. It stops at the first
        // non-number and leaves the remaining corners unchanged.
        int32_t* box[4] = {&m.llx, &m.lly, &m.urx, &m.ury};
        const char* s = v.c_str();
        for (int32_t* b : box) {
          char* end = nullptr;
          double d = std::strtod(s, &end);
          if (end == s) break;
          *b = d == d ? static_cast<int32_t>(std::clamp(d, -1e6, 1e6)) : 0;
          s = end;
        }
        break;
      }
      // The header ends at StartCharMetrics. Its count is stored, but the entry loop below reads
      // until EndCharMetrics regardless of it.
      case kStartCharMetrics:
        m.charCount = ToInt(value);
        started = true;
        break;
      default: break;
    }
    if (started) break;
  }
  // Without StartCharMetrics this is a read error. With headerOnly, the function returns before
  // any entry, so byName and byCode stay empty.
  if (!started) return FS_ERR_READ;
  if (headerOnly) return 0;
  bool ended = false;
  while (pos < text.size()) {
    std::string_view line = Trim(nextLine());
    // Only the first 14 characters are compared, so anything after "EndCharMetrics" on the line is
    // ignored.
    if (line.substr(0, 14) == "EndCharMetrics") {
      ended = true;
      break;
    }
    AfmCharMetric entry;
    if (!ParseCharMetric(line, entry)) continue;
    out.entries.push_back(std::move(entry));
  }
  if (!ended) return FS_ERR_READ;
  // The indexes are built after all entries are read. A later entry with the same name or code
  // replaces the earlier one in byName or byCode.
  for (std::size_t i = 0; i < out.entries.size(); ++i) {
    out.byName[out.entries[i].name] = i;
    if (out.entries[i].code != -1) out.byCode[static_cast<uint8_t>(out.entries[i].code)] = i;
  }
  return 0;
}

CFS_Type1Afm::CFS_Type1Afm() = default;
CFS_Type1Afm::~CFS_Type1Afm() = default;

// Copying the shared_ptr makes the clone share the parsed tables with the original. The code
// counter and the group-0 record are carried over.
CFS_Type1Afm::CFS_Type1Afm(const CFS_Type1Afm& other)
    : CFS_Type1(other),
      tables_(other.tables_),
      counter_(other.counter_),
      recordedInGroup0_(other.recordedInGroup0_) {}

std::unique_ptr<CFS_BaseFont> CFS_Type1Afm::Clone() const {
  return std::unique_ptr<CFS_BaseFont>(new CFS_Type1Afm(*this));
}

// Starts with empty tables and resets all code-assignment state through CreateCharCodeMap.
int CFS_Type1Afm::InitTables() {
  tables_ = std::make_shared<AfmTables>();
  return CreateCharCodeMap();
}

// The counter, the group-0 record and the three assignment caches are reset together with the new
// map. If they were not, cached codes would refer to names absent from the new map.
int CFS_Type1Afm::CreateCharCodeMap() {
  charCodeMap_ = std::make_shared<CFS_Type1CharCodeMap>();
  counter_ = 0;
  recordedInGroup0_.reset();
  codeAssignments_.clear();
  glyphCodeAssignments_.clear();
  textCodeAssignments_.clear();
  return 0;
}

int CFS_Type1Afm::GetInfo(const CFS_DualString& path) {
  metricsPath_ = path;
  GetPfbFileName();
  return 0;
}

// Parses into a fresh tables object and installs it only on success, so a failed parse leaves the
// previous tables_ and its derived values in place.
int CFS_Type1Afm::ParseAfmFile(int headerOnly) {
  std::vector<uint8_t> file;
  if (int rc = ReadProgramFile(metricsPath_, file, kMaxAfmFile)) return rc;
  auto tables = std::make_shared<AfmTables>();
  if (int rc = ParseAfmText(file.data(), file.size(), headerOnly != 0, *tables)) return rc;
  const AfmFontMetrics& m = tables->metrics;
  symbolicNames_ = m.encodingScheme.EqualsWide(u"FontSpecific");
  // Two passes, encoded entries first. Because emplace never overwrites, an encoded glyph wins
  // over an unencoded one that yields the same character. Only names that give exactly one UTF-16
  // unit are indexed.
  for (bool encoded : {true, false})
    for (std::size_t i = 0; i < tables->entries.size(); ++i) {
      const AfmCharMetric& e = tables->entries[i];
      // A variant (a name with a suffix) never stands in for its base character.
      if ((e.code >= 0) != encoded || e.name.find('.') != std::string::npos) continue;
      std::u16string text = GlyphNameText(e.name, symbolicNames_);
      if (text.size() == 1) tables->byCharacter.emplace(text[0], i);
    }
  // The FontBBox height scales widths in ScaleWidth and in GetOutlineTextMetrics.
  bboxHeight_ = m.ury - m.lly;
  italicAngle_ = RoundAway(m.italicAngle);
  tables_ = std::move(tables);
  return 0;
}

int CFS_Type1Afm::GetFontInfo(FS_FACEINFO* info, int headerOnly) {
  info->fontType = FS_RECORD_TYPE1_AFM;
  // fontType and embeddable are set before parsing, so they are filled in even when parsing fails.
  info->embeddable = HasFontProgram() ? 1 : 0;
  if (ParseAfmFile(headerOnly) != 0) return SetError("CFS_Type1Afm::GetFontInfo", 76, FS_ERR_READ);
  const AfmFontMetrics& m = tables_->metrics;
  info->familyName = m.familyName;
  info->fullName = m.fullName;
  info->postScriptName = m.fontName;
  info->weight = m.weight;
  info->italic = m.italic;
  info->cjk = 0;
  int32_t height = m.ury - m.lly;
  // Scales 1000 units to 32. For lly -250, descent is 8; if the box is under 1001 units high,
  // height is 32 and ascent 24. For ury 1100 and lly -300, ascent is 35, descent 10 and height 45.
  info->descent = RoundAway(std::abs(double(m.lly)) * 32 / 1000);
  if (height < 1001) {
    info->height = 32;
    info->ascent = 32 - info->descent;
  } else {
    info->ascent = RoundAway(double(m.ury) * 32 / 1000);
    info->height = info->ascent + info->descent;
  }
  info->metricsValid = 1;
  info->type1CharSet = 0;
  return 0;
}

// The name from GlyphNameOf is tried first. Only outside glyph-list mode does the byCharacter
// index built in ParseAfmFile decide.
const AfmCharMetric* CFS_Type1Afm::EntryOf(char16_t c) const {
  if (!tables_) return nullptr;
  if (const char* name = GlyphNameOf(c)) {
    auto it = tables_->byName.find(name);
    if (it != tables_->byName.end()) return &tables_->entries[it->second];
  }
  // A glyph list of the folder decides the names alone.
  if (glyphListMode_) return nullptr;
  auto own = tables_->byCharacter.find(c);
  return own != tables_->byCharacter.end() ? &tables_->entries[own->second] : nullptr;
}

int32_t CFS_Type1Afm::SpaceWidth() const {
  if (!tables_) return kMissingWidth;
  auto it = tables_->byName.find("space");
  return it != tables_->byName.end() ? tables_->entries[it->second].width : kMissingWidth;
}

namespace {

// A width in font units at a size: a negative size -n gives the width for an em of n
// units; a positive size scales by the box height.
uint16_t ScaleWidth(int32_t width, int16_t size, int32_t boxHeight) {
  // For a negative size, width 600 at size -12 gives 7.2, rounded to 7. For a positive size, width
  // 600 at size 12 with a box height of 1200 gives 6. A non-positive box height gives 0.
  double value;
  if (size < 0) value = double(width) * -double(size) / 1000;
  else value = boxHeight > 0 ? double(width) * size / boxHeight : 0;
  return static_cast<uint16_t>(std::clamp(RoundAway(value), 0, 65535));
}

}  // namespace

int CFS_Type1Afm::GetCharWidthMP(const char16_t* text, int count, bool stopAtMissing, uint16_t* firstMissing,
                                 int16_t size, uint16_t* widths, bool) {
  if (!text || !widths || count < 0) return 0;
  int result = 0;
  // Only the first missing index is reported, while widths are still filled for every character
  // and the call returns -1.
  auto missing = [&](int i) {
    if (result == 0 && firstMissing) *firstMissing = static_cast<uint16_t>(i);
    result = -1;
  };
  for (int i = 0; i < count; ++i) {
    char16_t c = text[i];
    int32_t w = 0;
    // In map-by-code mode the character value is the byte code. A character outside 0x20..0xFF is
    // flagged missing, and the byte lookup below still runs on its low byte.
    if (mapByCode_) {
      if (c < 0x20 || c > 0xFF) {
        if (stopAtMissing) return SetError("CFS_Type1Afm::GetCharWidthMP", 31, FS_ERR_MISSING_GLYPH);
        missing(i);
      }
      auto it = tables_ ? tables_->byCode.find(static_cast<uint8_t>(c & 0xFF)) : decltype(tables_->byCode.end()){};
      if (tables_ && it != tables_->byCode.end()) {
        w = tables_->entries[it->second].width;
      } else {
        w = SpaceWidth();
        missing(i);
      }
    } else if (c < 0x1F) {
      w = 0;
    } else if (const AfmCharMetric* e = EntryOf(c)) {
      w = e->width;
    } else {
      if (stopAtMissing)
        return SetError("CFS_Type1Afm::GetCharWidthMP", glyphListMode_ ? 32 : 33, FS_ERR_MISSING_GLYPH);
      w = SpaceWidth();
      missing(i);
    }
    widths[i] = ScaleWidth(w, size, bboxHeight_);
  }
  return result;
}

bool CFS_Type1Afm::IsFixedWidthFont() {
  // Fewer than two entries counts as fixed width. Otherwise every width must equal the first
  // entry's.
  if (!tables_ || tables_->entries.size() < 2) return true;
  for (const AfmCharMetric& e : tables_->entries)
    if (e.width != tables_->entries.front().width) return false;
  return true;
}

std::pair<uint8_t, uint8_t> CFS_Type1Afm::NextCode() {
  // Every code the AFM encodes is skipped in group 0, wherever the file lists it: a
  // glyph shown at its own code must never share that code with another glyph.
  for (;;) {
    // Codes run 1..255 within group counter_/255: counter 0 gives (1,0), 254 gives (255,0) and 255
    // gives (1,1). Code 0 is never handed out. The loop ends because groups from 1 on accept every
    // code.
    std::pair<uint8_t, uint8_t> next{static_cast<uint8_t>(counter_ % 255 + 1), static_cast<uint8_t>(counter_ / 255)};
    ++counter_;
    if (next.second != 0 || !tables_->byCode.count(next.first)) return next;
  }
}

bool CFS_Type1Afm::AssignEntryCode(const AfmCharMetric& e, char16_t c, std::pair<uint8_t, uint8_t>* assigned) {
  const char* standard = e.code >= 0 ? StandardEncodingName(static_cast<uint8_t>(e.code)) : nullptr;
  // The AFM's own code is used, in group 0, only for an encoded entry when glyph-list mode is on
  // or its name matches StandardEncoding at that code, and TakesOwnCode agrees.
  if (e.code >= 0 && (glyphListMode_ || (standard && e.name == standard)) &&
      TakesOwnCode(static_cast<uint8_t>(e.code), c, e.name)) {
    *assigned = {static_cast<uint8_t>(e.code), 0};
    // The font's own code goes into the map too, so its glyph is named and kept.
    if (!recordedInGroup0_.test(assigned->first) && AddCharCode(charCodeMap_.get(), 0, assigned->first, e.name.c_str()))
      recordedInGroup0_.set(assigned->first);
    return true;
  }
  // Every group a byte can number is full.
  if (counter_ / 255 > 255) return false;
  *assigned = NextCode();
  if (!AddCharCode(charCodeMap_.get(), assigned->second, assigned->first, e.name.c_str())) return false;
  if (assigned->second == 0) recordedInGroup0_.set(assigned->first);
  return true;
}

int CFS_Type1Afm::GetType1GlyphCode(uint16_t glyph, uint8_t* code, uint8_t* group) {
  constexpr const char* kMessage = "CFS_Type1Afm::GetType1GlyphCode";
  if (!code || !group || !tables_) return SetError(kMessage, 47, FS_ERR_FAILED);
  std::string name;
  // In map-by-code mode the codes are the characters: a glyph no code reaches has none.
  if (mapByCode_) return SetError(kMessage, 48, FS_ERR_MISSING_GLYPH);
  if (GetGlyphName(glyph, &name) != 0) return programUnread_ ? FS_ERR_READ : SetError(kMessage, 48, FS_ERR_MISSING_GLYPH);
  // Results are cached by glyph name, so repeated requests return the same code without advancing
  // the counter.
  auto known = glyphCodeAssignments_.find(name);
  if (known != glyphCodeAssignments_.end()) {
    *code = known->second.first;
    *group = known->second.second;
    return 0;
  }
  // The code's width comes from the AFM, so a glyph the AFM lacks is not shown.
  auto entry = tables_->byName.find(name);
  std::pair<uint8_t, uint8_t> assigned;
  // Character 0 is passed, so TakesOwnCode decides on the code and name alone.
  if (entry == tables_->byName.end() || !AssignEntryCode(tables_->entries[entry->second], 0, &assigned))
    return SetError(kMessage, 36, FS_ERR_MISSING_GLYPH);
  glyphCodeAssignments_[name] = assigned;
  *code = assigned.first;
  *group = assigned.second;
  return 0;
}

bool CFS_Type1Afm::NewNamedCode(uint16_t, const std::string& name, std::pair<uint8_t, uint8_t>* assigned) {
  // The code's width comes from the AFM, so a glyph the AFM lacks is not shown, but for
  // the .notdef of characters the face lacks; every group a byte can number may be full.
  if (mapByCode_ || !tables_ || (!tables_->byName.count(name) && name != kMissingGlyphName) || counter_ / 255 > 255)
    return false;
  *assigned = NextCode();
  if (!AddCharCode(charCodeMap_.get(), assigned->second, assigned->first, name.c_str())) return false;
  if (assigned->second == 0) recordedInGroup0_.set(assigned->first);
  return true;
}

bool CFS_Type1Afm::NamedGlyphWidth(const std::string& name, int32_t* width) {
  if (tables_) {
    auto entry = tables_->byName.find(name);
    if (entry != tables_->byName.end()) {
      *width = tables_->entries[entry->second].width;
      return true;
    }
  }
  // When the AFM has no entry of that name, the base class answers.
  return CFS_Type1::NamedGlyphWidth(name, width);
}

int CFS_Type1Afm::GetType1CharacterCode(const char16_t* text, int count, bool stopAtMissing,
                                        uint16_t* firstMissing, uint8_t* codes, uint8_t* groups) {
  if (!text || !codes || count < 0) return 0;
  int result = 0;
  auto missing = [&](int i) {
    if (result == 0 && firstMissing) *firstMissing = static_cast<uint16_t>(i);
    codes[i] = 0;
    if (groups) groups[i] = 0;
    result = -1;
  };
  for (int i = 0; i < count; ++i) {
    char16_t c = text[i];
    // A negative result means unavailable. A positive one means PresetCode has already written the
    // code, so the character is done; zero falls through to the AFM lookup.
    int preset = PresetCode(c, &codes[i], groups ? &groups[i] : nullptr);
    if (preset < 0) {
      if (programUnread_) return FS_ERR_READ;
      if (stopAtMissing) return SetError("CFS_Type1Afm::GetType1CharacterCode", 34, FS_ERR_MISSING_GLYPH);
      missing(i);
      continue;
    }
    if (preset > 0) continue;
    const AfmCharMetric* e = EntryOf(c);
    if (!e || !GlyphDrawable(e->name)) {
      // An entry that exists but cannot be drawn is a read error while the program is unread,
      // instead of a missing glyph.
      if (e && programUnread_) return FS_ERR_READ;
      if (stopAtMissing)
        return SetError("CFS_Type1Afm::GetType1CharacterCode", glyphListMode_ ? 35 : 36, FS_ERR_MISSING_GLYPH);
      missing(i);
      continue;
    }
    std::pair<uint8_t, uint8_t> assigned;
    if (!AssignEntryCode(*e, c, &assigned)) {
      if (stopAtMissing) return SetError("CFS_Type1Afm::GetType1CharacterCode", 36, FS_ERR_MISSING_GLYPH);
      missing(i);
      continue;
    }
    // Records the latest code given to each character.
    codeAssignments_[c] = assigned;
    codes[i] = assigned.first;
    if (groups) groups[i] = assigned.second;
  }
  return result;
}

int CFS_Type1Afm::Type1EncodingScheme(int16_t* kind, int16_t* scheme) {
  if (kind) *kind = 1;
  if (scheme) *scheme = tables_ && tables_->metrics.encodingScheme.EqualsWide(u"FontSpecific") ? 8 : 4;
  return 0;
}

bool CFS_Type1Afm::HasVerticalGlyph() { return tables_ && tables_->metrics.verticalMetrics; }

int CFS_Type1Afm::GetGlyphCount() {
  // The program's own glyph count wins. The AFM entry count is used only when the program was read
  // and reported none.
  if (int program = ProgramGlyphCount(); program > 0) return program;
  // A program the system could not read numbers no glyphs: its indices cannot be judged.
  if (programUnread_) return -FS_ERR_READ;
  return tables_ ? static_cast<int>(tables_->entries.size()) : 0;
}

int CFS_Type1Afm::GetDesignMetrics(FS_DESIGN_METRICS* out) {
  if (!out || !tables_) return SetError("CFS_Type1Afm::GetDesignMetrics", 77, FS_ERR_BAD_FONT);
  const AfmFontMetrics& m = tables_->metrics;
  *out = FS_DESIGN_METRICS{};
  out->unitsPerEm = 1000;
  out->italicAngle = m.italicAngle;
  out->capHeight = m.capHeight;
  out->xHeight = m.xHeight;
  out->xMin = m.llx;
  out->yMin = m.lly;
  out->xMax = m.urx;
  out->yMax = m.ury;
  // A zero Ascender or Descender is unknown; the box's top and bottom stand in, as in
  // the outline metrics.
  out->ascent = m.ascender ? m.ascender : m.ury;
  out->descent = m.descender ? m.descender : m.lly;
  return 0;
}

int CFS_Type1Afm::GetOutlineTextMetrics(FS_OUTLINETEXTMETRIC* out, int size) {
  if (!out || !tables_) return 0;
  const AfmFontMetrics& m = tables_->metrics;
  double H = bboxHeight_;
  double s = std::abs(double(size));
  // Scales font units by size/H. With H 1000 and size 12, 750 units give 9; an H of 0 gives 0.
  auto r = [&](double x) { return H != 0 ? RoundAway(x / H * s) : 0; };
  int ascent = 0, descent = 0, box[4] = {0, 0, 0, 0};
  // Base-14 names take their ascent, descent and box from built-in metrics. Other fonts use the
  // AFM, with the box written in the order llx, urx, ury, lly.
  if (LookupBase14Metrics(m.fontName, ascent, descent, box)) {
    out->ascent = r(ascent);
    out->descent = r(descent);
  } else {
    int32_t ascender = m.ascender ? m.ascender : m.ury;
    int32_t descender = m.descender ? m.descender : m.lly;
    out->ascent = r(std::abs(ascender));
    out->descent = r(std::abs(descender));
    box[0] = m.llx;
    box[1] = m.urx;
    box[2] = m.ury;
    box[3] = m.lly;
  }
  double sum = 0, widest = 0;
  for (const AfmCharMetric& e : tables_->entries) {
    sum += e.width;
    widest = std::max<double>(widest, e.width);
  }
  // The average and the maximum cover every entry, encoded or not.
  out->avgCharWidth = tables_->entries.empty() ? 0 : r(sum / double(tables_->entries.size()));
  out->maxCharWidth = r(widest);
  out->firstChar = 32;
  out->lastChar = 255;
  out->italic = m.italic;
  out->italicAngle = italicAngle_;
  // Leading is the room a box shorter than 1000 units leaves. With H 900 and size 10, 100 units
  // scale to 1.
  out->internalLeading = H <= 1000 ? r(1000 - H) : 0;
  FinishOutlineMetrics(out, size, box, H != 0 ? s / H : 0);
  return 0;
}

}  // namespace zuf
