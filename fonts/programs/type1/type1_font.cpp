// CFS_Type1: program paths, the clear-text scan, the 14 standard metrics, outlines and
// the program's glyph information through the FreeType parser, and glyph lists.
#include "programs/type1/type1_font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "database/glyph_names.h"
#include "fontwell/type1_char_code_map.h"
#include "programs/font_file.h"
#include "programs/outline/ctype1_parser.h"
#include "programs/truetype/truetype_font.h"
#include "programs/type1/type1_charstrings.h"
#include "programs/type1/type1_program.h"
#include "winfonts.h"

namespace zuf {

namespace {

constexpr std::size_t kMaxGlyphListFile = std::size_t(16) << 20;

// The value text after `key` in PostScript clear text: "(...)" contents, a name
// without its slash, or a procedure's or array's contents.
std::string ValueAfter(const std::string& text, const char* key) {
  std::size_t at = text.find(key);
  if (at == std::string::npos) return {};
  std::size_t p = at + std::strlen(key);
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
  if (p >= text.size()) return {};
  char open = text[p];
  char close = open == '(' ? ')' : open == '{' ? '}' : open == '[' ? ']' : 0;
  if (close) {
    std::size_t end = text.find(close, p + 1);
    if (end == std::string::npos) return {};
    return text.substr(p + 1, end - p - 1);
  }
  if (open == '/') ++p;
  std::size_t end = p;
  while (end < text.size() && !std::strchr(" \t\r\n/[{(", text[end])) ++end;
  return text.substr(p, end - p);
}

}  // namespace

const Base14Metrics kBase14MetricsTable[14] = {
    {"Courier", 805, 250, 805, -250, -23, 623},
    {"Courier-Bold", 801, 250, 801, -250, -113, 749},
    {"Courier-BoldOblique", 801, 250, 801, -250, -113, 749},
    {"Courier-Oblique", 805, 250, 805, -250, -23, 623},
    {"Helvetica", 905, 212, 1037, -325, -665, 2028},
    {"Helvetica-Bold", 905, 212, 1048, -376, -628, 2034},
    {"Helvetica-BoldOblique", 905, 212, 1031, -376, -560, 1157},
    {"Helvetica-Oblique", 905, 212, 1025, -325, -517, 1082},
    {"Times-Roman", 891, 216, 1007, -307, -568, 2028},
    {"Times-Bold", 891, 216, 1026, -307, -558, 2034},
    {"Times-Italic", 891, 216, 1023, -307, -498, 1120},
    {"Times-BoldItalic", 891, 216, 1032, -307, -546, 1206},
    {"Symbol", 1010, 293, 1010, -293, -180, 1090},
    {"ZapfDingbats", 857, 143, 820, -143, -1, 981},
};

int32_t RoundAway(double value) {
  double r = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
  if (r != r) return 0;
  if (r > 2147483647.0) return INT32_MAX;
  if (r < -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

CFS_Type1::CFS_Type1() = default;
CFS_Type1::~CFS_Type1() = default;

CFS_Type1::CFS_Type1(const CFS_Type1& other)
    : CFS_BaseFont(other),
      metricsPath_(other.metricsPath_),
      pfbPath_(other.pfbPath_),
      pfaPath_(other.pfaPath_),
      encodingName_(other.encodingName_),
      fullName_(other.fullName_),
      requestedName_(other.requestedName_),
      needPfbInfo_(other.needPfbInfo_),
      hasProgram_(other.hasProgram_),
      customEncoding_(other.customEncoding_),
      bboxHeight_(other.bboxHeight_),
      programScheme_(other.programScheme_),
      italicAngle_(other.italicAngle_),
      mapByCode_(other.mapByCode_),
      glyphListMode_(other.glyphListMode_),
      symbolicNames_(other.symbolicNames_),
      programByCode_(other.programByCode_),
      programByUnicode_(other.programByUnicode_),
      programByName_(other.programByName_),
      programByCharacter_(other.programByCharacter_),
      glyphList_(other.glyphList_),
      eudc_(other.eudc_ ? std::make_unique<EudcFont>(*other.eudc_) : nullptr),
      ownCodeCharacters_(other.ownCodeCharacters_) {
  // The copy's code map starts as the original's and then goes its own way.
  if (other.charCodeMap_) {
    charCodeMap_ = std::make_shared<CFS_Type1CharCodeMap>();
    *charCodeMap_ = *other.charCodeMap_;
  }
}

int CFS_Type1::GetTextWidth(const char16_t* text, int count, bool stopAtMissing, uint16_t* firstMissing,
                            int16_t size, float* width, bool vertical) {
  if (count < 0) return 0;
  std::vector<uint16_t> widths(static_cast<std::size_t>(count));
  int rc = GetCharWidthMP(text, count, stopAtMissing, firstMissing, size, widths.data(), vertical);
  if (rc != FS_ERR_MISSING_GLYPH && width) {
    float sum = 0;
    for (uint16_t w : widths) sum += w;
    *width = sum;
  }
  return rc;
}

void CFS_Type1::FinishOutlineMetrics(FS_OUTLINETEXTMETRIC* out, int size, const int box[4], double scale) {
  double k = 1;
  if (size < 0) {
    double L = out->internalLeading, s = -double(size);
    if (s != L) k = L / (s - L) + 1;
    out->ascent = static_cast<int32_t>(out->ascent * k);
    out->descent = static_cast<int32_t>(out->descent * k);
    out->avgCharWidth = static_cast<int32_t>(out->avgCharWidth * k);
    out->maxCharWidth = static_cast<int32_t>(out->maxCharWidth * k);
    out->internalLeading = static_cast<int32_t>(out->internalLeading * k);
  }
  out->bboxXMin = RoundAway(box[0] * k * scale);
  out->bboxXMax = RoundAway(box[1] * k * scale);
  out->bboxYMax = RoundAway(box[2] * k * scale);
  out->bboxYMin = RoundAway(box[3] * k * scale);
}

int CFS_Type1::GetPfbFileName() {
  int dot = metricsPath_.ReverseFind(u'.');
  std::u16string_view ext = dot > 0 ? metricsPath_.view().substr(static_cast<std::size_t>(dot)) : std::u16string_view();
  if (ext != u".pfm" && ext != u".PFM" && ext != u".afm" && ext != u".AFM") return 0;
  CFS_DualString base = metricsPath_.Mid(0, metricsPath_.Length() - 4);
  for (const char16_t* e : {u".pfb", u".PFB"}) {
    CFS_DualString p = base + CFS_DualString(e);
    if (ProgramFileExists(p)) {
      pfbPath_ = p;
      return 0;
    }
  }
  pfbPath_ = base + CFS_DualString(u".pfb");
  // The .t1 name is the binary form's other common spelling.
  for (const char16_t* e : {u".t1", u".T1"}) {
    CFS_DualString p = base + CFS_DualString(e);
    if (ProgramFileExists(p)) {
      pfbPath_ = p;
      return 0;
    }
  }
  for (const char16_t* e : {u".pfa", u".PFA"}) {
    CFS_DualString p = base + CFS_DualString(e);
    if (ProgramFileExists(p)) {
      pfaPath_ = p;
      return 0;
    }
  }
  return SetError("CFS_Type1::GetPfbFileName", 20, FS_ERR_FAILED);
}

bool CFS_Type1::HasFontProgram() {
  hasProgram_ = (ProgramFileExists(pfbPath_) || ProgramFileExists(pfaPath_)) ? 1 : 0;
  return hasProgram_ != 0;
}

int CFS_Type1::QueryEmbedStatus(uint16_t&) {
  if (HasFontProgram()) return -3;
  return SetError("CFS_Type1::QueryEmbedStatus", 22, 5);
}

int CFS_Type1::GetFontBox(int box[4]) {
  bool pfb = ProgramFileExists(pfbPath_);
  if (!pfb && !ProgramFileExists(pfaPath_)) return 1;
  std::vector<uint8_t> file;
  std::string clear;
  if (ReadProgramFile(pfb ? pfbPath_ : pfaPath_, file, kMaxProgramFile) != 0 ||
      ReadClearText(file, clear) != 0)
    return SetError("CFS_Type1::GetFontBox", 71, FS_ERR_READ);
  std::string full = ValueAfter(clear, "/FullName");
  if (!full.empty()) fullName_ = CFS_DualString(full.c_str());
  std::string encoding = ValueAfter(clear, "/Encoding");
  if (!encoding.empty()) encodingName_ = CFS_DualString(encoding.c_str());
  customEncoding_ = 0;
  for (std::size_t p = 0; p < clear.size(); p = clear.find_first_of("\r\n", p), p = p == std::string::npos ? p : p + 1) {
    if (clear.compare(p, 3, "dup") == 0) {
      customEncoding_ = 1;
      break;
    }
  }
  std::string bbox = ValueAfter(clear, "/FontBBox");
  if (bbox.empty()) return SetError("CFS_Type1::GetFontBox", 24, FS_ERR_FAILED);
  double v[4] = {0, 0, 0, 0};
  const char* s = bbox.c_str();
  for (double& value : v) {
    char* end = nullptr;
    value = std::strtod(s, &end);
    if (end == s) break;
    s = end;
  }
  box[0] = RoundAway(v[0]);
  box[1] = RoundAway(v[2]);
  box[2] = RoundAway(v[3]);
  box[3] = RoundAway(v[1]);
  return 0;
}

bool CFS_Type1::LookupBase14Metrics(const CFS_DualString& name, int& ascent, int& descent, int box[4]) {
  const char* narrow = name.GetNarrow();
  if (!narrow) return false;
  for (const Base14Metrics& row : kBase14MetricsTable) {
    if (std::strcmp(row.name, narrow) != 0) continue;
    ascent = row.ascent;
    descent = row.descent;
    box[0] = row.left;
    box[1] = row.right;
    box[2] = row.top;
    box[3] = row.bottom;
    return true;
  }
  return false;
}

int CFS_Type1::GetEudcCharFontInfo(char16_t c, CFS_DualString& family, int& weight, bool& italic) {
  if (!eudc_) eudc_ = std::make_unique<EudcFont>();
  return LookupEudcFont(*eudc_, requestedName_, c, family, weight, italic);
}

bool CFS_Type1::EnsureParser() {
  programUnread_ = false;
  if (!parser_ && !parserTried_) {
    const CFS_DualString& path = ProgramFileExists(pfbPath_) ? pfbPath_ : pfaPath_;
    if (!ProgramFileExists(path)) {
      parserTried_ = true;
      needPfbInfo_ = 0;
      return false;
    }
    auto parser = std::make_unique<CType1Parser>(winfonts::NativePath(path.GetNarrow()).c_str(), nullptr);
    // A program the system could not read is no damaged one: asked again next time.
    if (parser->SystemError() != 0) return ProgramUnread("CFS_Type1::EnsureParser", 75);
    parserTried_ = true;
    if (parser->HasFace()) parser_ = std::move(parser);
  }
  return parser_ != nullptr;
}

bool CFS_Type1::ProgramUnread(const char* message, int index) {
  SetError(message, index, FS_ERR_READ);
  programUnread_ = true;
  return false;
}

int CFS_Type1::GetCharFontInfo(char16_t c, PfbBoundaryBox& box, PfbGlyphMetrics& metrics,
                               FS_TYPE1_GLYF_INFO& info, bool vertical) {
  info = FS_TYPE1_GLYF_INFO{};
  if (!EnsureParser()) return programUnread_ ? FS_ERR_READ : needPfbInfo_ ? FS_ERR_FAILED : 0;
  uint32_t glyph = 0;
  if (mapByCode_) {
    glyph = parser_->GetGlyphOfCode(c & 0xFF);
  } else {
    const char* name = GlyphNameOf(c);
    glyph = name ? parser_->GetNameIndex(name) : 0;
    if (glyph == 0) glyph = parser_->GetCharIndex(c);
    if (glyph == 0) return 0;
  }
  if (parser_->LoadGlyph(glyph, vertical) != 0) return FS_ERR_FAILED;
  parser_->GetFontBBox(box.xMin, box.yMin, box.xMax, box.yMax);
  parser_->GetGlyphMetrics(metrics);
  if (parser_->FillGlyfInfo(info) != 0) {
    FreeType1GlyfInfo(&info);
    return FS_ERR_FAILED;
  }
  return 0;
}

int CFS_Type1::GetGlyphCharacter(uint16_t glyph, char16_t* c) {
  constexpr const char* kMessage = "CFS_Type1::GetGlyphCharacter";
  if (!c) return SetError(kMessage, 47, FS_ERR_FAILED);
  char name[64] = {};
  if (!EnsureParser() || glyph == 0 || parser_->GetGlyphName(glyph, name) != 0 || !name[0] || !GlyphDrawable(name))
    return programUnread_ ? FS_ERR_READ : SetError(kMessage, 48, FS_ERR_MISSING_GLYPH);
  if (mapByCode_) {
    // Codes are the characters: the program's own code of the glyph.
    for (const auto& [code, g] : programByCode_) {
      if (g.name == name && code >= 0x1A && code <= 0xFF) {
        *c = static_cast<char16_t>(code);
        return 0;
      }
    }
    return SetError(kMessage, 48, FS_ERR_MISSING_GLYPH);
  }
  if (characterOfName_.empty()) {
    for (uint32_t u = 0x20; u <= 0xFFFF; ++u) {
      const char* n = GlyphNameOf(static_cast<char16_t>(u));
      if (n) characterOfName_.emplace(n, static_cast<char16_t>(u));
    }
  }
  auto it = characterOfName_.find(name);
  if (it != characterOfName_.end()) {
    *c = it->second;
    return 0;
  }
  // A name the table gives no character: what the name itself stands for.
  std::u16string text = GlyphNameText(name, symbolicNames_);
  if (text.size() != 1) return SetError(kMessage, 48, FS_ERR_MISSING_GLYPH);
  *c = text[0];
  return 0;
}

int CFS_Type1::GetGlyphName(uint16_t glyph, std::string* name) {
  constexpr const char* kMessage = "CFS_Type1::GetGlyphName";
  if (!name) return SetError(kMessage, 47, FS_ERR_FAILED);
  char buffer[64] = {};
  // Glyph 0 is the program's .notdef, which stands for no character.
  if (!EnsureParser() || glyph == 0 || glyph >= parser_->GetFaceGlyphCount() ||
      parser_->GetGlyphName(glyph, buffer) != 0 || !buffer[0])
    return programUnread_ ? FS_ERR_READ : SetError(kMessage, 48, FS_ERR_MISSING_GLYPH);
  buffer[sizeof buffer - 1] = 0;
  // A glyph readers cannot draw is missing, as one the face lacks.
  if (!GlyphDrawable(buffer)) return programUnread_ ? FS_ERR_READ : SetError(kMessage, 48, FS_ERR_MISSING_GLYPH);
  *name = buffer;
  return 0;
}

int CFS_Type1::ProgramGlyphCount() { return EnsureParser() ? parser_->GetFaceGlyphCount() : 0; }

bool CFS_Type1::NamedGlyphWidth(const std::string& name, int32_t* width) {
  auto known = programByName_.find(name);
  if (known != programByName_.end()) {
    *width = known->second.width;
    return true;
  }
  if (!EnsureParser()) return false;
  uint32_t glyph = parser_->GetNameIndex(name.c_str());
  PfbGlyphMetrics m{};
  if (glyph == 0 || parser_->LoadGlyph(glyph, false) != 0) return false;
  parser_->GetGlyphMetrics(m);
  *width = m.horiAdvance;
  return true;
}

int CFS_Type1::GetGlyphWidth(const uint16_t* glyphs, int count, int size, uint16_t* widths) {
  if (!glyphs || !widths || count < 0) return 0;
  for (int i = 0; i < count; ++i) {
    std::string name;
    int32_t width = 0;
    if (GetGlyphName(glyphs[i], &name) != 0 || !NamedGlyphWidth(name, &width))
      return programUnread_ ? FS_ERR_READ : SetError("CFS_Type1::GetGlyphWidth", 49, FS_ERR_MISSING_GLYPH);
    // Type 1 metrics count in thousandths of an em; size -n asks for an em of n units.
    double scaled = double(width) * std::abs(double(size)) / 1000;
    widths[i] = static_cast<uint16_t>(std::clamp(RoundAway(scaled), 0, 65535));
  }
  return 0;
}

const char* CFS_Type1::GlyphNameOf(char16_t c) const {
  if (glyphListMode_) {
    auto it = glyphList_.find(c);
    if (it != glyphList_.end()) return it->second.c_str();
  }
  return DatabaseGlyphName(c);
}

int CFS_Type1::PresetCode(char16_t c, uint8_t* code, uint8_t* group) {
  programUnread_ = false;
  std::pair<uint8_t, uint8_t> found;
  if (mapByCode_) {
    if (c < 0x1A || c > 0xFF) return -1;
    const ProgramGlyph* glyph = ProgramGlyphByCode(c);
    if (glyph && !GlyphDrawable(glyph->name)) return -1;
    found = {static_cast<uint8_t>(c), 0};
  } else {
    auto cached = codeAssignments_.find(c);
    if (cached == codeAssignments_.end()) return 0;
    found = cached->second;
  }
  *code = found.first;
  if (group) *group = found.second;
  return 1;
}

bool CFS_Type1::TakesOwnCode(uint8_t code, char16_t c, const std::string& name) {
  if (c == 0) return true;
  const std::u16string own = GlyphNameText(name, symbolicNames_);
  if (own.size() == 1) return own[0] == c;
  char16_t& first = ownCodeCharacters_[code];
  if (first == 0) first = c;
  return first == c;
}

bool CFS_Type1::GlyphDrawable(const std::string& name) {
  programUnread_ = false;
  if (!charstringsTried_) {
    const bool pfb = ProgramFileExists(pfbPath_);
    std::vector<uint8_t> file;
    Type1Program program;
    const bool present = pfb || ProgramFileExists(pfaPath_);
    const bool read = present && ReadProgramFile(pfb ? pfbPath_ : pfaPath_, file, kMaxProgramFile) == 0;
    // A program the system could not read says nothing of its glyphs: asked again next time.
    if (present && !read && LastFontFileFault().error != 0) return ProgramUnread("CFS_Type1::GlyphDrawable", 71);
    charstringsTried_ = true;
    if (read && SplitProgram(file, program) == 0) {
      DecryptType1(program.private_.data(), program.private_.size(), kEexecKey);
      auto charstrings = std::make_unique<Type1Charstrings>();
      if (charstrings->Load(std::move(program.private_)) == 0) charstrings_ = std::move(charstrings);
    }
  }
  if (!charstrings_) return true;
  const int entry = charstrings_->EntryOf(name);
  return entry >= 0 && charstrings_->Drawable(static_cast<std::size_t>(entry));
}

const ProgramGlyph* CFS_Type1::ProgramGlyphByCode(int code) const {
  auto it = programByCode_.find(code);
  return it != programByCode_.end() ? &it->second : nullptr;
}

int CFS_Type1::LoadGlyphList(const char* path) {
  std::vector<uint8_t> file;
  if (!path || ReadProgramFile(CFS_DualString(path), file, kMaxGlyphListFile) != 0) return 0;
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t end = pos;
    while (end < file.size() && file[end] != '\n') ++end;
    std::string line(reinterpret_cast<const char*>(file.data() + pos), end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 6 || line[0] == '#') continue;
    uint16_t value = 0;
    int digit = 0;
    for (int i = 0; i < 4; ++i) {
      char ch = line[static_cast<std::size_t>(i)];
      if (ch >= '0' && ch <= '9') digit = ch - '0';
      else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
      else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
      value = static_cast<uint16_t>(value << 4 | digit);
    }
    std::string name = line.substr(5, line.find(';', 5) == std::string::npos ? std::string::npos : line.find(';', 5) - 5);
    if (name.size() > 100) name.resize(100);
    glyphList_[value] = name;
  }
  return 0;
}

int CFS_Type1::LoadPfbInfo(const char* className) {
  const CFS_DualString& path = ProgramFileExists(pfbPath_) ? pfbPath_ : pfaPath_;
  if (!ProgramFileExists(path)) {
    needPfbInfo_ = 0;
    return 0;
  }
  CType1Parser parser(winfonts::NativePath(path.GetNarrow()).c_str(), nullptr);
  std::string message = std::string(className) + "::LoadPfbInfo";
  if (parser.SystemError() != 0) return SetError(message.c_str(), 75, FS_ERR_READ);
  if (!parser.HasFace()) return SetError(message.c_str(), 75, FS_ERR_TYPE1_PROGRAM_MISSING);
  int count = parser.GetFaceGlyphCount();
  if (count <= 0) return FS_ERR_READ;
  // Codes of the program's own encoding, by glyph name.
  std::vector<GlyphNameRecord> encoding(256);
  std::map<std::string, int32_t> codeOfName;
  if (parser.GetEncoding(encoding.data(), 256) == 0)
    for (const GlyphNameRecord& r : encoding)
      if (r.name[0] && !codeOfName.count(r.name)) codeOfName[r.name] = r.code;
  std::vector<UnicodeGlyphPair> unicode(static_cast<std::size_t>(count) * 2 + 16);
  std::map<int32_t, uint16_t> unicodeOfGlyph;
  if (parser.GetUnicodeMap(unicode.data(), static_cast<int>(unicode.size())) == 0)
    for (const UnicodeGlyphPair& p : unicode)
      if (p.glyph > 0 && p.unicode > 0 && p.unicode <= 0xFFFF && !unicodeOfGlyph.count(p.glyph))
        unicodeOfGlyph[p.glyph] = static_cast<uint16_t>(p.unicode);
  for (int g = 0; g < count; ++g) {
    ProgramGlyph glyph;
    char name[64] = {};
    if (parser.GetGlyphName(static_cast<uint32_t>(g), name) != 0 || !name[0]) continue;
    glyph.name = name;
    PfbGlyphMetrics m{};
    if (parser.LoadGlyph(static_cast<uint32_t>(g), false) == 0) parser.GetGlyphMetrics(m);
    glyph.width = m.horiAdvance;
    auto code = codeOfName.find(glyph.name);
    glyph.code = code != codeOfName.end() ? code->second : -1;
    if (glyph.code >= 0 && !programByCode_.count(glyph.code)) programByCode_[glyph.code] = glyph;
    programByName_.emplace(glyph.name, glyph);
    int32_t key = -1;
    if (mapByCode_) {
      key = glyph.code;
    } else if (glyphListMode_) {
      for (const auto& [value, listed] : glyphList_)
        if (listed == glyph.name) {
          key = value;
          break;
        }
    } else {
      auto u = unicodeOfGlyph.find(g);
      if (u != unicodeOfGlyph.end()) key = u->second;
    }
    if (key > 0 && key <= 0xFFFF) programByUnicode_.emplace(static_cast<uint16_t>(key), glyph);
  }
  if (mapByCode_ || glyphListMode_) return 0;
  for (bool encoded : {true, false})
    for (const auto& [name, glyph] : programByName_) {
      // A variant (a name with a suffix) never stands in for its base character.
      if ((glyph.code >= 0) != encoded || name.find('.') != std::string::npos) continue;
      std::u16string text = GlyphNameText(name, symbolicNames_);
      if (text.size() == 1) programByCharacter_.emplace(text[0], name);
    }
  return 0;
}

}  // namespace zuf
