// The font mapper's choice for a requested face: the family fontconfig matches to it.
#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>

#include "winfonts.h"

namespace winfonts {

namespace {

std::string Match(const std::string& face) {
  std::string chosen = face;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return chosen;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
      chosen = reinterpret_cast<const char*>(family);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return chosen;
}

}  // namespace

std::string MatchFaceName(const std::string& face) {
  // Loading the font list is slow; each face is asked once per process.
  static std::mutex lock;
  static std::map<std::string, std::string> chosen;
  std::lock_guard<std::mutex> hold(lock);
  auto found = chosen.find(face);
  if (found == chosen.end()) found = chosen.emplace(face, Match(face)).first;
  return found->second;
}

}  // namespace winfonts
