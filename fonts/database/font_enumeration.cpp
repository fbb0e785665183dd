// Listing the installed faces: the exported family walk and a handle's own list.
#include "database/font_database.h"
#include "database/font_system.h"
#include "fontwell.h"
#include "zylbase.h"

namespace zuf {

bool CFS_FontInfo::InitLocalFontDB() {
  if (!CFS_FontSystem::Init()) return false;
  // Building the list may build the families' weight tables, as lookups do.
  ZLMutex lock;
  return FontDatabase()->BuildLocalFontList(localFonts_);
}

bool CFS_FontInfo::EnumLocalFontDB() {
  localCursor_ = 0;
  return true;
}

bool CFS_FontInfo::NextLocalFontDB(FS_NEWTEXTMETRICEX* metrics, FS_LOGFONT* logfont) {
  if (localCursor_ < 0 || static_cast<size_t>(localCursor_) >= localFonts_.size()) return false;
  const auto& entry = localFonts_[static_cast<size_t>(localCursor_++)];
  if (metrics) *metrics = entry.first;
  if (logfont) *logfont = entry.second;
  return true;
}

void CFS_FontInfo::TermLocalFontDB() {
  localFonts_.clear();
  localCursor_ = -1;
}

}  // namespace zuf

extern "C" FONTWELL_API int32_t FS_EnumFontFamilies(const char16_t* family, zuf::FS_ENUMFONTFAMPROC proc,
                                                    intptr_t lParam) {
  if (!zuf::CFS_FontSystem::Init()) return zuf::CFS_FontSystem::ErrorCode();
  // The lock is held over the whole walk, callbacks included; it is recursive, so a
  // callback may call back into the library.
  ZLMutex lock;
  return zuf::FontDatabase()->EnumFontFamilies(family, proc, lParam);
}
