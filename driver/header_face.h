// The faces the driver names itself: the page header's, chosen by the system's default
// locale, and the one that stands in for a face the document cannot use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace printbridge {

struct HeaderFace {
  const char* name;  // the face asked for
  int charset;       // Windows character set the font is created with
};

// "MS Mincho" (Japanese), "SimSun" (Chinese, PRC), "MingLiu" (Chinese, Taiwan) or
// "Arial" for any other language identifier.
HeaderFace HeaderFaceFor(uint16_t langId);

// The name of the face the font mapper chooses for the default locale's header face, at
// most 32 characters.
std::u16string PageHeaderFaceName();

// The face that replaces one the PDF library cannot use, as a printer substitutes a font:
// the font mapper's choice for the driver's fallback face in the user-interface language,
// so that an installed face stands in even where that name is not installed.
std::u16string FallbackFaceName();
// The face that shows `character` in place of one that cannot: `kept` (the face already
// standing in) while it has the character, else the first installed face with the
// character in the font mapper's order for the fallback face, else the fallback face.
std::u16string FallbackFaceFor(char32_t character, std::u16string_view kept);
// The faces that may show `character`, in the order they are tried: the nth (from 0)
// installed face with the character in the font mapper's order for the fallback face,
// then, past the last of them, the fallback face itself; empty after that.
std::u16string FallbackCandidate(char32_t character, size_t nth);

}  // namespace printbridge
