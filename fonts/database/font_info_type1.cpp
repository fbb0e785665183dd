// CFS_FontInfo: creation of handles on Type 1 faces registered through AFM or PFM
// metrics. The master object reads the metrics and the program's glyph information
// once under the process-wide lock; each handle gets a copy with its own code map.
#include "database/font_database.h"
#include "database/font_style.h"
#include "database/master_loading.h"
#include "fontwell.h"
#include "programs/type1/afm_font.h"
#include "programs/type1/pfm_font.h"
#include "zylbase.h"

namespace zuf {

namespace {

// Loads a Type 1 master of class T for the style: metrics, folder flags, glyph list and
// program information.
template <class T>
int LoadType1Master(CFS_FontStyle* style, MasterFailure* failure) {
  if (style->IsLoaded()) return 0;
  ZLMutex lock;
  if (style->IsLoaded()) return 0;
  auto master = std::make_unique<T>();
  int rc;
  try {
    master->InitTables();
    master->GetInfo(style->filePath);
    FS_FACEINFO scratch;
    scratch.fontType = style->GetRecordType();
    rc = master->GetFontInfo(&scratch, 0);
    if (rc == 0) {
      master->SetFolderFlags(style->skipGlyphNameMapping != 0, style->hasGlyphList != 0);
      if (style->hasGlyphList && !style->glyphListFile.IsEmpty()) master->LoadGlyphList(style->glyphListFile.GetNarrow());
      // A program FreeType cannot take costs the face its program information; one the
      // system could not read fails the load, which is asked again next time.
      if (master->NeedPfbInfo() && master->LoadPfbInfo(T::kClassName) == FS_ERR_READ && master->GetSystemError() != 0)
        rc = FS_ERR_READ;
    }
  } catch (...) {
    rc = FS_ERR_READ;
  }
  if (rc != 0) {
    *failure = FailureOf(master.get());
    return rc;
  }
  style->master = std::move(master);
  style->masterLoaded.store(true, std::memory_order_release);
  return 0;
}

// The handle's copy of the master, with its requested name and its own code map.
template <class T>
int CopyType1Master(CFS_FontStyle* style, const char16_t* requested, std::unique_ptr<CFS_BaseFont>& out,
                    MasterFailure* failure) {
  if (int rc = LoadType1Master<T>(style, failure)) return rc;
  std::unique_ptr<CFS_BaseFont> copy = style->master->Clone();
  auto& font = static_cast<T&>(*copy);
  font.SetRequestedName(CFS_DualString(requested));
  font.CreateCharCodeMap();
  out = std::move(copy);
  return 0;
}

}  // namespace

int CFS_FontInfo::FS_CreateAfm(CFS_FontStyle* style) {
  MasterFailure failure;
  if (int rc = CopyType1Master<CFS_Type1Afm>(style, requestedName_, font_, &failure))
    return MasterLoadFailed(rc, failure);
  fontKind_ = FS_KIND_TYPE1;
  languageMask_ = static_cast<int32_t>(font_->GetFontLanType());
  return 0;
}

int CFS_FontInfo::FS_CreatePfm(CFS_FontStyle* style) {
  MasterFailure failure;
  if (int rc = CopyType1Master<CFS_Type1Pfm>(style, requestedName_, font_, &failure))
    return MasterLoadFailed(rc, failure);
  fontKind_ = FS_KIND_TYPE1;
  languageMask_ = static_cast<int32_t>(font_->GetFontLanType());
  attributeFlag_ = font_->GetFontAttrs();
  return 0;
}

}  // namespace zuf
