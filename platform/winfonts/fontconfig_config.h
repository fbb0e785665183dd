// fontconfig's configuration and font list, loaded once for the process.
#pragma once

#include <fontconfig/fontconfig.h>

namespace winfonts {

// The configuration the installed-fonts key and the font mapper answer from; null when it
// could not be loaded (fontconfig ran out of memory), and the next call tries again. It is
// loaded once and never destroyed: each load parses every configuration file again, and
// fontconfig's parser meets a failed allocation with a configuration that crashes when it
// is destroyed or used, so the fewer loads the fewer such windows.
FcConfig* Fontconfig();

}  // namespace winfonts
