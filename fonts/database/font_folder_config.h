// CFS_FontFolderConfig: what the configuration file says about one font folder: its
// path, glyph-list files and skipped glyph-name mappings of its Type 1 metrics files,
// excluded font files and alias names for faces.
#pragma once
#include <cstdint>
#include <set>
#include <vector>

#include "fontwell/dual_string.h"

namespace zuf {

// Order of the string tables: an empty string first, then by UTF-16 code units.
struct DualStringLess {
  bool operator()(const CFS_DualString& a, const CFS_DualString& b) const {
    return a.view() < b.view();
  }
};

struct GlyphListKey {
  CFS_DualString glyphListFile;
  CFS_DualString afmName;
  CFS_DualString pfmName;
};

// Keys are ordered by the AFM name, then the PFM name; the glyph-list file takes no part.
struct GlyphListKeyLess {
  bool operator()(const GlyphListKey& a, const GlyphListKey& b) const {
    if (a.afmName.view() != b.afmName.view()) return a.afmName.view() < b.afmName.view();
    return a.pfmName.view() < b.pfmName.view();
  }
};

struct FontAliasRecord {
  CFS_DualString fontFile;    // lower-cased
  CFS_DualString familyName;
  int32_t weight = -1;        // 100..900, -1 when not given
  CFS_DualString italic;      // "true", "false" or empty
  int32_t entry = 1;          // face number in the file, from 1
};

class CFS_FontFolderConfig {
 public:
  // `derived` tells that the reader formed the name itself; it does not change which
  // entry stays (the first one for a name).
  void AddAfmGlyphList(const GlyphListKey& key, bool derived);
  void AddPfmGlyphList(const GlyphListKey& key, bool derived);
  void AddAfmSkipName(const CFS_DualString& name, bool derived);
  void AddPfmSkipName(const CFS_DualString& name, bool derived);
  void AddExcludedFile(const CFS_DualString& name);
  bool IsExcluded(const CFS_DualString& fileName) const;
  CFS_DualString MakePath(const CFS_DualString& name) const;
  // Flags: 16 when the file skips the glyph-name mapping, 1 when it has an existing
  // glyph-list file, whose path is returned (empty otherwise).
  CFS_DualString FindAfmOptions(const CFS_DualString& path, int32_t* flags) const;
  bool IsPfmSkipName(const CFS_DualString& path) const;
  bool FindPfmGlyphList(const CFS_DualString& path, CFS_DualString& out) const;
  void AddAlias(const FontAliasRecord& alias) { aliases.push_back(alias); }
  // 0 and the entry at aliasCursor; 1 when the cursor is past the last entry.
  int GetAlias(FontAliasRecord& out) const;

  CFS_DualString folderPath;  // always ends in a backslash
  std::set<GlyphListKey, GlyphListKeyLess> afmGlyphLists;
  std::set<GlyphListKey, GlyphListKeyLess> pfmGlyphLists;
  std::set<CFS_DualString, DualStringLess> afmSkipNames;
  std::set<CFS_DualString, DualStringLess> pfmSkipNames;
  std::set<CFS_DualString, DualStringLess> excludedFiles;  // upper-cased
  std::vector<FontAliasRecord> aliases;
  int32_t aliasCursor = 0;
};

// True when a file exists at the path (which may use '\' or '/').
bool FileExists(const CFS_DualString& path);

}  // namespace zuf
