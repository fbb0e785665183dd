// CFS_FontSystem: builds the process-wide font database once, on the first call that
// needs it, under the process-wide lock; a failure sticks for the life of the process,
// unless the system failed to open or read a file on the way (the next call builds again).
#pragma once
#include <atomic>

#include "database/font_database.h"
#include "fontwell/dual_string.h"

namespace zuf {

class CFS_FontSystem {
 public:
  CFS_FontSystem() = default;
  ~CFS_FontSystem();

  // True when the database is ready. Two flag tests once it has run.
  static bool Init();
  // Takes a configuration path given to a handle's constructor; no effect once the
  // system has been initialised.
  static void SetConfigPath(const char* narrowPath);
  // The database's error code, read under the lock.
  static int32_t ErrorCode();
  // The file the last build could not open or read for a system fault, and why; error 0
  // when none. Read under the lock.
  static FontFileFault UnreadFile();
  // "\nCFF2 outlines are not read: <file>" when the database left faces unlisted for
  // their outlines, else empty; read under the lock.
  static CFS_DualString UnreadOutlinesNote();
  // Drops the database and every flag so that the next call initialises again. Only
  // for tests, with no handle alive.
  static void ResetForTests();
  // How often the database was built since the last reset.
  static int BuildCount();

 private:
  bool DoInit();
  bool FailInit(const CFS_DualString& message);
  // Ends a build the system failed (db.unreadFile) with `code`: this call fails, and the
  // next call builds again.
  bool FailForNow(CFS_FontDatabase& db, int32_t code);
  void Fail(CFS_FontDatabase& db);
  void Install(std::unique_ptr<CFS_FontDatabase> db);

  std::atomic<bool> initialized_{false};
  std::atomic<bool> enabled_{true};
  bool explicitConfig_ = false;
  CFS_DualString configPath_;
  std::unique_ptr<CFS_FontDatabase> database_;
  int buildCount_ = 0;

  friend CFS_FontDatabase* FontDatabase();
  static CFS_FontSystem& Instance();
};

}  // namespace zuf
