// CFS_FontDatabase: the process-wide font database. It maps family and alias names to
// families, keeps the folder settings of the configuration file, the end-user-defined
// character (EUDC) settings and fonts, the glyph-name table of the Type 1 classes, and
// one error code with its message for the whole process.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/face_cache.h"
#include "database/font_family.h"
#include "database/font_folder_config.h"
#include "database/glyph_names.h"
#include "fontwell.h"
#include "programs/font_file.h"
#include "programs/truetype/truetype_font.h"

namespace zuf {

using FontList = std::vector<std::pair<FS_NEWTEXTMETRICEX, FS_LOGFONT>>;

// File classification: type 2 TrueType, 17 OpenType CFF, 5 Type 1; subtypes 1
// collection, 2 AFM, 3 PFM, 4 resource fork.
struct FontFileClass {
  int type = 0;
  int subtype = 0;
  bool known = false;
};
FontFileClass ClassifyFontFile(const CFS_DualString& path);

class CFS_FontDatabase : public EudcSource {
 public:
  explicit CFS_FontDatabase(const CFS_DualString& configPath);
  ~CFS_FontDatabase() override;
  CFS_FontDatabase(const CFS_FontDatabase&) = delete;
  CFS_FontDatabase& operator=(const CFS_FontDatabase&) = delete;

  void SetBuilding() { building = 1; }
  void SetMessage(const CFS_DualString& text) { message = text; }
  CFS_DualString GetMessage() const { return message; }
  void BuildGlyphNameMap();
  // The glyph name the list gives a Unicode value; null when it names none.
  const char* GlyphNameFor(uint16_t unicode) const;

  // ---- families ----
  bool AddStyle(CFS_FontFamily& family, const FS_FACEINFO& face);
  // The family under a name or an alias; null when neither knows it.
  CFS_FontFamily* FindFamily(const CFS_DualString& name) const;
  CFS_FontStyle* FindFontStyle(const CFS_DualString& name, int32_t weight, bool italic,
                               CFS_DualString names[4], int32_t* result);
  int32_t EnumFontFamilies(const char16_t* name, FS_ENUMFONTFAMPROC proc, intptr_t lParam);
  bool BuildLocalFontList(FontList& list);

  // ---- EUDC ----
  void SetSystemDefaultEudcFont(const CFS_DualString& path);
  void AddEudcMapEntry(const CFS_DualString& family, const CFS_DualString& path);
  void AddEudcRange(const CFS_DualString& start, const CFS_DualString& end);
  void AddEudcRangeValues(int32_t start, int32_t end);
  void SetFamilyEudcFont(const CFS_DualString& family, const FS_FACEINFO& face,
                         std::shared_ptr<const CmapSubtable> cmap);
  bool IsEudcChar(char16_t c) const override;
  bool GetFamilyEudcFont(const CFS_DualString& family, EudcFont& out) override;
  const EudcFont* GetSystemEudcFont() override;

  // ---- configuration file ----
  // 0 when the document was read; 1 when an error ended it (errorCode and message set).
  int ReadFontConfig();

  // ---- discovery ----
  // Lets the registering code take the faces of unchanged files from `cache` and keep
  // those it reads; null (the default) reads every file.
  void UseFaceCache(std::unique_ptr<CFS_FaceCache> cache);
  // Writes what the cache learnt and lets it go.
  void SaveFaceCache();
  int ScanSystemFontFolder();
  int ScanConfiguredFolders(CFS_DualString& lastFolder);
  int ScanFontFolder(const CFS_DualString& folder);
  void ScanPattern(const CFS_DualString& folder, const char* pattern);
  void ScanAliasEntries(const CFS_DualString& folder);
  int RegisterFontFile(const CFS_DualString& folder, const CFS_DualString& fileName, bool acceptUnknown);
  void ScanRegistryFonts();
  void ReadEudcCodeRange();
  void ReadSystemEudcFontSetting(const CFS_DualString& folder);
  void ReadEudcFontSettings(const CFS_DualString& folder);
  void RegisterEudcFonts();

