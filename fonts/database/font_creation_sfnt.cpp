// CFS_FontInfo: creation of OpenType CFF faces (also 'OTTO' faces of collections) and
// of resource-fork faces; their masters load like TrueType ones, with the CFF program
// or the resource map read in addition.
#include "database/font_database.h"
#include "database/master_loading.h"
#include "fontwell.h"
#include "programs/cff/ps_outline_font.h"
#include "programs/dfont/dfont_font.h"

namespace zuf {

int CFS_FontInfo::FS_CreatePS(CFS_FontStyle* style) {
  MasterFailure failure;
  int rc = EnsureStyleMaster(style, [style](const std::string& path, std::unique_ptr<CFS_BaseFont>& out) {
    auto master = std::make_unique<CFS_PsOutline>();
    master->InitTables();
    // An .otf face starts at 0; a collection's 'OTTO' face at its locator.
    master->SetFaceOffset(static_cast<uint32_t>(style->faceLocator));
    master->OpenFontFile(path.c_str());
    FS_FACEINFO scratch;
    scratch.fontType = FS_RECORD_OPENTYPE_CFF;
    int result = master->GetFontInfo(&scratch);
    master->CloseFontFile();
    if (result == 0 && !master->IsCIDKeyed()) {
      result = master->LoadLatinFontStrings();
      if (result == 0) result = master->GetLatinFontSid();
    }
    out = std::move(master);
    return result;
  }, &failure);
  if (rc != 0) return MasterLoadFailed(rc, failure);
  AdoptMasterCopy(style);
  fontKind_ = font_->IsCIDKeyed() ? FS_KIND_CID_CFF : FS_KIND_CFF;
  return 0;
}

int CFS_FontInfo::FS_CreateDFont(CFS_FontStyle* style) {
  MasterFailure failure;
  int rc = EnsureStyleMaster(style, [style](const std::string& path, std::unique_ptr<CFS_BaseFont>& out) {
    auto master = std::make_unique<CFS_DFont>();
    master->AllocTables();
    master->OpenFontFile(path.c_str());
    int result = master->ReadResourceMap();
    if (result == 0) {
      master->SetFaceOffset(static_cast<uint32_t>(style->faceLocator));
      FS_FACEINFO scratch;
      scratch.fontType = FS_RECORD_DFONT;
      result = master->GetFontInfo(&scratch);
    }
    master->CloseFontFile();
    out = std::move(master);
    return result;
  }, &failure);
  if (rc != 0) return MasterLoadFailed(rc, failure);
  AdoptMasterCopy(style);
  fontKind_ = FS_KIND_TRUETYPE;
  return 0;
}

}  // namespace zuf
