// CFS_DFont: one 'sfnt' resource of a resource-fork file as a TrueType face.
#include "programs/dfont/dfont_font.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "programs/dfont/mac_names.h"
#include "programs/outline/ctype1_parser.h"

namespace zuf {

namespace {

// Bits 17 through 21 of the first code-page word. ParseCodeRange sets bits only inside this span
// for scripts 1, 2, 3 and 25, so any one of those cmap records makes GetInfo report the face as
// CJK.
constexpr uint32_t kCjkCodePages = 0x003E0000;
// This is the same bit that ParseCodeRange sets for script 21. GetInfo reads it as the Thai flag,
// and GetFontName turns it into kThaiLanguageBit.
constexpr uint32_t kThaiRangeBit = 1u << 24;
constexpr uint32_t kThaiLanguageBit = 1u << 22;
// The licence of a face without OS/2 table: editable embedding.
constexpr uint16_t kEditableEmbedding = 0x0008;

// 1/32 em, rounded half away from zero.
int ToThirtySecondEm(int32_t value, uint16_t unitsPerEm) {
  // 2304 / 72 is 32, so this computes value * 32 / unitsPerEm. An ascender of 1638 in a 2048-unit
  // em gives 25.59, which rounds to 26. The caller keeps unitsPerEm nonzero.
  return static_cast<int>(std::lround(double(value) * 2304 / (double(unitsPerEm) * 72)));
}

}  // namespace

CFS_DFont::CFS_DFont() = default;
CFS_DFont::CFS_DFont(const CFS_DFont& other)
    : CFS_Truetype(other), map_(other.map_), hasOs2_(other.hasOs2_), meanAdvance_(other.meanAdvance_) {}
CFS_DFont::~CFS_DFont() = default;

std::unique_ptr<CFS_BaseFont> CFS_DFont::Clone() const {
  return std::unique_ptr<CFS_BaseFont>(new CFS_DFont(*this));
}

int CFS_DFont::ReadResourceMap() {
  try {
    // The map is read into a fresh object and stored only on success, so a failed read leaves any
    // earlier map_ in place. Thrown reader failures and allocation failures both come back as
    // error codes.
    auto map = std::make_shared<ResourceMap>();
    if (int rc = zuf::ReadResourceMap(file_, *map)) return SetError("CFS_DFont::ReadResourceMap", 3, rc);
    map_ = std::move(map);
    return 0;
  } catch (FS_ERROR code) {
    return SetError("CFS_DFont::ReadResourceMap", 3, code);
  } catch (const std::bad_alloc&) {
    return SetError("CFS_DFont::ReadResourceMap", 3, MemoryFault());
  }
}

std::unique_ptr<CType1Parser> CFS_DFont::OpenOutlineParser() {
  const char* path = filePath_.GetNarrow();
  // The resource's four-byte length word comes just before faceOffset_, so an offset under 4
  // cannot have one.
  if (!path || faceOffset_ < 4) return nullptr;
  CFS_FontFile f;
  f.SetByteMode(true);
  // If the open fails and records no fault, as for a file that no longer exists, there is no
  // parser. Any other open failure is thrown.
  if (!f.Open(path)) {
    if (LastFontFileFault().error != 0) throw FS_ERR_READ;
    return nullptr;
  }
  try {
    // The resource's length word stands right before its data.
    f.Seek(faceOffset_ - 4);
    uint32_t length = f.ReadU32();
    // A zero length, or data that runs past the end of the file, yields no parser instead of a
    // short read.
    if (length == 0 || uint64_t(faceOffset_) + length > static_cast<uint64_t>(f.Length())) return nullptr;
    std::vector<uint8_t> sfnt(length);
    f.ReadBytes(sfnt.data(), 1, length);
    return std::make_unique<CType1Parser>(std::move(sfnt));
  } catch (FS_ERROR) {
    // A read that ended with a recorded system fault is rethrown. Running out of bytes records no
    // fault, so that case just yields no parser.
    if (LastFontFileFault().error != 0) throw;
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool CFS_DFont::ReadRebasedDirectory() {
  if (ReadTableDirectory(file_, faceOffset_, tables_->directory, &tables_->isCff) != 0) return false;
  // A resource's table offsets count from its font data.
  uint64_t fileSize = static_cast<uint64_t>(file_.Length());
  for (TableEntry& e : tables_->directory.entries) {
    // Each offset is checked in 64 bits before it is rebased, so the sum cannot wrap. With
    // faceOffset_ 260, an entry at 12 becomes file offset 272.
    if (uint64_t(e.offset) + faceOffset_ > fileSize) return false;
    e.offset += faceOffset_;
  }
  hasOs2_ = tables_->directory.Find("OS/2") != nullptr;
  // CFF-flavoured data is refused. hasOs2_ has already been set either way.
  return !tables_->isCff;
}

void CFS_DFont::FillMacStyle(FS_FACEINFO* info) const {
  // The licence is the face's own when it has an OS/2 table (as for TrueType faces);
  // without one the face allows editable embedding.
  if (hasOs2_) FillStyle(info);
  else info->embeddable = 1;
  const HeadTable& head = tables_->head;
  uint16_t weightClass = tables_->os2.usWeightClass;
  // Italic comes from macStyle bit 1. For the weight, usWeightClass 0 falls back to macStyle bit 0
  // (700 or 400); values 1 to 9 are scaled by 100 (5 gives 500); 10 to 99 clamp to 100; larger
  // values stand as they are.
  info->italic = (head.macStyle & 2) ? 1 : 0;
  if (weightClass == 0)
    info->weight = (head.macStyle & 1) ? 700 : 400;
  else if (weightClass <= 9)
    info->weight = weightClass * 100;
  else
    info->weight = weightClass < 100 ? 100 : weightClass;
}

int CFS_DFont::GetFontName(FS_FACEINFO* info) {
  // The mask is rebuilt on each call from the OS/2 Thai range bit and the language bits of the
  // Macintosh name records. DeriveCodePages then receives the combined mask.
  languageMask_ = 0;
  info->languageMask = 0;
  if (tables_->os2.ulUnicodeRange[0] & kThaiRangeBit) languageMask_ |= kThaiLanguageBit;
  const TableEntry* e = tables_->directory.Find("name");
  if (!e) return SetError("CFS_DFont::GetFontName", 5, FS_ERR_BAD_FONT);
  NameRecords names;
  ReadMacNameTable(file_, *e, names);
  languageMask_ |= names.languageMask;
  DeriveCodePages(tables_->os2, languageMask_);
  if (!names.family.empty()) info->familyName = CFS_DualString(std::u16string_view(names.family));
  if (!names.fullName.empty()) info->fullName = CFS_DualString(std::u16string_view(names.fullName));
  if (!names.postScriptName.empty())
    info->postScriptName = CFS_DualString(std::u16string_view(names.postScriptName));
  if (!names.localFamily.empty()) info->localFamilyName = CFS_DualString(std::u16string_view(names.localFamily));
  return 0;
}

int CFS_DFont::ParseCodeRange() {
  const TableEntry* e = tables_->directory.Find("cmap");
  if (!e) return SetError("CFS_DFont::ParseCodeRange", 813, FS_ERR_BAD_FONT);
  Os2Table& os2 = tables_->os2;
  // This skips the cmap version word to reach the record count. Each 8-byte record holds platform,
  // encoding and a subtable offset; the offset is read only to step past it.
  file_.Seek(int64_t(e->offset) + 2);
  uint16_t count = file_.ReadU16();
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t platform = file_.ReadU16();
    uint16_t script = file_.ReadU16();
    file_.ReadU32();
    // Only Macintosh-platform records count. Their bits are ORed into the range words already
    // loaded, so nothing set from the OS/2 table is cleared.
    if (platform != 1) continue;
    switch (script) {
      case 1: os2.ulCodePageRange[0] |= 1u << 17; break;
      case 2: os2.ulCodePageRange[0] |= 1u << 20; break;
      case 3: os2.ulCodePageRange[0] |= (1u << 19) | (1u << 21); break;
      case 4: os2.ulUnicodeRange[0] |= 1u << 13; os2.ulCodePageRange[0] |= 1u << 6; break;
      case 5: os2.ulUnicodeRange[0] |= 1u << 11; os2.ulCodePageRange[0] |= 1u << 5; break;
      case 21: os2.ulUnicodeRange[0] |= 1u << 24; os2.ulCodePageRange[0] |= 1u << 16; break;
      case 25: os2.ulCodePageRange[0] |= 1u << 18; break;
      default: break;
    }
  }
  return 0;
}

int CFS_DFont::FillTextMetrics(FS_FACEINFO* info) {
  uint16_t unitsPerEm = tables_->head.unitsPerEm;
  if (unitsPerEm == 0) return SetError("CFS_DFont::FillTextMetrics", 150, FS_ERR_BAD_FONT);
  const HheaTable& hhea = tables_->hhea;
  info->ascent = ToThirtySecondEm(hhea.ascender, unitsPerEm);
  // The descender is negative, so its magnitude is used. With ascender 1900, descender -500 and
  // 2048 units, ascent is 30, descent is 8 and height is 38.
  info->descent = ToThirtySecondEm(std::abs(hhea.descender), unitsPerEm);
  info->height = info->ascent + info->descent;
  info->metricsValid = 1;
  for (int i = 0; i < 4; ++i) info->unicodeRange[i] = tables_->os2.ulUnicodeRange[i];
  for (int i = 0; i < 2; ++i) info->codePageRange[i] = tables_->os2.ulCodePageRange[i];
  return 0;
}

int CFS_DFont::GetInfo(FS_FACEINFO* info) {
  const char* kMessage = "CFS_DFont::GetInfo";
  try {
    // Tables are allocated on first use. The order matters: the directory is rebased before any
    // table is loaded, head is loaded before FillMacStyle reads macStyle, and ParseCodeRange runs
    // before the CJK and Thai flags are taken from the range words.
    if (!tables_) AllocTables();
    if (!ReadRebasedDirectory()) return SetError(kMessage, 4, FS_ERR_BAD_FONT);
    if (hasOs2_) {
      if (int rc = LoadOS2Table()) return rc;
    }
    if (int rc = GetFontName(info)) return rc;
    familyName_ = info->familyName;
    if (int rc = LoadHeadTable()) return rc;
    if (int rc = LoadHheaTable()) return rc;
    if (int rc = ParseCodeRange()) return rc;
    FillMacStyle(info);
    const Os2Table& os2 = tables_->os2;
    info->cjk = (os2.ulCodePageRange[0] & kCjkCodePages) ? 1 : 0;
    info->thai = (os2.ulUnicodeRange[0] & kThaiRangeBit) ? 1 : 0;
    return FillTextMetrics(info);
  } catch (FS_ERROR code) {
    return SetError(kMessage, 66, code);
  } catch (const std::bad_alloc&) {
    return SetError(kMessage, 66, MemoryFault());
  }
}

int CFS_DFont::GetFontInfo(FS_FACEINFO* info) {
  const char* kMessage = "CFS_DFont::GetFontInfo";
  try {
    if (!tables_) AllocTables();
    if (!ReadRebasedDirectory()) return FS_ERR_FAILED;
    if (!hasOs2_) tables_->os2.fsType = kEditableEmbedding;
    if (int rc = LoadFaceTables(info, false)) return rc;
    tables_->hmtx.cellHeight = uint32_t(tables_->hhea.ascender) + uint32_t(std::abs(tables_->hhea.descender));
    const std::vector<int32_t>& advances = tables_->hmtx.advances;
    int64_t sum = 0;
    for (int32_t a : advances) sum += a;
    // The sum is kept in 64 bits so that many wide advances cannot overflow. The mean truncates,
    // so 500, 600 and 701 give 600; an empty table gives 0.
    meanAdvance_ = advances.empty() ? 0 : static_cast<int32_t>(sum / static_cast<int64_t>(advances.size()));
    FillMacStyle(info);
    return 0;
  } catch (FS_ERROR code) {
    return SetError(kMessage, 672, code);
  } catch (const std::bad_alloc&) {
    return SetError(kMessage, 672, MemoryFault());
  }
}

int CFS_DFont::GetOutlineTextMetrics(FS_OUTLINETEXTMETRIC* out, int size) {
  const HheaTable& hhea = tables_->hhea;
  // tables_ is used without a check, so GetInfo or GetFontInfo must have allocated and loaded it
  // first. meanAdvance_ stays 0 until GetFontInfo has run.
  OutlineMetricsSource source{double(hhea.ascender) + std::abs(hhea.descender), double(hhea.ascender),
                              double(meanAdvance_), 0, 255};
  return FillOutlineTextMetrics(out, size, source, "CFS_DFont::GetOutlineTextMetrics");
}

int CFS_DFont::LoadCMapTable() {
  const TableEntry* e = tables_->directory.Find("cmap");
  if (!e) return SetError("CFS_DFont::LoadCMapTable", 713, FS_ERR_BAD_FONT);
  try {
    // An allocation failure records ENOMEM and returns FS_ERR_READ without calling SetError.
    // Reader failures thrown as FS_ERROR are not caught here and reach the caller.
    if (ReadCmapSubtable(file_, *e, tables_->cmap, 0) != 0)
      return SetError("CFS_DFont::LoadCMapTable", 714, FS_ERR_BAD_FONT);
  } catch (const std::bad_alloc&) {
    return MemoryFault();
  }
  return 0;
}

}  // namespace zuf
