// The face of the page header text, chosen by the system's default locale.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace printbridge
