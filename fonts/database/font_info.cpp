// CFS_FontInfo: construction, copying and font creation. A face's master font object
// is parsed once for the whole process under the process-wide lock; every handle then
// works on its own copy without the lock.
#include <cstring>

#include "database/font_database.h"
#include "database/font_system.h"
#include "database/master_loading.h"
#include "database/text_helpers.h"
#include "fontwell.h"
#include "programs/base_font.h"
#include "programs/truetype/truetype_font.h"
#include "winfonts.h"
#include "zylbase.h"

namespace zuf {

namespace {

constexpr const char16_t kCreateFont[] = u"CFS_FontInfo::FS_CreateFont";
// Error indexes recorded when the font system cannot start (99) and when a face cannot be found or
// created (46).
constexpr int kIndexInitFailed = 99;
constexpr int kIndexCreateFailed = 46;

}  // namespace

MasterFailure FailureOf(const CFS_BaseFont* master) {
  MasterFailure failure;
  // A master counts as having recorded a failure only when it has both a non-zero code and a
  // message; otherwise recorded stays false and callers fall back to a generic message.
  if (master && master->GetErrCode() != 0 && !master->GetErrMsg().IsEmpty()) {
    failure.message = master->GetErrMsg();
    failure.index = master->GetErrIndex();
    failure.recorded = true;
    failure.systemError = master->GetSystemError();
    failure.systemErrorPath = master->GetSystemErrorPath();
  }
  return failure;
}

int EnsureStyleMaster(CFS_FontStyle* style, const MasterLoader& load, MasterFailure* failure) {
  // The first check runs without the lock so that loaded styles cost nothing. The second runs
  // under the lock, since another thread may have loaded the master while this one waited.
  if (style->IsLoaded()) return 0;
  ZLMutex lock;
  if (style->IsLoaded()) return 0;
  std::string path = winfonts::NativePath(style->filePath.GetNarrow() ? style->filePath.GetNarrow() : "");
  std::unique_ptr<CFS_BaseFont> master;
  int rc;
  try {
    // The loader may hand back a master even when it fails, so that its recorded error can be read
    // below.
    rc = load(path, master);
  } catch (const std::bad_alloc&) {
    rc = MemoryFault();
  } catch (...) {
    rc = FS_ERR_READ;
  }
  if (rc != 0 || !master) {
    if (failure) *failure = FailureOf(master.get());
    // A reader's fault that no operation recorded (thrown past the loader) is the file's.
    if (failure && !failure->recorded && rc == FS_ERR_READ) {
      failure->systemError = LastFontFileFault().error;
      failure->systemErrorPath = LastFontFileFault().path;
    }
    // A failed style stays unloaded, so a later creation tries the file again; a zero code with no
    // master still counts as FS_ERR_FAILED.
    return rc ? rc : FS_ERR_FAILED;
  }
  style->master = std::move(master);
  // The flag is stored with release ordering after the master is in place, so a thread that reads
  // it as true with acquire ordering also sees the master.
  style->masterLoaded.store(true, std::memory_order_release);
  return 0;
}

std::unique_ptr<CFS_BaseFont> CopyOfMaster(const CFS_FontStyle* style, const char16_t* requestedName) {
  std::unique_ptr<CFS_BaseFont> copy = style->master->Clone();
  // The requested name goes on the handle's copy, not on the master that every handle copies from.
  static_cast<CFS_Truetype&>(*copy).SetRequestedName(CFS_DualString(requestedName));
  return copy;
}

CFS_FontInfo::CFS_FontInfo(const char* configPath) { CFS_FontSystem::SetConfigPath(configPath); }

CFS_FontInfo::CFS_FontInfo(const CFS_FontInfo& other) { *this = other; }

CFS_FontInfo& CFS_FontInfo::operator=(const CFS_FontInfo& other) {
  if (this == &other) return *this;
  // Kept buffers belong to one handle: this frees the target's buffers and copies none from the
  // source, and the font object is cloned so the two handles share no font object.
  ReleaseKept();
  signedWeight_ = other.signedWeight_;
  font_ = other.font_ ? other.font_->Clone() : nullptr;
  attributeFlag_ = other.attributeFlag_;
  languageMask_ = other.languageMask_;
  std::memcpy(psNameNarrow_, other.psNameNarrow_, sizeof psNameNarrow_);
  std::memcpy(psName_, other.psName_, sizeof psName_);
  std::memcpy(familyName_, other.familyName_, sizeof familyName_);
  std::memcpy(fullName_, other.fullName_, sizeof fullName_);
  std::memcpy(localFamilyName_, other.localFamilyName_, sizeof localFamilyName_);
  std::memcpy(requestedName_, other.requestedName_, sizeof requestedName_);
  fontKind_ = other.fontKind_;
  errCode_ = other.errCode_;
  systemError_ = other.systemError_;
  systemErrorPath_ = other.systemErrorPath_;
  errIndex_ = other.errIndex_;
  std::memcpy(errMsg_, other.errMsg_, sizeof errMsg_);
  localFonts_ = other.localFonts_;
  localCursor_ = other.localCursor_;
  return *this;
}

CFS_FontInfo::~CFS_FontInfo() { ReleaseKept(); }

void CFS_FontInfo::ReleaseKept() {
  std::free(keptEmbedding_);
  keptEmbedding_ = nullptr;
  std::free(keptPositions_);
  keptPositions_ = nullptr;
  FreeType1GlyfInfo(&keptOutlines_);
  keptOutlines_ = {nullptr, 0};
}

int CFS_FontInfo::Fail(int code, int index, const char16_t* message) const {
  // The system reason is cleared first, so only callers that set one afterwards report it, as
  // MasterLoadFailed does for FS_ERR_READ; the message is cut to 256 units.
  systemError_ = 0;
  systemErrorPath_.clear();
  errCode_ = code;
  errIndex_ = index;
  CopyBounded(errMsg_, 256, message);
  return code;
}

int CFS_FontInfo::InitFailure(const char16_t* message) const {
  // The index is not touched here; FS_CreateFont sets it before calling.
  errCode_ = CFS_FontSystem::ErrorCode();
  // A start the system failed names the file it could not read, and why.
  const FontFileFault unread = CFS_FontSystem::UnreadFile();
  systemError_ = unread.error;
  systemErrorPath_ = unread.path;
  CopyBounded(errMsg_, 256, message);
  return errCode_;
}

bool CFS_FontInfo::FS_IsCreatedFont() const { return font_ != nullptr; }

bool CFS_FontInfo::FS_FontLoaded() {
  if (!CFS_FontSystem::Init()) {
    InitFailure(u"CFS_FontInfo::FS_FontLoaded");
    return false;
  }
  return font_ != nullptr;
}

int CFS_FontInfo::FS_CreateFont(const char16_t* name, int32_t weight, bool italic) {
  if (!CFS_FontSystem::Init()) {
    errIndex_ = kIndexInitFailed;
    return InitFailure(kCreateFont);
  }
  CFS_DualString requested(name ? name : u"");
  CFS_DualString names[4];  // family, local family, full, PostScript
  int32_t result = 0;
  CFS_FontStyle* style;
  int32_t lookupCode = 0;
  {
    // The lock covers only the database lookup, and the database's error code is read inside it
    // because the database is shared by all handles.
    ZLMutex lock;
    CFS_FontDatabase* db = FontDatabase();
    style = db->FindFontStyle(requested, weight, italic, names, &result);
    if (!style) lookupCode = db->errorCode;
  }
  if (!style) return Fail(lookupCode, kIndexCreateFailed, kCreateFont);

  // This is copied before the creation routine runs, because AdoptMasterCopy gives this name to
  // the handle's copy of the master.
  CopyBounded(requestedName_, 256, requested.view());
  int rc;
  switch (style->GetRecordType()) {
    case FS_RECORD_TRUETYPE: rc = FS_CreateTrueType(style); break;
    case FS_RECORD_OPENTYPE_CFF: rc = FS_CreatePS(style); break;
    case FS_RECORD_DFONT: rc = FS_CreateDFont(style); break;
    case FS_RECORD_TYPE1_AFM: rc = FS_CreateAfm(style); break;
    case FS_RECORD_TYPE1_PFM: rc = FS_CreatePfm(style); break;
    default: rc = Fail(FS_ERR_NOT_OFFERED, kIndexCreateFailed, kCreateFont); break;
  }
  // A creation routine whose master failed to load has recorded what failed.
  if (rc != 0) return rc;

  // The handle now describes the new face only.
  signedWeight_ = style->Key();
  CopyBounded(familyName_, 256, names[0].view());
  CopyBounded(localFamilyName_, 256, names[1].view());
  CopyBounded(fullName_, 256, names[2].view());
  CopyBounded(psName_, 256, names[3].view());
  CopyNarrowBounded(psNameNarrow_, 256, WideToNarrow(style->psName.view()));
  // result comes from the lookup: 0 when the face is of the requested class, -5 to -8 when a face
  // of another class stands in.
  return result;
}

void CFS_FontInfo::AdoptMasterCopy(const CFS_FontStyle* style) {
  font_ = CopyOfMaster(style, requestedName_);
  // The language mask and attributes come from the new copy and replace those of any earlier face.
  languageMask_ = static_cast<int32_t>(font_->GetFontLanType());
  attributeFlag_ = font_->GetFontAttrs();
}

int CFS_FontInfo::MasterLoadFailed(int code, const MasterFailure& failure) const {
  // The face is listed, but its file cannot be read or its tables are not what the face
  // needs: the operation that met it says what was wrong.
  const int rc = failure.recorded ? Fail(code, failure.index, std::u16string(failure.message.view()).c_str())
                                  : Fail(code, kIndexCreateFailed, kCreateFont);
  // This is set after Fail, which clears the system reason, so only unreadable files carry one.
  if (code == FS_ERR_READ) {
    systemError_ = failure.systemError;
    systemErrorPath_ = failure.systemErrorPath;
  }
  return rc;
}

int CFS_FontInfo::FS_CreateTrueType(CFS_FontStyle* style) {
  MasterFailure failure;
  int rc = EnsureStyleMaster(style, [style](const std::string& path, std::unique_ptr<CFS_BaseFont>& out) {
    auto master = std::make_unique<CFS_Truetype>();
    master->AllocTables();
    master->SetFaceOffset(static_cast<uint32_t>(style->faceLocator));
    master->OpenFontFile(path.c_str());
    FS_FACEINFO scratch;
    scratch.fontType = style->GetRecordType();
    int result = master->GetFontInfo(&scratch);
    EudcFont eudc;
    // This runs under the lock that EnsureStyleMaster holds; the EUDC font is looked up only when
    // the face parsed.
    if (result == 0 && FontDatabase()->GetFamilyEudcFont(style->familyName, eudc)) master->SetEudcFont(eudc);
    // The file is closed before the master is stored, so a master holds no open file.
    master->CloseFontFile();
    // The master is handed out even on failure, so that FailureOf can read its recorded error.
    out = std::move(master);
    return result;
  }, &failure);
  if (rc != 0) return MasterLoadFailed(rc, failure);
  AdoptMasterCopy(style);
  fontKind_ = FS_KIND_TRUETYPE;
  return 0;
}


}  // namespace zuf
