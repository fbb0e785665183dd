/*
 * Keeps the database's lookups: a glyph-name map built from a static table, per-folder
 * configuration, families found by name or alias, and EUDC settings. AddStyle turns a face record
 * into a style of a family and, for Type 1 faces, applies the options of the folder that
 * `currentFolder` selects. FindFontStyle and EnumFontFamilies find families the same way, by
 * family name first and then by alias. The EUDC setters only keep paths of files that exist, and
 * IsEudcChar falls back to the Private Use Area when no range was configured.
 */
#include "database/font_database.h"

#include "database/font_style.h"
#include "programs/type1/type1_font.h"

namespace zuf {

CFS_FontDatabase::CFS_FontDatabase(const CFS_DualString& path) : configPath(path) {}

CFS_FontDatabase::~CFS_FontDatabase() = default;

// The walk stops at the entry whose unicode value is 0xFFFF, which is not stored; the map holds
// pointers into the table.
void CFS_FontDatabase::BuildGlyphNameMap() {
  // A value the list names several times keeps the name that comes last in order.
  for (const GlyphNameEntry* e = kGlyphNameTable; e->unicode != 0xFFFF; ++e) glyphNames[e->unicode] = e;
}

// Null for a value that the table does not name.
const char* CFS_FontDatabase::GlyphNameFor(uint16_t unicode) const {
  auto it = glyphNames.find(unicode);
  return it != glyphNames.end() ? it->second->name : nullptr;
}

// Null when there is no database, as well as when the value has no glyph name.
const char* DatabaseGlyphName(uint16_t unicode) {
  const CFS_FontDatabase* db = FontDatabase();
  return db ? db->GlyphNameFor(unicode) : nullptr;
}

// Null when `currentFolder` is negative or past the last folder.
CFS_FontFolderConfig* CFS_FontDatabase::CurrentFolderConfig() const {
  if (currentFolder < 0 || static_cast<size_t>(currentFolder) >= folders.size()) return nullptr;
  return folders[static_cast<size_t>(currentFolder)].get();
}

// Returns false and adds nothing when the family's CheckVariant answers true. Otherwise the face
// becomes a new style, stored under the face's key weight and key italic.
bool CFS_FontDatabase::AddStyle(CFS_FontFamily& family, const FS_FACEINFO& face) {
  if (family.CheckVariant(face, *this)) return false;
  auto style = std::make_unique<CFS_FontStyle>();
  style->SetFromFaceInfo(face);
  // Type 1 AFM and PFM faces look up the current folder's options by their file path; other kinds
  // take no folder options.
  if (CFS_FontFolderConfig* folder = folders.empty() ? nullptr : CurrentFolderConfig()) {
    if (face.fontType == FS_RECORD_TYPE1_AFM) {
      int32_t flags = 0;
      CFS_DualString glyphList = folder->FindAfmOptions(face.filePath, &flags);
      style->SetGlyphList(glyphList, static_cast<uint8_t>(flags));
    } else if (face.fontType == FS_RECORD_TYPE1_PFM) {
      if (folder->IsPfmSkipName(face.filePath)) style->SetSkipGlyphNameMapping();
      CFS_DualString glyphList;
      if (folder->FindPfmGlyphList(face.filePath, glyphList)) style->SetPfmGlyphList(glyphList);
    }
  }
  family.AddVariant(std::move(style), face.keyWeight, face.keyItalic, 0);
  return true;
}

CFS_FontFamily* CFS_FontDatabase::FindFamily(const CFS_DualString& name) const {
  auto it = families.find(name);
  if (it != families.end()) return it->second;
  auto alias = aliases.find(name);
  return alias != aliases.end() ? alias->second : nullptr;
}

CFS_FontStyle* CFS_FontDatabase::FindFontStyle(const CFS_DualString& name, int32_t weight, bool italic,
                                               CFS_DualString names[4], int32_t* result) {
  CFS_FontFamily* family = FindFamily(name);
  // A name found only among `cff2Families` gets its own code instead of the plain not-found code.
  if (!family) {
    errorCode = cff2Families.count(name) ? FS_ERR_CFF2_OUTLINES : FS_ERR_BAD_FONT;  // 8: family not found
    return nullptr;
  }
  CFS_FontStyle* style = family->SelectVariant(weight, italic, result);
  if (!style) {
    errorCode = FS_ERR_NO_MATCHING_FACE;
    return nullptr;
  }
  style->GetNames(names[0], names[1], names[2], names[3]);
  return style;
}

// Returns 0 whether or not any callback ran, and 18 only when a named family is not found. An
// empty or null name walks every family until an EnumCharsets call answers true. The walk of a
// family stops at its first null variant.
int32_t CFS_FontDatabase::EnumFontFamilies(const char16_t* name, FS_ENUMFONTFAMPROC proc, intptr_t lParam) {
  auto walk = [&](CFS_FontFamily& family) {
    // Without a callback there is no one to tell: the family is only looked up.
    if (!proc) return false;
    for (int i = 0; i < family.VariantCount(); ++i) {
      CFS_FontStyle* style = family.GetVariant(i);
      if (!style) return false;
      if (style->EnumCharsets(proc, lParam)) return true;
    }
    return false;
  };
  if (!name || !*name) {
    for (auto& entry : families)
      if (walk(*entry.second)) return 0;
    return 0;
  }
  CFS_FontFamily* family = FindFamily(CFS_DualString(name));
  if (!family) return 18;
  walk(*family);
  return 0;
}

// Adds one entry per charset of each style; a family's walk stops at its first null variant. The
// result is true in every case.
bool CFS_FontDatabase::BuildLocalFontList(FontList& list) {
  for (auto& entry : families) {
    CFS_FontFamily& family = *entry.second;
    for (int i = 0; i < family.VariantCount(); ++i) {
      CFS_FontStyle* style = family.GetVariant(i);
      if (!style) break;
      for (size_t c = 0; c < style->charsets.size(); ++c) {
        list.emplace_back();
        style->FillEnumRecords(list.back().first, list.back().second, static_cast<int>(c));
      }
    }
  }
  return true;
}

// ---- EUDC ----

void CFS_FontDatabase::SetSystemDefaultEudcFont(const CFS_DualString& path) {
  // A path to a file that does not exist is dropped without a fault, and the previous default is
  // kept.
  if (FileExists(path)) systemDefaultEudcFont = path;
}

void CFS_FontDatabase::AddEudcMapEntry(const CFS_DualString& family, const CFS_DualString& path) {
  if (FileExists(path)) eudcMap.emplace(family, path);
}

void CFS_FontDatabase::AddEudcRange(const CFS_DualString& start, const CFS_DualString& end) {
  AddEudcRangeValues(start.ToInt(), end.ToInt());
}

void CFS_FontDatabase::AddEudcRangeValues(int32_t start, int32_t end) { eudcRanges.emplace_back(start, end); }

void CFS_FontDatabase::SetFamilyEudcFont(const CFS_DualString& family, const FS_FACEINFO& face,
                                         std::shared_ptr<const CmapSubtable> cmap) {
  if (CFS_FontFamily* f = FindFamily(family)) f->SetEudcFont(face, std::move(cmap));
}

bool CFS_FontDatabase::IsEudcChar(char16_t c) const {
  // With no configured range, only the Private Use Area U+E000 to U+F8FF counts. Otherwise the
  // configured ranges are inclusive: with the range 0xE000–0xE0FF, 0xE0FF is EUDC and 0xE100 is
  // not.
  if (eudcRanges.empty()) return c >= 0xE000 && c <= 0xF8FF;
  for (const auto& [start, end] : eudcRanges)
    if (c >= start && c <= end) return true;
  return false;
}

bool CFS_FontDatabase::GetFamilyEudcFont(const CFS_DualString& family, EudcFont& out) {
  CFS_FontFamily* f = FindFamily(family);
  return f && f->GetEudcFont(out);
}

const EudcFont* CFS_FontDatabase::GetSystemEudcFont() {
  // Null while no system EUDC family has been set.
  return systemEudc.family.IsEmpty() ? nullptr : &systemEudc;
}

}  // namespace zuf
