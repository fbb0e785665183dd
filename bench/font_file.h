// The font file fontconfig picks for a family, so every library compared loads the
// same file the PDF library finds by name.
#pragma once
#include <string>

namespace bench {

// The file of the regular face of `family`; empty when fontconfig finds none.
std::string FindFontFile(const std::string& family);

}  // namespace bench
