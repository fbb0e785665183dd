// Every test program keeps the font service's per-user cache in the build folder, so that
// running the tests never writes into the user's home; a location set from outside wins.
#include <cstdlib>

namespace pptest {
namespace {

const bool kFontCacheInBuildFolder = [] { return setenv("FONTWELL_CACHE_FOLDER", PP_FONT_CACHE_DIR, 0) == 0; }();

}  // namespace
}  // namespace pptest
