// The system's default locale, taken from the process's locale settings.
#include "win/locale.h"

#include <string>

#include "internal.h"

namespace win {
namespace {

struct LocaleLanguage {
  const char* name;  // language, or language and region, of a POSIX locale name
  uint16_t lang;
};

// Longer names first, so a region entry wins over its language's entry.
constexpr LocaleLanguage kLanguages[] = {
    {"zh_TW", MakeLangId(0x04, 0x01)}, {"zh_HK", MakeLangId(0x04, 0x03)}, {"zh_SG", MakeLangId(0x04, 0x04)},
    {"zh_MO", MakeLangId(0x04, 0x05)}, {"zh", MakeLangId(0x04, 0x02)},    {"ja", MakeLangId(0x11, 0x01)},
};
constexpr uint16_t kEnglishUnitedStates = MakeLangId(0x09, 0x01);

}  // namespace

uint16_t GetSystemDefaultLangID() noexcept {
  try {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      locale = detail::EnvOrEmpty(name);
      if (!locale.empty()) break;
    }
    // "zh-TW" is accepted beside "zh_TW"; the codeset and modifier do not matter.
    for (char& c : locale)
      if (c == '-') c = '_';
    for (const LocaleLanguage& l : kLanguages) {
      const std::string name = l.name;
      if (locale.compare(0, name.size(), name) != 0) continue;
      const char next = locale.size() > name.size() ? locale[name.size()] : '\0';
      if (next == '\0' || next == '_' || next == '.' || next == '@') return l.lang;
    }
  } catch (...) {
  }
  return kEnglishUnitedStates;
}

}  // namespace win
