// The font mapper's choice for a requested face: the family fontconfig matches to it.
#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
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

// The mapper's request for a face: its name, regular and upright, and the language of
// the character set, whose faces it prefers to one of the requested name; the
// configuration's substitutions applied.
FcPattern* RequestPattern(FcConfig* config, const std::string& face, int charset) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  if (const char* language = LanguageOf(charset)) {
    FcLangSet* languages = FcLangSetCreate();
    FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(language));
    FcPatternAddLangSet(pattern, FC_LANG, languages);
    FcLangSetDestroy(languages);
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  return pattern;
}

std::string Match(const std::string& face, int charset) {
  std::string chosen = face;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return chosen;
  FcPattern* pattern = RequestPattern(config, face, charset);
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

// The installed faces in the order fontconfig prefers them for `face`, with their
// character sets, sorted once: each character is then a walk down the list.
class SortedFaces {
 public:
  SortedFaces(const std::string& face, int charset) {
    config_ = FcInitLoadConfigAndFonts();
    if (!config_) return;
    FcPattern* pattern = RequestPattern(config_, face, charset);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    faces_ = FcFontSort(config_, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
  }
  ~SortedFaces() {
    if (faces_) FcFontSetDestroy(faces_);
    if (config_) FcConfigDestroy(config_);
  }
  SortedFaces(const SortedFaces&) = delete;
  SortedFaces& operator=(const SortedFaces&) = delete;

  // The nth (from 0, each counted once) of the family names of the faces whose character
  // set holds `character`, a face's names in its own order (a typographic family, then
  // the family its Windows names give); empty past the last.
  std::string Covering(char32_t character, size_t nth) const {
    std::set<std::string> passed;
    for (int i = 0; faces_ && i < faces_->nfont; ++i) {
      FcCharSet* characters = nullptr;
      if (FcPatternGetCharSet(faces_->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch ||
          !FcCharSetHasChar(characters, character))
        continue;
      FcChar8* family = nullptr;
      for (int k = 0; FcPatternGetString(faces_->fonts[i], FC_FAMILY, k, &family) == FcResultMatch && family; ++k) {
        std::string name = reinterpret_cast<const char*>(family);
        if (passed.count(name)) continue;
        if (passed.size() == nth) return name;
        passed.insert(std::move(name));
      }
    }
    return {};
  }

 // Whether the face fontconfig matches best is one of `family`'s and holds `character`.
  bool FirstHolds(const std::string& family, char32_t character) const {
    if (!faces_ || faces_->nfont == 0) return false;
    FcCharSet* characters = nullptr;
    if (FcPatternGetCharSet(faces_->fonts[0], FC_CHARSET, 0, &characters) != FcResultMatch ||
        !FcCharSetHasChar(characters, character))
      return false;
    FcChar8* name = nullptr;
    for (int k = 0; FcPatternGetString(faces_->fonts[0], FC_FAMILY, k, &name) == FcResultMatch && name; ++k)
      if (family == reinterpret_cast<const char*>(name)) return true;
    return false;
  }

 private:
  FcConfig* config_ = nullptr;
  FcFontSet* faces_ = nullptr;
};

std::mutex sorted_lock;

// The sorted faces for (face, charset), made once per process; sorted_lock held.
const SortedFaces& SortedFor(const std::string& face, int charset) {
  static std::map<std::pair<std::string, int>, std::unique_ptr<SortedFaces>> sorted;
  std::unique_ptr<SortedFaces>& faces = sorted[{face, charset}];
  if (!faces) faces = std::make_unique<SortedFaces>(face, charset);
  return *faces;
}

}  // namespace

std::string FaceForCharacter(const std::string& face, int charset, char32_t character, size_t nth) {
  static std::map<std::tuple<std::string, int, char32_t, size_t>, std::string> chosen;
  const int key_charset = LanguageOf(charset) ? charset : 0;
  std::lock_guard<std::mutex> hold(sorted_lock);
  const auto key = std::make_tuple(face, key_charset, character, nth);
  if (auto found = chosen.find(key); found != chosen.end()) return found->second;
  return chosen.emplace(key, SortedFor(face, key_charset).Covering(character, nth)).first->second;
}

bool FaceHoldsCharacter(const std::string& face, char32_t character) {
  static std::map<std::pair<std::string, char32_t>, bool> known;
  std::lock_guard<std::mutex> hold(sorted_lock);
  const auto key = std::make_pair(face, character);
  if (auto found = known.find(key); found != known.end()) return found->second;
  return known.emplace(key, SortedFor(face, 0).FirstHolds(face, character)).first->second;
}

std::string MatchFaceForCharacter(const std::string& face, int charset, char32_t character) {
  std::string family = FaceForCharacter(face, charset, character, 0);
  // No installed face has the character: the face the mapper gives for the name.
  return family.empty() ? MatchFaceName(face, charset) : family;
}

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