  uint8_t building = 1;
  std::map<uint16_t, const GlyphNameEntry*> glyphNames;
  std::map<CFS_DualString, CFS_FontFamily*, DualStringLess> families;
  std::map<CFS_DualString, CFS_FontFamily*, DualStringLess> aliases;
  std::vector<std::unique_ptr<CFS_FontFolderConfig>> folders;
  CFS_DualString configPath;
  FontFileClass classified;
  int32_t currentFolder = 0;
  uint8_t noFontFileFound = 1;
  // Families whose faces were not listed for their CFF2 outlines, and the first such file.
  std::set<CFS_DualString, DualStringLess> cff2Families;
  CFS_DualString cff2File;
  int32_t errorCode = 0;
  uint8_t aliasPass = 0, scanAfm = 1, useRegistryLists = 1, useEudc = 1;
  int32_t registeringFamilyEudc = 0, registeringSystemEudc = 0;
  std::vector<CFS_DualString> eudcFontFiles;
  CFS_DualString systemDefaultEudcFont;
  EudcFont systemEudc;
  std::vector<std::pair<int32_t, int32_t>> eudcRanges;
  std::map<CFS_DualString, CFS_DualString, DualStringLess> eudcMap;
  CFS_DualString currentEudcFamily;
  CFS_DualString message;
  uint8_t configRead = 0;
  // The file (the configuration file or a font file) the system failed to open or read
  // while the database was built, and why; error 0 when none. Such a build fails for the
  // call that met it alone: the next call builds again.
  FontFileFault unreadFile;

 private:
  CFS_FontFamily* NewFamily(const FS_FACEINFO& face, bool enterInFamilies);
  CFS_FontFolderConfig* CurrentFolderConfig() const;
  // The steps every registering routine runs once a face is described.
  void AddFaceToFamily(CFS_FontFamily& family, FS_FACEINFO& face);
  void RegisterFace(FS_FACEINFO& face);
  int RegisterAliasFace(const CFS_DualString& fileName, FS_FACEINFO& face, int faceNumber);
  void RegisterTrueTypeFile(const CFS_DualString& folder, const CFS_DualString& fileName, bool collection);
  // The TrueType file's faces while an EUDC font is registered, which needs each face's
  // font object for its character map.
  void RegisterEudcTrueTypeFile(const CFS_DualString& path, const CFS_DualString& fileName, bool collection);
  // `font` is needed only while an EUDC font is registered; null otherwise.
  void RegisterSfntFace(CFS_Truetype* font, FS_FACEINFO& face);
  // The steps after an sfnt-side face has described itself (symbol flag, family
  // fallback, alias pass or registration); false when the file's registration stops.
  bool FinishSfntFace(CFS_Truetype* font, bool symbol, FS_FACEINFO& face, const CFS_DualString& fileName,
                      int faceNumber, bool manyFaces);
  void RegisterOpenTypeFile(const CFS_DualString& folder, const CFS_DualString& fileName);
  // The faces of the TrueType file or collection (`openType` false) or OpenType CFF
  // file at `native`, from the cache when it knows the file unchanged.
  const std::vector<DescribedFace>& DescribedFaces(const std::string& native, bool openType, bool collection,
                                                   std::vector<DescribedFace>& storage);
  // A Type 1 face through its AFM (pfm false) or PFM metrics file.
  void RegisterType1File(const CFS_DualString& folder, const CFS_DualString& fileName, bool pfm);
  void RegisterDFontFile(const CFS_DualString& folder, const CFS_DualString& fileName);
  bool InEudcMode() const;
  void MakeUniqueEudcName(FS_FACEINFO& face);
  void AddEudcFontFile(const CFS_DualString& path);

  std::vector<std::unique_ptr<CFS_FontFamily>> ownedFamilies_;
  std::unique_ptr<CFS_FaceCache> faceCache_;
};

// The scan's rule for a font file it could not read: a fault of the system rather than of
// the file (an I/O error, descriptors or memory run out) stops the scan, thrown as the
// fault for RegisterFontFile to keep in `unreadFile`; any other failure leaves the file
// skipped, as a damaged or refused one is.
void StopScanOnSystemFault(const FontFileFault& fault);

// The process-wide database; null until the first initialisation.
CFS_FontDatabase* FontDatabase();

}  // namespace zuf
