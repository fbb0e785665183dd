// CFS_Truetype: construction, copying, the table loaders and the face description
// (GetInfo for the folder scan, GetFontInfo for the master object, GetFontName).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "fontwell/gsub.h"
#include "programs/outline/ctype1_parser.h"
#include "programs/truetype/truetype_font.h"

namespace zuf {

namespace {

constexpr uint16_t kFsTypeRestricted = 0x0002;
constexpr uint32_t kCjkCodePages = 0x003E0000;
constexpr uint32_t kThaiRangeBit = 1u << 24;
constexpr uint32_t kThaiLanguageBit = 1u << 22;

int WeightOf(uint16_t weightClass) {
  if (weightClass >= 1 && weightClass <= 9) return weightClass * 100;
  if (weightClass < 100) return 100;
  return weightClass;
}

}  // namespace

// Code-page bits implied by the languages of the name table.
void DeriveCodePages(Os2Table& os2, uint32_t languageMask) {
  if (os2.version != 0 && !(os2.ulCodePageRange[0] == 0 && os2.ulCodePageRange[1] != 0)) return;
  uint32_t& cp = os2.ulCodePageRange[0];
  if (languageMask & (1u << 13)) cp |= 1u << 17;  // Japanese
  if (languageMask & (1u << 2)) cp |= 1u << 20;   // Traditional Chinese
  if (languageMask & (1u << 26)) cp |= 1u << 18;  // Simplified Chinese
  if (languageMask & (1u << 14)) cp |= 0x00280000;  // Korean
  cp |= 1u;
}

namespace {

// Characters that show a face serves a code page: any of the ranges of its bit.
struct CodePageRange {
  int bit;
  char16_t first, last;
};
constexpr CodePageRange kCodePageRanges[] = {
    {0, u'A', u'Z'},         {0, u'a', u'z'},                                        // Latin 1
    {1, 0x010C, 0x010D},     {1, 0x0141, 0x0142}, {1, 0x0150, 0x0151}, {1, 0x0158, 0x0159},
    {1, 0x0170, 0x0171},                                                              // Latin 2
    {2, 0x0410, 0x044F},                                                              // Cyrillic
    {3, 0x0391, 0x03C9},                                                              // Greek
    {4, 0x011E, 0x011F},     {4, 0x0130, 0x0131}, {4, 0x015E, 0x015F},              // Turkish
    {5, 0x05D0, 0x05EA},                                                              // Hebrew
    {6, 0x0621, 0x064A},                                                              // Arabic
    {7, 0x0100, 0x0101},     {7, 0x0112, 0x0113}, {7, 0x0116, 0x0117}, {7, 0x012A, 0x012B},
    {7, 0x012E, 0x012F},     {7, 0x016A, 0x016B}, {7, 0x0172, 0x0173},              // Baltic
    {8, 0x01A0, 0x01B0},     {8, 0x1EA0, 0x1EF9},                                   // Vietnamese
    {16, 0x0E01, 0x0E5B},                                                             // Thai
};
constexpr int kSymbolCodePage = 31;

}  // namespace

void DeriveCodePagesFromCmap(Os2Table& os2, const CmapSubtable& cmap, bool symbol) {
  uint32_t* cp = os2.ulCodePageRange;
  if (cp[0] != 0 || cp[1] != 0) return;
  if (symbol) cp[0] |= 1u << kSymbolCodePage;
  for (const CodePageRange& r : kCodePageRanges) {
    if (cp[0] & (1u << r.bit)) continue;
    for (uint32_t c = r.first; c <= r.last; ++c) {
      uint16_t glyph = 0;
      if (CmapGlyphIndex(cmap, symbol, c, glyph) == 0 && glyph != 0) {
        cp[0] |= 1u << r.bit;
        break;
      }
    }
  }
  // A face whose characters name no code page is still listed, as a Western one.
  if (cp[0] == 0) cp[0] = 1u;
}

CFS_Truetype::CFS_Truetype() : tables_(std::make_shared<TrueTypeTables>()) {
  file_.SetByteMode(true);
}

CFS_Truetype::CFS_Truetype(const CFS_Truetype& other)
    : CFS_BaseFont(other),
      tables_(other.tables_),
      faceOffset_(other.faceOffset_),
      symbol_(other.symbol_),
      vertical_(other.vertical_),
      languageMask_(other.languageMask_),
      eudc_(other.eudc_),
      familyName_(other.familyName_),
      requestedName_(other.requestedName_),
      filePath_(other.filePath_) {
  file_.SetByteMode(true);
}

CFS_Truetype::~CFS_Truetype() = default;

std::unique_ptr<CFS_BaseFont> CFS_Truetype::Clone() const {
  return std::unique_ptr<CFS_BaseFont>(new CFS_Truetype(*this));
}

int CFS_Truetype::AllocTables() {
  tables_ = std::make_shared<TrueTypeTables>();
  return 0;
}

int CFS_Truetype::OpenFontFile(const char* path) {
  file_.Open(path, "rb");
  filePath_ = CFS_DualString(path);
  return 0;
}

void CFS_Truetype::CloseFontFile() {
  try {
    file_.Close();
  } catch (FS_ERROR) {
    // Nothing was written; a failing close of a read-only file changes nothing.
  }
}

int CFS_Truetype::LoadOS2Table() {
  const TableEntry* e = tables_->directory.Find("OS/2");
  if (!e) return SetError("CFS_Truetype::LoadOS2Table", 6, FS_ERR_BAD_FONT);
  ReadOs2Table(file_, e->offset, tables_->os2);
  return 0;
}

int CFS_Truetype::LoadHeadTable() {
  const TableEntry* e = tables_->directory.Find("head");
  if (!e) return SetError("CFS_Truetype::LoadHeadTable", 7, FS_ERR_BAD_FONT);
  ReadHeadTable(file_, e->offset, tables_->head);
  return 0;
}

int CFS_Truetype::LoadHheaTable() {
  const TableEntry* e = tables_->directory.Find("hhea");
  if (!e) return SetError("CFS_Truetype::LoadHheaTable", 8, FS_ERR_BAD_FONT);
  ReadHheaTable(file_, e->offset, tables_->hhea);
  return 0;
}

int CFS_Truetype::LoadPostTable() {
  const TableEntry* e = tables_->directory.Find("post");
  if (!e) return SetError("CFS_Truetype::LoadPostTable", 9, FS_ERR_BAD_FONT);
  ReadPostTable(file_, e->offset, tables_->post);
  return 0;
}

int CFS_Truetype::LoadHmtxTable() {
  const TableEntry* e = tables_->directory.Find("hmtx");
  if (!e) return SetError("CFS_Truetype::LoadHmtxTable", 10, FS_ERR_BAD_FONT);
  HmtxTable& h = tables_->hmtx;
  h.cellHeight = uint32_t(tables_->os2.usWinAscent) + tables_->os2.usWinDescent;
  try {
    ReadHmtxTable(file_, e->offset, tables_->hhea.numberOfHMetrics, h);
  } catch (const std::bad_alloc&) {
    return MemoryFault();
  }
  // A table whose every advance is 0 (zeroed by damage) would put every glyph of a line on
  // one spot: the face has no advance widths, as one whose table holds none.
  if (std::all_of(h.advances.begin(), h.advances.end(), [](int32_t a) { return a == 0; })) h.advances.clear();
  return 0;
}

// The vertical origin is an addition: a table that cannot be read leaves the face its
// typographic ascender.
void CFS_Truetype::LoadVorgTable() {
  const TableEntry* e = tables_->directory.Find("VORG");
  if (!e || e->length < 8) return;
  try {
    file_.Seek(int64_t(e->offset) + 4);  // after the version
    tables_->vorgOrigin = file_.ReadS16();
  } catch (FS_ERROR) {
    tables_->vorgOrigin = 0;
  }
}

int CFS_Truetype::LoadMaxpTable() {
  const TableEntry* e = tables_->directory.Find("maxp");
  if (!e) return SetError("CFS_Truetype::LoadMaxpTable", 11, FS_ERR_BAD_FONT);
  ReadMaxpTable(file_, e->offset, tables_->maxp);
  return 0;
}

int CFS_Truetype::LoadMortTable() {
  const TableEntry* e = tables_->directory.Find("mort");
  if (!e) return 0;
  if (ReadMortTable(file_, *e, tables_->mort) != 0) return SetError("CFS_Truetype::LoadMortTable", 12, FS_ERR_FAILED);
  vertical_ = true;
  return 0;
}

int CFS_Truetype::LoadCMapTable() {
  const TableEntry* e = tables_->directory.Find("cmap");
  if (!e) return SetError("CFS_Truetype::LoadCMapTable", 13, FS_ERR_BAD_FONT);
  try {
    if (ReadCmapSubtable(file_, *e, tables_->cmap) != 0)
      return SetError("CFS_Truetype::LoadCMapTable", 14, FS_ERR_BAD_FONT);
  } catch (const std::bad_alloc&) {
    return MemoryFault();
  }
  // Variation sequences are an addition: a face whose list cannot be read shows each
  // character with its own glyph. Memory running out is no damaged list: the face fails.
  try {
    ReadVariationSequences(file_, *e, tables_->variations);
  } catch (FS_ERROR) {
    tables_->variations = VariationSequences{};
  } catch (const std::bad_alloc&) {
    tables_->variations = VariationSequences{};
    return MemoryFault();
  }
  return 0;
}

int CFS_Truetype::LoadEudcCMap(std::shared_ptr<const CmapSubtable>& out) {
  const char* kMessage = "CFS_Truetype::LoadEudcCMap";
  try {
    if (!tables_) AllocTables();
    if (tables_->directory.entries.empty() && ReadTableDirectory(file_, faceOffset_, tables_->directory) != 0)
      return SetError(kMessage, 13, FS_ERR_BAD_FONT);
    const TableEntry* e = tables_->directory.Find("cmap");
    if (!e) return SetError(kMessage, 13, FS_ERR_BAD_FONT);
    auto cmap = std::make_shared<CmapSubtable>();
    if (ReadCmapSubtable(file_, *e, *cmap) != 0) return SetError(kMessage, 14, FS_ERR_BAD_FONT);
    out = std::move(cmap);
    return 0;
  } catch (FS_ERROR code) {
    return SetError(kMessage, 13, code);
  } catch (const std::bad_alloc&) {
    return MemoryFault();
  }
}

int CFS_Truetype::GetFontName(FS_FACEINFO* info) {
  if (tables_->os2.ulUnicodeRange[0] & kThaiRangeBit) languageMask_ |= kThaiLanguageBit;
  const TableEntry* e = tables_->directory.Find("name");
  if (!e) return SetError("CFS_Truetype::GetFontName", 5, FS_ERR_BAD_FONT);
  NameRecords names;
  ReadNameTable(file_, *e, names);
  if (names.symbol) symbol_ = true;
  languageMask_ |= names.languageMask;
  DeriveCodePages(tables_->os2, languageMask_);
  info->languageMask = 0;
  // A variable face is listed under its family: the name of its default instance (name
  // id 1, "Geologica Thin") carries that instance's style, the typographic family
  // ("Geologica") does not. The instance's name stays a second name of the family.
  if (tables_->directory.Find("fvar") && !names.typographicFamily.empty() && !names.family.empty() &&
      names.typographicFamily != names.family) {
    info->instanceFamilyName = CFS_DualString(std::u16string_view(names.family));
    names.family = names.typographicFamily;
  }
  if (!names.family.empty()) info->familyName = CFS_DualString(std::u16string_view(names.family));
  if (!names.fullName.empty()) info->fullName = CFS_DualString(std::u16string_view(names.fullName));
  if (!names.postScriptName.empty())
    info->postScriptName = CFS_DualString(std::u16string_view(names.postScriptName));
  if (!names.localFamily.empty()) {
    info->localFamilyName = CFS_DualString(std::u16string_view(names.localFamily));
    info->languageMask = languageMask_;
  }
  return 0;
}

void CFS_Truetype::FillStyle(FS_FACEINFO* info) const {
  const Os2Table& os2 = tables_->os2;
  if (os2.fsSelection & 1) info->italic = 1;
  info->weight = WeightOf(os2.usWeightClass);
  // The record's flag is for a subset: a face that may be embedded only whole is not.
  bool embeddable = FS_EmbeddingOf(os2.fsType) == FS_Embedding::kSubset;
  // CFF outlines cannot go through the glyf subsetter of this class.
  if (tables_->isCff && !ServesCffOutlines()) embeddable = false;
  info->embeddable = embeddable ? 1 : 0;
}

int CFS_Truetype::GetInfo(FS_FACEINFO* info) {
  const char* kMessage = "CFS_Truetype::GetInfo";
  try {
    if (!tables_) AllocTables();
    if (ReadTableDirectory(file_, faceOffset_, tables_->directory, &tables_->isCff) != 0)
      return SetError(kMessage, 4, FS_ERR_BAD_FONT);
    const bool hasOs2 = tables_->directory.Find("OS/2") != nullptr;
    if (hasOs2) {
      if (int rc = LoadOS2Table()) return rc;
    }
    if (int rc = GetFontName(info)) return rc;
    familyName_ = info->familyName;
    if (int rc = LoadHeadTable()) return rc;
    if (!hasOs2) {
      if (int rc = LoadHheaTable()) return rc;
      FillMissingOs2();
    }
    const Os2Table& os2 = tables_->os2;
    uint16_t unitsPerEm = tables_->head.unitsPerEm;
    if (unitsPerEm == 0) return SetError(kMessage, 150, FS_ERR_BAD_FONT);
    // A face whose cmap serves no Unicode text could never be created: it is not listed.
    if (int rc = LoadCMapTable()) return rc;
    DeriveCodePagesFromCmap(tables_->os2, tables_->cmap, symbol_);
    FillStyle(info);
    info->cjk = (os2.ulCodePageRange[0] & kCjkCodePages) ? 1 : 0;
    info->thai = (os2.ulUnicodeRange[0] & kThaiRangeBit) ? 1 : 0;
    // 1/32 em: value x 2304 / (unitsPerEm x 72), rounded half away from zero.
    int32_t den = int32_t(unitsPerEm) * 72;
    info->ascent = static_cast<int>(std::lround(double(int32_t(os2.usWinAscent) * 2304) / den));
    info->descent = static_cast<int>(std::lround(double(int32_t(os2.usWinDescent) * 2304) / den));
    info->height = info->ascent + info->descent;
    info->metricsValid = 1;
    for (int i = 0; i < 4; ++i) info->unicodeRange[i] = os2.ulUnicodeRange[i];
    for (int i = 0; i < 2; ++i) info->codePageRange[i] = os2.ulCodePageRange[i];
    return 0;
  } catch (FS_ERROR code) {
    return SetError(kMessage, 66, code);
  } catch (const std::bad_alloc&) {
    return SetError(kMessage, 66, MemoryFault());
  }
}

int CFS_Truetype::GetFontInfo(FS_FACEINFO* info) {
  const char* kMessage = "CFS_Truetype::GetFontInfo";
  try {
    if (!tables_) AllocTables();
    if (int rc = ReadTableDirectory(file_, faceOffset_, tables_->directory, &tables_->isCff))
      return rc;
    if (int rc = LoadFaceTables(info, true)) return rc;
    if (info->fontType == FS_RECORD_OPENTYPE_CFF) {
      if (int rc = LoadTopDict()) return rc;
    }
    FillStyle(info);
    return 0;
  } catch (FS_ERROR code) {
    return SetError(kMessage, 72, code);
  } catch (const std::bad_alloc&) {
    return SetError(kMessage, 72, MemoryFault());
  }
}

void CFS_Truetype::FillMissingOs2() {
  Os2Table& os2 = tables_->os2;
  const HeadTable& head = tables_->head;
  const HheaTable& hhea = tables_->hhea;
  os2.usWinAscent = static_cast<uint16_t>(std::clamp<int32_t>(hhea.ascender, 0, 0xFFFF));
  os2.usWinDescent = static_cast<uint16_t>(std::clamp<int32_t>(std::abs(hhea.descender), 0, 0xFFFF));
  os2.usWeightClass = (head.macStyle & 1) ? 700 : 400;
  if (head.macStyle & 2) os2.fsSelection |= 1;
  // The outline metrics' first character is usFirstCharIndex - 2: the codes 0 to 255.
  os2.usFirstCharIndex = 2;
  os2.usLastCharIndex = 255;
}

int CFS_Truetype::LoadFaceTables(FS_FACEINFO* info, bool os2Defaults) {
  const bool hasOs2 = tables_->directory.Find("OS/2") != nullptr;
  if (hasOs2) {
    if (int rc = LoadOS2Table()) return rc;
  }
  if (int rc = GetFontName(info)) return rc;
  familyName_ = info->familyName;
  if (int rc = LoadHeadTable()) return rc;
  if (int rc = LoadMaxpTable()) return rc;
  if (int rc = LoadHheaTable()) return rc;
  if (!hasOs2 && os2Defaults) FillMissingOs2();
  if (int rc = LoadPostTable()) return rc;
  if (const TableEntry* gsub = tables_->directory.Find("GSUB")) {
    tables_->gsubOffset = gsub->offset;
    tables_->gsubLength = gsub->length;
  }
  if (int rc = LoadMortTable()) return rc;
  if (int rc = LoadCMapTable()) return rc;
  DeriveCodePagesFromCmap(tables_->os2, tables_->cmap, symbol_);
  if (int rc = LoadHmtxTable()) return rc;
  LoadVorgTable();
  if (!hasOs2 && os2Defaults) {
    // The average width the table would give: the mean advance.
    const std::vector<int32_t>& advances = tables_->hmtx.advances;
    int64_t sum = 0;
    for (int32_t a : advances) sum += a;
    if (!advances.empty())
      tables_->os2.xAvgCharWidth =
          static_cast<uint16_t>(std::clamp<int64_t>(sum / static_cast<int64_t>(advances.size()), 0, 0xFFFF));
  }
  return 0;
}

int CFS_Truetype::LoadTopDict() { return 0; }

int CFS_Truetype::GetUnitsPerEm() { return tables_ ? tables_->head.unitsPerEm : 0; }

int CFS_Truetype::GetGlyphCount() { return tables_ ? tables_->maxp.numGlyphs : 0; }

int CFS_Truetype::GetDesignMetrics(FS_DESIGN_METRICS* out) {
  if (!tables_ || tables_->head.unitsPerEm == 0)
    return SetError("CFS_Truetype::GetDesignMetrics", 155, FS_ERR_BAD_FONT);
  const HeadTable& head = tables_->head;
  const Os2Table& os2 = tables_->os2;
  *out = FS_DESIGN_METRICS{};
  out->unitsPerEm = head.unitsPerEm;
  out->italicAngle = tables_->post.italicAngle / 65536.0;
  // The heights arrived with OS/2 version 2; older tables leave them unknown.
  if (os2.version >= 2) {
    out->capHeight = os2.sCapHeight;
    out->xHeight = os2.sxHeight;
  }
  out->xMin = head.xMin;
  out->yMin = head.yMin;
  out->xMax = head.xMax;
  out->yMax = head.yMax;
  out->verticalOrigin = tables_->vorgOrigin != 0 ? tables_->vorgOrigin : std::max<int32_t>(os2.sTypoAscender, 0);
  return 0;
}

int CFS_Truetype::GetTrueTypeFontSignature(FS_FONTSIGNATURE* out) {
  const Os2Table& os2 = tables_->os2;
  for (int i = 0; i < 4; ++i) out->unicodeRange[i] = os2.ulUnicodeRange[i];
  for (int i = 0; i < 2; ++i) out->codePageRange[i] = os2.ulCodePageRange[i];
  return 0;
}

int CFS_Truetype::QueryEmbedStatus(uint16_t& embeddingBits) {
  embeddingBits = tables_->os2.fsType;
  // A CFF face reached through this class cannot be subset here: report it restricted.
  if (tables_->isCff && !ServesCffOutlines()) embeddingBits = kFsTypeRestricted;
  return -2;
}

int CFS_Truetype::GlyphDrawing() {
  const TableDirectory& tables = tables_->directory;
  // A face of bitmap strikes alone may carry an empty glyf table beside them, as
  // OpenType bitmap (.otb) faces do.
  const TableEntry* glyf = tables.Find("glyf");
  const bool strikes = tables.Find("EBLC") || tables.Find("bloc") || tables.Find("CBLC") || tables.Find("sbix");
  if (!tables_->isCff && (!glyf || !tables.Find("loca") || (glyf->length == 0 && strikes))) return FS_GLYPHS_BITMAPS;
  for (const char* colour : {"COLR", "SVG ", "sbix", "CBDT"})
    if (tables.Find(colour)) return FS_GLYPHS_COLOUR;
  return FS_GLYPHS_OUTLINED;
}

}  // namespace zuf
