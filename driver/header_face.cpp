/*
 * Chooses face names by locale and character. The page header face comes from matching the system
 * default language identifier against a small table, with Arial as the default. Fallback faces
 * come from the font mapper, which is asked for the driver's fallback face string in the character
 * set of the user-interface language. FallbackCandidate walks the covering faces by index, then
 * gives the fallback face, then an empty name.
 */
#include "header_face.h"

#include "driver_strings.h"
#include "win/locale.h"
#include "win/strings.h"
#include "win/text.h"
#include "winfonts.h"

namespace printbridge {

namespace {

struct LocaleFace {
  uint16_t primary, sub;  // sub 0xFFFF: any sublanguage
  HeaderFace face;
};

constexpr uint16_t kAnySub = 0xFFFF;
constexpr LocaleFace kLocaleFaces[] = {
    {0x11, kAnySub, {"MS Mincho", winfonts::kShiftJisCharset}},
    {0x04, 0x02, {"SimSun", winfonts::kGb2312Charset}},
    {0x04, 0x01, {"MingLiu", winfonts::kBig5Charset}},
};
constexpr HeaderFace kLatinFace = {"Arial", 0};

}  // namespace

// Entries are tried in table order and the first match wins. An entry with kAnySub matches every
// sublanguage of its primary language.
HeaderFace HeaderFaceFor(uint16_t langId) {
  for (const LocaleFace& f : kLocaleFaces)
    if (win::PrimaryLangId(langId) == f.primary && (f.sub == kAnySub || win::SubLangId(langId) == f.sub))
      return f.face;
  return kLatinFace;
}

std::u16string PageHeaderFaceName() {
  const HeaderFace face = HeaderFaceFor(win::GetSystemDefaultLangID());
  std::u16string name = win::ToUtf16(winfonts::MatchFaceName(face.name, face.charset));
  // Cut to 32 UTF-16 code units after conversion.
  if (name.size() > 32) name.resize(32);
  return name;
}

namespace {

// The character set whose faces the user-interface language's fallback face is of.
int FallbackCharset() {
  switch (win::GetUiLanguage()) {
    case win::UiLanguage::kJapanese: return winfonts::kShiftJisCharset;
    case win::UiLanguage::kSimplifiedChinese: return winfonts::kGb2312Charset;
    case win::UiLanguage::kEnglish: break;
  }
  // English, and any value the switch does not list, asks the mapper with character set 0.
  return 0;
}

}  // namespace

std::u16string FallbackFaceName() {
  return win::ToUtf16(winfonts::MatchFaceName(win::ToUtf8(DriverString(kStringFallbackFace)), FallbackCharset()));
}

std::u16string FallbackFaceFor(char32_t character, std::u16string_view kept) {
  // The kept face is reused while it still covers the character, so a run of characters stays in
  // one face.
  if (!kept.empty() && winfonts::FaceHoldsCharacter(win::ToUtf8(kept), character)) return std::u16string(kept);
  return win::ToUtf16(
      winfonts::MatchFaceForCharacter(win::ToUtf8(DriverString(kStringFallbackFace)), FallbackCharset(), character));
}

std::u16string FallbackCandidate(char32_t character, size_t nth) {
  const std::string fallback = win::ToUtf8(DriverString(kStringFallbackFace));
  auto covering = [&](size_t i) { return winfonts::FaceForCharacter(fallback, FallbackCharset(), character, i); };
  // Example: if faces 0 and 1 cover the character, nth 2 finds none but covering(1) does, so the
  // fallback face is given; nth 3 finds covering(2) empty and gives an empty name.
  if (std::string face = covering(nth); !face.empty()) return win::ToUtf16(face);
  // The fallback face comes right after the last covering face.
  return nth == 0 || !covering(nth - 1).empty() ? FallbackFaceName() : std::u16string();
}

}  // namespace printbridge
