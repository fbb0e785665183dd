// The system's default locale as a Windows language identifier.
#pragma once

#include <cstdint>

#include "win/api.h"

namespace win {

// Primary language in the low 10 bits, sublanguage above them.
constexpr uint16_t MakeLangId(uint16_t primary, uint16_t sub) { return static_cast<uint16_t>(sub << 10 | primary); }
constexpr uint16_t PrimaryLangId(uint16_t lang) { return lang & 0x3FF; }
constexpr uint16_t SubLangId(uint16_t lang) { return static_cast<uint16_t>(lang >> 10); }

// The language of the first of LC_ALL, LC_CTYPE and LANG that is set (a POSIX locale
// name such as "ja_JP.UTF-8" or "zh_TW"); English (United States), 0x0409, for "C",
// "POSIX", an unset locale or a language without an entry in the table.
WINSVC_API uint16_t GetSystemDefaultLangID() noexcept;

}  // namespace win
