// String resources in the user-interface language.
#include "win/strings.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "internal.h"
#include "win/text.h"

namespace win {
namespace {

// rfind with position 0 is a case-sensitive prefix test. "ja_JP.UTF-8" gives Japanese, any "zh"
// setting (including "zh_TW") gives simplified Chinese, and everything else gives English.
UiLanguage LanguageOf(const std::string& setting) {
  if (setting.rfind("ja", 0) == 0) return UiLanguage::kJapanese;
  if (setting.rfind("zh", 0) == 0) return UiLanguage::kSimplifiedChinese;
  return UiLanguage::kEnglish;
}

}  // namespace

UiLanguage GetUiLanguage() noexcept {
  try {
    // The first non-empty variable in this order decides, so PP_UI_LANGUAGE overrides the locale
    // variables. A variable that is set but empty is skipped.
    for (const char* name : {"PP_UI_LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      std::string value = detail::EnvOrEmpty(name);
      if (!value.empty()) return LanguageOf(value);
    }
  } catch (...) {
  }
  return UiLanguage::kEnglish;
}

size_t LoadStringIn(UiLanguage language, const StringResource* table, size_t count,
                    unsigned id, char16_t* buffer, size_t capacity) noexcept {
  // The buffer is emptied first, so an unknown id or a null table leaves an empty string.
  if (buffer && capacity > 0) buffer[0] = u'\0';
  if (!table) return 0;
  for (size_t i = 0; i < count; ++i) {
    if (table[i].id != id) continue;
    const char* text = language == UiLanguage::kJapanese            ? table[i].japanese
                       : language == UiLanguage::kSimplifiedChinese ? table[i].chinese
                                                                    : table[i].english;
    // A null translation for the chosen language is copied as empty text.
    return detail::CopyTruncated<char16_t>(ToUtf16(text ? text : ""), buffer, capacity);
  }
  return 0;
}

size_t LoadString(const StringResource* table, size_t count, unsigned id, char16_t* buffer,
                  size_t capacity) noexcept {
  return LoadStringIn(GetUiLanguage(), table, count, id, buffer, capacity);
}

}  // namespace win
