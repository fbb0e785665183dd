// The font mapper's choice for a requested face: the family fontconfig matches to it.
#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <utility>

#include "winfonts.h"

namespace winfonts {

namespace {

// The language whose fonts serve a Windows character set; null for the others.
const char* LanguageOf(int charset) {
  switch (charset) {
    case kShiftJisCharset: return "ja";
    case kGb2312Charset: return "zh-cn";
    case kBig5Charset: return "zh-tw";
    default: return nullptr;
  }
}

std::string Match(const std::string& face, int charset) {
  std::string chosen = face;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return chosen;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  // The mapper prefers a face of the character set to one of the requested name.
  if (const char* language = LanguageOf(charset)) {
    FcLangSet* languages = FcLangSetCreate();
    FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(language));
    FcPatternAddLangSet(pattern, FC_LANG, languages);
    FcLangSetDestroy(languages);
  }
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

std::string MatchFaceName(const std::string& face, int charset) {
  // Loading the font list is slow; each face is asked once per process.
  static std::mutex lock;
  static std::map<std::pair<std::string, int>, std::string> chosen;
  std::lock_guard<std::mutex> hold(lock);
  const auto key = std::make_pair(face, LanguageOf(charset) ? charset : 0);
  auto found = chosen.find(key);
  if (found == chosen.end()) found = chosen.emplace(key, Match(face, key.second)).first;
  return found->second;
}

}  // namespace winfonts
