/*
 * Asks fontconfig for the file of a font family. It parses the name into a pattern, fills it with
 * the configuration's and default values, and matches it. It returns the matched file only when
 * the match's family equals the one asked for, and an empty string otherwise.
 */
#include "font_file.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace bench {

std::string FindFontFile(const std::string& family) {
  struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
  };
  using Pattern = std::unique_ptr<FcPattern, PatternFree>;
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str())));
  if (!pattern) return {};
  // Substitution has to come before FcFontMatch, which expects a pattern already filled in this
  // way.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* file = nullptr;
  FcChar8* found_family = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch ||
      FcPatternGetString(match.get(), FC_FAMILY, 0, &found_family) != FcResultMatch)
    return {};
  // fontconfig always answers with some font; only the family asked for will do.
  if (family != reinterpret_cast<const char*>(found_family)) return {};
  return reinterpret_cast<const char*>(file);
}

}  // namespace bench
