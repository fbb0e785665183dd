/*
 * Answers lookups on one font folder's configuration. Names from the configuration are joined to
 * the folder path and compared with a given path without regard to case, and glyph-list answers
 * also require the listed file to exist. Excluded file names are stored upper-cased so that
 * IsExcluded ignores case, and aliases are read one at a time at aliasCursor.
 */
#include "database/font_folder_config.h"

#include "winfonts.h"

namespace zuf {

bool FileExists(const CFS_DualString& path) {
  // An empty path gives false without asking the file system.
  return !path.IsEmpty() && winfonts::FileExists(path.GetNarrow());
}

void CFS_FontFolderConfig::AddAfmGlyphList(const GlyphListKey& key, bool) { afmGlyphLists.insert(key); }
void CFS_FontFolderConfig::AddPfmGlyphList(const GlyphListKey& key, bool) { pfmGlyphLists.insert(key); }
void CFS_FontFolderConfig::AddAfmSkipName(const CFS_DualString& name, bool) { afmSkipNames.insert(name); }
void CFS_FontFolderConfig::AddPfmSkipName(const CFS_DualString& name, bool) { pfmSkipNames.insert(name); }

void CFS_FontFolderConfig::AddExcludedFile(const CFS_DualString& name) {
  excludedFiles.insert(name.ToUpperCopy());
}

bool CFS_FontFolderConfig::IsExcluded(const CFS_DualString& fileName) const {
  return excludedFiles.count(fileName.ToUpperCopy()) != 0;
}

CFS_DualString CFS_FontFolderConfig::MakePath(const CFS_DualString& name) const {
  return folderPath + name;
}

CFS_DualString CFS_FontFolderConfig::FindAfmOptions(const CFS_DualString& path, int32_t* flags) const {
  int32_t value = 0;
  for (const CFS_DualString& name : afmSkipNames)
    if (MakePath(name).EqualsNoCase(path)) value |= 16;
  CFS_DualString glyphList;
  for (const GlyphListKey& key : afmGlyphLists) {
    // Only the first entry whose AFM path matches decides. The loop stops there even when its
    // glyph-list file is missing, which leaves flag 1 unset and the returned path empty.
    if (!MakePath(key.afmName).EqualsNoCase(path)) continue;
    CFS_DualString candidate = MakePath(key.glyphListFile);
    if (FileExists(candidate)) {
      value |= 1;
      glyphList = candidate;
    }
    break;
  }
  if (flags) *flags = value;
  return glyphList;
}

bool CFS_FontFolderConfig::IsPfmSkipName(const CFS_DualString& path) const {
  for (const CFS_DualString& name : pfmSkipNames)
    if (MakePath(name).EqualsNoCase(path)) return true;
  return false;
}

bool CFS_FontFolderConfig::FindPfmGlyphList(const CFS_DualString& path, CFS_DualString& out) const {
  for (const GlyphListKey& key : pfmGlyphLists) {
    if (!MakePath(key.pfmName).EqualsNoCase(path)) continue;
    CFS_DualString candidate = MakePath(key.glyphListFile);
    // A matching entry whose file is missing ends the search with false; later entries are not
    // tried.
    if (!FileExists(candidate)) return false;
    out = candidate;
    return true;
  }
  return false;
}

int CFS_FontFolderConfig::GetAlias(FontAliasRecord& out) const {
  // The cursor is not advanced here.
  if (aliasCursor < 0 || static_cast<size_t>(aliasCursor) >= aliases.size()) return 1;
  out = aliases[static_cast<size_t>(aliasCursor)];
  return 0;
}

}  // namespace zuf
