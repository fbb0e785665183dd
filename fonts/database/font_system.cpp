#include "database/font_system.h"

#include <cstdlib>

#include "winfonts.h"
#include "zylbase.h"

namespace zuf {

namespace {

constexpr const char16_t kConfigFileName[] = u"font-config.xml";

// An address inside this library, for finding the library's own folder.
void ModuleAnchor() {}

// The line a database without faces adds when faces went unlisted for their outlines.
CFS_DualString Cff2Note(const CFS_FontDatabase& db) {
  if (db.cff2File.IsEmpty()) return CFS_DualString();
  return CFS_DualString(u"\nCFF2 outlines are not read: ") + db.cff2File;
}

}  // namespace

CFS_FontSystem& CFS_FontSystem::Instance() {
  static CFS_FontSystem system;
  return system;
}

CFS_FontDatabase* FontDatabase() { return CFS_FontSystem::Instance().database_.get(); }

CFS_FontSystem::~CFS_FontSystem() {
  if (database_) {
    SetEudcSource(nullptr);
    database_->SetBuilding();
    database_.reset();
  }
}

void CFS_FontSystem::Install(std::unique_ptr<CFS_FontDatabase> db) {
  SetEudcSource(nullptr);
  database_ = std::move(db);
  SetEudcSource(database_.get());
}

bool CFS_FontSystem::Init() {
  CFS_FontSystem& s = Instance();
  // A failure stores `enabled` before `initialized`, so once `initialized` is seen the
  // `enabled` read after it is the final answer.
  if (!s.enabled_.load(std::memory_order_acquire)) return false;
  if (s.initialized_.load(std::memory_order_acquire)) return s.enabled_.load(std::memory_order_acquire);
  ZLMutex lock;
  if (s.initialized_.load(std::memory_order_acquire)) return s.enabled_.load(std::memory_order_acquire);
  return s.DoInit();
}

void CFS_FontSystem::SetConfigPath(const char* narrowPath) {
  if (!narrowPath) return;
  CFS_FontSystem& s = Instance();
  // The lock keeps the write apart from an initialisation running on another thread.
  ZLMutex lock;
  if (s.initialized_.load(std::memory_order_acquire)) return;
  std::u16string wide = NarrowToWide(narrowPath);
  if (wide.size() > 255) wide.resize(255);
  s.configPath_ = CFS_DualString(std::u16string_view(wide));
  s.explicitConfig_ = true;
}

CFS_DualString CFS_FontSystem::UnreadOutlinesNote() {
  ZLMutex lock;
  CFS_FontDatabase* db = FontDatabase();
  return db ? Cff2Note(*db) : CFS_DualString();
}

int32_t CFS_FontSystem::ErrorCode() {
  ZLMutex lock;
  CFS_FontDatabase* db = FontDatabase();
  return db ? db->errorCode : 0;
}

FontFileFault CFS_FontSystem::UnreadFile() {
  ZLMutex lock;
  CFS_FontDatabase* db = FontDatabase();
  return db ? db->unreadFile : FontFileFault();
}

void CFS_FontSystem::ResetForTests() {
  CFS_FontSystem& s = Instance();
  ZLMutex lock;
  s.Install(nullptr);
  s.explicitConfig_ = false;
  s.configPath_ = CFS_DualString();
  s.buildCount_ = 0;
  s.enabled_.store(true, std::memory_order_release);
  s.initialized_.store(false, std::memory_order_release);
}

int CFS_FontSystem::BuildCount() {
  ZLMutex lock;
  return Instance().buildCount_;
}

void CFS_FontSystem::Fail(CFS_FontDatabase& db) {
  db.building = 0;
  enabled_.store(false, std::memory_order_release);
  initialized_.store(true, std::memory_order_release);
}

bool CFS_FontSystem::FailForNow(CFS_FontDatabase& db, int32_t code) {
  db.errorCode = code;
  db.building = 0;
  return false;
}

bool CFS_FontSystem::FailInit(const CFS_DualString& message) {
  Install(std::make_unique<CFS_FontDatabase>(CFS_DualString(kConfigFileName)));
  database_->errorCode = 24;
  database_->SetMessage(message);
  Fail(*database_);
  return false;
}

// Runs under the process-wide lock.
bool CFS_FontSystem::DoInit() {
  ++buildCount_;
  CFS_DualString path;
  if (explicitConfig_) {
    path = configPath_;
  } else {
    // The character-type locale is left as the process set it: the library converts
    // with UTF-8 throughout and never calls setlocale.
    const char* env = std::getenv("ZU_FONT_CONFIGFILE");
    if (env && *env) {
      std::u16string wide = NarrowToWide(env);
      if (wide.size() > 255) wide.resize(255);
      path = CFS_DualString(std::u16string_view(wide));
    }
    if (path.IsEmpty()) {
      std::string directory;
      if (!winfonts::ModuleDirectory(reinterpret_cast<const void*>(&ModuleAnchor), directory))
        return FailInit(CFS_DualString(u"System Error : not found fontwell.dll"));
      path = CFS_DualString(directory.c_str()) + CFS_DualString(kConfigFileName);
    }
  }

  Install(std::make_unique<CFS_FontDatabase>(path));
  CFS_FontDatabase& db = *database_;
  db.BuildGlyphNameMap();
  // Reading every installed font costs more than the rest of a short job; what the
  // last process read of unchanged files is taken from the per-user cache instead.
  std::string cacheFolder;
  if (winfonts::GetCacheFolder(cacheFolder)) db.UseFaceCache(std::make_unique<CFS_FaceCache>(cacheFolder));

  if (path.IsEmpty() || !FileExists(path)) {
    db.configRead = 0;
    const int scanned = db.ScanSystemFontFolder();
    if (db.unreadFile.error != 0) return FailForNow(db, FS_ERR_READ);
    if (scanned != 0) return FailInit(CFS_DualString(u"ZU_FONT_CONFIGFILE Not Exist!\n") + path);
    db.SaveFaceCache();
    if (db.families.empty()) {
      // A database without any face serves nothing; say so instead of succeeding.
      db.errorCode = 25;
      db.SetMessage(CFS_DualString(u"Font File Not Found!") + Cff2Note(db));
      Fail(db);
      return false;
    }
  } else {
    db.configRead = 1;
    if (db.ReadFontConfig() != 0 || db.errorCode != 0) {
      if (db.unreadFile.error != 0) return FailForNow(db, db.errorCode);
      Fail(db);
      return false;
    }
    CFS_DualString lastFolder;
    db.ScanConfiguredFolders(lastFolder);
    if (db.unreadFile.error != 0) return FailForNow(db, FS_ERR_READ);
    db.SaveFaceCache();
    if (db.noFontFileFound || db.families.empty()) {
      db.errorCode = 25;
      CFS_DualString text(u"Font File Not Found!");
      if (!lastFolder.IsEmpty()) text += CFS_DualString(u"\n") + lastFolder;
      db.SetMessage(text + Cff2Note(db));
    }
    if (db.errorCode != 0) {
      Fail(db);
      return false;
    }
  }
  db.building = 0;
  initialized_.store(true, std::memory_order_release);
  return true;
}

}  // namespace zuf

extern "C" FONTWELL_API int FS_FontInit(void) {
  // A failed initialisation is reported by its code: no exception leaves the library.
  zuf::CFS_FontSystem::Init();
  return zuf::CFS_FontSystem::ErrorCode();
}

extern "C" FONTWELL_API void FS_FontClear(void) {}
