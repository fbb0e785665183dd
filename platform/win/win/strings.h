// String resources: each module keeps its table of texts in the three user-interface
// languages (UTF-8 in the source); a lookup gives the text of the current language as
// UTF-16.
#pragma once

#include <cstddef>

#include "win/api.h"

namespace win {

enum class UiLanguage { kEnglish, kJapanese, kSimplifiedChinese };

// PP_UI_LANGUAGE ("en", "ja", "zh", also with a region such as "ja_JP" or "zh-CN"),
// else the first of LC_ALL, LC_MESSAGES and LANG that is set, else English.
WINSVC_API UiLanguage GetUiLanguage() noexcept;

struct StringResource {
  unsigned id;
  const char* english;   // UTF-8
  const char* japanese;  // UTF-8
  const char* chinese;   // UTF-8, Simplified Chinese
};

// Copies the text of `id` in the current language into buffer as UTF-16, cut to
// capacity - 1 units and terminated. Returns the units copied; 0 when the table has no
// such id (buffer gets an empty text when capacity > 0).
WINSVC_API size_t LoadString(const StringResource* table, size_t count, unsigned id,
                             char16_t* buffer, size_t capacity) noexcept;
// The same in a given language.
WINSVC_API size_t LoadStringIn(UiLanguage language, const StringResource* table,
                               size_t count, unsigned id, char16_t* buffer,
                               size_t capacity) noexcept;

template <size_t N>
size_t LoadString(const StringResource (&table)[N], unsigned id, char16_t* buffer,
                  size_t capacity) noexcept {
  return LoadString(table, N, id, buffer, capacity);
}

}  // namespace win
