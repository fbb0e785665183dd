// Discovery: the folder scans, the classification of font files by name, the
// registration of each file's faces, the alias pass, the system font list and the
// end-user-defined character (EUDC) fonts.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "database/font_database.h"
#include "database/text_helpers.h"
#include "programs/font_file.h"
#include "programs/cff/ps_outline_font.h"
#include "programs/dfont/dfont_font.h"
#include "programs/font_utils.h"
#include "programs/truetype/truetype_font.h"
#include "winfonts.h"

namespace zuf {

namespace {

struct Classification {
  const char16_t* text;
  int type;
  int subtype;
};

// The first text of the table found in the lower-cased path (after its first
// character, anywhere) decides.
constexpr Classification kFileClasses[] = {
    {u".ttf", FS_RECORD_TRUETYPE, 0}, {u".ttc", FS_RECORD_TRUETYPE, 1},
    {u".tte", FS_RECORD_TRUETYPE, 0}, {u".ttg", FS_RECORD_TRUETYPE, 0},
    {u".otf", FS_RECORD_OPENTYPE_CFF, 0}, {u".afm", 5, 2},
    {u".pfm", 5, 3},                  {u".dfon", FS_RECORD_TRUETYPE, 4},
    {u".otb", FS_RECORD_TRUETYPE, 0},
};

// OpenType bitmap faces (.otb) are listed too, so that a request for one is told that
// it has no outlines, not that no such face is installed.
constexpr const char* kFolderPatterns[] = {"*.ttc", "*.ttf", "*.otf", "*.otb", "*.dfon", "*.dfont"};
constexpr int kMaxCollectionFaces = 20;

// Faults of the system rather than of the file: while one lasts a font file cannot be told
// from one without faces, so the scan stops rather than list fewer faces than are
// installed. A file refused for what it is (another user's, a folder, not this user's to
// read) is skipped, as a damaged one is, so that no such file can stop the fonts of all.
constexpr int kSystemFaults[] = {EIO, EMFILE, ENFILE, ENOMEM, ENOBUFS, EINTR, EAGAIN, ESTALE, ETIMEDOUT};

// After the font reader failed: its fault decides whether the scan goes on.
void StopOnReaderFault() { StopScanOnSystemFault(LastFontFileFault()); }

// After a font object's operation failed: the fault it recorded decides.
void StopOnRecordedFault(const CFS_BaseFont& font) {
  StopScanOnSystemFault({font.GetSystemError(), font.GetSystemErrorPath()});
}

// True when the face at `offset` of the file starts with the signature 'OTTO'.
bool IsCffFace(const std::string& path, uint32_t offset) {
  try {
    CFS_FontFile file(path.c_str());
    if (!file.IsOpen()) throw FS_ERR_READ;
    file.SetByteMode(true);
    file.Seek(offset);
    return file.ReadU32() == 0x4F54544Fu;
  } catch (FS_ERROR) {
    StopOnReaderFault();
    return false;
  }
}

// True when the sfnt at `offset` holds a "CFF2" table: outlines the font objects do not
// read.
bool HasCff2Table(const std::string& path, uint32_t offset) {
  try {
    CFS_FontFile file(path.c_str());
    if (!file.IsOpen()) throw FS_ERR_READ;
    file.SetByteMode(true);
    file.Seek(offset + 4);
    const uint16_t tables = file.ReadU16();
    for (uint32_t i = 0; i < tables; ++i) {
      file.Seek(offset + 12 + 16 * i);
      if (file.ReadU32() == 0x43464632u) return true;
    }
  } catch (FS_ERROR) {
    StopOnReaderFault();
  }
  return false;
}

// Notes the family of a face that could not be read because its outlines are CFF2.
void NoteCff2Face(const std::string& native, uint32_t offset, const FS_FACEINFO& face,
                  std::vector<CFS_DualString>* cff2Families) {
  const CFS_DualString& family = face.familyName.IsEmpty() ? face.localFamilyName : face.familyName;
  if (cff2Families && !family.IsEmpty() && HasCff2Table(native, offset)) cff2Families->push_back(family);
}

// The face offsets of a TrueType file (one, at 0) or collection; none when the
// collection's header cannot be read or lists more faces than a collection may hold.
std::vector<uint32_t> FaceOffsets(const std::string& native, bool collection) {
  if (!collection) return {0};
  try {
    CFS_FontFile file(native.c_str());
    if (!file.IsOpen()) throw FS_ERR_READ;
    file.SetByteMode(true);
    file.Seek(8);
    uint32_t count = file.ReadU32();
    if (count > static_cast<uint32_t>(kMaxCollectionFaces)) return {};
    std::vector<uint32_t> offsets(count, 0);
    for (uint32_t& offset : offsets) offset = file.ReadU32();
    return offsets;
  } catch (FS_ERROR) {
    StopOnReaderFault();
    return {};
  }
}

// Opens the face at `offset` and lets its font object describe it into `face`; the
// object stays open for the caller. Non-zero when the face cannot be read.
int OpenSfntFace(const std::string& native, uint32_t offset, std::unique_ptr<CFS_Truetype>& font, FS_FACEINFO& face) {
  // A face with CFF outlines ('OTTO'), whatever the file's name, is served by the
  // OpenType CFF class.
  bool cff = IsCffFace(native, offset);
  font = cff ? std::make_unique<CFS_PsOutline>() : std::make_unique<CFS_Truetype>();
  face = FS_FACEINFO();
  face.fontType = cff ? FS_RECORD_OPENTYPE_CFF : FS_RECORD_TRUETYPE;
  face.faceLocator = static_cast<int>(offset);
  int rc;
  try {
    font->AllocTables();
    font->OpenFontFile(native.c_str());
    font->SetFaceOffset(offset);
    rc = font->GetInfo(&face);
  } catch (...) {
    StopOnReaderFault();
    return FS_ERR_READ;
  }
  if (rc != 0) StopOnRecordedFault(*font);
  return rc;
}

// The faces of a TrueType file or collection, up to the first that cannot be read; the
// family of a face not read for its CFF2 outlines goes to `cff2Families`.
std::vector<DescribedFace> DescribeTrueTypeFile(const std::string& native, bool collection,
                                                std::vector<CFS_DualString>* cff2Families) {
  std::vector<DescribedFace> faces;
  for (uint32_t offset : FaceOffsets(native, collection)) {
    std::unique_ptr<CFS_Truetype> font;
    DescribedFace described;
    if (OpenSfntFace(native, offset, font, described.face) != 0) {
      NoteCff2Face(native, offset, described.face, cff2Families);
      break;
    }
    described.symbol = font->IsSymbol();
    font->CloseFontFile();
    faces.push_back(std::move(described));
  }
  return faces;
}

// The one face of an OpenType CFF file; none when it cannot be read.
std::vector<DescribedFace> DescribeOpenTypeFile(const std::string& native, std::vector<CFS_DualString>* cff2Families) {
  // An .otf file with TrueType outlines is the TrueType face it holds.
  if (!IsCffFace(native, 0)) return DescribeTrueTypeFile(native, false, cff2Families);
  CFS_PsOutline font;
  DescribedFace described;
  described.face.fontType = FS_RECORD_OPENTYPE_CFF;
  described.face.faceLocator = 0;
  int rc;
  try {
    font.InitTables();
    font.OpenFontFile(native.c_str());
    rc = font.GetInfo(&described.face);
  } catch (...) {
    StopOnReaderFault();
    rc = FS_ERR_READ;
  }
  font.CloseFontFile();
  if (rc != 0) {
    StopOnRecordedFault(font);
    NoteCff2Face(native, 0, described.face, cff2Families);
    return {};
  }
  described.symbol = font.IsSymbol();
  return {std::move(described)};
}

bool HasSeparatorAfterFirst(std::string_view path) {
  return path.size() > 1 && path.find_first_of("\\/", 1) != std::string_view::npos;
}

// Folder (drive and directory) and file name of a path.
std::pair<CFS_DualString, CFS_DualString> SplitFolderAndName(const CFS_DualString& path) {
  SplitPath parts = SplitFilePath(path.GetNarrow() ? path.GetNarrow() : "");
  return {CFS_DualString((parts.drive + parts.directory).c_str()),
          CFS_DualString((parts.name + parts.extension).c_str())};
}

// The folder followed by a file name, with a separator between them when needed.
CFS_DualString InFolder(const CFS_DualString& folder, const std::string& name) {
  CFS_DualString path = folder;
  std::u16string_view f = folder.view();
  if (!f.empty() && f.back() != u'\\' && f.back() != u'/') path += CFS_DualString(u'\\');
  return path + CFS_DualString(name.c_str());
}

}  // namespace

void StopScanOnSystemFault(const FontFileFault& fault) {
  if (std::find(std::begin(kSystemFaults), std::end(kSystemFaults), fault.error) != std::end(kSystemFaults))
    throw fault;
}

FontFileClass ClassifyFontFile(const CFS_DualString& path) {
  std::u16string lower = LowerAscii(path.view());
  for (const Classification& c : kFileClasses)
    if (lower.size() > 1 && lower.find(c.text, 1) != std::u16string::npos) return {c.type, c.subtype, true};
  return {FS_RECORD_TRUETYPE, 0, false};
}

// ---- scans ----

int CFS_FontDatabase::ScanSystemFontFolder() {
  scanAfm = 0;
  std::string folder;
  if (!winfonts::GetFontsFolder(folder)) return 1;
  return ScanFontFolder(CFS_DualString(folder.c_str()));
}

int CFS_FontDatabase::ScanConfiguredFolders(CFS_DualString& lastFolder) {
  for (int pass = 1; pass <= 2; ++pass) {
    aliasPass = pass == 1;
    for (size_t i = 0; i < folders.size(); ++i) {
      currentFolder = static_cast<int32_t>(i);
      lastFolder = folders[i]->folderPath;
      ScanFontFolder(lastFolder);
    }
  }
  aliasPass = 0;
  return 0;
}

int CFS_FontDatabase::ScanFontFolder(const CFS_DualString& folder) {
  if (aliasPass) {
    ScanAliasEntries(folder);
    return 0;
  }
  for (const char* pattern : kFolderPatterns) ScanPattern(folder, pattern);
  if (scanAfm) ScanPattern(folder, "*.afm");
  ScanPattern(folder, "*.pfm");
  if (useRegistryLists) ScanRegistryFonts();
  if (useEudc) {
    if (useRegistryLists) {
      ReadEudcCodeRange();
      ReadSystemEudcFontSetting(folder);
      ReadEudcFontSettings(folder);
    }
    RegisterEudcFonts();
  }
  return 0;
}

void CFS_FontDatabase::ScanPattern(const CFS_DualString& folder, const char* pattern) {
  std::vector<std::string> names = winfonts::FindFiles(folder.GetNarrow() ? folder.GetNarrow() : "", pattern);
  if (!names.empty()) noFontFileFound = 0;
  for (const std::string& name : names) {
    CFS_DualString fileName(name.c_str());
    CFS_FontFolderConfig* config = folders.empty() ? nullptr : CurrentFolderConfig();
    if (config && config->IsExcluded(fileName)) continue;
    RegisterFontFile(folder, fileName, false);
  }
}

void CFS_FontDatabase::ScanAliasEntries(const CFS_DualString& folder) {
  CFS_FontFolderConfig* config = CurrentFolderConfig();
  if (!config) return;
  for (size_t i = 0; i < config->aliases.size(); ++i) {
    config->aliasCursor = static_cast<int32_t>(i);
    // The entry's name is lower-cased; find the file in any letter case, as Windows does.
    std::vector<std::string> found =
        winfonts::FindFiles(folder.GetNarrow() ? folder.GetNarrow() : "", config->aliases[i].fontFile.GetNarrow());
    if (!found.empty()) RegisterFontFile(folder, CFS_DualString(found.front().c_str()), false);
  }
}

int CFS_FontDatabase::RegisterFontFile(const CFS_DualString& folder, const CFS_DualString& fileName,
                                       bool acceptUnknown) {
  classified = ClassifyFontFile(folder + fileName);
  if (!classified.known) {
    if (!acceptUnknown) return -1;
    classified = {FS_RECORD_TRUETYPE, 0, true};
  }
  // A scan the system stopped reads no further file.
  if (unreadFile.error != 0) return 0;
  try {
    switch (classified.type) {
      case FS_RECORD_TRUETYPE:
        if (classified.subtype == 4) RegisterDFontFile(folder, fileName);
        else RegisterTrueTypeFile(folder, fileName, classified.subtype == 1);
        break;
      case FS_RECORD_OPENTYPE_CFF:
        RegisterOpenTypeFile(folder, fileName);
        break;
      default:
        if (classified.subtype == 2 || classified.subtype == 3)
          RegisterType1File(folder, fileName, classified.subtype == 3);
        break;
    }
  } catch (const FontFileFault& fault) {
    unreadFile = fault;
  }
  return 0;
}

// ---- faces ----

CFS_FontFamily* CFS_FontDatabase::NewFamily(const FS_FACEINFO& face, bool enterInFamilies) {
  ownedFamilies_.push_back(std::make_unique<CFS_FontFamily>());
  CFS_FontFamily* family = ownedFamilies_.back().get();
  if (enterInFamilies) families.emplace(face.familyName, family);
  family->SetFromFaceInfo(face);
  return family;
}

void CFS_FontDatabase::AddFaceToFamily(CFS_FontFamily& family, FS_FACEINFO& face) {
  face.keyWeight = face.weight;
  face.keyItalic = face.italic;
  if (!AddStyle(family, face)) return;
  if (!face.localFamilyName.IsEmpty()) aliases[face.localFamilyName] = &family;
  // The engine names a variable face by its default instance, as Windows lists it.
  if (!face.instanceFamilyName.IsEmpty() && !families.count(face.instanceFamilyName))
    aliases.emplace(face.instanceFamilyName, &family);
}

void CFS_FontDatabase::RegisterFace(FS_FACEINFO& face) {
  auto it = families.find(face.familyName);
  if (it == families.end()) {
    AddFaceToFamily(*NewFamily(face, true), face);
    return;
  }
  CFS_FontFamily& family = *it->second;
  if (!family.HasSameType(face)) return;
  if (!family.HasSameCjk(face)) errorCode = FS_ERR_FAMILY_CJK_CONFLICT;
  AddFaceToFamily(family, face);
}

int CFS_FontDatabase::RegisterAliasFace(const CFS_DualString&, FS_FACEINFO& face, int faceNumber) {
  CFS_FontFolderConfig* config = CurrentFolderConfig();
  FontAliasRecord entry;
  if (!config || config->GetAlias(entry) != 0) return 1;
  if (entry.entry != faceNumber) return 0;
  face.keyItalic = entry.italic.IsEmpty() ? face.italic : (entry.italic.EqualsNoCaseWide(u"true") ? 1 : 0);
  face.keyWeight = entry.weight < 0 ? face.weight : entry.weight;
  face.alias = 1;
  CFS_FontFamily* family;
  auto it = families.find(entry.familyName);
  if (it != families.end()) {
    family = it->second;
    if (!family->HasSameCjk(face)) errorCode = FS_ERR_FAMILY_CJK_CONFLICT;
  } else {
    ownedFamilies_.push_back(std::make_unique<CFS_FontFamily>());
    family = ownedFamilies_.back().get();
    families.emplace(entry.familyName, family);
    family->SetFromFaceInfo(face);
  }
  AddStyle(*family, face);
  return 0;
}

bool CFS_FontDatabase::InEudcMode() const {
  return (registeringSystemEudc && systemEudc.family.IsEmpty()) || registeringFamilyEudc;
}

void CFS_FontDatabase::AddEudcFontFile(const CFS_DualString& path) {
  if (std::find(eudcFontFiles.begin(), eudcFontFiles.end(), path) == eudcFontFiles.end())
    eudcFontFiles.push_back(path);
}

void CFS_FontDatabase::MakeUniqueEudcName(FS_FACEINFO& face) {
  AddEudcFontFile(face.filePath);
  CFS_DualString family = face.familyName, postScript = face.postScriptName;
  for (int n = 1; families.count(family) != 0; ++n) {
    CFS_DualString number(std::to_string(n).c_str());
    family = face.familyName + number;
    postScript = face.postScriptName + number;
  }
  face.postScriptName = face.postScriptName.EqualsWide(u"00") ? family : postScript;
  face.familyName = family;
}

void CFS_FontDatabase::RegisterSfntFace(CFS_Truetype* font, FS_FACEINFO& face) {
  auto it = families.find(face.familyName);
  // Faces of one family need not all carry its local name (a suitcase often gives it to
  // its first face only): only two different local names make two families.
  bool sameFamily = it != families.end() &&
                    (it->second->localFamilyName() == face.localFamilyName || face.localFamilyName.IsEmpty() ||
                     it->second->localFamilyName().IsEmpty());
  if (sameFamily) {
    if (InEudcMode()) {
      // A file registered as an EUDC font before only updates the EUDC records.
      if (std::find(eudcFontFiles.begin(), eudcFontFiles.end(), face.filePath) == eudcFontFiles.end()) {
        MakeUniqueEudcName(face);
        AddFaceToFamily(*NewFamily(face, true), face);
      }
    } else {
      RegisterFace(face);
    }
  } else {
    // A family of another local name under the same name stays where it is; the new
    // one is then reached through its local name.
    AddFaceToFamily(*NewFamily(face, true), face);
  }
  if (registeringSystemEudc && systemEudc.family.IsEmpty()) {
    AddEudcFontFile(face.filePath);
    systemEudc.family = face.familyName;
    systemEudc.weight = face.weight;
    systemEudc.italic = face.italic != 0;
    systemEudc.symbol = face.symbol != 0;
    std::shared_ptr<const CmapSubtable> cmap;
    if (font) font->LoadEudcCMap(cmap);
    systemEudc.cmap = cmap;
  }
  if (registeringFamilyEudc) {
    AddEudcFontFile(face.filePath);
    std::shared_ptr<const CmapSubtable> cmap;
    if (font) font->LoadEudcCMap(cmap);
    SetFamilyEudcFont(currentEudcFamily, face, cmap);
  }
}

bool CFS_FontDatabase::FinishSfntFace(CFS_Truetype* font, bool symbol, FS_FACEINFO& face,
                                      const CFS_DualString& fileName, int faceNumber, bool manyFaces) {
  face.symbol = symbol ? 1 : 0;
  if (face.familyName.IsEmpty()) face.familyName = face.localFamilyName;
  if (face.familyName.IsEmpty()) return false;
  if (aliasPass) {
    RegisterAliasFace(fileName, face, faceNumber);
    return manyFaces;
  }
  try {
    RegisterSfntFace(font, face);
  } catch (...) {
    // A file error while reading an EUDC cmap ends this file only.
    return false;
  }
  return true;
}

void CFS_FontDatabase::UseFaceCache(std::unique_ptr<CFS_FaceCache> cache) { faceCache_ = std::move(cache); }

void CFS_FontDatabase::SaveFaceCache() {
  if (faceCache_) faceCache_->Save();
  faceCache_.reset();
}

const std::vector<DescribedFace>& CFS_FontDatabase::DescribedFaces(const std::string& native, bool openType,
                                                                   bool collection,
                                                                   std::vector<DescribedFace>& storage) {
  winfonts::FileStamp stamp;
  const bool cached = faceCache_ && winfonts::GetFileStamp(native, stamp);
  if (cached)
    if (const FileDescription* kept = faceCache_->Find(native, stamp)) return *kept;
  std::vector<CFS_DualString> cff2;
  storage = openType ? DescribeOpenTypeFile(native, &cff2) : DescribeTrueTypeFile(native, collection, &cff2);
  // A file with faces in CFF2 outlines is read again by every start, so that a request
  // for their family can say why it is not listed.
  if (cached && cff2.empty()) faceCache_->Store(native, stamp, storage);
  for (CFS_DualString& family : cff2) cff2Families.insert(std::move(family));
  if (!cff2.empty() && cff2File.IsEmpty()) cff2File = CFS_DualString(native.c_str());
  return storage;
}

void CFS_FontDatabase::RegisterTrueTypeFile(const CFS_DualString& folder, const CFS_DualString& fileName,
                                            bool collection) {
  CFS_DualString path = folder + fileName;
  if (registeringSystemEudc || registeringFamilyEudc) {
    RegisterEudcTrueTypeFile(path, fileName, collection);
    return;
  }
  std::vector<DescribedFace> storage;
  const std::vector<DescribedFace>& faces =
      DescribedFaces(winfonts::NativePath(path.GetNarrow()), false, collection, storage);
  for (size_t i = 0; i < faces.size(); ++i) {
    FS_FACEINFO face = faces[i].face;
    face.filePath = path;
    if (!FinishSfntFace(nullptr, faces[i].symbol, face, fileName, static_cast<int>(i) + 1, collection)) break;
  }
}

void CFS_FontDatabase::RegisterEudcTrueTypeFile(const CFS_DualString& path, const CFS_DualString& fileName,
                                                bool collection) {
  std::string native = winfonts::NativePath(path.GetNarrow());
  std::vector<uint32_t> offsets = FaceOffsets(native, collection);
  for (size_t i = 0; i < offsets.size(); ++i) {
    std::unique_ptr<CFS_Truetype> font;
    FS_FACEINFO face;
    if (OpenSfntFace(native, offsets[i], font, face) != 0) break;
    face.filePath = path;
    if (!FinishSfntFace(font.get(), font->IsSymbol(), face, fileName, static_cast<int>(i) + 1, collection)) break;
    font->CloseFontFile();
  }
}

void CFS_FontDatabase::RegisterOpenTypeFile(const CFS_DualString& folder, const CFS_DualString& fileName) {
  CFS_DualString path = folder + fileName;
  std::vector<DescribedFace> storage;
  const std::vector<DescribedFace>& faces = DescribedFaces(winfonts::NativePath(path.GetNarrow()), true, false, storage);
  if (faces.empty()) return;
  FS_FACEINFO face = faces.front().face;
  face.filePath = path;
  face.symbol = faces.front().symbol ? 1 : 0;
  if (face.familyName.IsEmpty()) face.familyName = face.localFamilyName;
  if (face.familyName.IsEmpty()) return;
  if (aliasPass) {
    RegisterAliasFace(fileName, face, 1);
    return;
  }
  RegisterFace(face);
}

void CFS_FontDatabase::RegisterDFontFile(const CFS_DualString& folder, const CFS_DualString& fileName) {
  CFS_DualString path = folder + fileName;
  std::string native = winfonts::NativePath(path.GetNarrow());
  CFS_DFont font;
  font.OpenFontFile(native.c_str());
  // A file without a readable resource map is skipped.
  if (font.ReadResourceMap() != 0) {
    StopOnRecordedFault(font);
    return;
  }
  for (int i = 0; i < font.GetSfntCount(); ++i) {
    FS_FACEINFO face;
    face.fontType = FS_RECORD_DFONT;
    face.filePath = path;
    face.faceLocator = static_cast<int>(font.GetSfntOffset(i));
    int rc;
    try {
      font.AllocTables();
      font.SetFaceOffset(font.GetSfntOffset(i));
      rc = font.GetInfo(&face);
    } catch (...) {
      StopOnReaderFault();
      rc = FS_ERR_READ;
    }
    if (rc != 0) StopOnRecordedFault(font);
    if (rc != 0 || !FinishSfntFace(&font, font.IsSymbol(), face, fileName, i + 1, true)) break;
  }
  font.CloseFontFile();
}

// ---- the system's font lists and the EUDC settings ----

void CFS_FontDatabase::ScanRegistryFonts() {
  bool first = true;
  for (const char* key : {winfonts::kFontsKey, winfonts::kType1FontsKey}) {
    auto values = winfonts::RegistryValues(key);
    if (!values) {
      if (first) return;
      continue;
    }
    for (const auto& [name, data] : *values) {
      std::string path = (key == winfonts::kType1FontsKey) ? (data.size() > 2 ? data.substr(2) : std::string()) : data;
      // Bare file names name files of the fonts folder, which is scanned already.
      if (!HasSeparatorAfterFirst(path) || !winfonts::FileExists(path.c_str())) continue;
      auto [folder, file] = SplitFolderAndName(CFS_DualString(path.c_str()));
      RegisterFontFile(folder, file, false);
    }
    first = false;
  }
}

void CFS_FontDatabase::ReadEudcCodeRange() {
  if (!eudcRanges.empty()) return;
  auto value = winfonts::RegistryQuery(winfonts::kEudcCodeRangeKey, "Unicode");
  if (!value) return;
  size_t start = 0;
  while (start <= value->size()) {
    size_t comma = value->find(',', start);
    std::string part = value->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t minus = part.find('-');
    if (minus != std::string::npos)
      AddEudcRangeValues(static_cast<int32_t>(std::strtol(part.substr(0, minus).c_str(), nullptr, 16)),
                         static_cast<int32_t>(std::strtol(part.substr(minus + 1).c_str(), nullptr, 16)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

void CFS_FontDatabase::ReadSystemEudcFontSetting(const CFS_DualString& folder) {
  if (!systemDefaultEudcFont.IsEmpty()) return;
  auto value = winfonts::RegistryQuery(std::string(winfonts::kUserEudcKey) + "932", "SystemDefaultEUDCFont");
  if (!value || value->empty()) return;
  bool bare = value->find_first_of("\\/") == std::string::npos;
  SetSystemDefaultEudcFont(bare ? InFolder(folder, *value) : CFS_DualString(value->c_str()));
}

void CFS_FontDatabase::ReadEudcFontSettings(const CFS_DualString& folder) {
  for (const char* codePage : {"932", "936", "949", "950"}) {
    auto values = winfonts::RegistryValues(std::string(winfonts::kUserEudcKey) + codePage);
    if (!values) continue;
    for (const auto& [name, data] : *values) {
      if (name == "SystemDefaultEUDCFont") continue;
      bool bare = data.find_first_of("\\/") == std::string::npos;
      AddEudcMapEntry(CFS_DualString(name.c_str()), bare ? InFolder(folder, data) : CFS_DualString(data.c_str()));
    }
  }
}

void CFS_FontDatabase::RegisterEudcFonts() {
  if (!systemDefaultEudcFont.IsEmpty()) {
    auto [folder, file] = SplitFolderAndName(systemDefaultEudcFont);
    registeringSystemEudc = 1;
    RegisterFontFile(folder, file, true);
    registeringSystemEudc = 0;
  }
  for (const auto& [family, path] : eudcMap) {
    auto [folder, file] = SplitFolderAndName(path);
    currentEudcFamily = family;
    registeringFamilyEudc = 1;
    RegisterFontFile(folder, file, true);
    registeringFamilyEudc = 0;
  }
}

}  // namespace zuf
